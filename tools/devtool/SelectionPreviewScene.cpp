// render selection-preview: the selection overlay's preview picture, with where its size badge
// and key legend landed.

#include "RenderScenes.h"

#include "VimbleCapture/SelectionLegend.h"
#include "VimbleCapture/SelectionPreview.h"
#include "VimbleCapture/SelectionSizeBadge.h"
#include "VimbleCapture/SelectionSurface.h"

#include <QImage>
#include <QPainter>

namespace vimble::devtool {
namespace {

std::optional<QPointF> parsePoint(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool okX = false;
    bool okY = false;
    const double x = parts[0].toDouble(&okX);
    const double y = parts[1].toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y)) {
        return std::nullopt;
    }
    return QPointF(x, y);
}

// Formats x, y, width and height in that order: QRect(5, 6, 100, 20) becomes "5,6,100,20".
QString rectText(const QRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Options may come in any order. `--mode` is required; the backdrop defaults to sample and the
// pointer to dragEnd. The output path must be the last argument. Exit code 2 means a usage
// problem, 1 means the PNG could not be written, and 0 means success.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&](const QString& problem) {
        err << "render selection-preview: " << problem << '\n';
        return 2;
    };
    std::optional<SelectionPreview::Mode> mode;
    SelectionPreview::Backdrop backdrop = SelectionPreview::Backdrop::sample;
    QPointF pointer = SelectionPreview::dragEnd;
    bool largeText = false;
    QString path;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An option takes a value only when one follows it. A trailing `--mode` therefore falls
        // through to "bad argument", because it starts with "--".
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--mode") && hasValue) {
            mode = fromRawValue<SelectionPreview::Mode>(args[++i]);
            if (!mode) {
                return usage(QStringLiteral("unknown mode ") + args[i]);
            }
        } else if (arg == QLatin1String("--backdrop") && hasValue) {
            const auto chosen = fromRawValue<SelectionPreview::Backdrop>(args[++i]);
            if (!chosen) {
                return usage(QStringLiteral("unknown backdrop ") + args[i]);
            }
            backdrop = *chosen;
        } else if (arg == QLatin1String("--pointer") && hasValue) {
            const auto point = parsePoint(args[++i]);
            if (!point) {
                return usage(QStringLiteral("bad pointer ") + args[i]);
            }
            pointer = *point;
        } else if (arg == QLatin1String("--large-text")) {
            largeText = true;
        } else if (!arg.startsWith(QLatin1String("--")) && path.isEmpty() && i == args.size() - 1) {
            path = arg;
        } else {
            return usage(QStringLiteral("bad argument ") + arg);
        }
    }
    if (!mode) {
        return usage(QStringLiteral("expected --mode drag|area|window|recording"));
    }
    if (path.isEmpty()) {
        return usage(QStringLiteral("expected OUT.png"));
    }

    SelectionPreview preview(*mode, pointer, largeText, backdrop);
    // Setting `WA_DontShowOnScreen` lets the widget be shown, so its layout and child visibility
    // are settled, without a window appearing.
    preview.setAttribute(Qt::WA_DontShowOnScreen);
    preview.show();
    // The canvas starts out transparent, so any area the preview does not paint stays transparent
    // in the PNG.
    QImage image(SelectionPreview::canvasSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        preview.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // Converts from premultiplied to straight ARGB before the PNG is written.
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        err << "render: cannot write " << path << '\n';
        return 1;
    }
    out << "preview " << rawValue(*mode) << '\n';
    // The surface may be null. The badge and legend lines are printed only when each one is
    // visible within the surface, and `geometry()` is relative to the widget's parent.
    if (const SelectionSurface* surface = preview.surface()) {
        if (surface->badge().isVisibleTo(surface)) {
            out << "badge " << rectText(surface->badge().geometry()) << '\n';
        }
        if (surface->legend().isVisibleTo(surface)) {
            out << "legend " << rectText(surface->legend().geometry()) << '\n';
        }
    }
    return 0;
}

const RenderScene scene{QStringLiteral("selection-preview"), run};

} // namespace
} // namespace vimble::devtool
