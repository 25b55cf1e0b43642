#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/LayoutParts.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace vimble {

// The kit's own monochrome symbol set, looked up by the dotted names the views use.
namespace Symbols {

[[nodiscard]] const QStringList& names();
[[nodiscard]] bool exists(const QString& name);
// The symbol's SVG resource, for drawing it away from the main thread with a renderer of one's
// own; empty for an unknown name.
[[nodiscard]] QString file(const QString& name);

// Draws the symbol fitted and centred in the rectangle, in the colour. An unknown name draws
// nothing (and is logged once).
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);

// The symbol side that goes with a text font: a little taller than its pixel size.
[[nodiscard]] int sideFor(const QFont& font);

} // namespace Symbols

// One symbol in a square of the given side, in an adaptive colour (the primary colour unless
// set). Decorative: it has no accessible name.
class SymbolImage : public QWidget {
    Q_OBJECT
public:
    explicit SymbolImage(QString name, int side = 20, QWidget* parent = nullptr);

    [[nodiscard]] const QString& name() const { return m_name; }
    void setName(const QString& name);
    void setSide(int side);
    void setColor(const AdaptiveColor& color);

    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_side;
    AdaptiveColor m_color;
};

} // namespace vimble
