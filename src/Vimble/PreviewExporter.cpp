/*
 * Builds a headless picture of one screen and reports it to the caller. exportPreview checks the
 * file name, puts the view on a Stage painted with the scheme's background, and sizes it to the
 * window size or to its own fitting size. It renders the Stage to PNG bytes and writes them into
 * the Previews folder. reportExport, reportFailure, quitAfterExport and exitStatus then tell the
 * outcome on the standard streams and end the application. failedExport is the one state they
 * share: quitAfterExport sets it and exitStatus reads it.
 */
#include "Vimble/PreviewExporter.h"

#include "CaptureInfrastructure/ImageExporter.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinSnapshot.h"
#include "OrlinUI/PlatformColors.h"
#include "Platform/Quit/QuitRequest.h"
#include "Platform/Storage/SafeFiles.h"
#include "Vimble/AppLog.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <sys/stat.h>

namespace vimble {
namespace {

// Counted in UTF-8 bytes, not characters: a name of 80 "é" is 160 bytes and is rejected.
constexpr qsizetype maxNameBytes = 150;

// Sticky: once a failed export sets it, a later successful export does not clear it.
bool failedExport = false;

QColor background(ColorScheme scheme) {
    const int level = qRound((scheme == ColorScheme::dark ? 0.13 : 0.95) * 255);
    return QColor(level, level, level);
}

// Falls back to EIO when errno is 0, so a failure is never reported with error code 0.
std::error_code lastError() {
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

} // namespace

// Every shade comes from the dark window colour and the dark text colour. darker(120) divides the
// brightness by 1.2 and lighter(150) multiplies it by 1.5. Disabled texts use text.darker(180), so
// they stay readable but dimmer.
QPalette PreviewExporter::darkPalette() {
    QPalette palette;
    const QColor window = PlatformColors::window().in(ColorScheme::dark);
    const QColor text = PlatformColors::primary().in(ColorScheme::dark);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, window.darker(120));
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Button, window.lighter(150));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText,
                     PlatformColors::secondaryLabel().in(ColorScheme::dark));
    palette.setColor(QPalette::Highlight, PlatformColors::accent().in(ColorScheme::dark));
    palette.setColor(QPalette::Light, window.lighter(170));
    palette.setColor(QPalette::Midlight, window.lighter(140));
    palette.setColor(QPalette::Mid, window.lighter(120));
    palette.setColor(QPalette::Dark, window.darker(140));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(180));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(180));
    palette.setColor(QPalette::Disabled, QPalette::Text, text.darker(180));
    return palette;
}

namespace {

// The background the screen is drawn on, sized to it.
class Stage : public QWidget {
public:
    // The Stage takes the view as a Qt child, so the view is deleted with the Stage.
    // WA_DontShowOnScreen lets show() polish the widgets and run their layouts without a window
    // appearing.
    Stage(std::unique_ptr<QWidget> view, ColorScheme scheme)
        : m_view(view.release())
        , m_scheme(scheme) {
        setAttribute(Qt::WA_DontShowOnScreen);
        Environment::setColorScheme(this, scheme);
        m_view->setParent(this);
    }
    [[nodiscard]] QWidget* view() const { return m_view; }

protected:
    // Fills the whole rect with the scheme's grey; the view is drawn over it.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), background(m_scheme));
    }

private:
    QWidget* m_view;
    ColorScheme m_scheme;
};

// Opens the parent of folderPath() first, then Previews inside it relative to that handle.
Result<void, PreviewExportFailure> writePreview(const QString& name, const QByteArray& bytes) {
    const storage::UniqueFd parent =
        storage::openDirectoryPath(QFileInfo(PreviewExporter::folderPath()).path(), true);
    if (!parent.isValid()) {
        return failure(PreviewExportFailure(lastError()));
    }
    // The last folder is never a link, and owner-only also when it was there before.
    const storage::UniqueFd folder = storage::openDirectory(parent.get(), "Previews", true);
    // fchmod runs on the open handle, so a folder that was already there is also set to 0700.
    if (!folder.isValid() || ::fchmod(folder.get(), 0700) != 0) {
        return failure(PreviewExportFailure(lastError()));
    }
    // Cleared so that a failed write that leaves errno untouched is reported as EIO rather than as
    // an older error.
    errno = 0;
    if (!storage::writeFileAtomically(folder.get(), name, bytes)) {
        return failure(PreviewExportFailure(lastError()));
    }
    return {};
}

} // namespace

// For the export's own cases, rawValue gives the case name from the EnumCases table in the header.
QString describe(const PreviewExportFailure& failure) {
    if (const auto* own = std::get_if<PreviewExportError>(&failure)) {
        return rawValue(*own);
    }
    return QString::fromStdString(std::get<std::error_code>(failure).message());
}

