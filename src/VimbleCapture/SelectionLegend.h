#pragma once

#include "VimbleCapture/SelectionAdornment.h"
#include "VimbleCore/SelectionLegend.h"

#include <QList>
#include <QString>

#include <optional>

namespace vimble {

class KeyCaps;

// The key legend beside the pointer: the coordinates (not in window mode), then one key cap and
// title per hint, on a dark capsule whatever the desktop's scheme. It keeps its ideal size, so a
// larger text size grows it rather than cutting it.
class SelectionLegend : public SelectionAdornment {
    Q_OBJECT
public:
    // The largest accessibility text size, as a factor of the normal one.
    static constexpr double largestTextScale = 51.0 / 16.0;

    explicit SelectionLegend(QWidget* parent = nullptr);

    [[nodiscard]] SelectionLegendMode mode() const { return m_mode; }
    [[nodiscard]] const QString& coordinates() const { return m_coordinates; }
    [[nodiscard]] std::optional<double> textScale() const { return m_textScale; }
    // None: the normal text size.
    void setContent(SelectionLegendMode mode, const QString& coordinates,
                    std::optional<double> textScale);

    // The key-cap labels and the titles, in display order.
    [[nodiscard]] QStringList keys() const;
    [[nodiscard]] QStringList titles() const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QRectF coordinates;
        QRectF divider;
        QList<QRectF> caps;
        QList<QRectF> titles;
        QSizeF size;
    };
    [[nodiscard]] Item layOut() const;
    void rebuild();
    void updateAccessibleName();

    SelectionLegendMode m_mode = SelectionLegendMode::area;
    QString m_coordinates;
    std::optional<double> m_textScale;
    QFont m_coordinatesFont;
    QFont m_titleFont;
    QList<KeyCaps*> m_caps;
};

} // namespace vimble
