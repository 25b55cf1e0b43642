#include "AppFakes.h"

#include "Vimble/AppModel.h"
#include "Vimble/WelcomeView.h"

#include "OrlinUI/LoginItem.h"
#include "OrlinUI/WelcomeStepsLayout.h"
#include "Platform/Login/FakeLoginItemService.h"
#include "VimbleShortcuts/SystemShortcutReader.h"
#include "support/EventLoopWait.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// The desktop's four screenshot keys as lists, as the desktop declares them.
const char* const schema = R"(<?xml version="1.0" encoding="UTF-8"?>
<schemalist>
  <schema id="org.gnome.shell.keybindings" path="/org/gnome/shell/keybindings/">
    <key name="screenshot" type="as"><default><![CDATA[['<Shift>Print']]]></default></key>
    <key name="screenshot-window" type="as"><default><![CDATA[['<Alt>Print']]]></default></key>
    <key name="show-screenshot-ui" type="as"><default><![CDATA[['Print']]]></default></key>
    <key name="show-screen-recording-ui" type="as">
      <default><![CDATA[['<Ctrl><Shift><Alt>R']]]></default>
    </key>
  </schema>
</schemalist>
)";

// GLib looks for schemas once per process, and each case runs in a process of its own: the
// schema folder (or none) is set before anything reads the desktop's keys. Values go to a key
// file under the test's home, which the gsettings tool writes as well.
void useSchemas(bool withSchema) {
    const QString dir = QString::fromStdString(test::makeTempDir("schemas").string());
    if (withSchema) {
        QFile file(dir + QStringLiteral("/org.gnome.shell.keybindings.gschema.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(schema);
        file.close();
        ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {dir}), 0);
    }
    qputenv("GSETTINGS_SCHEMA_DIR", dir.toLocal8Bit());
    // No schemas of the machine's own.
    qputenv("XDG_DATA_DIRS",
            QString::fromStdString(test::makeTempDir("data").string()).toLocal8Bit());
    qputenv("GSETTINGS_BACKEND", "keyfile");
}

void setShowScreenshotUi(const QString& value) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("gsettings"),
                                {QStringLiteral("set"), SystemShortcutReader::schemaId,
                                 QStringLiteral("show-screenshot-ui"), value}),
              0);
}

// The application model with the live reader of the desktop's keys, and the welcome at its
// second step.
struct DesktopKeys {
    DesktopKeys() {
        AppDependencies made = services.dependencies();
        shortcuts = std::make_unique<ShortcutSettings>(
            services.defaults, nullptr, &SystemShortcutReader::read,
            [log = services.log](ShortcutRegistering::Perform perform) {
                return std::make_unique<test::FakeHotKeyBackend>(log, std::move(perform));
            });
        made.shortcuts = shortcuts.get();
        model.emplace(services.defaults, std::move(made));
        WelcomeViewServices options;
        options.keyboardSettingsFound = [] { return true; };
        view = std::make_unique<WelcomeView>(*model, login, FixedWindowSizeReport(), options);
        view->page().inputs().setFlow(WelcomeFlow{WelcomeStep::shortcuts});
    }

    bool stepDone() const { return view->page().page().findChild<WelcomeStepMarker*>()->isDone(); }

    test::FakeServices services;
    LoginItem login{std::make_shared<FakeLoginItemService>()};
    std::unique_ptr<ShortcutSettings> shortcuts;
    std::optional<AppModel> model;
    std::unique_ptr<WelcomeView> view;
};

TEST(WelcomeDesktopKeys, TheDesktopsAreaKeyHoldsTheStepUntilItIsCleared) {
    useSchemas(true);
    setShowScreenshotUi(QStringLiteral("['<Primary><Shift>4', 'Print']"));
    DesktopKeys keys;
    keys.view->show();

    GuidedWelcomeView& page = keys.view->page();
    EXPECT_FALSE(keys.stepDone());
    EXPECT_NE(page.stepRow().state(), WelcomeStepState::done);
    ASSERT_NE(page.stepRow().actionButton(), nullptr);
    const auto rows = page.shortcutRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->stateText(), QStringLiteral("Free"));
    EXPECT_EQ(rows[1]->action(), CaptureAction::area);
    EXPECT_EQ(rows[1]->stateText(), QStringLiteral("On in the desktop"));

    // Cleared elsewhere while the window shows; the desktop watcher reads the keys again.
    setShowScreenshotUi(QStringLiteral("[]"));
    EXPECT_TRUE(test::waitUntil([&keys] {
        keys.model->shortcuts().refreshSystemConflicts();
        return keys.stepDone();
    }));
    EXPECT_EQ(page.stepRow().state(), WelcomeStepState::done);
    EXPECT_EQ(page.shortcutRows()[1]->stateText(), QStringLiteral("Free"));
}

TEST(WelcomeDesktopKeys, WithoutTheSchemaNothingIsCelebrated) {
    useSchemas(false);
    DesktopKeys keys;
    keys.view->show();

    GuidedWelcomeView& page = keys.view->page();
    EXPECT_FALSE(keys.model->shortcuts().systemShortcutsKnown());
    EXPECT_FALSE(keys.stepDone());
    EXPECT_EQ(page.stepRow().state(), WelcomeStepState::todo);
    EXPECT_EQ(page.stepRow().celebration(), nullptr);
    ASSERT_NE(page.stepRow().actionButton(), nullptr);
    for (const WelcomeShortcutRow* row : page.shortcutRows()) {
        EXPECT_TRUE(row->stateText().isEmpty());
    }
}

} // namespace
} // namespace vimble
