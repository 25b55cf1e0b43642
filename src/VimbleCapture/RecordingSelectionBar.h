#pragma once

#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/PlainButton.h"
#include "VimbleCapture/RecordingCaptureMode.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;

namespace vimble {

class RecordingMicrophoneControl;
class RecordingModeControl;
class RecordingOptionsDragHandle;
class RecordingSelectionOptions;
class ToggleSwitch;

// The options bar before a recording: what to record, the microphone, whether clicks show, the
// countdown, then Cancel or the primary button (whose label follows the mode). A glass card that
// its host moves by the grip along its top or by the header. Every choice goes straight into the
// shared options. Return continues and Escape cancels while the focus is inside the bar; its
// host answers them otherwise.
class RecordingSelectionBar : public QWidget, public LayoutParts {
    Q_OBJECT
public:
    static constexpr int padding = 24;
    static constexpr int sectionSpacing = 24;
    static constexpr double cornerRadius = 24;
    static constexpr int gripHeight = 24;

    // A capsule button with an optional symbol before its title; the prominent one is filled
    // with the accent colour.
    class Button;

    struct Callbacks {
        // The pointer's movement during a drag of the bar: x right, y down.
        std::function<void(double dx, double dy)> onMove;
        std::function<void(RecordingCaptureMode mode)> onContinue;
        std::function<void()> onCancel;
    };

    // `width`: the bar's outer width; the controls take it less twice the padding (0 at least).
    RecordingSelectionBar(std::shared_ptr<RecordingSelectionOptions> options, int width,
                          Callbacks callbacks, QWidget* parent = nullptr);
    ~RecordingSelectionBar() override;

    [[nodiscard]] const std::shared_ptr<RecordingSelectionOptions>& options() const {
        return m_options;
    }
    // The height the bar takes at its width.
    [[nodiscard]] int preferredHeight() const;
    // Nothing of ours lies under the bar to show through: paint the card without translucency.
    void setOpaque(bool opaque);

    [[nodiscard]] RecordingOptionsDragHandle* grip() const { return m_grip; }
    [[nodiscard]] RecordingOptionsDragHandle* header() const { return m_header; }
    [[nodiscard]] RecordingModeControl* modeControl() const { return m_mode; }
    [[nodiscard]] RecordingMicrophoneControl* microphoneControl() const { return m_microphone; }
    [[nodiscard]] QLabel* note() const { return m_note; }
    [[nodiscard]] ToggleSwitch* clicksSwitch() const { return m_clicks; }
    [[nodiscard]] QComboBox* countdownList() const { return m_countdown; }
    [[nodiscard]] Button* cancelButton() const { return m_cancel; }
    [[nodiscard]] Button* continueButton() const { return m_continue; }

    [[nodiscard]] QList<LayoutPart> layoutParts() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeCaptureSection(int controlWidth);
    QWidget* makeMicrophoneSection(int controlWidth);
    QWidget* makeOptionsSection();
    QWidget* makeActions();
    void showMode();
    void showMicrophone();
    void showCountdown();
    void applyColors();
    void continueWithMode();

    std::shared_ptr<RecordingSelectionOptions> m_options;
    Callbacks m_callbacks;
    bool m_opaque = false;

    RecordingOptionsDragHandle* m_grip = nullptr;
    RecordingOptionsDragHandle* m_header = nullptr;
    RecordingModeControl* m_mode = nullptr;
    RecordingMicrophoneControl* m_microphone = nullptr;
    QLabel* m_note = nullptr;
    ToggleSwitch* m_clicks = nullptr;
    QComboBox* m_countdown = nullptr;
    Button* m_cancel = nullptr;
    Button* m_continue = nullptr;
    QList<QLabel*> m_secondaryLabels;
};

class RecordingSelectionBar::Button : public PlainButton {
    Q_OBJECT
public:
    Button(const QString& title, bool prominent, QWidget* parent = nullptr);

    [[nodiscard]] const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // The title as it is drawn: cut short with an ellipsis when the button is too narrow.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_prominent;
    QString m_symbol;
};

} // namespace vimble
