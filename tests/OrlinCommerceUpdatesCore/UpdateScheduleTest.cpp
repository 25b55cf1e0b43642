/*
 * Covers UpdateSchedule::isDue, which decides from the last check's outcome and the current date
 * whether a new check is due. It also covers UpdateOffer::version, which picks the version to
 * offer, if any. After an answer the schedule stays quiet for 1,296,000 seconds (fifteen days),
 * and after a failure for 3,600 seconds. A date earlier than the last check is due at once. An
 * offer needs a published version newer than both the running version and any set-aside version,
 * and it carries the published text.
 */
#include "OrlinCommerceUpdatesCore/UpdateSchedule.h"
#include "OrlinCommerceUpdatesCore/UpdateOffer.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

// The base date has half a second in it, and every row's date is an offset from it through at().
const UpdateDate t{UpdateSeconds{1'700'000'000.5}};

UpdateDate at(double offsetSeconds) {
    return t + UpdateSeconds{offsetSeconds};
}

struct DueCase {
    const char* name;
    UpdateSchedule::Last last;
    UpdateDate now;
    bool due;
};

// At the edges, 1'295'999 seconds after an answer is still quiet and 1'296'000 is due. For a
// failure, 3'599 is quiet and 3'600 is due. An offset of -1 is due in both cases.
const DueCase kDue[] = {
    {"never", UpdateSchedule::Last::never(), t, true},
    {"answered at t", UpdateSchedule::Last::answered(t), at(0), false},
    {"answered last quiet second", UpdateSchedule::Last::answered(t), at(1'295'999), false},
    {"answered fifteen days on", UpdateSchedule::Last::answered(t), at(1'296'000), true},
    {"answered clock set back", UpdateSchedule::Last::answered(t), at(-1), true},
    {"failed at t", UpdateSchedule::Last::failed(t), at(0), false},
    {"failed last quiet second", UpdateSchedule::Last::failed(t), at(3'599), false},
    {"failed an hour on", UpdateSchedule::Last::failed(t), at(3'600), true},
    {"failed clock set back", UpdateSchedule::Last::failed(t), at(-1), true},
};

class UpdateScheduleDue : public testing::TestWithParam<DueCase> {};

TEST_P(UpdateScheduleDue, QuietAfterAnswersAndFailures) {
    const DueCase& c = GetParam();
    EXPECT_EQ(UpdateSchedule::isDue(c.last, c.now), c.due);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateScheduleDue, testing::ValuesIn(kDue), test::caseName);

TEST(UpdateScheduleTest, LastEqualityIgnoresTheDateOfNever) {
    EXPECT_EQ(UpdateSchedule::Last::answered(t), UpdateSchedule::Last::answered(t));
    EXPECT_NE(UpdateSchedule::Last::answered(t), UpdateSchedule::Last::answered(at(1)));
    EXPECT_NE(UpdateSchedule::Last::answered(t), UpdateSchedule::Last::failed(t));
    // A never value built with a date still equals never(), so the date of a never entry plays no
    // part in equality.
    EXPECT_EQ(UpdateSchedule::Last::never(),
              (UpdateSchedule::Last{UpdateSchedule::Last::Kind::never, at(5)}));
}

// A null text maps to no version, so table rows can leave published or setAside out.
std::optional<AppVersion> version(const char* text) {
    return text ? AppVersion::make(QString::fromLatin1(text)) : std::nullopt;
}

struct OfferCase {
    const char* name;
    const char* published;
    const char* current;
    const char* setAside;
    const char* offered;
};

// A set-aside version that is equal or newer suppresses the offer even when its text differs, as
// with "1.3" against "1.3.0". An older one, such as "1.2.9", does not.
const OfferCase kOffers[] = {
    {"newer published", "1.3", "1.2", nullptr, "1.3"},
    {"text as published", "1.3.0", "1.2", nullptr, "1.3.0"},
    {"same set aside", "1.3", "1.2", "1.3", nullptr},
    {"same set aside other text", "1.3.0", "1.2", "1.3", nullptr},
    {"older set aside", "1.3", "1.2", "1.2.9", "1.3"},
    {"newer set aside", "1.3", "1.2", "1.4", nullptr},
    {"running the published", "1.3", "1.3", nullptr, nullptr},
    {"running it padded", "1.3", "1.3.0", nullptr, nullptr},
    {"running newer", "1.3", "2", nullptr, nullptr},
    {"nothing published", nullptr, "1.2", nullptr, nullptr},
};

class UpdateOfferRule : public testing::TestWithParam<OfferCase> {};

TEST_P(UpdateOfferRule, OffersOnlyNewerThanRunningAndSetAside) {
    const OfferCase& c = GetParam();
    // The current version is dereferenced, so every row's current text must parse.
    const auto offered =
        UpdateOffer::version(version(c.published), *version(c.current), version(c.setAside));
    ASSERT_EQ(offered.has_value(), c.offered != nullptr);
    if (offered) {
        EXPECT_EQ(offered->description(), QString::fromLatin1(c.offered));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateOfferRule, testing::ValuesIn(kOffers), test::caseName);

} // namespace
} // namespace vimble
