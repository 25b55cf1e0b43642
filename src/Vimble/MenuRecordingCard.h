#pragma once

#include "OrlinUI/Cards.h"
#include "Platform/Async/ContinuousClock.h"
#include "VimbleCore/RecordingMachine.h"

#include <functional>

class QAbstractButton;

namespace vimble {

class SymbolImage;

// The menu's card of a running recording: the recording symbol, the recorded time, pause or
// resume, and stop. Pause and resume work only while recording or paused; stop always works.
class MenuRecordingCard final : public PanelCard {
    Q_OBJECT
public:
    MenuRecordingCard(std::function<void()> togglePause, std::function<void()> stop,
                      QWidget* parent = nullptr);

    void setState(const RecordingState& state, ContinuousDuration elapsed);

    // Minutes without a leading zero, then two-digit seconds: 7 s read "0:07".
    [[nodiscard]] static QString elapsedText(ContinuousDuration elapsed);

    // What the card shows of the time now.
    [[nodiscard]] QString shownElapsed() const;
    [[nodiscard]] QWidget* elapsedView() const;
    [[nodiscard]] QAbstractButton* pauseButton() const;
    [[nodiscard]] QString pauseSymbol() const;
    [[nodiscard]] QAbstractButton* stopButton() const;

private:
    class Readout;
    class GlassSymbolButton;
    class ProminentButton;

    SymbolImage* m_symbol;
    Readout* m_elapsed;
    GlassSymbolButton* m_pause;
    ProminentButton* m_stop;
};

} // namespace vimble
