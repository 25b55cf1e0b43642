/*
 * Builds the recording options card: a header that drags the card, the mode switch, the microphone
 * list with a note, show-clicks and countdown rows, and Cancel and continue buttons.
 * RecordingSelectionOptions holds the shared state. Each control writes the user's change into it,
 * and the show* methods, connected to its change signals and called once at construction, bring
 * the controls back in line with it. Callbacks carry moves, cancel and continue out, and continue
 * passes the options' current mode. Colours follow the widget's scheme and are applied again on
 * scheme change, parent change and show, reaching the list pop-ups too.
 */
#include "VimbleCapture/RecordingSelectionBar.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/ToggleSwitch.h"
#include "VimbleCapture/RecordingMicrophoneControl.h"
#include "VimbleCapture/RecordingModeControl.h"
#include "VimbleCapture/RecordingOptionsDragHandle.h"
#include "VimbleCapture/RecordingSelectionOptions.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vimble {
namespace {

constexpr int headerSpacing = 12;
constexpr int titleSpacing = 4;
constexpr int iconSide = 40;
constexpr double iconRadius = 12;
constexpr int labelSpacing = 8;
constexpr int rowSpacing = 16;
constexpr int minimumGap = 8;
constexpr int symbolGap = 6;
constexpr int buttonHeight = 32;
constexpr int buttonPadding = 16;
// Over a backdrop of the other brightness the card's second-rank text still reads (4.5:1).
constexpr float glassAlpha = 0.9f;
constexpr float hairlineAlpha = 0.14f;
// Offered countdown lengths in seconds, with 0 shown as "Off". The options may still hold a value
// not offered here.
const qint64 countdownChoices[] = {0, 3, 5, 10};

// A hairline across the bar.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent) {
        // One pixel tall, stretching across the width the layout gives it.
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor line = PlatformColors::primary().in(Environment::colorScheme(this));
        line.setAlphaF(hairlineAlpha);
        QPainter(this).fillRect(rect(), line);
    }
};

QString countdownTitle(qint64 seconds) {
    if (seconds == 0) {
        return RecordingSelectionBar::tr("Off");
    }
    // %n selects the translation's plural form for the count.
    return RecordingSelectionBar::tr("%n seconds", nullptr, static_cast<int>(seconds));
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text, so a translated string is never taken as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Medium);
    label->setFont(font);
    return label;
}

// The header's symbol on its rounded square.
class HeaderIcon : public QWidget {
public:
    explicit HeaderIcon(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(iconSide, iconSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Environment::colorScheme(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PlatformColors::quaternaryFill().in(scheme));
        painter.drawRoundedRect(QRectF(rect()), iconRadius, iconRadius);
        // The symbol's side follows the text font's size, and the symbol is centred on the square.
        const double side = Symbols::sideFor(OrlinFonts::font(OrlinFont::text));
        const QRectF symbol(QPointF(), QSizeF(side, side));
        Symbols::paint(painter, symbol.translated(QRectF(rect()).center() - symbol.center()),
                       QStringLiteral("video"), PlatformColors::primary().in(scheme));
    }
};

// A title with its symbol before it, as one row.
QWidget* symbolLabel(const QString& symbol, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(symbolGap);
    auto* image =
        new SymbolImage(symbol, Symbols::sideFor(OrlinFonts::font(OrlinFont::detail)), row);
    layout->addWidget(image);
    layout->addWidget(plainLabel(text, row));
    return row;
}

} // namespace

// Button

RecordingSelectionBar::Button::Button(const QString& title, bool prominent, QWidget* parent)
    : PlainButton(parent)
    , m_prominent(prominent) {
    setText(title);
    setAccessibleName(title);
}

void RecordingSelectionBar::Button::setSymbol(const QString& symbol) {
    if (symbol != m_symbol) {
        m_symbol = symbol;
        updateGeometry();
        update();
    }
}

QSize RecordingSelectionBar::Button::sizeHint() const {
    // Whole pixels rounded up: a title a fraction wider than its room is cut short.
    int width = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) +
                2 * buttonPadding;
    if (!m_symbol.isEmpty()) {
        // Makes room for the symbol and its gap when one is set.
        width += Symbols::sideFor(font()) + symbolGap;
    }
    // At least 32 tall, or the font's height plus 12.
    return {width, std::max(buttonHeight, fontMetrics().height() + 12)};
}

QString RecordingSelectionBar::Button::shownText() const {
    const int side = m_symbol.isEmpty() ? 0 : Symbols::sideFor(font());
    const int gap = m_symbol.isEmpty() ? 0 : symbolGap;
    // Width left for the title after padding, symbol and gap, never negative. A title that does
    // not fit ends in an ellipsis.
    const int room = std::max(0, width() - 2 * buttonPadding - side - gap);
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, room);
}

