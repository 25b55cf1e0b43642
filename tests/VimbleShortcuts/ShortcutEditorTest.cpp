/*
 * Exercises the shortcut editor and its popup against real ShortcutSettings backed by in-memory
 * defaults and fake hot keys. The tests cover the four-row layout, the recorder outline in the
 * brand accent for each color scheme, and the buttons that end recording through the settings.
 * They also cover how the popup closes when recording moves on, ends, or the user clicks outside,
 * and where the popup is placed next to its anchor.
 */
#include "VimbleShortcuts/ShortcutEditor.h"
#include "VimbleShortcuts/ShortcutEditorPopup.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutInput.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include "Platform/HotKeys/FakeHotKeys.h"
#include "support/EventLoopWait.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace vimble::test {
namespace {

// Distinct light and dark accents, so a pixel check can tell which scheme was used.
const QColor kLightAccent(104, 64, 232);
const QColor kDarkAccent(132, 96, 245);
const OrlinBrand kBrand(QStringLiteral("Vimble"), kLightAccent, OrlinBrand::Connection::offline,
                        kDarkAccent);

// Settings that start in recording mode for one action. The system-shortcut reader returns an
// empty set, so no binding is reported as taken by the system.
struct Editing {
    explicit Editing(CaptureAction action)
        : settings(
              defaults, nullptr,
              [] { return Result<std::set<SystemShortcut>, SystemShortcutReadError>({}); },
              CaptureShortcuts::factory(hotKeys)) {
        // The perform callback does nothing because these tests only change bindings.
        settings.start([](CaptureAction) {});
        settings.setEditingAction(action);
    }

    InMemoryUserDefaults defaults;
    FakeHotKeys hotKeys;
    ShortcutSettings settings;
};

// Finds a push button by its visible text, or records a failure and returns null.
QPushButton* button(QWidget& editor, const QString& title) {
    for (QPushButton* candidate : editor.findChildren<QPushButton*>()) {
        if (candidate->text() == title) {
            return candidate;
        }
    }
    ADD_FAILURE() << "no button " << title.toStdString();
    return nullptr;
}

// The editor is 320 wide with 16 pixels of padding around and between its rows. That leaves the
// recorder 288 (320 − 2 × 16) by 40, and the whole recorder area takes key input.
TEST(ShortcutEditor, StacksFourRowsInsideItsPaddingAt320Wide) {
    Editing editing(CaptureAction::area);
    ShortcutEditor editor(kBrand, CaptureAction::area, editing.settings);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_EQ(editor.width(), 320);
    const QList<LayoutPart> parts = editor.layoutParts();
    ASSERT_EQ(parts.size(), 4);
    QStringList names;
    qreal bottom = 0;
    for (const LayoutPart& part : parts) {
        names << part.name;
        EXPECT_EQ(part.rect.left(), 16) << part.name.toStdString();
        // Each row starts 16 below the bottom of the one before, and the first row starts 16 below
        // the top.
        EXPECT_EQ(part.rect.top(), bottom + 16) << part.name.toStdString();
        EXPECT_GT(part.rect.height(), 0) << part.name.toStdString();
        bottom = part.rect.bottom();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("header"), QStringLiteral("recorder"),
                                  QStringLiteral("choices"), QStringLiteral("cancel")}));
    EXPECT_EQ(parts[1].rect.size(), QSizeF(288, 40));
    EXPECT_EQ(editor.height(), bottom + 16);
    EXPECT_EQ(editor.input()->geometry().size(), QSize(288, 40)) << "keys land anywhere on it";
    EXPECT_EQ(editor.input()->action(), CaptureAction::area);
}

// Samples the recorder's left edge at its vertical middle, where the outline is drawn, once per
// scheme.
TEST(ShortcutEditor, OutlinesTheRecorderInTheBrandAccentOfTheScheme) {
    Editing editing(CaptureAction::area);
    ShortcutEditor editor(kBrand, CaptureAction::area, editing.settings);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const QRectF recorder = editor.layoutParts()[1].rect;
    const QPoint leftEdge(static_cast<int>(recorder.left()),
                          static_cast<int>(recorder.center().y()));
    EXPECT_EQ(editor.grab().toImage().pixelColor(leftEdge), kLightAccent);
    Environment::setColorScheme(&editor, ColorScheme::dark);
    EXPECT_EQ(editor.grab().toImage().pixelColor(leftEdge), kDarkAccent);
}

