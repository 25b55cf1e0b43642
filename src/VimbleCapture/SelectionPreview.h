#pragma once

#include "Base/RawValue.h"

#include <QPointF>
#include <QWidget>

#include <memory>

namespace vimble {

class SelectionPicking;
class SelectionSurface;

// A still picture of the selection overlay in one of its states, drawn by a real surface over a
// picker that is never started, on an 800 by 500 canvas with a backdrop under it. It always draws
// as if another program held the pointer: the pointer shows at `pointer`, so equal input gives
// equal pictures.
class SelectionPreview : public QWidget {
    Q_OBJECT
public:
    enum class Mode { drag, area, window, recording };
    enum class Backdrop { sample, white, black };

    static constexpr QSize canvasSize{800, 500};
    // The drag mode's rectangle, from press to pointer.
    static constexpr QPointF dragStart{160, 96};
    static constexpr QPointF dragEnd{640, 384};

    SelectionPreview(Mode mode, QPointF pointer, bool largeText, Backdrop backdrop,
                     QWidget* parent = nullptr);
    ~SelectionPreview() override;

    // None when the system lists no screen: then only the backdrop shows.
    [[nodiscard]] SelectionSurface* surface() const { return m_surface; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyMode();

    Mode m_mode;
    QPointF m_pointer;
    Backdrop m_backdrop;
    std::unique_ptr<SelectionPicking> m_picker;
    SelectionSurface* m_surface = nullptr;
};

template <>
struct EnumCases<SelectionPreview::Mode> {
    static constexpr std::array<std::pair<SelectionPreview::Mode, std::string_view>, 4> table{{
        {SelectionPreview::Mode::drag, "drag"},
        {SelectionPreview::Mode::area, "area"},
        {SelectionPreview::Mode::window, "window"},
        {SelectionPreview::Mode::recording, "recording"},
    }};
};

template <>
struct EnumCases<SelectionPreview::Backdrop> {
    static constexpr std::array<std::pair<SelectionPreview::Backdrop, std::string_view>, 3> table{{
        {SelectionPreview::Backdrop::sample, "sample"},
        {SelectionPreview::Backdrop::white, "white"},
        {SelectionPreview::Backdrop::black, "black"},
    }};
};

} // namespace vimble