void RecordingSelectionBar::Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes the button a pill.
    const double radius = area.height() / 2;
    QColor fill = m_prominent ? PlatformColors::accent().in(scheme)
                              : PlatformColors::quaternaryFill().in(scheme);
    if (isDown()) {
        // When pressed, the prominent button's accent darkens by 15 percent; the plain button
        // takes the hover fill.
        fill = m_prominent ? fill.darker(115) : BrandPalette::hover().in(scheme);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(area, radius, radius);
    const QColor ink =
        m_prominent ? BrandPalette::label(fill) : PlatformColors::primary().in(scheme);

    const int side = m_symbol.isEmpty() ? 0 : Symbols::sideFor(font());
    const int gap = m_symbol.isEmpty() ? 0 : symbolGap;
    const QString shown = shownText();
    const int textWidth =
        static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(shown)));
    // Symbol, gap and title are centred as one group. Example: a 200-wide button with a 16-point
    // symbol, gap 6 and 100-wide text starts the group at x = 39.
    const double left = (width() - (side + gap + textWidth)) / 2.0;
    if (side > 0) {
        Symbols::paint(painter, QRectF(left, (height() - side) / 2.0, side, side), m_symbol, ink);
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(left + side + gap, 0, textWidth + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, shown);
    paintFocusFrame(painter, rect());
}

// Bar

RecordingSelectionBar::RecordingSelectionBar(std::shared_ptr<RecordingSelectionOptions> options,
                                             int width, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_callbacks(std::move(callbacks)) {
    roleFont(this, OrlinFont::detail);
    // A negative width becomes 0. The mode switch and microphone list get the width less the
    // padding on both sides.
    setFixedWidth(std::max(width, 0));
    // Click focus lets the bar receive Return and Escape once it has been clicked.
    setFocusPolicy(Qt::ClickFocus);
    const int controlWidth = std::max(width - 2 * padding, 0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(sectionSpacing);
    column->addWidget(makeHeader());
    column->addWidget(makeCaptureSection(controlWidth));
    column->addWidget(makeMicrophoneSection(controlWidth));
    column->addWidget(makeOptionsSection());
    column->addWidget(makeActions());

    // The grip is outside the layout: resizeEvent places it along the top edge, and raise() keeps
    // it above the header so it gets presses there.
    m_grip = new RecordingOptionsDragHandle(true, m_callbacks.onMove, this);
    m_grip->raise();

    connect(m_options.get(), &RecordingSelectionOptions::captureModeChanged, this,
            &RecordingSelectionBar::showMode);
    connect(m_options.get(), &RecordingSelectionOptions::microphoneChanged, this,
            &RecordingSelectionBar::showMicrophone);
    // The switch is set straight from the options' signal; its toggled signal writes user changes
    // back to the options.
    connect(m_options.get(), &RecordingSelectionOptions::showClicksChanged, m_clicks,
            &ToggleSwitch::setChecked);
    connect(m_options.get(), &RecordingSelectionOptions::countdownChanged, this,
            &RecordingSelectionBar::showCountdown);
    // Runs after the make* calls because those create the controls. It sets the initial state,
    // since the signals only report later changes.
    showMode();
    showMicrophone();
    showCountdown();
    m_clicks->setChecked(m_options->showClicks());
    // Applied last, because applyColors() reaches both lists' pop-ups and the collected secondary
    // labels.
    applyColors();
}

RecordingSelectionBar::~RecordingSelectionBar() = default;

QWidget* RecordingSelectionBar::makeHeader() {
    // The header is a drag handle without a pill: presses its labels do not take move the bar.
    m_header = new RecordingOptionsDragHandle(false, m_callbacks.onMove, this);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(headerSpacing);
    row->addWidget(new HeaderIcon(m_header), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    QLabel* title = plainLabel(tr("Record video"), m_header);
    roleFont(title, OrlinFont::heading);
    QLabel* subtitle = plainLabel(tr("Choose what you want to capture."), m_header);
    // A wrapped subtitle makes the bar's height depend on its width, which preferredHeight()
    // accounts for.
    subtitle->setWordWrap(true);
    // Collected so that applyColors() gives it the secondary text colour.
    m_secondaryLabels.append(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    return m_header;
}

QWidget* RecordingSelectionBar::makeCaptureSection(int controlWidth) {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelSpacing);
    column->addWidget(sectionLabel(tr("Capture"), section));
    // The switch writes the pick into the options. The options' signal then runs showMode(), which
    // sets the switch and the continue button.
    m_mode = new RecordingModeControl(
        [this](RecordingCaptureMode mode) { m_options->setCaptureMode(mode); }, section);
    m_mode->setFixedWidth(controlWidth);
    column->addWidget(m_mode, 0, Qt::AlignLeft);
    return section;
}

QWidget* RecordingSelectionBar::makeMicrophoneSection(int controlWidth) {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(labelSpacing);
    column->addWidget(sectionLabel(tr("Microphone"), section));
    m_microphone = new RecordingMicrophoneControl(m_options, section);
    m_microphone->setFixedWidth(controlWidth);
    column->addWidget(m_microphone, 0, Qt::AlignLeft);
    // Empty until showMicrophone() fills it.
    m_note = plainLabel(QString(), section);
    m_note->setWordWrap(true);
    m_secondaryLabels.append(m_note);
    column->addWidget(m_note);
    return section;
}

QWidget* RecordingSelectionBar::makeOptionsSection() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);

    auto* clicksRow = new QHBoxLayout;
    clicksRow->setSpacing(rowSpacing);
    clicksRow->addWidget(
        symbolLabel(QStringLiteral("cursorarrow.click.2"), tr("Show clicks"), section));
    // A fixed gap before the stretch keeps the label and the control apart when the row is tight.
    clicksRow->addSpacing(minimumGap);
    clicksRow->addStretch(1);
    m_clicks = new ToggleSwitch(ToggleSwitch::Size::regular, section);
    m_clicks->setAccessibleName(tr("Show clicks"));
    connect(m_clicks, &ToggleSwitch::toggled, this,
            [this](bool on) { m_options->setShowClicks(on); });
    clicksRow->addWidget(m_clicks);
    column->addLayout(clicksRow);

    auto* countdownRow = new QHBoxLayout;
    countdownRow->setSpacing(rowSpacing);
    countdownRow->addWidget(symbolLabel(QStringLiteral("timer"), tr("Countdown"), section));
    countdownRow->addSpacing(minimumGap);
    countdownRow->addStretch(1);
    m_countdown = new QComboBox(section);
    m_countdown->setAccessibleName(tr("Countdown"));
    for (const qint64 seconds : countdownChoices) {
        // Each item carries its seconds as data, read back on activation and when matching the
        // options.
        m_countdown->addItem(countdownTitle(seconds), seconds);
    }
    m_countdown->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_countdown, &QComboBox::activated, this, [this](int index) {
        // A negative index writes nothing. Either way the list is shown from the options again, so
        // it reflects what they hold after setCountdown().
        if (index >= 0) {
            m_options->setCountdown(m_countdown->itemData(index).toLongLong());
        }
        showCountdown();
    });
    countdownRow->addWidget(m_countdown);
    column->addLayout(countdownRow);
    return section;
}

