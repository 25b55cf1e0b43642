/*
 * Opens libwebp by its soname at run time and fills a WebPLibrary with one function pointer for
 * each name in VIMBLE_WEBP_FUNCTIONS. load hands every caller the one shared result and logs why
 * the library cannot be opened when it fails.
 */
#include "CaptureInfrastructure/WebPLibrary.h"

#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "Platform/Modules/RuntimeLibrary.h"

namespace vimble {
namespace {

// The library whose major ABI the headers describe.
static_assert(WEBP_ENCODER_ABI_VERSION >> 8 == 2 && WEBP_DECODER_ABI_VERSION >> 8 == 2);

Result<WebPLibrary, QString> openWebP() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libwebp.so.7"));
    if (!library) {
        return failure(library.error());
    }
    WebPLibrary functions;
// The X-macro expands to one lookup for each listed function, stored in the member of the same
// name.
#define VIMBLE_WEBP_LOOKUP(name) VIMBLE_RUNTIME_FUNCTION(*library, functions, name)
    VIMBLE_WEBP_FUNCTIONS(VIMBLE_WEBP_LOOKUP)
#undef VIMBLE_WEBP_LOOKUP
    return functions;
}

} // namespace

const WebPLibrary* WebPLibrary::load() {
    return openedOnce<WebPLibrary>(&openWebP, [](const QString& reason) {
        qCWarning(lcCaptureFiles).noquote() << "No WebP library:" << reason;
    });
}

} // namespace vimble
