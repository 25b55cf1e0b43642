/*
 * Table-driven tests of the key-command function that keyCommands builds over an
 * AnnotationEditorModel and a typing predicate. Each row sets up a model state and sends one key
 * press twice: first only asking whether it would be handled, then acting on it. It then checks
 * saves, cancels, marks, tool, crop mode and selection. A last test checks that the function stops
 * claiming keys once its model is destroyed.
 */
#include "VimbleEditor/AnnotationKeyCommands.h"

#include "EditorFixture.h"
#include "support/NamedCase.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace vimble {
namespace {

enum class State { plain, selected, cropUsable, cropUnusable, saving, typing };

// The expected outcome for one row; handled is the expected answer to both calls.
struct KeyCase {
    const char* name;
    State state;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    bool handled;
    // What changed: saves, cancels, marks left, tool, cropping, selection kept.
    int saves;
    int cancels;
    int marks;
    AnnotationTool tool;
    bool cropping;
    bool selectionKept;
};

constexpr auto none = Qt::NoModifier;
constexpr auto ctrl = Qt::ControlModifier;
// The rectangle tool, which every row starts with and most rows end with.
constexpr auto B = AnnotationTool::rectangle;

// Each row starts with one rectangle drawn and the rectangle tool chosen.
const KeyCase kKeyCases[] = {
    {"ctrl shift z is not handled", State::plain, Qt::Key_Z, ctrl | Qt::ShiftModifier, "Z", false,
     0, 0, 1, B, false, false},
    {"alt z is not handled", State::plain, Qt::Key_Z, Qt::AltModifier, "z", false, 0, 0, 1, B,
     false, false},
    {"super s is not handled", State::plain, Qt::Key_S, Qt::MetaModifier, "s", false, 0, 0, 1, B,
     false, false},
    {"shift a is not handled", State::plain, Qt::Key_A, Qt::ShiftModifier, "A", false, 0, 0, 1, B,
     false, false},
    {"ctrl q is not handled", State::plain, Qt::Key_Q, ctrl, "q", false, 0, 0, 1, B, false, false},
    {"ctrl s saves", State::plain, Qt::Key_S, ctrl, "s", true, 1, 0, 1, B, false, false},
    {"ctrl s in crop mode applies the draft and saves", State::cropUsable, Qt::Key_S, ctrl, "s",
     true, 1, 0, 1, B, false, false},
    {"ctrl s with an unusable draft saves nothing", State::cropUnusable, Qt::Key_S, ctrl, "s", true,
     0, 0, 1, B, true, false},
    {"ctrl w closes", State::plain, Qt::Key_W, ctrl, "w", true, 0, 1, 1, B, false, false},
    {"ctrl z undoes", State::plain, Qt::Key_Z, ctrl, "z", true, 0, 0, 0, B, false, false},
    {"ctrl z while typing is the field's", State::typing, Qt::Key_Z, ctrl, "z", false, 0, 0, 1, B,
     false, false},
    {"caps lock a picks the arrow", State::plain, Qt::Key_A, none, "A", true, 0, 0, 1,
     AnnotationTool::arrow, false, false},
    {"keypad enter applies a crop", State::cropUsable, Qt::Key_Enter, Qt::KeypadModifier, "\r",
     true, 0, 0, 1, B, false, false},
    {"return applies a crop", State::cropUsable, Qt::Key_Return, none, "\r", true, 0, 0, 1, B,
     false, false},
    {"a tool letter does nothing in crop mode", State::cropUsable, Qt::Key_O, none, "o", false, 0,
     0, 1, B, true, false},
    {"c does nothing in crop mode", State::cropUsable, Qt::Key_C, none, "c", false, 0, 0, 1, B,
     true, false},
    {"delete does nothing in crop mode", State::cropUsable, Qt::Key_Backspace, none, "", false, 0,
     0, 1, B, true, false},
    {"escape leaves crop mode", State::cropUsable, Qt::Key_Escape, none, "", true, 0, 0, 1, B,
     false, false},
    {"escape first clears the selection", State::selected, Qt::Key_Escape, none, "", true, 0, 0, 1,
     B, false, false},
    {"escape without a selection closes", State::plain, Qt::Key_Escape, none, "", true, 0, 1, 1, B,
     false, false},
    {"backspace deletes the selection", State::selected, Qt::Key_Backspace, none, "", true, 0, 0, 0,
     B, false, false},
    {"delete with nothing selected is still handled", State::plain, Qt::Key_Delete, none, "", true,
     0, 0, 1, B, false, false},
    {"t picks text and drops the selection", State::selected, Qt::Key_T, none, "t", true, 0, 0, 1,
     AnnotationTool::text, false, false},
    {"c begins a crop", State::plain, Qt::Key_C, none, "c", true, 0, 0, 1, B, true, false},
    {"a plain key while typing is the field's", State::typing, Qt::Key_B, none, "b", false, 0, 0, 1,
     B, false, false},
    {"escape while typing is the field's", State::typing, Qt::Key_Escape, none, "", false, 0, 0, 1,
     B, false, false},
    {"a shortcut while saving is swallowed", State::saving, Qt::Key_W, ctrl, "w", true, 0, 0, 1, B,
     false, false},
    {"escape while saving is swallowed", State::saving, Qt::Key_Escape, none, "", true, 0, 0, 1, B,
     false, false},
    {"a tool letter while saving is swallowed", State::saving, Qt::Key_A, none, "a", true, 0, 0, 1,
     B, false, false},
    {"an unknown key goes on", State::plain, Qt::Key_Q, none, "q", false, 0, 0, 1, B, false, false},
};

class HandleKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(HandleKeyTest, DecidesAndActsAsTheCommandTableSays) {
    const KeyCase& c = GetParam();
    // The image is 200 × 100, so the unusable draft at (500, 500) lies wholly outside it.
    test::Editor editor(200, 100, 1);
    AnnotationEditorModel& model = editor.model;
    model.setTool(AnnotationTool::rectangle);
    editor.dragImage({20, 20}, {80, 60});
    ASSERT_EQ(model.document().marks().size(), 1);
    model.setSelection(std::nullopt);
    int saves = 0;
    int cancels = 0;
    // save and cancel are replaced with counters, so a row sees which one fired without a real
    // save or close.
    model.save = [&saves] { ++saves; };
    model.cancel = [&cancels] { ++cancels; };
    switch (c.state) {
    case State::selected:
        model.setSelection(model.document().marks().front().id);
        break;
    case State::cropUsable:
        model.beginCrop();
        model.setCropDraft(QRectF(10, 10, 120, 60));
        break;
    case State::cropUnusable:
        model.beginCrop();
        // With this draft, Ctrl+S saves nothing and the model stays in crop mode.
        model.setCropDraft(QRectF(500, 500, 10, 10));
        break;
    case State::saving:
        model.setSaving(true);
        break;
    case State::plain:
    case State::typing:
        break;
    }
    // The text carries the typed character. The caps-lock row sends "A" with no Shift and picks
    // the arrow, while Shift+A is not handled.
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
    // The predicate stands for a text field being typed in; it returns true only for typing rows.
    const auto commands = keyCommands(&model, [&c] { return c.state == State::typing; });