QWidget* RecordingSelectionBar::makeActions() {
    auto* section = new QWidget(this);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);
    column->addWidget(new Divider(section));

    auto* row = new QHBoxLayout;
    row->setSpacing(rowSpacing);
    m_cancel = new Button(tr("Cancel"), false, section);
    connect(m_cancel, &Button::clicked, this, [this] {
        if (m_callbacks.onCancel) {
            m_callbacks.onCancel();
        }
    });
    row->addWidget(m_cancel);
    row->addSpacing(minimumGap);
    row->addStretch(1);
    // Title and symbol are set later by showMode(), from the options' mode.
    m_continue = new Button(QString(), true, section);
    connect(m_continue, &Button::clicked, this, &RecordingSelectionBar::continueWithMode);
    row->addWidget(m_continue);
    column->addLayout(row);
    return section;
}

void RecordingSelectionBar::showMode() {
    const RecordingCaptureMode mode = m_options->captureMode();
    m_mode->setMode(mode);
    // Title and symbol follow the mode. The accessible name is copied afterwards so it matches the
    // new title.
    if (mode == RecordingCaptureMode::screen) {
        m_continue->setText(tr("Record entire screen"));
        m_continue->setSymbol(QStringLiteral("record.circle"));
    } else {
        m_continue->setText(tr("Select area"));
        m_continue->setSymbol(QStringLiteral("arrow.right"));
    }
    m_continue->setAccessibleName(m_continue->text());
    // The title's width changes with the mode, so the layout is asked to size the button again.
    m_continue->updateGeometry();
}

void RecordingSelectionBar::showMicrophone() {
    m_note->setText(m_options->microphone() ? tr("The selected microphone will be recorded.")
                                            : tr("The recording will have no audio."));
}

