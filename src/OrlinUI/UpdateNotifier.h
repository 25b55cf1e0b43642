#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace vimble {

// An offered update: the version text exactly as it was published, and where to download the
// new package.
struct AvailableUpdate {
    QString version;
    QUrl download;

    bool operator==(const AvailableUpdate&) const = default;
};

// Any source of an offered update. The menu panel shows its offer on a card, asks it to check
// each time it is shown and hands "Not now" to setAside. Main thread only.
class UpdateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The offer to show, or none; availableChanged() only on a real change.
    [[nodiscard]] virtual const std::optional<AvailableUpdate>& available() const = 0;
    // Starts a check when one is due and none runs; returns at once.
    virtual void checkIfDue() = 0;
    // The user does not want the offered version: stop offering it.
    virtual void setAside() = 0;

signals:
    void availableChanged();
};

} // namespace vimble
