/*
 * Checks that `FrameConverter`, converting BGRX pixels to YUV 4:2:0 at an unchanged size, matches
 * libswscale's `SWS_POINT` conversion to within 1 in every sample of all three planes. A synthetic
 * picture is converted both ways, and the largest difference per plane is compared; the cases are
 * full HD, an area of 334 × 172, and a single row pair.
 */
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/YuvFrame.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <vector>

namespace vimble {
namespace {

struct PictureCase {
    const char* name;
    int width;
    int height;
};

// A picture with flat areas, hard edges one pixel apart and every colour channel changing at its
// own pace.
std::vector<std::uint8_t> picture(int width, int height) {
    // Four bytes per pixel, in blue, green, red, unused order.
    std::vector<std::uint8_t> bgrx(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &bgrx[(std::size_t(y) * width + x) * 4];
            const bool flat = x < width / 4;
            p[0] = flat ? 200 : std::uint8_t(x * 7 + y);
            p[1] = flat ? 30 : std::uint8_t((x * y) >> 3);
            p[2] = flat ? 90 : std::uint8_t((y * 3) ^ x);
            // The fourth byte is padding, matching the `BGR0` format given to the scaler.
            p[3] = 0;
        }
    }
    return bgrx;
}

class FrameConverterTest : public testing::TestWithParam<PictureCase> {};

// At the same size (always even, as recordings' sizes are) the converter makes what the scaler's
// point mode made, within one step in every plane: recordings look as they did.
TEST_P(FrameConverterTest, SameSizeMatchesTheScaler) {
    const auto [name, width, height] = GetParam();
    const std::vector<std::uint8_t> bgrx = picture(width, height);
    FrameConverter converter(QSize(width, height), QSize(width, height), 1);
    ASSERT_TRUE(converter.isValid());
    const SharedYuvFrame frame = converter.convert(bgrx.data(), width * 4);
    ASSERT_NE(frame, nullptr);

    // Chroma planes are half size, rounded up: 1920 × 1080 gives 960 × 540, 334 × 172 gives 167 ×
    // 86, and 64 × 2 gives 32 × 1.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    std::vector<std::uint8_t> expected(std::size_t(width) * height +
                                       2 * std::size_t(chromaWidth) * chromaHeight);
    // The reference planes lie back to back in one buffer, Y then U then V, each with a line size
    // equal to its width.
    std::uint8_t* planes[3] = {expected.data(), expected.data() + std::size_t(width) * height,
                               expected.data() + std::size_t(width) * height +
                                   std::size_t(chromaWidth) * chromaHeight};
    const int linesizes[3] = {width, chromaWidth, chromaWidth};
    SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_BGR0, width, height,
                                        AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    ASSERT_NE(scaler, nullptr);
    const std::uint8_t* source[1] = {bgrx.data()};
    const int sourceStride[1] = {width * 4};
    // Converts the whole picture as one slice, starting at row 0 and running for `height` rows.
    sws_scale(scaler, source, sourceStride, 0, height, planes, linesizes);
    sws_freeContext(scaler);

    // The converter's frame may pad its rows, so it is indexed through its own `linesize`.
    const AVFrame& got = *frame->frame;
    const int sizes[3][2] = {
        {width, height}, {chromaWidth, chromaHeight}, {chromaWidth, chromaHeight}};
    for (int plane = 0; plane < 3; ++plane) {
        int worst = 0;
        for (int y = 0; y < sizes[plane][1]; ++y) {
            for (int x = 0; x < sizes[plane][0]; ++x) {
                worst = std::max(worst, std::abs(int(got.data[plane][y * got.linesize[plane] + x]) -
                                                 int(planes[plane][y * linesizes[plane] + x])));
            }
        }
        // The largest absolute difference found anywhere in the plane.
        EXPECT_LE(worst, 1) << "plane " << plane;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, FrameConverterTest,
                         testing::Values(PictureCase{"full HD", 1920, 1080},
                                         PictureCase{"an area", 334, 172},
                                         PictureCase{"one row pair", 64, 2}),
                         test::caseName);

} // namespace
} // namespace vimble
