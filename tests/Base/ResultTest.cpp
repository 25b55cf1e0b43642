/*
 * Checks that Result holds either a value or an error, keeps the two apart even when they share a
 * type, and converts an error into a variant of errors, both for a value Result and for a void
 * one.
 */
#include "Base/Result.h"

#include <gtest/gtest.h>

#include <QString>

#include <variant>

namespace vimble {
namespace {

enum class Fault { missing, denied };
enum class Other { broken };
using Either = std::variant<Fault, Other>;

TEST(ResultTest, HoldsValueOrError) {
    Result<QString, Fault> ok(QStringLiteral("done"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.value(), QStringLiteral("done"));
    EXPECT_EQ(ok->size(), 4);

    Result<QString, Fault> failed(Fault::denied);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), Fault::denied);
    EXPECT_EQ(failed.valueOr(QStringLiteral("fallback")), QStringLiteral("fallback"));
}

TEST(ResultTest, ValueAndErrorOfOneTypeStayApartThroughFailure) {
    Result<int, int> value(7);
    // failure(7) marks the 7 as an error; with int on both sides, a bare 7 is taken as the value,
    // as the result named value shows.
    Result<int, int> error(failure(7));
    EXPECT_TRUE(value);
    EXPECT_FALSE(error);
    EXPECT_EQ(error.error(), 7);
    EXPECT_NE(value, error);
}

TEST(ResultTest, ErrorConvertsIntoAVariantOfErrors) {
    // Each enum converts into the Either variant, so either error type builds the same Result.
    Result<int, Either> fromFault(Fault::missing);
    Result<int, Either> fromOther(Other::broken);
    ASSERT_FALSE(fromFault);
    ASSERT_FALSE(fromOther);
    EXPECT_EQ(std::get<Fault>(fromFault.error()), Fault::missing);
    EXPECT_TRUE(std::holds_alternative<Other>(fromOther.error()));
}

TEST(ResultTest, VoidResultIsSuccessUntilGivenAnError) {
    Result<void, Fault> ok;
    Result<void, Fault> failed(Fault::missing);
    Result<void, Either> converted(Other::broken);
    EXPECT_TRUE(ok);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), Fault::missing);
    EXPECT_FALSE(converted);
}

} // namespace
} // namespace vimble