namespace PreviewExporter {

// toUcs4 joins surrogate pairs, so each category is that of a whole code point. An emoji is
// therefore judged as itself and not as two surrogate halves.
bool hasForbiddenFileNameCharacter(const QString& name) {
    for (const char32_t point : name.toUcs4()) {
        const QChar::Category category = QChar::category(point);
        if (category == QChar::Other_Control || category == QChar::Other_Format || point == U'/' ||
            point == U':' || point == U'\\') {
            return true;
        }
    }
    return false;
}

// The extension is whatever follows the last dot, compared in lower case. "a.PNG" passes;
// "a.png.txt", "png" and ".png" fail.
bool isValidFileName(const QString& name) {
    if (name.isEmpty() || name.toUtf8().size() > maxNameBytes ||
        name.startsWith(QLatin1Char('.'))) {
        return false;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || name.mid(dot + 1).toLower() != QLatin1String("png")) {
        return false;
    }
    return !hasForbiddenFileNameCharacter(name);
}

// NaN and infinities fail std::isfinite. A side of 0 fails, and so does a side of 4097.
bool isValidSize(const QSizeF& size) {
    const auto side = [](double value) {
        return std::isfinite(value) && value > 0 && value <= maxSide;
    };
    return side(size.width()) && side(size.height());
}

QString folderPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vimble/Previews");
}

// Returns empty bytes when the image cannot be allocated, e.g. for a zero size.
QByteArray renderPNG(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return {};
    }
    // The fill starts the image from a known transparent state, since QImage does not clear new
    // pixels.
    image.fill(Qt::transparent);
    {
        // The inner block ends the QPainter before encoding, so all painting is finished when the
        // image is read.
        QPainter painter(&image);
        widget->render(&painter, QPoint(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    auto encoded = ImageExporter::encode(image, ImageFormat::png);
    return encoded ? encoded.value() : QByteArray();
}

Result<QString, PreviewExportFailure> exportPreview(std::unique_ptr<QWidget> view,
                                                    const QString& fileName, bool windowed,
                                                    QSize windowSize) {
    if (!isValidFileName(fileName)) {
        return failure(PreviewExportFailure(PreviewExportError::invalidFilename));
    }
    const ColorScheme scheme = OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-dark"))
                                   ? ColorScheme::dark
                                   : ColorScheme::light;
    // The Stage lives on this stack frame, so the view is gone when exportPreview returns.
    Stage stage(std::move(view), scheme);
    QWidget* shown = stage.view();
    // The first layout pass runs before sizeHint is read, so the hint reflects the polished
    // layout. For example, a hint of 300×200 with a minimum of 320×0 fits to 320×200.
    shown->ensurePolished();
    if (shown->layout() != nullptr) {
        shown->layout()->activate();
    }
    // The fitting size: what the view asks for, within the bounds it sets itself.
    const QSizeF size = windowed ? QSizeF(windowSize)
                                 : QSizeF(shown->sizeHint()
                                              .expandedTo(shown->minimumSize())
                                              .boundedTo(shown->maximumSize()));
    if (!isValidSize(size)) {
        return failure(PreviewExportFailure(PreviewExportError::invalidSize));
    }
    // The Stage and the view both get the same size at the origin, so the background covers
    // exactly the area the view draws.
    stage.resize(size.toSize());
    shown->setGeometry(QRect(QPoint(0, 0), size.toSize()));
    stage.show();
    // The second layout pass runs after show and the final geometry, so the children are placed at
    // the size that is rendered.
    if (shown->layout() != nullptr) {
        shown->layout()->activate();
    }
    const QByteArray bytes = renderPNG(&stage);
    stage.hide();
    if (bytes.isEmpty()) {
        return failure(PreviewExportFailure(PreviewExportError::pngFailed));
    }
    if (auto written = writePreview(fileName, bytes); !written) {
        return failure(written.error());
    }
    // The path is built from folderPath, the same location writePreview wrote to.
    return folderPath() + QLatin1Char('/') + fileName;
}

// With "--snapshot-stdout", the file is read back from the folder, capped at 256 MiB, and written
// to stdout. If the read fails or fwrite writes fewer bytes than asked, the path is printed
// instead.
void reportExport(const QString& path) {
    bool written = false;
    if (OrlinSnapshot::hasArgument(QStringLiteral("--snapshot-stdout"))) {
        const storage::UniqueFd folder = storage::openDirectoryPath(folderPath(), false);
        const auto bytes = folder.isValid()
                               ? storage::readFile(folder.get(), QFileInfo(path).fileName(),
                                                   qint64(256) * 1024 * 1024)
                               : storage::ReadResult(failure(storage::ReadError::missing));
        if (bytes) {
            written =
                std::fwrite(bytes.value().constData(), 1, static_cast<size_t>(bytes.value().size()),
                            stdout) == static_cast<size_t>(bytes.value().size());
        }
    }
    if (!written) {
        std::fputs((path.toUtf8() + '\n').constData(), stdout);
    }
    // Flushed before the quit that usually follows, so the output is not lost.
    std::fflush(stdout);
    qCInfo(lcApp) << "Offscreen preview exported; translucent materials depend on the compositor "
                     "and may differ.";
}

void reportFailure() {
    std::fputs("Vimble preview export failed.\n", stderr);
    std::fflush(stderr);
    qCCritical(lcApp) << "Offscreen preview export failed.";
}

// The zero-delay single shot sends the quit request only once control is back in the event loop,
// after the current event.
void quitAfterExport(bool failed) {
    if (failed) {
        failedExport = true;
    }
    QTimer::singleShot(0, qApp, [] { QuitRequest::send(); });
}

// Gives 1 once any failed export asked to quit, else 0.
int exitStatus() {
    return failedExport ? 1 : 0;
}

} // namespace PreviewExporter
} // namespace vimble
