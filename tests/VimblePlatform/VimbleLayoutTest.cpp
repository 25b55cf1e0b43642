/*
 * Checks the fixed brand VimbleLayout hands out: its name, offline connection, colour, and a dark
 * accent with no light one. Also checks that repeated calls return the same object.
 */
#include "VimblePlatform/VimbleLayout.h"

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

TEST(VimbleLayoutTest, BrandIsVimbleOfflineWithADarkAccentOnly) {
    const OrlinBrand& brand = VimbleLayout::brand();
    EXPECT_EQ(brand.name(), QStringLiteral("Vimble"));
    EXPECT_EQ(brand.connection(), OrlinBrand::Connection::offline);
    EXPECT_EQ(brand.color().name(), QStringLiteral("#6840e8"));
    EXPECT_EQ(brand.darkAccent(), QColor(132, 96, 245));
    EXPECT_FALSE(brand.lightAccent().has_value());
    EXPECT_EQ(&VimbleLayout::brand(), &brand) << "made once";
}

} // namespace
} // namespace vimble::test