void RecordingSelectionBar::showCountdown() {
    const qint64 seconds = m_options->countdown();
    int index = -1;
    for (int i = 0; i < m_countdown->count(); ++i) {
        // Matched through the item data, not the titles.
        if (m_countdown->itemData(i).toLongLong() == seconds) {
            index = i;
        }
    }
    // A value the list does not offer is shown as it is, and kept until the user picks one.
    m_countdown->setPlaceholderText(index < 0 ? countdownTitle(seconds) : QString());
    // Index -1 leaves no item chosen, and the combo box then shows the placeholder text.
    m_countdown->setCurrentIndex(index);
}

void RecordingSelectionBar::continueWithMode() {
    if (m_callbacks.onContinue) {
        m_callbacks.onContinue(m_options->captureMode());
    }
}

int RecordingSelectionBar::preferredHeight() const {
    // With wrapped labels the layout's height depends on width, so heightForWidth() at the fixed
    // width gives the height actually needed.
    return hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
}

void RecordingSelectionBar::setOpaque(bool opaque) {
    if (opaque != m_opaque) {
        m_opaque = opaque;
        // Repaints only on a change; opaque drops the transparency of the card's fill.
        update();
    }
}

QList<LayoutPart> RecordingSelectionBar::layoutParts() const {
    const auto part = [this](const QString& name, const QWidget* widget) {
        // Each named control's rectangle in bar coordinates, found by mapping its top-left corner
        // through any parents in between.
        return LayoutPart{name, QRectF(QRect(widget->mapTo(this, QPoint(0, 0)), widget->size()))};
    };
    return {
        part(QStringLiteral("grip"), m_grip),
        part(QStringLiteral("header"), m_header),
        part(QStringLiteral("mode"), m_mode),
        part(QStringLiteral("microphone"), m_microphone),
        part(QStringLiteral("note"), m_note),
        part(QStringLiteral("clicks"), m_clicks),
        part(QStringLiteral("countdown"), m_countdown),
        part(QStringLiteral("cancel"), m_cancel),
        part(QStringLiteral("continue"), m_continue),
    };
}

bool RecordingSelectionBar::event(QEvent* event) {
    // The scheme is read again when the bar shows too: a part that holds it may have been put
    // into a window of the other scheme after it was built.
    if (event->type() == Environment::changeEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show) {
        applyColors();
    }
    return QWidget::event(event);
}

void RecordingSelectionBar::applyColors() {
    // The lists and their pop-ups are the toolkit's own controls: they draw from the palette. A
    // pop-up is a window of its own, which a palette does not reach by itself.
    const ColorScheme scheme = Environment::colorScheme(this);
    const QPalette palette = PlatformColors::toolkitPalette(scheme, this->palette());
    setPalette(palette);
    // The microphone control is cast so that both lists fit one initializer list of QComboBox
    // pointers.
    for (QComboBox* list : {static_cast<QComboBox*>(m_microphone), m_countdown}) {
        // The pop-up's window and its view each get the palette.
        list->view()->window()->setPalette(palette);
        list->view()->setPalette(palette);
    }
    QPalette secondary = palette;
    // The secondary labels differ from the rest only in their text colour.
    secondary.setColor(QPalette::WindowText, BrandPalette::secondary().in(scheme));
    for (QLabel* label : m_secondaryLabels) {
        label->setPalette(secondary);
    }
}

void RecordingSelectionBar::resizeEvent(QResizeEvent*) {
    // The grip spans the full width, 4 points tall from the top, and centres its pill in that
    // strip.
    m_grip->setGeometry(0, 0, width(), gripHeight);
}

void RecordingSelectionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    QColor glass = PlatformColors::window().in(scheme);
    if (!m_opaque) {
        // At 0.9 alpha the backdrop shows through; an opaque bar keeps the full window colour.
        glass.setAlphaF(glassAlpha);
    }
    QColor hairline = PlatformColors::primary().in(scheme);
    hairline.setAlphaF(hairlineAlpha);
    QPainterPath outline;
    // The half-point inset keeps the 1-point outline on pixel centres inside the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                           cornerRadius);
    // Filled and then stroked along the same rounded path, so fill and outline match.
    painter.fillPath(outline, glass);
    painter.setPen(QPen(hairline, 1));
    painter.drawPath(outline);
}

void RecordingSelectionBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key continues once.
        if (!event->isAutoRepeat()) {
            continueWithMode();
        }
        return;
    case Qt::Key_Escape:
        // Escape cancels on every press, auto-repeat included.
        if (m_callbacks.onCancel) {
            m_callbacks.onCancel();
        }
        return;
    default:
        // Other keys go to QWidget's handling, which passes them on to the parent.
        QWidget::keyPressEvent(event);
    }
}

} // namespace vimble
