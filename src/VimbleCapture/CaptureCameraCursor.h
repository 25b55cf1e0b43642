#pragma once

#include "Platform/Async/TaskHandle.h"

#include <QCursor>
#include <QImage>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

// The pointer of window picking: a camera with a white halo and a soft shadow, 32 by 32 points
// with its hot spot in the centre. Each picker has one: the image is rendered once in the
// background when the picker is made; the cursor is built once on the main thread and kept. When
// rendering fails the crosshair stands in for the rest of the run.
class CaptureCameraCursor {
public:
    static constexpr int side = 32;         // points
    static constexpr int hotSpot = 16;      // points, both ways
    static constexpr int pixelRatio = 2;    // the image is 64 by 64 pixels
    static constexpr int glyphWidth = 24;   // points
    static constexpr int haloRadius = 3;    // pixels of the 64-pixel image
    static constexpr double shadowDrop = 2; // points down
    static constexpr double shadowBlur = 3; // points
    static constexpr double shadowOpacity = 0.35;

    // Gives the cursor image, or a null image when it cannot; called from any thread.
    using Renderer = std::function<QImage()>;

    explicit CaptureCameraCursor(Renderer renderer = [] { return render(side); });

    // Starts the background rendering once; later calls do nothing. Main thread.
    void prepare();
    // The camera cursor; renders here when the background has not finished. Main thread.
    [[nodiscard]] QCursor cursor();
    // Whether the background rendering has ended (with an image or without).
    [[nodiscard]] bool isRendered() const;
    // Resumes once the background rendering has ended (at once when none was started): for the
    // end of a run, so that its task is not left waiting for the event loop. Main thread.
    [[nodiscard]] QCoro::Task<> finished() const { return m_rendering.finished(); }

    // The cursor image: (2 side) by (2 side) pixels at a pixel ratio of 2; null on failure.
    [[nodiscard]] static QImage render(int side);
    // White where the glyph or its neighbourhood within `radius` pixels is covered: the glyph's
    // alpha dilated by a disc.
    [[nodiscard]] static QImage outline(const QImage& glyph, int radius);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::optional<QCursor> m_cursor;
    TaskHandle<> m_rendering;
};

} // namespace vimble
