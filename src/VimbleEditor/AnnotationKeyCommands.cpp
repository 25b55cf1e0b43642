/*
 * Turns a Qt key event into an EditorKey and decides which editor command, if any, it triggers.
 * editorKey maps Qt's modifier flags onto the EditorKey bits, folds letter keys to lower case and
 * maps five special keys to the model's key codes. handleKey then tests the key in a fixed
 * priority order: saving, Command shortcuts, text-field typing, Escape, crop mode, and finally
 * single letters. It either runs the chosen command or only reports that it would. keyCommands
 * wraps both steps in a closure that checks a guarded model pointer on every call.
 */
#include "VimbleEditor/AnnotationKeyCommands.h"

#include "VimbleEditor/AnnotationEditorModel.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace vimble {
namespace {

// Bare letters that switch tools; each one first commits any typed text. Only reached outside crop
// mode, and after the checks for 'c' and the delete keys.
constexpr std::array<std::pair<char, AnnotationTool>, 8> toolLetters{{
    {'a', AnnotationTool::arrow},
    {'l', AnnotationTool::line},
    {'b', AnnotationTool::rectangle},
    {'o', AnnotationTool::ellipse},
    {'n', AnnotationTool::number},
    {'t', AnnotationTool::text},
    {'h', AnnotationTool::highlight},
    {'r', AnnotationTool::redact},
}};

// Every other key gives 0, which equals none of the EditorKey constants, so it matches no key-code
// command.
int keyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Escape:
        return EditorKey::escape;
    case Qt::Key_Return:
        return EditorKey::returnKey;
    case Qt::Key_Enter:
        return EditorKey::enter;
    case Qt::Key_Backspace:
        return EditorKey::deleteKey;
    case Qt::Key_Delete:
        return EditorKey::forwardDelete;
    default:
        return 0;
    }
}

} // namespace

EditorKey editorKey(const QKeyEvent& event, bool textFieldEditing) {
    EditorKey key;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ShiftModifier) {
        key.modifiers |= EditorKey::shift;
    }
    if (modifiers & Qt::ControlModifier) {
        key.modifiers |= EditorKey::command;
    }
    if (modifiers & Qt::MetaModifier) {
        key.modifiers |= EditorKey::control;
    }
    if (modifiers & Qt::AltModifier) {
        key.modifiers |= EditorKey::option;
    }
    const int qtKey = event.key();
    // Only letters name commands; Qt reports the layout's letter in upper case whatever Shift
    // and Caps Lock say.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // Qt::Key_A to Qt::Key_Z are consecutive codes, so Key_C minus Key_A is 2 and gives 'c'.
        key.text = QChar(char16_t(u'a' + (qtKey - Qt::Key_A)));
    }
    key.keyCode = keyCode(qtKey);
    key.textFieldEditing = textFieldEditing;
    return key;
}

bool handleKey(AnnotationEditorModel& model, const EditorKey& key, bool perform) {
    // The answer never depends on what the command does, so asking first is the same decision.
    const auto run = [perform](const auto& effect) {
        if (perform) {
            effect();
        }
        return true;
    };
    // While saving, every key is consumed and nothing runs, so no key changes the document or
    // reaches the window.
    if (model.isSaving()) {
        return true;
    }
    if (key.modifiers != 0) {
        // Only Command alone qualifies; Command+Shift+Z or Command+Option+S fall through to the
        // window.
        if (key.modifiers != EditorKey::command) {
            return false;
        }
        // Command+Z while a text field is editing is passed on to the window's normal handling
        // instead of undoing a document step.
        if (key.text == QLatin1String("z") && key.textFieldEditing) {
            return false;
        }
        if (key.text == QLatin1String("s")) {
            return run([&model] {
                // Command+S in crop mode applies the crop first; if applyCrop leaves crop mode on,
                // the save is skipped.
                if (model.isCropping()) {
                    model.applyCrop();
                    if (model.isCropping()) {
                        return; // an unusable draft: crop mode stays, nothing is saved
                    }
                }
                model.save();
            });
        }
        if (key.text == QLatin1String("w")) {
            return run([&model] { model.cancel(); });
        }
        if (key.text == QLatin1String("z")) {
            return run([&model] { model.undo(); });
        }
        return false;
    }
    // Without modifiers, every key belongs to the text field while one has the keyboard.
    if (key.textFieldEditing) {
        return false;
    }
    if (key.keyCode == EditorKey::escape) {
        // Escape backs out one level: it leaves crop mode first, then drops the selection, and
        // only then cancels the editor.
        return run([&model] {
            if (model.isCropping()) {
                model.cancelCrop();
            } else if (model.selection()) {
                model.setSelection(std::nullopt);
            } else {
                model.cancel();
            }
        });
    }
    // In crop mode only Return or Enter applies the crop; every other plain key, tool letters
    // included, goes on.
    if (model.isCropping()) {
        if (key.keyCode == EditorKey::returnKey || key.keyCode == EditorKey::enter) {
            return run([&model] { model.applyCrop(); });
        }
        return false;
    }
    if (key.text == QLatin1String("c")) {
        return run([&model] { model.beginCrop(); });
    }
    if (key.keyCode == EditorKey::deleteKey || key.keyCode == EditorKey::forwardDelete) {
        return run([&model] { model.deleteSelection(); });
    }
    for (const auto& [letter, tool] : toolLetters) {
        if (key.text == QLatin1Char(letter)) {
            // Captures a copy of the bound tool for the closure; commits typed text before the
            // tool changes.
            return run([&model, tool = tool] {
                model.finishText(true);
                model.setTool(tool);
            });
        }
    }
    return false;
}

std::function<bool(const QKeyEvent&, bool)> keyCommands(QPointer<AnnotationEditorModel> model,
                                                        std::function<bool()> typing) {
    return [model = std::move(model), typing = std::move(typing)](const QKeyEvent& event,
                                                                  bool perform) {
        // Once the model is destroyed the QPointer is null and every key goes on.
        if (!model) {
            return false;
        }
        // An empty typing function counts as no text field having the keyboard.
        return handleKey(*model, editorKey(event, typing && typing()), perform);
    };
}

} // namespace vimble
