#pragma once

#include "Base/RawValue.h"
#include "Base/Result.h"

#include <QByteArray>
#include <QPalette>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <system_error>
#include <variant>

namespace vimble {

// The export's own failures; printed by their case names.
enum class PreviewExportError { invalidFilename, invalidSize, renderFailed, pngFailed };

template <>
struct EnumCases<PreviewExportError> {
    static constexpr std::array<std::pair<PreviewExportError, std::string_view>, 4> table{{
        {PreviewExportError::invalidFilename, "invalidFilename"},
        {PreviewExportError::invalidSize, "invalidSize"},
        {PreviewExportError::renderFailed, "renderFailed"},
        {PreviewExportError::pngFailed, "pngFailed"},
    }};
};

// One of the export's own failures or the file system's.
using PreviewExportFailure = std::variant<PreviewExportError, std::error_code>;
// The case name, or the system's message for a file error (never a path).
[[nodiscard]] QString describe(const PreviewExportFailure& failure);

// Renders one screen off screen, light or dark ("--snapshot-dark"), into a PNG under
// $XDG_DATA_HOME/Vimble/Previews and reports it: the headless picture of a screen.
namespace PreviewExporter {

inline constexpr QSize defaultWindowSize{984, 640};
inline constexpr double maxSide = 4096;

// A code point of category Cc or Cf, or "/", ":" or "\".
[[nodiscard]] bool hasForbiddenFileNameCharacter(const QString& name);
// Not empty, at most 150 UTF-8 bytes, no leading ".", extension png in any case, no forbidden
// character.
[[nodiscard]] bool isValidFileName(const QString& name);
// Both sides finite, above 0 and at most 4096.
[[nodiscard]] bool isValidSize(const QSizeF& size);

// The folder the previews go to; made 0700 (and set so when it was there) when asked for.
[[nodiscard]] QString folderPath();

// Renders the view (windowed: at the window size; else at its fitting size) on the scheme's
// background and writes it, 0600, atomically, replacing a file or link of that name. Gives the
// file's path.
[[nodiscard]] Result<QString, PreviewExportFailure>
exportPreview(std::unique_ptr<QWidget> view, const QString& fileName, bool windowed = false,
              QSize windowSize = defaultWindowSize);

// The application palette of a dark export: stock widgets (tool bars, buttons) follow the
// palette rather than the kit's colour scheme.
[[nodiscard]] QPalette darkPalette();

// The PNG bytes of what the widget draws now; empty when encoding fails.
[[nodiscard]] QByteArray renderPNG(QWidget* widget);

// Success: the path and a newline on standard output, or with "--snapshot-stdout" the file's
// bytes alone; logs the export.
void reportExport(const QString& path);
// "Vimble preview export failed." on standard error, logged; the error itself is not told.
void reportFailure();
// Ends the application on its normal quit path after the current event; a failed export makes
// the process exit with 1.
void quitAfterExport(bool failed);
// 1 once a failed export asked to quit, else 0.
[[nodiscard]] int exitStatus();

} // namespace PreviewExporter
} // namespace vimble