// The editor has no scheme of its own, so it must follow the dark scheme of the window it is
// placed in, down to the Cancel button's text color.
TEST(ShortcutEditor, TakesTheSchemeOfTheWindowItIsPlacedIn) {
    Editing editing(CaptureAction::area);
    QWidget window;
    Environment::setColorScheme(&window, ColorScheme::dark);
    auto* editor = new ShortcutEditor(kBrand, CaptureAction::area, editing.settings);
    editor->setParent(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRectF recorder = editor->layoutParts()[1].rect;
    const QPoint leftEdge(static_cast<int>(recorder.left()),
                          static_cast<int>(recorder.center().y()));
    EXPECT_EQ(editor->grab().toImage().pixelColor(leftEdge), kDarkAccent);
    EXPECT_EQ(button(*editor, QStringLiteral("Cancel"))->palette().color(QPalette::ButtonText),
              PlatformColors::primary().in(ColorScheme::dark));
}

struct ChoiceCase {
    const char* name;
    CaptureAction action;
    const char* button;
    CaptureShortcut expected;
};

class EditorChoices : public testing::TestWithParam<ChoiceCase> {};

// Starting from a custom binding, each button must leave the expected binding and end recording.
TEST_P(EditorChoices, EndRecordingThroughTheSettings) {
    const ChoiceCase& c = GetParam();
    Editing editing(c.action);
    editing.settings.setShortcut(CaptureShortcut(40, 0x1800), c.action);
    editing.settings.setEditingAction(c.action);
    ShortcutEditor editor(kBrand, c.action, editing.settings);
    button(editor, QString::fromUtf8(c.button))->click();
    EXPECT_EQ(editing.settings.bindings().shortcut(c.action), c.expected);
    EXPECT_EQ(editing.settings.editingAction(), std::nullopt);
}

// Restoring gives area its default, gives window and videoScreen none because they have no
// default, and Cancel leaves the custom binding in place.
const ChoiceCase kChoiceCases[] = {
    {"no shortcut", CaptureAction::area, "No shortcut", CaptureShortcut::none()},
    {"default of area", CaptureAction::area, "Restore default shortcut",
     CaptureShortcut(21, 0x300)},
    {"default of window is none", CaptureAction::window, "Restore default shortcut",
     CaptureShortcut::none()},
    {"default of videoScreen is none", CaptureAction::videoScreen, "Restore default shortcut",
     CaptureShortcut::none()},
    {"cancel keeps the binding", CaptureAction::area, "Cancel", CaptureShortcut(40, 0x1800)},
};

INSTANTIATE_TEST_SUITE_P(Cases, EditorChoices, testing::ValuesIn(kChoiceCases), caseName);

// The area default is held by window, so restoring it moves the key to area and leaves window
// unbound.
TEST(ShortcutEditor, RestoringTheDefaultTakesItFromTheActionThatHeldIt) {
    Editing editing(CaptureAction::area);
    editing.settings.setShortcut(CaptureShortcut(21, 0x300), CaptureAction::window);
    editing.settings.setEditingAction(CaptureAction::area);
    ShortcutEditor editor(kBrand, CaptureAction::area, editing.settings);
    button(editor, QStringLiteral("Restore default shortcut"))->click();
    EXPECT_EQ(editing.settings.bindings().shortcut(CaptureAction::area),
              CaptureShortcut(21, 0x300));
    EXPECT_EQ(editing.settings.bindings().shortcut(CaptureAction::window), CaptureShortcut::none());
}

// Recording a different action hides an open popup without cancelling that new recording. Closing
// a popup directly ends recording.
TEST(ShortcutEditorPopup, ClosesWhenRecordingMovesOnAndEndsRecordingWhenClosed) {
    Editing editing(CaptureAction::area);
    {
        ShortcutEditorPopup popup(kBrand, CaptureAction::area, editing.settings);
        popup.popup(QRect(100, 100, 60, 20));
        ASSERT_TRUE(popup.isVisible());
        editing.settings.setEditingAction(CaptureAction::window);
        EXPECT_FALSE(popup.isVisible()) << "another action is being recorded";
        EXPECT_EQ(editing.settings.editingAction(), CaptureAction::window);
    }
    ShortcutEditorPopup popup(kBrand, CaptureAction::window, editing.settings);
    popup.popup(QRect(100, 100, 60, 20));
    popup.close();
    EXPECT_EQ(editing.settings.editingAction(), std::nullopt);
}

// The popover over a window, as the menu shows it.
struct Popover {
    Popover()
        : popup(kBrand, CaptureAction::area, editing.settings, &window) {
        window.resize(400, 300);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        popup.popup(QRect(window.mapToGlobal(QPoint(150, 20)), QSize(60, 20)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&popup));
        QApplication::processEvents();
    }

    Editing editing{CaptureAction::area};
    QWidget window;
    ShortcutEditorPopup popup;
};

// The recorder starts with focus, and Tab leaves it for the first button. Escape while a button
// has focus still cancels and leaves the default bindings untouched.
TEST(ShortcutEditorPopup, RecorderHasTheKeysAndEscapeOnAButtonCancels) {
    Popover popover;
    ShortcutInput* input = popover.popup.editor()->input();
    ASSERT_EQ(QApplication::focusWidget(), input) << "focused once the popover is up";
    QWindow* keys = popover.popup.windowHandle();
    QTest::keyClick(keys, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(),
              button(*popover.popup.editor(), QStringLiteral("No shortcut")));
    EXPECT_TRUE(popover.popup.isVisible());

    QTest::keyClick(keys, Qt::Key_Escape);
    // The button shows itself pressed for a moment before it clicks.
    EXPECT_TRUE(waitUntil([&] { return !popover.popup.isVisible(); }));
    EXPECT_EQ(popover.editing.settings.editingAction(), std::nullopt);
    EXPECT_FALSE(popover.popup.isVisible());
    EXPECT_EQ(popover.editing.settings.bindings(), CaptureShortcutMap());
}

// The point (20, 280) is in the window but well below the popup.
TEST(ShortcutEditorPopup, AClickOutsideEndsRecording) {
    Popover popover;
    QTest::mouseClick(popover.window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 280));
    QApplication::processEvents();
    EXPECT_FALSE(popover.popup.isVisible());
    EXPECT_EQ(popover.editing.settings.editingAction(), std::nullopt);
}

