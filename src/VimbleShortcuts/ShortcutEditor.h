#pragma once

#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/OrlinBrand.h"
#include "VimbleCore/CaptureAction.h"

#include <QWidget>

class QLabel;

namespace vimble {

class ShortcutInput;
class ShortcutSettings;

// The small editor that records the shortcut of one action: a header, the recorder, "No
// shortcut" and "Restore default shortcut", and Cancel. It keeps no state of its own: every
// outcome goes to the settings.
class ShortcutEditor final : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 320;

    // The brand's accent outlines the recorder; the colour scheme comes from the environment.
    ShortcutEditor(OrlinBrand brand, CaptureAction action, ShortcutSettings& settings,
                   QWidget* parent = nullptr);

    [[nodiscard]] CaptureAction action() const { return m_action; }
    [[nodiscard]] ShortcutInput* input() const { return m_input; }
    // header, recorder, choices and cancel, in the editor's own points.
    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    bool event(QEvent* event) override;

private:
    class RecorderField;

    void cancel();
    void restyle();

    OrlinBrand m_brand;
    CaptureAction m_action;
    ShortcutSettings& m_settings;
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    RecorderField* m_recorder = nullptr;
    QLabel* m_placeholder = nullptr;
    ShortcutInput* m_input = nullptr;
    QWidget* m_choices = nullptr;
    QWidget* m_cancelRow = nullptr;
};

} // namespace vimble
