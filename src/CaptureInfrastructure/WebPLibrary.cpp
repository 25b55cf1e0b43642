#include "CaptureInfrastructure/WebPLibrary.h"

#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "Platform/Modules/RuntimeLibrary.h"

namespace vimble {
namespace {

// The library whose major ABI the headers describe.
static_assert(WEBP_ENCODER_ABI_VERSION >> 8 == 2 && WEBP_DECODER_ABI_VERSION >> 8 == 2);

Result<WebPLibrary, QString> open() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libwebp.so.7"));
    if (!library) {
        return failure(library.error());
    }
    WebPLibrary functions;
#define VIMBLE_WEBP_LOOKUP(name)                                                                   \
    if (const auto address = library->symbol(#name)) {                                             \
        functions.name = reinterpret_cast<decltype(functions.name)>(*address);                     \
    } else {                                                                                       \
        return failure(address.error());                                                           \
    }
    VIMBLE_WEBP_FUNCTIONS(VIMBLE_WEBP_LOOKUP)
#undef VIMBLE_WEBP_LOOKUP
    return functions;
}

} // namespace

const WebPLibrary* WebPLibrary::load() {
    static const auto library = [] {
        auto opened = open();
        if (!opened) {
            qCWarning(lcCaptureFiles).noquote() << "No WebP library:" << opened.error();
        }
        return opened;
    }();
    return library ? &*library : nullptr;
}

} // namespace vimble
