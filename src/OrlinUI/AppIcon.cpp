/*
 * Paints the application's window icon centred in a fixed square of the given side, or the bundled
 * SVG icon when no window icon is set.
 */
#include "OrlinUI/AppIcon.h"

#include "OrlinUI/Decorative.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace vimble {

AppIcon::AppIcon(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    markDecorative(this);
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centres the square: a 100-wide widget with side 64 starts it at x 18.
    const QRect square((width() - m_side) / 2, (height() - m_side) / 2, m_side, m_side);
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, square);
        return;
    }
    QSvgRenderer bundled(QStringLiteral(":/orlin/app-icon.svg"));
    bundled.render(&painter, square);
}

} // namespace vimble
