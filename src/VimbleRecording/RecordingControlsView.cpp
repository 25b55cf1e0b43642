/*
 * Draws the bar's content: a status dot, the status text, one slot that holds the pause button,
 * the resume button or a spinner, and the stop button. Clicks become controller tasks. Each
 * machineChanged or elapsedChanged runs refresh, which recomputes the text and which widget fills
 * the slot. layOut then places the buttons from the trailing edge and reports a changed sizeHint
 * through onSizeChange, which the window's owner uses to resize. paintEvent draws the capsule,
 * translucent unless setOpaque(true) was called.
 */
#include "VimbleRecording/RecordingControlsView.h"

#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/Symbols.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleRecording/RecordingControlling.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace vimble {
namespace {

constexpr int leadingInset = 12;
constexpr int trailingInset = 4;
constexpr int verticalInset = 4;

// Fill of the stop button and of the dot while recording.
const QColor recordingRed(255, 59, 48);

// A round button drawn as its circle and symbol only: no bezel, no focus.
class CircleButton final : public QAbstractButton {
public:
    CircleButton(QString symbol, QColor fill, const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , m_symbol(std::move(symbol))
        , m_fill(std::move(fill)) {
        setFocusPolicy(Qt::NoFocus);
        setToolTip(label);
        setAccessibleName(label);
        setCursor(Qt::ArrowCursor);
        // A fixed size lets layOut place the buttons by plain arithmetic.
        setFixedSize(RecordingControlsView::buttonSide, RecordingControlsView::buttonSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Full opacity normally, 0.7 while pressed, 0.4 while disabled (the stop button during
        // finalizing).
        painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(QRectF(rect()));
        const double side = Symbols::sideFor(font());
        // The symbol square is centred by offsetting it half the space left over on each axis.
        const QRectF symbol(QPointF(width() - side, height() - side) / 2, QSizeF(side, side));
        Symbols::paint(painter, symbol, m_symbol, Qt::white);
    }

private:
    QString m_symbol;
    QColor m_fill;
};

} // namespace

// The small indeterminate progress indicator: spokes that fade round a circle.
class RecordingSpinner final : public QWidget {
public:
    explicit RecordingSpinner(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(RecordingControlsView::buttonSide, RecordingControlsView::buttonSide);
        // Presses on the spinner pass to the view and the window beneath, where they start a drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Eight steps of 83 ms make one full turn in about 0.66 s.
        m_timer.setInterval(83);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % spokes;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is shown.
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(QRectF(rect()).center());
        for (int i = 0; i < spokes; ++i) {
            QColor colour = Qt::white;
            // Spoke i at step s gets alpha 0.25 + 0.75 * ((i - s) mod 8) / 8. At step 0, spoke 0
            // is at 0.25 and spoke 7 at about 0.91; each tick moves the faintest spoke on by one.
            colour.setAlphaF(0.25 + 0.75 * double((i + spokes - m_step) % spokes) / spokes);
            painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
            // Each spoke runs from radius 4 to 8, and the painter turns 45 degrees between spokes.
            painter.drawLine(QPointF(0, -4), QPointF(0, -8));
            painter.rotate(360.0 / spokes);
        }
    }

private:
    static constexpr int spokes = 8;
    QTimer m_timer;
    int m_step = 0;
};

RecordingControlsView::RecordingControlsView(RecordingControlling& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(OrlinFonts::withEvenDigits(OrlinFonts::font(OrlinFont::textSemibold)));
    const QColor buttonFill(255, 255, 255, 41); // white at 0.16
    m_pause =
        new CircleButton(QStringLiteral("pause.fill"), buttonFill, tr("Pause recording"), this);
    m_resume =
        new CircleButton(QStringLiteral("play.fill"), buttonFill, tr("Resume recording"), this);
    m_stop =
        new CircleButton(QStringLiteral("stop.fill"), recordingRed, tr("Stop recording"), this);
    m_spinner = new RecordingSpinner(this);
    // The tasks capture only the controller, never this view, so a task that outlives the view
    // touches nothing of it.
    RecordingControlling* const target = &controller;
    connect(m_pause, &QAbstractButton::clicked, this,
            [target] { (void)startTask([target] { return target->pause(); }); });
    connect(m_resume, &QAbstractButton::clicked, this,
            [target] { (void)startTask([target] { return target->resume(); }); });
    connect(m_stop, &QAbstractButton::clicked, this, [target] {
        // The movie URL that stop returns is dropped here.
        auto stopping = [target]() -> QCoro::Task<> { (void)co_await target->stop(); };
        (void)startTask(std::move(stopping));
    });
    connect(&controller, &RecordingControlling::machineChanged, this, [this] { refresh(); });
    connect(&controller, &RecordingControlling::elapsedChanged, this, [this] { refresh(); });
    // This first refresh sets the text, the button visibility and m_reportedSize before
    // onSizeChange is set, so the owner is not told of the first size.
    refresh();
}

RecordingControlsView::~RecordingControlsView() = default;

QString RecordingControlsView::statusText(const RecordingState& state, ContinuousDuration elapsed) {
    switch (state.kind()) {
    case RecordingState::Kind::countingDown:
        // Shows the seconds left, or 0 when the state carries none.
        return QString::number(state.countdownSeconds().value_or(0));
    case RecordingState::Kind::idle:
        return tr("Ready to record");
    case RecordingState::Kind::preparing:
        // As the clock will read a moment later, so that the text does not jump.
        return QStringLiteral("0:00");
    case RecordingState::Kind::recording:
    case RecordingState::Kind::pausing:
    case RecordingState::Kind::paused:
    case RecordingState::Kind::resuming:
    case RecordingState::Kind::finalizing: {
        // Negative time reads 0:00. For example, 125.9 s floors to 125 and reads 2:05, and 3725 s
        // reads 62:05, since there is no hour field.
        const auto seconds =
            std::chrono::floor<std::chrono::seconds>(std::max(elapsed, ContinuousDuration{}))
                .count();
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    case RecordingState::Kind::finished:
        return tr("Recording saved");
    case RecordingState::Kind::failed:
        return tr("Recording failed");
    }
    return {};
}

QWidget* RecordingControlsView::spinner() const {
    return m_spinner;
}

void RecordingControlsView::setOpaque(bool opaque) {
    m_opaque = opaque;
    update();
}

void RecordingControlsView::refresh() {
    if (m_stop == nullptr) {
        return; // a font change while the constructor is still building the buttons
    }
    const RecordingState state = m_controller.machine().state();
    m_text = statusText(state, m_controller.elapsed());
    // The pause button shows only while recording and the resume button only while paused. The
    // spinner fills the slot in every other state, and stop is disabled only while finalizing.
    m_recording = state.kind() == RecordingState::Kind::recording;
    const bool paused = state.kind() == RecordingState::Kind::paused;
    m_pause->setVisible(m_recording);
    m_resume->setVisible(paused);
    m_spinner->setVisible(!m_recording && !paused);
    m_stop->setEnabled(state.kind() != RecordingState::Kind::finalizing);
    layOut();
    update();
}

int RecordingControlsView::textWidth() const {
    // The floor keeps short texts, such as countdown digits, from narrowing the bar; longer texts
    // widen it.
    return std::max(minimumTextWidth,
                    int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))));
}

QSize RecordingControlsView::sizeHint() const {
    // Widths add up left to right: outer insets on both sides, leading inset, dot, spacing, text,
    // spacing, slot, spacing, stop, trailing inset.
    const int content = std::max(buttonSide, QFontMetrics(font()).height());
    const int width = 2 * outerInset + leadingInset + dotSide + spacing + textWidth() + spacing +
                      buttonSide + spacing + buttonSide + trailingInset;
    return {width, 2 * outerInset + 2 * verticalInset + content};
}

QRectF RecordingControlsView::capsule() const {
    return QRectF(rect()).adjusted(outerInset, outerInset, -outerInset, -outerInset);
}

// Hidden buttons are skipped and the spinner is not counted, so a press on it starts a drag.
bool RecordingControlsView::isOnButton(const QPoint& point) const {
    for (const QWidget* button : {static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_resume),
                                  static_cast<QWidget*>(m_stop)}) {
        if (!button->isHidden() && button->geometry().contains(point)) {
            return true;
        }
    }
    return false;
}

