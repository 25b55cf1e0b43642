#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QKeyEvent;

namespace vimble {

class AnnotationEditorModel;

// One key press as the editor's commands read it: the modifier set in the model's own bits, the
// key's text ignoring modifiers (lower case) and the model's key code (0 for keys it names none
// for).
struct EditorKey {
    static constexpr std::uint32_t shift = 0x20000;
    static constexpr std::uint32_t control = 0x40000;
    static constexpr std::uint32_t option = 0x80000;
    static constexpr std::uint32_t command = 0x100000;

    static constexpr int escape = 53;
    static constexpr int returnKey = 36;
    static constexpr int enter = 76;
    static constexpr int deleteKey = 51;
    static constexpr int forwardDelete = 117;

    std::uint32_t modifiers = 0;
    QString text;
    int keyCode = 0;
    // A text field of the editor has the keyboard.
    bool textFieldEditing = false;
};

// The desktop's key event in the editor's terms: Ctrl is Command, Super is Control, Alt is Option;
// Caps Lock and the keypad flag are ignored; a letter is the layout's letter (QKeyEvent::key()).
[[nodiscard]] EditorKey editorKey(const QKeyEvent& event, bool textFieldEditing);

// The editor's single keys and Command shortcuts: true when the key was handled (consumed), false
// when it must go on to the window's normal handling. With perform false it only answers.
bool handleKey(AnnotationEditorModel& model, const EditorKey& key, bool perform = true);

// The editor window's hook over a model it does not own: the model's answer while it lives, and
// false (the key goes on) once it is gone. typing says whether a text field has the keyboard.
[[nodiscard]] std::function<bool(const QKeyEvent& event, bool perform)>
keyCommands(QPointer<AnnotationEditorModel> model, std::function<bool()> typing);

} // namespace vimble
