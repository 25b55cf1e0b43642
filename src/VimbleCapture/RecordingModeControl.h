#pragma once

#include "VimbleCapture/RecordingCaptureMode.h"

#include <QWidget>

#include <functional>

namespace vimble {

class PlainButton;

// Two exclusive segments, "Screen area" and "Entire screen", sharing the width equally. Shows
// the mode it is given; a segment the user picks reports its mode. Accessible as "Capture".
class RecordingModeControl : public QWidget {
    Q_OBJECT
public:
    explicit RecordingModeControl(std::function<void(RecordingCaptureMode)> onChange,
                                  QWidget* parent = nullptr);

    void setMode(RecordingCaptureMode mode);
    [[nodiscard]] RecordingCaptureMode mode() const { return m_mode; }
    [[nodiscard]] PlainButton* segment(RecordingCaptureMode mode) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pick(RecordingCaptureMode mode);

    std::function<void(RecordingCaptureMode)> m_onChange;
    RecordingCaptureMode m_mode = RecordingCaptureMode::area;
    PlainButton* m_area;
    PlainButton* m_screen;
};

} // namespace vimble
