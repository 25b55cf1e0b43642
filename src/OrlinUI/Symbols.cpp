/*
 * Looks up monochrome SVG symbols in a resource folder, caches one renderer per name, and paints a
 * symbol tinted in a colour by rendering it to an off-screen image and filling over it with
 * SourceIn. names() scans the folder once, and exists() and file() build on it. paint() goes
 * through rendererFor(), which warns once per unknown name. SymbolImage is a fixed-size widget
 * that paints one symbol centred in a square, resolving its adaptive colour against the widget's
 * colour scheme at each paint.
 */
#include "OrlinUI/Symbols.h"

#include "OrlinUI/Decorative.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinUILog.h"
#include "OrlinUI/PlatformColors.h"

#include <QDir>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace vimble {
namespace Symbols {
namespace {

const QString folder = QStringLiteral(":/orlin/symbols/");

// Main thread only, like every view of the kit.
QSvgRenderer* rendererFor(const QString& name) {
    // Renderers are kept for the program's life, so each symbol's SVG is parsed at most once;
    // unknown names are not cached and go through exists() each time.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    static QSet<QString> reported;
    if (auto found = renderers.find(name); found != renderers.end()) {
        return found->get();
    }
    if (!exists(name)) {
        if (!reported.contains(name)) {
            reported.insert(name);
            qCWarning(lcOrlinUI) << "Unknown symbol" << name;
        }
        return nullptr;
    }
    auto renderer = std::make_shared<QSvgRenderer>(file(name));
    renderers.insert(name, renderer);
    return renderer.get();
}

} // namespace

const QStringList& names() {
    static const QStringList list = [] {
        // A suffix test rather than a name filter: the filter would compile a pattern, which
        // maps the regular-expression compiler into the program for good.
        const QString suffix = QStringLiteral(".svg");
        QStringList found;
        for (const QString& file : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            if (file.endsWith(suffix)) {
                // Sorted by name, with the suffix cut: arrow.down.circle.svg is listed as
                // arrow.down.circle.
                found << file.chopped(suffix.size());
            }
        }
        return found;
    }();
    return list;
}

bool exists(const QString& name) {
    return names().contains(name);
}

QString file(const QString& name) {
    return exists(name) ? folder + name + QStringLiteral(".svg") : QString();
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color) {
    QSvgRenderer* renderer = rendererFor(name);
    if (renderer == nullptr || rect.isEmpty()) {
        return;
    }
    // Keeps the symbol's own proportions: a 24x24 symbol in a 20x10 rectangle fits to 10x10, then
    // is centred in the rectangle.
    const QSizeF fitted =
        renderer->defaultSize().toSizeF().scaled(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    // Tint in device pixels, so that the symbol stays sharp at any scale.
    const qreal scale =
        std::max({painter.device()->devicePixelRatioF() * painter.transform().m11(), qreal(1)});
    QImage tinted((target.size() * scale).toSize().expandedTo(QSize(1, 1)),
                  QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter image(&tinted);
        image.setRenderHint(QPainter::Antialiasing);
        renderer->render(&image, QRectF(QPointF(), tinted.size()));
        // SourceIn keeps the rendered alpha and replaces the colours with the tint, so the
        // symbol's own colours never show.
        image.setCompositionMode(QPainter::CompositionMode_SourceIn);
        image.fillRect(tinted.rect(), color);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tinted);
    painter.restore();
}

int sideFor(const QFont& font) {
    // For a 13-pixel font: 13 * 1.2 = 15.6, rounded to 16.
    return static_cast<int>(std::lround(QFontInfo(font).pixelSize() * 1.2));
}

} // namespace Symbols

SymbolImage::SymbolImage(QString name, int side, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_side(side)
    , m_color(PlatformColors::primary()) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    markDecorative(this);
}

void SymbolImage::setName(const QString& name) {
    if (name != m_name) {
        m_name = name;
        update();
    }
}

void SymbolImage::setSide(int side) {
    if (side != m_side) {
        m_side = side;
        // sizeHint depends on the side, so the layout must be told.
        updateGeometry();
        update();
    }
}

void SymbolImage::setColor(const AdaptiveColor& color) {
    if (!(color == m_color)) {
        m_color = color;
        update();
    }
}

void SymbolImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF square(QPointF((width() - m_side) / 2.0, (height() - m_side) / 2.0),
                        QSizeF(m_side, m_side));
    Symbols::paint(painter, square, m_name, m_color.in(Environment::colorScheme(this)));
}

} // namespace vimble
