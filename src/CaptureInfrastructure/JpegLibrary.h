#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace vimble {

// What the JPEG encoder and its check call of libjpeg (jpeg_create_* are macros over these).
#define VIMBLE_JPEG_FUNCTIONS(X)                                                                   \
    X(jpeg_CreateCompress)                                                                         \
    X(jpeg_CreateDecompress)                                                                       \
    X(jpeg_destroy_compress)                                                                       \
    X(jpeg_destroy_decompress)                                                                     \
    X(jpeg_finish_compress)                                                                        \
    X(jpeg_finish_decompress)                                                                      \
    X(jpeg_mem_dest)                                                                               \
    X(jpeg_mem_src)                                                                                \
    X(jpeg_read_header)                                                                            \
    X(jpeg_read_scanlines)                                                                         \
    X(jpeg_set_colorspace)                                                                         \
    X(jpeg_set_defaults)                                                                           \
    X(jpeg_set_quality)                                                                            \
    X(jpeg_start_compress)                                                                         \
    X(jpeg_start_decompress)                                                                       \
    X(jpeg_std_error)                                                                              \
    X(jpeg_write_scanlines)

// libjpeg, opened with the first JPEG written or checked instead of being linked: a program that
// saves PNG never maps it.
struct JpegLibrary {
#define VIMBLE_JPEG_MEMBER(name) decltype(&::name) name = nullptr;
    VIMBLE_JPEG_FUNCTIONS(VIMBLE_JPEG_MEMBER)
#undef VIMBLE_JPEG_MEMBER

    // The library, opened on the first call and kept; none when it cannot be (the reason is
    // logged once). Thread-safe.
    [[nodiscard]] static const JpegLibrary* load();
};

} // namespace vimble
