#include "Platform/Media/BgrxToI420.h"

#include <cstddef>
#include <vector>

namespace vimble {
namespace {

// BT.601 in 15-bit fixed point, scaled to limited range (219 / 255 for luma, 224 / 255 for
// chroma).
constexpr int kShift = 15;
constexpr int kYr = 8414, kYg = 16519, kYb = 3208;
constexpr int kUr = -4857, kUg = -9535, kUb = 14392;
constexpr int kVr = 14392, kVg = -12052, kVb = -2341;
constexpr int kYBias = (16 << kShift) + (1 << (kShift - 1));
// Chroma from the sum of two pixels: one more bit.
constexpr int kCBias = (128 << (kShift + 1)) + (1 << kShift);

inline std::uint8_t luma(const std::uint8_t* p) {
    return std::uint8_t((kYr * p[2] + kYg * p[1] + kYb * p[0] + kYBias) >> kShift);
}

inline void chroma(int blue, int green, int red, std::uint8_t* u, std::uint8_t* v) {
    *u = std::uint8_t((kUr * red + kUg * green + kUb * blue + kCBias) >> (kShift + 1));
    *v = std::uint8_t((kVr * red + kVg * green + kVb * blue + kCBias) >> (kShift + 1));
}

// A pair of rows: luma of both, chroma from the second (the mean of each two pixels), as the
// scaler's point mode makes it, so that pictures look as they did when it converted them.
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void convertRows(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom,
                 int width, std::uint8_t* __restrict yTop, std::uint8_t* __restrict yBottom,
                 std::uint8_t* __restrict u, std::uint8_t* __restrict v) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const std::uint8_t* a = top + 8 * i;
        const std::uint8_t* b = bottom + 8 * i;
        yTop[2 * i] = luma(a);
        yTop[2 * i + 1] = luma(a + 4);
        yBottom[2 * i] = luma(b);
        yBottom[2 * i + 1] = luma(b + 4);
        chroma(b[0] + b[4], b[1] + b[5], b[2] + b[6], u + i, v + i);
    }
    if (width % 2 != 0) {
        const std::uint8_t* a = top + 8 * pairs;
        const std::uint8_t* b = bottom + 8 * pairs;
        yTop[2 * pairs] = luma(a);
        yBottom[2 * pairs] = luma(b);
        chroma(2 * b[0], 2 * b[1], 2 * b[2], u + pairs, v + pairs);
    }
}

} // namespace

void bgrxToI420(const std::uint8_t* bgrx, int strideBytes, int width, int height,
                std::uint8_t* const planes[3], const int linesizes[3]) {
    for (int row = 0; row + 1 < height; row += 2) {
        convertRows(bgrx + std::ptrdiff_t(row) * strideBytes,
                    bgrx + std::ptrdiff_t(row + 1) * strideBytes, width,
                    planes[0] + std::ptrdiff_t(row) * linesizes[0],
                    planes[0] + std::ptrdiff_t(row + 1) * linesizes[0],
                    planes[1] + std::ptrdiff_t(row / 2) * linesizes[1],
                    planes[2] + std::ptrdiff_t(row / 2) * linesizes[2]);
    }
    if (height % 2 != 0) {
        // The last row pairs with itself.
        const int row = height - 1;
        std::vector<std::uint8_t> unused(static_cast<std::size_t>(width));
        convertRows(bgrx + std::ptrdiff_t(row) * strideBytes,
                    bgrx + std::ptrdiff_t(row) * strideBytes, width,
                    planes[0] + std::ptrdiff_t(row) * linesizes[0], unused.data(),
                    planes[1] + std::ptrdiff_t(row / 2) * linesizes[1],
                    planes[2] + std::ptrdiff_t(row / 2) * linesizes[2]);
    }
}

} // namespace vimble
