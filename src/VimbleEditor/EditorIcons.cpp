/*
 * Editor icon helpers: scheme reads the palette's window colour to pick light or dark, and symbol
 * renders a named symbol into an icon at two resolutions.
 */
#include "VimbleEditor/EditorIcons.h"

#include "OrlinUI/Symbols.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace vimble::EditorIcons {

ColorScheme scheme() {
    // Lightness runs from 0 to 255. A window lightness of 30 gives dark, and 200 gives light.
    return QApplication::palette().color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                             : ColorScheme::light;
}

QIcon symbol(const QString& name, const QColor& color) {
    constexpr int side = 16;
    QIcon icon;
    // A 1x pixmap and a 2x pixmap (32 by 32 device pixels) keep the icon sharp on high-density
    // screens.
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        // An unknown name leaves the pixmap transparent.
        if (Symbols::exists(name)) {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            Symbols::paint(painter, QRectF(0, 0, side, side), name, color);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vimble::EditorIcons
