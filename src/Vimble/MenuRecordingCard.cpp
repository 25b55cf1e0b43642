/*
 * Draws the menu's card for a running recording: the recording symbol, a time readout, a round
 * glass pause/resume button and a tinted capsule stop button, all in one row. The constructor
 * wraps both callbacks so that an empty one makes its click do nothing. setState is the only
 * update path: it rewrites the readout, the pause symbol, its label and whether it is enabled, all
 * from the recording state and the elapsed time. The accessors hand out the inner widgets and what
 * they show, so callers can chain their focus and read the card.
 */
#include "Vimble/MenuRecordingCard.h"

#include "OrlinUI/Decorative.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PanelStatus.h"
#include "OrlinUI/PlainButton.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/TextBlock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vimble {
namespace {

// Shared by both buttons so the round pause button and the stop capsule have the same height in
// the row.
constexpr int buttonHeight = 28;
// Space on each side of the stop label inside its capsule.
constexpr int labelPadding = 12;
constexpr int symbolFrame = 20;

// The status colour for recording, in its light and dark forms. The symbol and the stop tint both
// use it, so they always match.
AdaptiveColor recordingColor() {
    return AdaptiveColor(PanelStatuses::color(PanelStatus::recording, ColorScheme::light),
                         PanelStatuses::color(PanelStatus::recording, ColorScheme::dark));
}

// A radius of half the height gives fully round ends. For the square 28 by 28 pause button this
// yields a circle.
QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// The recorded time in the primary colour, its digits of one width so that a running count does
// not shift the buttons beside it.
class MenuRecordingCard::Readout final : public QWidget {
public:
    explicit Readout(QWidget* parent = nullptr)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // An unchanged text triggers no work. Geometry is only recomputed when the length changes,
    // because with even digits the same count of characters keeps the same width: "9:59" to
    // "10:00" grows from 4 to 5 characters and asks for a new layout, while "0:07" to "0:08" only
    // repaints.
    void setText(const QString& text) {
        if (text == m_text) {
            return;
        }
        const bool wider = text.size() != m_text.size();
        m_text = text;
        setAccessibleName(text);
        if (wider) {
            updateGeometry();
        }
        update();
    }
    [[nodiscard]] const QString& text() const { return m_text; }

