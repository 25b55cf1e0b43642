/*
 * Checks that each module's logging category has the expected fixed name. Each table row pairs a
 * function returning the category with the exact dotted name, all of them under one shared prefix,
 * and the test compares the category's name text with that string.
 */
#include "CaptureInfrastructure/CaptureFilesLog.h"
#include "OrlinCommerceUpdates/UpdatesLog.h"
#include "OrlinUI/OrlinUILog.h"
#include "Platform/Desktop/DesktopLog.h"
#include "Platform/Media/MediaLog.h"
#include "Platform/Pulse/PulseLog.h"
#include "Platform/Sound/SoundLog.h"
#include "Platform/Storage/StorageLog.h"
#include "Vimble/AppLog.h"
#include "VimbleRecording/RecordingLog.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vimble::test {
namespace {

// Each module's one category, as log filters (QT_LOGGING_RULES) and readers of the log name it.
struct CategoryCase {
    const char* name;
    // Pointer to the module's accessor that returns its category by reference.
    const QLoggingCategory& (*category)();
    const char* expected;
};

const CategoryCase kCategories[] = {
    {"program", lcApp, "app.orlin.vimble.app"},
    {"recorder", lcRecording, "app.orlin.vimble.recording"},
    {"capture files", lcCaptureFiles, "app.orlin.vimble.captureinfrastructure"},
    {"interface kit", lcOrlinUI, "app.orlin.vimble.ui"},
    {"update checker", lcUpdates, "app.orlin.vimble.commerceupdates"},
    {"desktop", lcDesktop, "app.orlin.vimble.platform.desktop"},
    {"media", lcMedia, "app.orlin.vimble.platform.media"},
    {"sound server", lcPulse, "app.orlin.vimble.platform.pulse"},
    {"capture sound", lcSound, "app.orlin.vimble.platform.sound"},
    {"user defaults", lcStorage, "app.orlin.vimble.platform.storage"},
};

class LogCategoryName : public testing::TestWithParam<CategoryCase> {};

TEST_P(LogCategoryName, IsTheModulesNameInLowerCase) {
    // Wrapping the name in a string_view makes the comparison go by text rather than by pointer.
    EXPECT_EQ(std::string_view(GetParam().category().categoryName()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modules, LogCategoryName, testing::ValuesIn(kCategories), caseName);

} // namespace
} // namespace vimble::test
