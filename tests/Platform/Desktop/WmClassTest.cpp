/*
 * Checks that wmClassInstance returns the first NUL-ended field of a WM_CLASS property, the
 * instance. A missing terminator still gives the text, while an empty property or an empty first
 * field gives nothing.
 */
#include "Platform/Desktop/LinuxDesktopEvents.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

struct WmClassCase {
    const char* name;
    QByteArray property;
    std::optional<QString> expected;
};

// The explicit lengths keep the embedded NULs, which the char pointer constructor would stop at.
// For example, 20 + 1 + 20 + 1 = 42, and 1 + 5 + 1 = 7.
const WmClassCase cases[] = {
    {"InstanceAndClass", QByteArray("gnome-control-center\0Gnome-control-center\0", 42),
     QStringLiteral("gnome-control-center")},
    {"Unterminated", QByteArray("xmessage"), QStringLiteral("xmessage")},
    {"Missing", QByteArray(), std::nullopt},
    {"EmptyInstance", QByteArray("\0Class\0", 7), std::nullopt},
};

class WmClassTest : public testing::TestWithParam<WmClassCase> {};

TEST_P(WmClassTest, GivesTheInstanceName) {
    EXPECT_EQ(wmClassInstance(GetParam().property), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WmClassTest, testing::ValuesIn(cases), test::caseName);

} // namespace
} // namespace vimble