    // Widths are rounded up so the last digit is never clipped by a fractional natural width.
    [[nodiscard]] QSize sizeHint() const override {
        const TextBlock line(m_text, digitsFont(), TextBlock::Lines::one);
        return {static_cast<int>(std::ceil(line.naturalWidth())),
                static_cast<int>(std::ceil(line.lineHeight()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        TextBlock(m_text, digitsFont(), TextBlock::Lines::one)
            .paint(painter, QRectF(rect()),
                   PlatformColors::primary().in(Environment::colorScheme(this)));
    }

private:
    // Derived from the widget's current font at each call, so a font change reaches both the size
    // and the paint.
    [[nodiscard]] QFont digitsFont() const { return OrlinFonts::withEvenDigits(font()); }

    QString m_text;
};

// A round button on glass: the window colour, translucent, with a hairline, and one symbol.
class MenuRecordingCard::GlassSymbolButton final : public PlainButton {
public:
    explicit GlassSymbolButton(QWidget* parent)
        : PlainButton(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void setSymbol(const QString& symbol) {
        if (symbol != m_symbol) {
            m_symbol = symbol;
            update();
        }
    }
    [[nodiscard]] const QString& symbol() const { return m_symbol; }

    [[nodiscard]] QSize sizeHint() const override { return {buttonHeight, buttonHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Environment::colorScheme(this);
        // Dimmed to 0.4 when disabled and to 0.7 while pressed; opacity returns to 1 before the
        // focus frame so the frame is never dimmed.
        painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.4);
        QColor glass = PlatformColors::window().in(scheme);
        glass.setAlphaF(0.72f);
        // Inset by half a pixel so the 1-pixel hairline falls on pixel centres and stays inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(capsule(box), glass);
        QColor hairline = PlatformColors::primary().in(scheme);
        hairline.setAlphaF(0.14f);
        painter.strokePath(capsule(box), QPen(hairline, 1));
        const int side = Symbols::sideFor(font());
        // The symbol's side follows the font and it is centred in the button, whatever size the
        // layout gives the button.
        Symbols::paint(painter, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side),
                       m_symbol, PlatformColors::primary().in(scheme));
        painter.setOpacity(1);
        paintFocusFrame(painter, rect());
    }

private:
    QString m_symbol;
};

// A capsule filled with a tint and labelled in white.
class MenuRecordingCard::ProminentButton final : public PlainButton {
public:
    ProminentButton(const QString& title, AdaptiveColor tint, QWidget* parent)
        : PlainButton(parent)
        , m_tint(std::move(tint)) {
        setText(title);
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Label width plus 12 on each side, at the shared button height: a label 90 pixels wide gives
    // a 114 by 28 button. The minimum is the same, so the layout never squeezes the label.
    [[nodiscard]] QSize sizeHint() const override {
        const TextBlock label(text(), font(), TextBlock::Lines::one);
        return {static_cast<int>(std::ceil(label.naturalWidth())) + 2 * labelPadding, buttonHeight};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Environment::colorScheme(this);
        painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.4);
        painter.fillPath(capsule(QRectF(rect())), m_tint.in(scheme));
        const TextBlock label(text(), font(), TextBlock::Lines::one);
        // The label's line box is centred vertically and spans the width between the two paddings.
        const QRectF box(labelPadding, (height() - label.lineHeight()) / 2.0,
                         width() - 2 * labelPadding, label.lineHeight());
        label.paint(painter, box, Qt::white);
        painter.setOpacity(1);
        paintFocusFrame(painter, rect());
    }

private:
    AdaptiveColor m_tint;
};

MenuRecordingCard::MenuRecordingCard(std::function<void()> togglePause, std::function<void()> stop,
                                     QWidget* parent)
    : PanelCard(8, parent) {
    // Set before the symbol is made, since the symbol's side is read from this widget's font.
    roleFont(this, OrlinFont::detail);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_symbol = new SymbolImage(QStringLiteral("record.circle"), Symbols::sideFor(font()));
    m_symbol->setColor(recordingColor());
    m_symbol->setFixedWidth(symbolFrame);
    markDecorative(m_symbol);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_elapsed = new Readout;
    layout->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    // The stretch pushes both buttons to the right end, with the symbol and readout on the left.
    layout->addStretch(1);

    m_pause = new GlassSymbolButton(row);
    // The callback is moved into the lambda; a card made with an empty function ignores clicks
    // instead of calling it.
    connect(m_pause, &QAbstractButton::clicked, this, [togglePause = std::move(togglePause)] {
        if (togglePause) {
            togglePause();
        }
    });
    layout->addWidget(m_pause, 0, Qt::AlignVCenter);

    m_stop = new ProminentButton(tr("Stop recording"), recordingColor(), row);
    connect(m_stop, &QAbstractButton::clicked, this, [stop = std::move(stop)] {
        if (stop) {
            stop();
        }
    });
    layout->addWidget(m_stop, 0, Qt::AlignVCenter);
    addWidget(row);
    // Starts from a default state and zero time, so the readout shows "0:00" before the first
    // update. The pause button's enabled state follows whatever kind a default RecordingState has.
    setState(RecordingState(), ContinuousDuration{});
}

// Every call rewrites all four pieces; Readout and GlassSymbolButton skip a repaint when their
// value is unchanged. The stop button is never disabled here.
void MenuRecordingCard::setState(const RecordingState& state, ContinuousDuration elapsed) {
    m_elapsed->setText(elapsedText(elapsed));
    const bool paused = state.kind() == RecordingState::Kind::paused;
    m_pause->setSymbol(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"));
    const QString label = paused ? tr("Resume recording") : tr("Pause recording");
    m_pause->setToolTip(label);
    m_pause->setAccessibleName(label);
    // Pause and resume are enabled only while recording or paused; any other kind turns the button
    // off.
    m_pause->setEnabled(paused || state.kind() == RecordingState::Kind::recording);
}

// Negative durations are clamped to zero and fractions are dropped. Minutes are never wrapped into
// hours: 125.9 s reads "2:05", and 3725 s reads "62:05".
QString MenuRecordingCard::elapsedText(ContinuousDuration elapsed) {
    const auto seconds =
        std::chrono::floor<std::chrono::seconds>(std::max(elapsed, ContinuousDuration{})).count();
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The readout's current text, which is the last elapsedText pushed through setState.
QString MenuRecordingCard::shownElapsed() const {
    return m_elapsed->text();
}

QWidget* MenuRecordingCard::elapsedView() const {
    return m_elapsed;
}

QAbstractButton* MenuRecordingCard::pauseButton() const {
    return m_pause;
}

QString MenuRecordingCard::pauseSymbol() const {
    return m_pause->symbol();
}

QAbstractButton* MenuRecordingCard::stopButton() const {
    return m_stop;
}

} // namespace vimble
