/*
 * Checks PopupPlacement::origin against one fixed screen whose available area leaves out panels at
 * the top and bottom. Each case gives either an icon rectangle, or no icon and a pointer position,
 * together with the expected top-left of the popup. The values centre the popup horizontally on
 * the icon and open it below the icon when the icon's centre lies above the screen's middle,
 * otherwise above it. The result is then clamped into the available area.
 */
#include "Platform/Tray/PopupPlacement.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

struct PlacementCase {
    const char* name;
    std::optional<QRect> icon;
    QPoint pointer;
    QPoint expected;
};

// A 1920 x 1080 screen at (100, 0) whose top 30 and bottom 40 points are panels.
const QRect screen(100, 0, 1920, 1080);
// 30 + 1010 = 1040, leaving the bottom 40 of the 1080 points to the panel.
const QRect available(100, 30, 1920, 1010);
const QSize popup(368, 400);

class PopupPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PopupPlacementTest, PlacesBesideTheIcon) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PopupPlacement::origin(c.icon, c.pointer, popup, screen, available), c.expected);
}

// In the first row, the icon's centre x is 1000 + 11 = 1011 and half the popup width is 184,
// giving x = 827. The icon's bottom at 26 is raised to the available top at 30. Middle cases: a
// centre at 533 lies above the middle at 540, so the popup opens below at 538, while a centre at
// 540 opens above at 535 - 400 = 135.
const PlacementCase cases[] = {
    {"icon at the top opens below, centred", QRect(1000, 4, 22, 22), {}, {827, 30}},
    {"icon at the bottom opens above", QRect(1000, 1000, 22, 24), {}, {827, 600}},
    {"above clamps into the available bottom", QRect(1000, 1050, 22, 24), {}, {827, 640}},
    {"centre just above the middle opens below", QRect(1000, 528, 10, 10), {}, {821, 538}},
    {"centre on the middle opens above", QRect(1000, 535, 10, 10), {}, {821, 135}},
    {"right edge clamps left", QRect(1990, 4, 22, 22), {}, {1652, 30}},
    {"left edge clamps right", QRect(100, 1000, 22, 24), {}, {100, 600}},
    {"below clamps into the available bottom", QRect(1000, 500, 20, 20), {}, {826, 520}},
    {"no icon: the pointer at the top", std::nullopt, {600, 100}, {416, 100}},
    {"no icon: the pointer low down", std::nullopt, {600, 900}, {416, 500}},
    {"no icon: the pointer at the corner", std::nullopt, {2019, 1079}, {1652, 640}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PopupPlacementTest, testing::ValuesIn(cases), test::caseName);

// Even opening above the low icon, a popup 2000 tall cannot fit, so it starts at the available top
// of 30; x is 510 - 184 = 326.
TEST(PopupPlacementLargeTest, APopupTallerThanTheScreenStartsAtItsTop) {
    EXPECT_EQ(
        PopupPlacement::origin(QRect(500, 1050, 20, 20), {}, QSize(368, 2000), screen, available),
        QPoint(326, 30));
}

} // namespace
} // namespace vimble
