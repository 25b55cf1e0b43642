#pragma once

#include <webp/decode.h>
#include <webp/encode.h>

namespace vimble {

// What the WebP codec calls of libwebp: the header's inline initialisers (WebPConfigInit and the
// like) are wrappers over the *Internal functions, called here with the headers' ABI versions.
#define VIMBLE_WEBP_FUNCTIONS(X)                                                                   \
    X(WebPConfigInitInternal)                                                                      \
    X(WebPDecode)                                                                                  \
    X(WebPEncode)                                                                                  \
    X(WebPFreeDecBuffer)                                                                           \
    X(WebPGetFeaturesInternal)                                                                     \
    X(WebPInitDecoderConfigInternal)                                                               \
    X(WebPMemoryWrite)                                                                             \
    X(WebPMemoryWriterClear)                                                                       \
    X(WebPMemoryWriterInit)                                                                        \
    X(WebPPictureFree)                                                                             \
    X(WebPPictureImportBGRA)                                                                       \
    X(WebPPictureImportBGRX)                                                                       \
    X(WebPPictureImportRGBA)                                                                       \
    X(WebPPictureImportRGBX)                                                                       \
    X(WebPPictureInitInternal)                                                                     \
    X(WebPValidateConfig)

// libwebp, opened with the first WebP written or read instead of being linked: a program that
// saves PNG never maps it.
struct WebPLibrary {
#define VIMBLE_WEBP_MEMBER(name) decltype(&::name) name = nullptr;
    VIMBLE_WEBP_FUNCTIONS(VIMBLE_WEBP_MEMBER)
#undef VIMBLE_WEBP_MEMBER

    // The library, opened on the first call and kept; none when it cannot be (the reason is
    // logged once). Thread-safe.
    [[nodiscard]] static const WebPLibrary* load();
};

} // namespace vimble
