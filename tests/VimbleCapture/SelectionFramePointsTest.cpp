/*
 * Checks how X11SelectionDesktop::framePoints turns a frame in device pixels into points by the
 * scale of the screen holding most of the frame. A scaled head keeps its corner, so the frame's
 * offset from that corner and its size are divided by the scale. For example, 1380,100 400x300 on
 * the second head at scale 2 lies 100,100 past the corner 1280,0, which gives 1330,50 200x150.
 * With no screens known, the pixels pass through unchanged.
 */
#include "VimbleCapture/X11SelectionDesktop.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

using Screens = QList<X11SelectionDesktop::ScaledScreen>;

// Two heads side by side; Qt scales each about its own corner, so the points of a scaled head
// keep its corner and shrink its size.
const Screens kSecondScaled{{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800), 1.0},
                            {QRect(1280, 0, 1024, 768), QRect(1280, 0, 512, 384), 2.0}};
const Screens kPrimaryScaled{{QRect(0, 0, 1280, 800), QRect(0, 0, 640, 400), 2.0},
                             {QRect(1280, 0, 1024, 768), QRect(1280, 0, 1024, 768), 1.0}};

struct FrameCase {
    const char* name;
    Screens screens;
    QRect pixels;
    QRectF points;
};

class SelectionFramePointsTest : public testing::TestWithParam<FrameCase> {};

TEST_P(SelectionFramePointsTest, AFrameGoesByTheScaleOfTheScreenItIsOn) {
    EXPECT_EQ(X11SelectionDesktop::framePoints(GetParam().pixels, GetParam().screens),
              GetParam().points);
}

// When a frame spans both heads, the larger share decides. From 1200 to 1600, 320 pixels lie on
// the second head and 80 on the primary, so scale 2 applies: 1280 + (1200 − 1280) / 2 = 1240. A
// frame on no screen uses the first screen: 3000 / 2 = 1500.
const FrameCase kFrameCases[] = {
    {"on the unscaled primary", kSecondScaled, QRect(100, 100, 400, 300),
     QRectF(100, 100, 400, 300)},
    {"on the second at scale 2", kSecondScaled, QRect(1380, 100, 400, 300),
     QRectF(1330, 50, 200, 150)},
    {"across both, mostly on the second", kSecondScaled, QRect(1200, 0, 400, 100),
     QRectF(1240, 0, 200, 50)},
    {"across both, mostly on the primary", kSecondScaled, QRect(1000, 0, 400, 100),
     QRectF(1000, 0, 400, 100)},
    {"on the scaled primary", kPrimaryScaled, QRect(100, 100, 400, 300), QRectF(50, 50, 200, 150)},
    {"on the unscaled second beside a scaled primary", kPrimaryScaled, QRect(1380, 100, 400, 300),
     QRectF(1380, 100, 400, 300)},
    {"on no screen: by the first", kPrimaryScaled, QRect(3000, 900, 10, 10),
     QRectF(1500, 450, 5, 5)},
    {"no screens known", Screens{}, QRect(10, 20, 30, 40), QRectF(10, 20, 30, 40)},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectionFramePointsTest, testing::ValuesIn(kFrameCases),
                         test::caseName);

} // namespace
} // namespace vimble
