#include "CaptureInfrastructure/JpegLibrary.h"

#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "Platform/Modules/RuntimeLibrary.h"

namespace vimble {
namespace {

// The library of the ABI the headers describe.
static_assert(JPEG_LIB_VERSION == 62);

Result<JpegLibrary, QString> open() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libjpeg.so.62"));
    if (!library) {
        return failure(library.error());
    }
    JpegLibrary functions;
#define VIMBLE_JPEG_LOOKUP(name)                                                                   \
    if (const auto address = library->symbol(#name)) {                                             \
        functions.name = reinterpret_cast<decltype(functions.name)>(*address);                     \
    } else {                                                                                       \
        return failure(address.error());                                                           \
    }
    VIMBLE_JPEG_FUNCTIONS(VIMBLE_JPEG_LOOKUP)
#undef VIMBLE_JPEG_LOOKUP
    return functions;
}

} // namespace

const JpegLibrary* JpegLibrary::load() {
    static const auto library = [] {
        auto opened = open();
        if (!opened) {
            qCWarning(lcCaptureFiles).noquote() << "No JPEG library:" << opened.error();
        }
        return opened;
    }();
    return library ? &*library : nullptr;
}

} // namespace vimble
