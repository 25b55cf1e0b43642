// annotate --marks MARKS.json [--scale S] IN OUT: marks drawn into an image, as the editor saves.

#include "DevCommand.h"
#include "FileTypes.h"

#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "CaptureInfrastructure/ImageExporter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace vimble::devtool::annotate_command {
namespace {

// Accepts only a two-element array of JSON numbers, such as [12.5, 40]; ["12", 40] or a
// three-element array gives nullopt.
std::optional<QPointF> pointOf(const QJsonValue& value) {
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble()) {
        return std::nullopt;
    }
    return QPointF(pair[0].toDouble(), pair[1].toDouble());
}

// Fields a tool does not use may be left out; anything present must be well-formed.
std::optional<AnnotationMark> markOf(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    // The tool is read before the object check: a non-object value yields an empty object, so the
    // tool is empty too and the value is rejected either way.
    const auto tool = fromRawValue<AnnotationTool>(object.value(QLatin1String("tool")).toString());
    if (!value.isObject() || !tool) {
        return std::nullopt;
    }
    AnnotationMark mark;
    // The file carries no ids; each parsed mark gets a fresh one.
    mark.id = AnnotationID::generate();
    mark.tool = *tool;
    if (object.contains(QLatin1String("color"))) {
        const auto colour =
            fromRawValue<AnnotationColor>(object.value(QLatin1String("color")).toString());
        if (!colour) {
            return std::nullopt;
        }
        mark.color = *colour;
    }
    const auto start = pointOf(object.value(QLatin1String("start")));
    if (!start) {
        return std::nullopt;
    }
    mark.start = *start;
    // Without "end" the mark ends where it starts.
    mark.end = *start;
    if (object.contains(QLatin1String("end"))) {
        const auto end = pointOf(object.value(QLatin1String("end")));
        if (!end) {
            return std::nullopt;
        }
        mark.end = *end;
    }
    // A missing text reads as an empty string.
    mark.text = object.value(QLatin1String("text")).toString();
    if (object.contains(QLatin1String("number"))) {
        const QJsonValue number = object.value(QLatin1String("number"));
        // JSON numbers are all doubles to Qt, so this is the type check for "number".
        if (!number.isDouble()) {
            return std::nullopt;
        }
        mark.number = number.toInteger();
    }
    return mark;
}

// Exits with 2 for usage or malformed input (bad arguments, a marks file that is not a list, a bad
// mark, an unknown OUT extension), and with 1 when a file cannot be read or written or the image
// cannot be rendered. Nothing is written to out.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    Q_UNUSED(out);
    const auto usage = [&] {
        err << "usage: annotate --marks MARKS.json [--scale S] IN OUT\n";
        return 2;
    };
    QString marksPath;
    double scale = 1;
    QStringList files;
    // Any argument other than an option with its value counts as a file, so a trailing "--scale"
    // with no value becomes a third file and fails the count check below.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--marks") && i + 1 < args.size()) {
            marksPath = args[++i];
        } else if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
            bool ok = false;
            scale = args[++i].toDouble(&ok);
            if (!ok) {
                return usage();
            }
        } else {
            files << args[i];
        }
    }
    if (marksPath.isEmpty() || files.size() != 2) {
        return usage();
    }
    QFile marksFile(marksPath);
    if (!marksFile.open(QIODevice::ReadOnly)) {
        err << "annotate: cannot read " << marksPath << '\n';
        return 1;
    }
    // Text that is not valid JSON gives a null document, which is not an array, so a parse error
    // is reported here as "not a list of marks".
    const QJsonDocument document = QJsonDocument::fromJson(marksFile.readAll());
    if (!document.isArray()) {
        err << "annotate: " << marksPath << " is not a list of marks\n";
        return 2;
    }
    QList<AnnotationMark> marks;
    for (const QJsonValue& value : document.array()) {
        const auto mark = markOf(value);
        if (!mark) {
            // The mark is echoed as compact JSON; a value that is not an object prints as {}.
            err << "annotate: malformed mark "
                << QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact) << '\n';
            return 2;
        }
        marks << *mark;
    }
    QImageReader reader(files[0]);
    const QImage image = reader.read();
    if (image.isNull()) {
        err << "annotate: cannot read " << files[0] << ": " << reader.errorString() << '\n';
        return 1;
    }
    PixelationCache pixelation;
    const auto rendered = AnnotationRasterizer::render(image, marks, scale, pixelation);
    if (!rendered.hasValue()) {
        err << "annotate: the image cannot be rendered\n";
        return 1;
    }
    // The extension is checked only after rendering, so a bad OUT name still costs a full render.
    const std::optional<ImageFormat> format = imageFormatForPath(files[1]);
    if (!format) {
        err << "annotate: OUT must end in .png, .jpg or .webp\n";
        return 2;
    }
    const auto bytes = ImageExporter::encode(rendered.value(), *format);
    // QSaveFile replaces OUT only on commit, so a failed encode or write leaves an existing OUT as
    // it was.
    QSaveFile saved(files[1]);
    if (!bytes || !saved.open(QIODevice::WriteOnly) ||
        saved.write(bytes.value()) != bytes.value().size() || !saved.commit()) {
        err << "annotate: cannot write " << files[1] << '\n';
        return 1;
    }
    return 0;
}

const Registration registration{
    QStringLiteral("annotate"),
    {QStringLiteral("annotate --marks MARKS.json [--scale S] IN OUT"), run}};
// Adds "annotate" to guiCommands() during static initialisation; the bool keeps only whether the
// name was new.
const bool drawsText = guiCommands().insert(QStringLiteral("annotate")).second;

} // namespace
} // namespace vimble::devtool::annotate_command
