/*
 * A CaptureSource whose answers come from a State the test owns and edits between calls, with
 * counters that show how often content was looked up, the screen grabbed and a window grabbed.
 * content always copies the displays and windows but adds the screen picture and its failure only
 * when withScreen is set; windowFrame answers from liveFrames by frame id, and grabWindow returns
 * a null image for an id without an image.
 */
#pragma once

#include "VimbleCapture/CaptureSource.h"

#include <QHash>

namespace vimble::test {

// A desktop the test describes: displays, windows, the screen's picture and live frames.
class FakeCaptureSource : public CaptureSource {
public:
    struct State {
        QList<CaptureDisplay> displays;
        QList<CaptureWindowInfo> windows;
        QImage screen;
        std::optional<CaptureFailure> screenFailure;
        QHash<std::uint32_t, QRect> liveFrames;    // by frame id; missing: gone
        QHash<std::uint32_t, QImage> windowImages; // by window id
        int contents = 0;
        int screenGrabs = 0;
        int windowGrabs = 0;
    };

    // Only a reference is kept, so the State must outlive the source.
    explicit FakeCaptureSource(State& state)
        : m_state(state) {}

    CaptureContent content(bool withScreen) override {
        ++m_state.contents;
        CaptureContent content{m_state.displays, m_state.windows, {}, {}};
        if (withScreen) {
            ++m_state.screenGrabs;
            content.screen = m_state.screen;
            content.screenFailure = m_state.screenFailure;
        }
        return content;
    }
    QList<CaptureDisplay> displays() override { return m_state.displays; }
    std::optional<QRect> windowFrame(std::uint32_t frameId) override {
        const auto it = m_state.liveFrames.constFind(frameId);
        return it == m_state.liveFrames.constEnd() ? std::nullopt : std::optional<QRect>(*it);
    }
    QImage grabWindow(std::uint32_t windowId, bool) override {
        ++m_state.windowGrabs;
        return m_state.windowImages.value(windowId);
    }

private:
    State& m_state;
};

} // namespace vimble::test
