#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>

namespace vimble {

class XcbConnection;

// One monitor in root-window pixels (y down, origin at the root's top-left).
struct X11Screen {
    std::uint32_t displayId = 0; // the RandR output id
    QString name;                // the RandR output name, as Qt names its screens
    QRect geometry;
    QRect availableGeometry; // less the panels that reserve space (_NET_WORKAREA)
    double scale = 1.0;
    bool primary = false;

    bool operator==(const X11Screen&) const = default;
};

// The RandR monitors of the display, and a notice whenever they or the work area change.
class X11Screens : public QObject {
    Q_OBJECT
public:
    explicit X11Screens(XcbConnection& connection, QObject* parent = nullptr);
    ~X11Screens() override;

    // In RandR's order; exactly one is primary when there is any screen.
    [[nodiscard]] QList<X11Screen> screens() const;

signals:
    void changed();

private:
    XcbConnection& m_connection;
    int m_handlerId = 0;
    std::uint8_t m_randrEventBase = 0;
};

} // namespace vimble
