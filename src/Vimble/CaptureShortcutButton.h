#pragma once

#include "OrlinUI/PanelShortcutKeys.h"
#include "VimbleCore/CaptureShortcut.h"

#include <functional>

namespace vimble {

// The key caps of one capture action's shortcut at the end of its menu row, in the desktop's
// words (Ctrl, Alt, Shift, Super, then the key), or "No shortcut"; also the button that opens the
// shortcut editor for the action. Its accessibility label is the row's title, so that the caps
// of row 3 say what that row does right now.
class CaptureShortcutButton final : public PanelShortcutKeys {
    Q_OBJECT
public:
    CaptureShortcutButton(CaptureShortcut shortcut, const QString& actionTitle, bool isEditing,
                          bool hasConflict, bool isDisabled, std::function<void()> onEdit,
                          QWidget* parent = nullptr);

    [[nodiscard]] CaptureShortcut shortcut() const { return m_shortcut; }
    [[nodiscard]] bool isEditing() const { return m_isEditing; }
    [[nodiscard]] bool hasConflict() const { return m_hasConflict; }

    // The caps' words for a shortcut; empty for none.
    [[nodiscard]] static QStringList keys(CaptureShortcut shortcut);
    // Read by assistive technology: what a click does, or why the keys do not work.
    [[nodiscard]] static QString hint(bool isEditing, bool hasConflict);
    // The tooltip.
    [[nodiscard]] static QString help(bool isEditing, bool hasConflict);

private:
    CaptureShortcut m_shortcut;
    bool m_isEditing;
    bool m_hasConflict;
};

} // namespace vimble
