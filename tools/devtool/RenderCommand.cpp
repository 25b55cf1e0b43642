// render PIECE ... OUT.png: lays one kit piece out offscreen and writes it as PNG;
// render gallery DIR: every piece in both schemes.

#include "DevCommand.h"
#include "RenderPieces.h"
#include "RenderScenes.h"

#include "OrlinUI/Environment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QStyleFactory>

#include <variant>

namespace vimble::devtool {

// A function-local static, so it exists whenever a scene registration in another file reaches it
// during static initialization, whatever order the files initialize in.
std::map<QString, RenderSceneRun>& renderScenes() {
    static std::map<QString, RenderSceneRun> scenes;
    return scenes;
}

} // namespace vimble::devtool

namespace vimble::devtool::render_command {
namespace {

// width is used only by pieces that take a width. scale is the device pixel ratio, from 1 to 8.
// settings hold the NAME=VALUE pairs from --set.
struct RenderRequest {
    const RenderPiece* piece = nullptr;
    ColorScheme scheme = ColorScheme::light;
    int scale = 1;
    int width = 336;
    QMap<QString, QString> settings;
    QString out;
};

// size is in logical points, and image holds size times scale pixels. label is printed only when
// oneElement is true.
struct Rendered {
    QImage image;
    QSize size;
    QList<LayoutPart> parts;
    bool oneElement = false;
    QString label;
};

// Up to ten significant digits with trailing zeros dropped, so 8.0 prints "8" and 12.5 prints
// "12.5".
QString number(qreal value) {
    return QString::number(value, 'g', 10);
}

// The render's fixed text and look, so that equal input gives equal bytes.
void useFixedLook() {
    // The static's initializer runs once per process, so repeated calls from gallery, scene and
    // piece renders set the font and style only the first time.
    static const bool done = [] {
        QFont body(QStringLiteral("DejaVu Sans"));
        body.setPixelSize(13);
        body.setHintingPreference(QFont::PreferNoHinting);
        QApplication::setFont(body);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        return true;
    }();
    (void)done;
}

const RenderPiece* findPiece(const QString& name) {
    // A linear search that returns the first match; the pointer stays valid because renderPieces
    // returns a static list.
    for (const RenderPiece& piece : renderPieces()) {
        if (piece.name == name) {
            return &piece;
        }
    }
    return nullptr;
}

// Builds, lays out and paints the piece; an error text when a setting is wrong.
std::variant<Rendered, QString> render(const RenderRequest& request) {
    useFixedLook();
    // Names that the piece does not list are refused before anything is built.
    for (auto it = request.settings.begin(); it != request.settings.end(); ++it) {
        if (!request.piece->settings.contains(it.key())) {
            return QStringLiteral("unknown setting %1 for %2").arg(it.key(), request.piece->name);
        }
    }
    const RenderSettings settings(request.settings);
    QWidget root;
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.setAttribute(Qt::WA_TranslucentBackground);
    Environment::setColorScheme(&root, request.scheme);
    std::unique_ptr<QWidget> made = request.piece->make(settings);
    // Settings record bad values while make reads them and then fall back, so the widget is built
    // anyway and is dropped here with the joined messages.
    if (!settings.errors().isEmpty()) {
        return settings.errors().join(QLatin1Char('\n'));
    }
    // Released so that root owns it as a child and deletes it when root goes out of scope.
    QWidget* piece = made.release();
    piece->setParent(&root);
    piece->ensurePolished();
    if (piece->layout() != nullptr) {
        piece->layout()->activate();
    }
    QSize size = piece->sizeHint();
    // Width-taking pieces get the requested width and, where they support it, the height for that
    // width; a width of 336 with a heightForWidth of 120 gives 336x120.
    if (request.piece->takesWidth) {
        const int height =
            piece->hasHeightForWidth() ? piece->heightForWidth(request.width) : size.height();
        size = QSize(request.width, height);
    }
    size = size.expandedTo(QSize(1, 1));
    root.resize(size);
    piece->setGeometry(QRect(QPoint(0, 0), size));
    root.show();
    // Activated again after setGeometry so the laid-out parts match the final size.
    if (piece->layout() != nullptr) {
        piece->layout()->activate();
    }

    Rendered result;
    result.size = size;
    // At scale 2, a 336x120 piece paints into 672x240 pixels, and the device pixel ratio keeps
    // painting in points.
    result.image = QImage(size * request.scale, QImage::Format_ARGB32_Premultiplied);
    result.image.setDevicePixelRatio(request.scale);
    result.image.fill(Qt::transparent);
    {
        QPainter painter(&result.image);
        root.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    result.image = result.image.convertToFormat(QImage::Format_ARGB32);
    // Read while root still holds the piece.
    result.parts = partsOf(*piece);
    // The predicate may be null; it is called only when present.
    result.oneElement = request.piece->oneElement && request.piece->oneElement(settings);
    result.label = piece->accessibleName();
    return result;
}

bool save(const QImage& image, const QString& path) {
    return image.save(path, "PNG");
}

int runGallery(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() != 1) {
        err << "render gallery: expected DIR\n";
        return 2;
    }
    const QDir dir(args.first());
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        err << "render gallery: cannot create " << dir.path() << '\n';
        return 1;
    }
    for (const RenderPiece& piece : renderPieces()) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            RenderRequest request;
            request.piece = &piece;
            request.scheme = scheme;
            auto rendered = render(request);
            const QString path = dir.filePath(piece.name + QLatin1Char('-') + rawValue(scheme) +
                                              QStringLiteral(".png"));
            if (auto* error = std::get_if<QString>(&rendered)) {
                err << "render gallery: " << *error << '\n';
                return 2;
            }
            if (!save(std::get<Rendered>(rendered).image, path)) {
                err << "render gallery: cannot write " << path << '\n';
                return 1;
            }
            out << path << '\n';
        }
    }
    return 0;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.value(0) == QLatin1String("gallery")) {
        return runGallery(args.mid(1), out, err);
    }
    // Scene names are looked up before pieces, so a scene that shares a piece's name hides that
    // piece.
    if (const auto scene = renderScenes().find(args.value(0)); scene != renderScenes().end()) {
        useFixedLook();
        return scene->second(args.mid(1), out, err);
    }
    const auto usage = [&](const QString& problem) {
        err << "render: " << problem << '\n';
        return 2;
    };
    if (args.size() < 2) {
        return usage(QStringLiteral("expected PIECE [options] OUT.png"));
    }
    RenderRequest request;
    request.piece = findPiece(args.first());
    if (request.piece == nullptr) {
        return usage(QStringLiteral("unknown piece ") + args.first());
    }
    bool widthGiven = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (arg == QLatin1String("--scheme") && hasValue) {
            const auto scheme = colorSchemeFromRawValue(args[++i]);
            ok = scheme.has_value();
            // An unknown scheme still sets light, but the argument fails.
            request.scheme = scheme.value_or(ColorScheme::light);
        } else if (arg == QLatin1String("--scale") && hasValue) {
            request.scale = args[++i].toInt(&ok);
            ok = ok && request.scale >= 1 && request.scale <= 8;
        } else if (arg == QLatin1String("--width") && hasValue) {
            request.width = args[++i].toInt(&ok);
            ok = ok && request.width >= 1 && request.width <= 4096;
            widthGiven = true;
        } else if (arg == QLatin1String("--set") && hasValue) {
            const QString setting = args[++i];
            const qsizetype eq = setting.indexOf(QLatin1Char('='));
            // A name is required before "=", so "x" and "=1" both fail. When the same name is
            // given to --set more than once, the last value is kept.
            ok = eq > 0;
            request.settings.insert(setting.left(eq), setting.mid(eq + 1));
        } else if (!arg.startsWith(QLatin1String("--")) && request.out.isEmpty() &&
                   i == args.size() - 1) {
            request.out = arg;
        } else {
            ok = false;
        }
        if (!ok) {
            return usage(QStringLiteral("bad argument ") + arg);
        }
    }
    if (request.out.isEmpty()) {
        return usage(QStringLiteral("expected OUT.png"));
    }
    // A width given to a piece that ignores it is refused rather than dropped.
    if (widthGiven && !request.piece->takesWidth) {
        return usage(request.piece->name + QStringLiteral(" takes no width"));
    }
    auto rendered = render(request);
    if (auto* error = std::get_if<QString>(&rendered)) {
        return usage(*error);
    }
    const Rendered& result = std::get<Rendered>(rendered);
    if (!save(result.image, request.out)) {
        err << "render: cannot write " << request.out << '\n';
        return 1;
    }
    // Unlike the recording-bar scene, part rectangles print unrounded through number.
    out << request.piece->name << ' ' << result.size.width() << 'x' << result.size.height() << '\n';
    for (const LayoutPart& part : result.parts) {
        out << part.name << ' ' << number(part.rect.x()) << ',' << number(part.rect.y()) << ','
            << number(part.rect.width()) << ',' << number(part.rect.height()) << '\n';
    }
    // A label line appears only for pieces whose oneElement predicate holds for these settings.
    if (result.oneElement) {
        out << "label " << result.label << '\n';
    }
    return 0;
}

const Registration registration{
    QStringLiteral("render"),
    {QStringLiteral("render PIECE [--scheme light|dark] [--scale N] [--width PT] "
                    "[--set NAME=VALUE]... OUT.png | render gallery DIR | render selection-preview "
                    "--mode drag|area|window|recording [--pointer X,Y] "
                    "[--backdrop sample|white|black] [--large-text] OUT.png"),
     run}};
// Widgets, laid out on the offscreen platform.
const bool laysOutWidgets = widgetCommands().insert(QStringLiteral("render")).second;
// Adds "render" to the guiCommands set as well.
const bool drawsOffscreen = guiCommands().insert(QStringLiteral("render")).second;

} // namespace
} // namespace vimble::devtool::render_command
