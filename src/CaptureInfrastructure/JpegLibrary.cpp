/*
 * Opens libjpeg.so.62 at run time and fills a JpegLibrary with one function pointer for each name
 * in VIMBLE_JPEG_FUNCTIONS. load() keeps the first outcome through openedOnce and logs why the
 * library could not be opened.
 */
#include "CaptureInfrastructure/JpegLibrary.h"

#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "Platform/Modules/RuntimeLibrary.h"

namespace vimble {
namespace {

// The library of the ABI the headers describe.
static_assert(JPEG_LIB_VERSION == 62);

Result<JpegLibrary, QString> openJpeg() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libjpeg.so.62"));
    if (!library) {
        return failure(library.error());
    }
    JpegLibrary functions;
// Each expansion looks up the symbol of that name and stores it in the member of the same name.
#define VIMBLE_JPEG_LOOKUP(name) VIMBLE_RUNTIME_FUNCTION(*library, functions, name)
    VIMBLE_JPEG_FUNCTIONS(VIMBLE_JPEG_LOOKUP)
#undef VIMBLE_JPEG_LOOKUP
    return functions;
}

} // namespace

const JpegLibrary* JpegLibrary::load() {
    return openedOnce<JpegLibrary>(&openJpeg, [](const QString& reason) {
        qCWarning(lcCaptureFiles).noquote() << "No JPEG library:" << reason;
    });
}

} // namespace vimble
