/*
 * Builds the key-cap button for one capture action's shortcut. The constructor hands its base
 * class the caps' words, a placeholder used only when there is no shortcut, the brand layout, the
 * three state flags and an editor. The editor carries the action title, the hint, the tooltip and
 * the edit callback. The constructor also keeps the shortcut and two of the flags for the
 * accessors.
 */
#include "Vimble/CaptureShortcutButton.h"

#include "OrlinUI/KeyCapLabels.h"
#include "VimblePlatform/VimbleLayout.h"

namespace vimble {
namespace {

// Gives a label only for an empty shortcut. Any other shortcut gets nullopt, so its caps are shown
// instead.
std::optional<QString> placeholder(CaptureShortcut shortcut) {
    if (shortcut.isNone()) {
        return CaptureShortcutButton::tr("No shortcut");
    }
    return std::nullopt;
}

} // namespace

CaptureShortcutButton::CaptureShortcutButton(CaptureShortcut shortcut, const QString& actionTitle,
                                             bool isEditing, bool hasConflict, bool isDisabled,
                                             std::function<void()> onEdit, QWidget* parent)
    : PanelShortcutKeys(keys(shortcut), placeholder(shortcut), VimbleLayout::brand(), isEditing,
                        hasConflict, isDisabled,
                        Editor{actionTitle, hint(isEditing, hasConflict),
                               help(isEditing, hasConflict), std::move(onEdit)},
                        parent)
    , m_shortcut(shortcut)
    , m_isEditing(isEditing)
    , m_hasConflict(hasConflict) {}

QStringList CaptureShortcutButton::keys(CaptureShortcut shortcut) {
    return KeyCapLabels::linux(shortcut.displayParts());
}

QString CaptureShortcutButton::hint(bool isEditing, bool hasConflict) {
    if (hasConflict) {
        return tr("Another app is already using this shortcut");
    }
    // A conflict outranks editing: a conflicting shortcut that is being edited still reads as
    // taken.
    return isEditing ? tr("Type shortcut") : tr("Click to change the shortcut");
}

// Unlike hint, the editing flag is ignored here, so the tooltip keeps saying "Click to change the
// shortcut" while the editor waits for keys.
QString CaptureShortcutButton::help(bool, bool hasConflict) {
    return hasConflict ? tr("Another app is already using this shortcut")
                       : tr("Click to change the shortcut");
}

} // namespace vimble
