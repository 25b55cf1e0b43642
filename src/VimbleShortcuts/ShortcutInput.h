#pragma once

#include "VimbleCore/CaptureAction.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace vimble {

class ShortcutSettings;

// The recorder: a focusable, invisible widget that turns one key press into a new binding, a
// cleared binding, the end of recording, or a beep. While it has the focus it takes every key
// combination, also those bound as shortcuts elsewhere in the window (Ctrl+Q, Ctrl+,).
class ShortcutInput final : public QWidget {
    Q_OBJECT
public:
    using Beep = std::function<void()>;

    ShortcutInput(CaptureAction action, ShortcutSettings& settings, QWidget* parent = nullptr);

    [[nodiscard]] CaptureAction action() const { return m_action; }
    void setAction(CaptureAction action) { m_action = action; }
    // QApplication::beep unless replaced.
    void setBeep(Beep beep) { m_beep = std::move(beep); }

    // The design's modifier bits of the held modifiers: Ctrl → Command, Super → Control,
    // Alt → Option, Shift → Shift; lock and keypad states are ignored.
    [[nodiscard]] static std::uint32_t modifierBits(Qt::KeyboardModifiers modifiers);
    // The key rule, for a key's design code (none for a key the map lacks) and modifier bits.
    static void handleKey(std::optional<std::uint32_t> keyCode, std::uint32_t modifiers,
                          CaptureAction action, ShortcutSettings& settings, const Beep& beep);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void keyPressed(const QKeyEvent& event);

    CaptureAction m_action;
    ShortcutSettings& m_settings;
    Beep m_beep;
};

} // namespace vimble
