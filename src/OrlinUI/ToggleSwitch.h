#pragma once

#include "OrlinUI/ColorScheme.h"
#include "OrlinUI/PlainButton.h"

#include <optional>

namespace vimble {

// An on/off switch: a capsule track, filled with the tint when on, and a round knob. The whole
// widget is the hit area, so a switch framed larger than its track reacts anywhere in the frame.
class ToggleSwitch : public PlainButton {
    Q_OBJECT
public:
    enum class Size { regular, small };

    explicit ToggleSwitch(Size size = Size::regular, QWidget* parent = nullptr);

    // The track's colour when on; the desktop's accent unless set.
    void setTint(std::optional<AdaptiveColor> tint);
    // The least size of the frame around the track.
    void setMinimumFrame(QSize frame);

    [[nodiscard]] QSize trackSize() const;
    [[nodiscard]] QRect trackRect() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size m_size;
    std::optional<AdaptiveColor> m_tint;
    QSize m_frame;
};

} // namespace vimble
