/*
 * Tests key-cap labels and key-cap drawing. KeyCapLabels::linux turns modifier and key glyphs into
 * words and puts the modifiers in a fixed order. KeyCaps sizes each cap, lays a row of caps out as
 * named parts and reports the row as one accessible name. The label cases run as a parameterised
 * suite; the KeyCaps tests use the kit fixture so widgets are built after the application font is
 * set.
 */
#include "OrlinUI/KeyCaps.h"
#include "OrlinUI/KeyCapLabels.h"
#include "OrlinUI/OrlinFont.h"

#include "KitFixture.h"
#include "support/NamedCase.h"

#include <QAccessible>
#include <QFontMetricsF>

#include <cmath>

namespace vimble {
namespace {

using test::caseName;

// One mapping case: parts are the input labels, and expected is what linux() must return, in that
// order.
struct LabelsCase {
    const char* name;
    QStringList parts;
    QStringList expected;
};

class KeyCapLabelsTest : public testing::TestWithParam<LabelsCase> {};

TEST_P(KeyCapLabelsTest, GlyphsBecomeWordsInLinuxOrder) {
    // In the all-four case the words are reordered: ⌘ comes last in the input, yet its word Ctrl
    // comes first, and ⌃, first in the input, becomes Super at the end. So the output follows the
    // word order, not the input order.
    EXPECT_EQ(KeyCapLabels::linux(GetParam().parts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyCapLabelsTest,
    testing::Values(
        LabelsCase{"command is ctrl", {"⌘", "3"}, {"Ctrl", "3"}},
        LabelsCase{"option is alt", {"⌥", "A"}, {"Alt", "A"}},
        LabelsCase{"shift", {"⇧", "F5"}, {"Shift", "F5"}},
        LabelsCase{"control is super", {"⌃", "Space"}, {"Super", "Space"}},
        // The model orders Control, Option, Shift, Command.
        LabelsCase{
            "all four in order", {"⌃", "⌥", "⇧", "⌘", "4"}, {"Ctrl", "Alt", "Shift", "Super", "4"}},
        LabelsCase{"glyph keys get words", {"⌘", "↩"}, {"Ctrl", "Enter"}},
        LabelsCase{"escape and backspace", {"⎋", "⌫", "⇥"}, {"Esc", "Backspace", "Tab"}},
        LabelsCase{"arrows stay", {"⌥", "←"}, {"Alt", "←"}},
        LabelsCase{"no modifiers", {"F1"}, {"F1"}}, LabelsCase{"none", {}, {}}),
    caseName);

class KeyCapsTest : public test::KitTest {};

// A single character, glyph or letter, gives a 20 by 20 cap; a longer word gets its text width
// rounded up, plus 16, at the same height of 20.
TEST_F(KeyCapsTest, OneCharacterIsSquareAndWordsArePadded) {
    const QFont font = OrlinFonts::font(OrlinFont::keyCap);
    EXPECT_EQ(KeyCaps::capSize(QStringLiteral("⌘"), font), QSize(20, 20));
    EXPECT_EQ(KeyCaps::capSize(QStringLiteral("A"), font), QSize(20, 20));
    // The expected width rounds the fractional advance up with ceil, so it matches only if capSize
    // rounds the same way.
    const int spaceText =
        static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("Space"))));
    EXPECT_EQ(KeyCaps::capSize(QStringLiteral("Space"), font), QSize(spaceText + 16, 20));
    // One composed character (e and a combining acute) is one grapheme: no padding.
    EXPECT_EQ(KeyCaps::capSize(QStringLiteral("e\u0301"), font).width(), 20);
}

TEST_F(KeyCapsTest, RowSpacesCapsAndReadsAsOneElement) {
    KeyCaps caps({QStringLiteral("⌘"), QStringLiteral("Space")});
    caps.resize(caps.sizeHint());
    const QList<LayoutPart> parts = caps.layoutParts();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].name, QStringLiteral("cap0"));
    EXPECT_EQ(parts[0].rect, QRectF(0, 0, 20, 20));
    // The first cap is 20 wide and the second starts at 24, leaving a gap of 4 between caps.
    EXPECT_EQ(parts[1].rect.left(), 24);
    // The row's width ends at the last cap's right edge, with no trailing gap or padding.
    EXPECT_EQ(caps.sizeHint().width(), parts[1].rect.right());
    // The accessible name joins the key labels with one space.
    EXPECT_EQ(caps.accessibleName(), QStringLiteral("⌘ Space"));
    // The row paints its caps itself, with no child widgets.
    EXPECT_TRUE(caps.findChildren<QWidget*>().isEmpty()) << "the caps have no element of their own";
}

TEST_F(KeyCapsTest, EmptyListDrawsNothing) {
    KeyCaps caps;
    // With no keys the row has zero size, no parts and a null accessible name.
    EXPECT_EQ(caps.sizeHint(), QSize(0, 0));
    EXPECT_TRUE(caps.layoutParts().isEmpty());
    EXPECT_EQ(caps.accessibleName(), QString());
    caps.setKeys({QStringLiteral("<b>x</b>")});
    // Markup in a label is kept as literal text in the accessible name.
    EXPECT_EQ(caps.accessibleName(), QStringLiteral("<b>x</b>"));
}

} // namespace
} // namespace vimble