struct PlacementCase {
    const char* name;
    QRect anchor;
    QPoint expected;
};

class PopupPlacement : public testing::TestWithParam<PlacementCase> {};

// The available area is (0, 30) to (1000, 730), and the popup is 320 by 200.
TEST_P(PopupPlacement, CentresBelowTheAnchorWithinTheScreen) {
    const QRect available(0, 30, 1000, 700);
    EXPECT_EQ(ShortcutEditorPopup::placement(GetParam().anchor, QSize(320, 200), available),
              GetParam().expected);
}

// Centred: the anchor's centre x is 429, so 429 − 160 = 269, and y = 120 + 6 = 126. Above: 620 + 6
// + 200 = 826 passes 730, so y = 600 − 6 − 200 = 394. Right: 809 + 320 passes 1000, so x = 680.
// Left: 19 − 160 is clamped to 0. Neither: 906 is below 730 and −106 is above 30, so the popup is
// pinned at 730 − 200 = 530.
const PlacementCase kPlacementCases[] = {
    {"below and centred", QRect(400, 100, 60, 20), QPoint(269, 126)},
    {"above when no room below", QRect(400, 600, 60, 20), QPoint(269, 394)},
    {"kept inside on the right", QRect(950, 100, 40, 20), QPoint(680, 126)},
    {"kept inside on the left", QRect(0, 100, 40, 20), QPoint(0, 126)},
    {"kept inside when neither fits", QRect(400, 100, 60, 600), QPoint(269, 530)},
};

INSTANTIATE_TEST_SUITE_P(Cases, PopupPlacement, testing::ValuesIn(kPlacementCases), caseName);

} // namespace
} // namespace vimble::test
