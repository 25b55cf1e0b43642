#pragma once

#include "OrlinUI/OrlinBrand.h"
#include "VimbleCore/CaptureAction.h"

#include <QWidget>

namespace vimble {

class ShortcutEditor;
class ShortcutSettings;

// The editor as a popover beside an action's key caps. It closes when the settings no longer
// record its action; closed otherwise (a click outside, Escape on a button) it ends the
// recording.
class ShortcutEditorPopup final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 6;

    ShortcutEditorPopup(OrlinBrand brand, CaptureAction action, ShortcutSettings& settings,
                        QWidget* parent = nullptr);

    [[nodiscard]] ShortcutEditor* editor() const { return m_editor; }
    // Shows the popover below the anchor (global coordinates), or above it when the screen has
    // no room below.
    void popup(const QRect& anchor);

    // Where a popover of `size` goes for `anchor` on a screen whose usable area is `available`:
    // centred on the anchor, below it if it fits, else above, kept inside the area.
    [[nodiscard]] static QPoint placement(const QRect& anchor, const QSize& size,
                                          const QRect& available);

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CaptureAction m_action;
    ShortcutSettings& m_settings;
    ShortcutEditor* m_editor;
};

} // namespace vimble