void RecordingControlsView::layOut() {
    // Buttons from the trailing edge, so that a wider window keeps them where the hand expects.
    const int middle = height() / 2;
    // Stop sits against the trailing inset, and the slot sits one spacing and one button to its
    // left.
    const int stopX = width() - outerInset - trailingInset - buttonSide;
    const int placeX = stopX - spacing - buttonSide;
    m_stop->move(stopX, middle - buttonSide / 2);
    for (QWidget* place : {static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_resume),
                           static_cast<QWidget*>(m_spinner)}) {
        place->move(placeX, middle - buttonSide / 2);
    }
    const QSize wanted = sizeHint();
    // Only a changed hint is reported. A resize by the owner causes a Resize event and another
    // layOut with the same hint, so it does not loop.
    if (wanted != m_reportedSize) {
        m_reportedSize = wanted;
        if (onSizeChange) {
            onSizeChange(wanted);
        }
    }
}

bool RecordingControlsView::event(QEvent* event) {
    switch (event->type()) {
    // A resize lays out again. A font or language change recomputes the text, since its
    // translation and width may change.
    case QEvent::Resize:
        layOut();
        break;
    case QEvent::FontChange:
    case QEvent::LanguageChange:
        refresh();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void RecordingControlsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = capsule();
    const double radius = shape.height() / 2;
    painter.setPen(Qt::NoPen);
    // Fully opaque black without a compositor, because the window is masked to the capsule;
    // otherwise black at 0.72.
    painter.setBrush(m_opaque ? QColor(0, 0, 0) : QColor(0, 0, 0, 184)); // black at 0.72
    painter.drawRoundedRect(shape, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 115), 1)); // white at 0.45, inside the edge
    // The half-pixel inset puts the 1-pixel stroke on pixel centres just inside the capsule.
    const QRectF border = shape.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(border, radius - 0.5, radius - 0.5);

    const double middle = height() / 2.0;
    const double dotX = outerInset + leadingInset;
    painter.setPen(Qt::NoPen);
    // Red only while recording; grey in every other state, paused included.
    painter.setBrush(m_recording ? recordingRed : QColor(235, 235, 245, 153));
    painter.drawEllipse(QRectF(dotX, middle - dotSide / 2.0, dotSide, dotSide));

    painter.setPen(Qt::white);
    painter.setFont(font());
    // The box starts after the dot and one spacing, spans the full height for vertical centring,
    // and uses the same textWidth as sizeHint.
    const QRectF textBox(dotX + dotSide + spacing, 0, textWidth(), height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

} // namespace vimble