    // The first call only asks: it must give the same answer but trigger nothing, as the zero
    // count checks.
    EXPECT_EQ(commands(event, false), c.handled) << "asked first";
    EXPECT_EQ(saves + cancels, 0);
    // The second call acts on the key.
    EXPECT_EQ(commands(event, true), c.handled);
    EXPECT_EQ(saves, c.saves);
    EXPECT_EQ(cancels, c.cancels);
    EXPECT_EQ(model.document().marks().size(), c.marks);
    EXPECT_EQ(model.tool(), c.tool);
    EXPECT_EQ(model.isCropping(), c.cropping);
    EXPECT_EQ(model.selection().has_value(), c.selectionKept);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandleKeyTest, testing::ValuesIn(kKeyCases), test::caseName);

TEST(KeyCommandsTest, AWindowWhoseModelIsGonePassesEveryKeyOn) {
    InMemoryUserDefaults defaults;
    auto model = std::make_unique<AnnotationEditorModel>(test::filledImage(40, 30),
                                                         test::artifactWithScale(1), defaults);
    // While saving, the model swallows every key, so a true answer here shows the commands were
    // live before the model goes away.
    model->setSaving(true);
    const auto commands = keyCommands(model.get(), [] { return false; });
    const QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    const QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("s"));
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    ASSERT_TRUE(commands(letter, false)) << "a saving model swallows every key";
    // The model is destroyed while the commands still refer to it; from then on every key, whether
    // asked about or acted on, passes on.
    model.reset();
    for (const QKeyEvent* event : {&escape, &save, &letter}) {
        EXPECT_FALSE(commands(*event, false));
        EXPECT_FALSE(commands(*event, true));
    }
}

} // namespace
} // namespace vimble
