#pragma once

#include "Platform/Async/ContinuousClock.h"
#include "VimbleCore/RecordingMachine.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vimble {

class RecordingControlling;
class RecordingSpinner;

// The floating bar of a recording: a dot, the status text, pause or resume (a spinner in every
// other state) and stop, on a dark capsule. It follows the controller's state and calls its
// pause, resume and stop. It never takes the keyboard focus.
class RecordingControlsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int outerInset = 4;
    static constexpr int buttonSide = 32;
    static constexpr int spacing = 8;
    static constexpr int dotSide = 8;
    static constexpr int minimumTextWidth = 48;

    explicit RecordingControlsView(RecordingControlling& controller, QWidget* parent = nullptr);
    ~RecordingControlsView() override;

    // The text beside the dot for the state.
    [[nodiscard]] static QString statusText(const RecordingState& state,
                                            ContinuousDuration elapsed);

    // Told whenever the bar's size changes.
    std::function<void(QSize)> onSizeChange;

    // Fills the capsule opaquely (for a screen without a compositor, where the window is shaped
    // to it instead of being translucent).
    void setOpaque(bool opaque);
    // The capsule's outline in the view's coordinates.
    [[nodiscard]] QRectF capsule() const;
    // Whether a press at the point goes to a button (else it drags the bar).
    [[nodiscard]] bool isOnButton(const QPoint& point) const;

    [[nodiscard]] QAbstractButton* pauseButton() const { return m_pause; }
    [[nodiscard]] QAbstractButton* resumeButton() const { return m_resume; }
    [[nodiscard]] QAbstractButton* stopButton() const { return m_stop; }
    [[nodiscard]] QWidget* spinner() const;
    [[nodiscard]] QString text() const { return m_text; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void layOut();
    [[nodiscard]] int textWidth() const;

    RecordingControlling& m_controller;
    QAbstractButton* m_pause = nullptr;
    QAbstractButton* m_resume = nullptr;
    QAbstractButton* m_stop = nullptr;
    RecordingSpinner* m_spinner = nullptr;
    QString m_text;
    bool m_recording = false;
    bool m_opaque = false;
    QSize m_reportedSize;
};

} // namespace vimble
