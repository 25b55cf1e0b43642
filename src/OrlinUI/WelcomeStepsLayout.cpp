/*
 * Lays out one page of the guided welcome inside PreferencesChrome's column. The step block
 * (header, step line, card and privacy lines) sits in a QScrollArea, and the footer (login row and
 * buttons) is a separate child placed by hand below it; placeBlocks sets both geometries from
 * their measured heights and the column's current height. Event filters on the column, the step
 * block and the footer rerun placement and size reporting whenever the column resizes or either
 * block requests a layout. reportSize sends the whole page height through the caller's callback
 * once both blocks measure positive, and only when the total differs from the last report.
 */
#include "OrlinUI/WelcomeStepsLayout.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/PreferencesRows.h"
#include "OrlinUI/PrivacyLine.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/Symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace vimble {
namespace {

// Used between the header, step and privacy groups, between the scroll area and the footer, and
// again in heightForWidth.
constexpr int blockSpacing = 32;
constexpr int welcomeStepsLayoutGroupSpacing = 8;
constexpr int welcomeStepsLayoutFooterSpacing = 16;
constexpr int buttonSpacing = 12;
constexpr int welcomeStepsLayoutDotSide = 8;
constexpr int welcomeStepsLayoutDotSpacing = 8;
// The chrome's insets above (48) and below (32) the column.
constexpr int chromeInsets = 80;

// The step's card: the kit's faint fill, radius 16, inset 8 above and below and 16 at the sides.
class StepCard : public QWidget {
public:
    // The layout reparents content, so the card owns it.
    explicit StepCard(QWidget* content) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 8, 16, 8);
        column->setSpacing(0);
        column->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        // The fill is resolved from the current scheme on each paint.
        painter.fillPath(path, BrandPalette::fill().in(Environment::colorScheme(this)));
    }
};

int heightAt(const QWidget& widget, int width) {
    // Blocks that support height-for-width are measured at the given width; the others fall back
    // to their hint height.
    return widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height();
}

} // namespace

WelcomeStepMarker::WelcomeStepMarker(int step, bool done, OrlinBrand brand, QWidget* parent)
    : QWidget(parent)
    , m_step(step)
    , m_done(done)
    , m_brand(std::move(brand)) {
    // The fixed 24 × 24 size matches sizeHint.
    setFixedSize(24, 24);
    setAccessibleName(QString());
}

void WelcomeStepMarker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    // A done step draws only the green check mark across the whole rect; the number is not drawn.
    if (m_done) {
        Symbols::paint(painter, QRectF(rect()), QStringLiteral("checkmark.circle.fill"),
                       PrivacyGreen::color(scheme));
        return;
    }
    QColor circle = m_brand.accent(scheme);
    // The accent at 25% alpha behind the number.
    circle.setAlphaF(0.25f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(circle);
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(OrlinFonts::font(OrlinFont::supportSemibold, this));
    painter.setPen(PlatformColors::primary().in(scheme));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(m_step));
}

WelcomeStepDots::WelcomeStepDots(int step, int count, OrlinBrand brand, QWidget* parent)
    : QWidget(parent)
    , m_step(step)
    , m_count(count)
    , m_brand(std::move(brand)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor WelcomeStepDots::dotColor(int number, ColorScheme scheme) const {
    // Numbers are 1-based. If m_step lies outside 1..count(), no dot is highlighted.
    return number == m_step ? m_brand.accent(scheme) : BrandPalette::hover().in(scheme);
}

QSize WelcomeStepDots::sizeHint() const {
    // With count 4, the width is 4 × 8 + 3 × 8 = 56 and the height is 8. A count of 0 or less is
    // floored to 1, giving an 8 × 8 dot.
    return {count() * welcomeStepsLayoutDotSide + (count() - 1) * welcomeStepsLayoutDotSpacing,
            welcomeStepsLayoutDotSide};
}

void WelcomeStepDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const ColorScheme scheme = Environment::colorScheme(this);
    // Dots are centred vertically, and dot n starts at x = (n - 1) × 16.
    const qreal top = (height() - welcomeStepsLayoutDotSide) / 2.0;
    for (int number = 1; number <= count(); ++number) {
        painter.setBrush(dotColor(number, scheme));
        painter.drawEllipse(
            QRectF((number - 1) * (welcomeStepsLayoutDotSide + welcomeStepsLayoutDotSpacing), top,
                   welcomeStepsLayoutDotSide, welcomeStepsLayoutDotSide));
    }
}

namespace {

QWidget* stepColumn() {
    auto* column = new QWidget;
    // A fixed 496-point width matches the width used to measure both blocks; the expanding height
    // lets the chrome hand over the window's remaining height.
    column->setFixedWidth(WelcomeStepsLayout::columnWidth);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return column;
}

} // namespace

WelcomeStepsLayout::WelcomeStepsLayout(OrlinBrand brand, WelcomeStepsPage page, QWidget* card,
                                       FixedWindowSizeReport report, QWidget* parent)
    : PreferencesChrome(brand, pageWidth, stepColumn(), parent)
    , m_report(std::move(report))
    , m_column(content()) {
    // The step block: header, step and privacy.
    m_stepBlock = new QWidget;
    auto* block = new QVBoxLayout(m_stepBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(blockSpacing);
    auto* header = new QVBoxLayout;
    header->setSpacing(welcomeStepsLayoutGroupSpacing);
    auto* title = new PreferencesHeader(page.title, true);
    // A title that wraps makes the header taller than its one-line hint.
    QSizePolicy titlePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    title->setSizePolicy(titlePolicy);
    header->addWidget(title);
    header->addWidget(new RoleText(page.lead, OrlinFont::support, BrandPalette::secondary()));
    block->addLayout(header);
    auto* step = new QVBoxLayout;
    step->setSpacing(welcomeStepsLayoutGroupSpacing);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(new WelcomeStepMarker(page.step, page.isStepDone, brand));
    auto* stepTitle =
        new RoleText(page.stepTitle, OrlinFont::textSemibold, PlatformColors::primary());
    stepTitle->setAccessibleDescription(tr("Heading"));
    line->addWidget(stepTitle, 1);
    // The progress text and the dots appear together only when stepLabel is given; otherwise
    // m_dots stays null.
    if (page.stepLabel) {
        line->addSpacing(8);
        auto* label = new RoleText(*page.stepLabel, OrlinFont::support, BrandPalette::secondary());
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(label);
        m_dots = new WelcomeStepDots(page.step, page.stepCount, brand);
        line->addWidget(m_dots);
    }
    step->addLayout(line);
    // StepCard's layout takes ownership of the caller's card.
    step->addWidget(new StepCard(card));
    block->addLayout(step);
    auto* privacy = new QVBoxLayout;
    privacy->setSpacing(4);
    for (auto* statement : {new PrivacyLine(brand.privacyLine()),
                            new PrivacyLine(page.privacy, page.privacySymbol)}) {
        roleFont(statement, OrlinFont::support);
        privacy->addWidget(statement);
    }
    block->addLayout(privacy);

    // The area is a plain child of the column with no layout; placeBlocks sets its geometry.
    m_area = new QScrollArea(m_column);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: placeBlocks sizes the step block itself to its height at the viewport's
    // width.
    m_area->setWidgetResizable(false);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setWidget(m_stepBlock);
    // The chrome's background shows through the scrolling step block.
    m_area->setAutoFillBackground(false);
    m_stepBlock->setAutoFillBackground(false);

    // The footer: open at login, then the buttons.
    m_footer = new QWidget(m_column);
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(welcomeStepsLayoutFooterSpacing);
    m_login = new PreferencesToggleRow(tr("Open at Login"), std::nullopt, page.opensAtLogin);
    // The callback is copied into the lambda, and an empty one is skipped.
    connect(m_login, &PreferencesToggleRow::toggled, this, [set = page.setOpensAtLogin](bool on) {
        if (set) {
            set(on);
        }
    });
    footer->addWidget(m_login);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(buttonSpacing);
    // Skip sits at the leading edge; the stretch pushes back and the primary button to the
    // trailing edge.
    if (page.skip) {
        m_skip = new WelcomeButton(*page.skip, brand, false);
        buttons->addWidget(m_skip);
    }
    buttons->addStretch(1);
    if (page.back) {
        m_back = new WelcomeButton(*page.back, brand, false);
        buttons->addWidget(m_back);
    }
    m_primary = new WelcomeButton(page.primary, brand, true);
    buttons->addWidget(m_primary);
    footer->addLayout(buttons);

    // A plain window has no default button: Return and Enter are the page's own.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_primary->isEnabled()) {
                m_primary->click();
            }
        });
    }
    // The filters are installed only after both blocks are complete, so building them does not
    // trigger placement.
    m_column->installEventFilter(this);
    m_stepBlock->installEventFilter(this);
    m_footer->installEventFilter(this);
    // The column may still be 0 high here. With available at 0, the fit test fails and the area
    // gets max(0, -32 - footer) = 0 until a resize.
    placeBlocks();
}

void WelcomeStepsLayout::setOpensAtLogin(bool on) {
    m_login->setOn(on);
}

int WelcomeStepsLayout::stepHeight() const {
    return heightAt(*m_stepBlock, columnWidth);
}

int WelcomeStepsLayout::footerHeight() const {
    return heightAt(*m_footer, columnWidth);
}

int WelcomeStepsLayout::heightForWidth(int) const {
    // The argument is ignored. With a step block of 400 and a footer of 90, the result is 400 + 80
    // + 32 + 90 = 602.
    return stepHeight() + chromeInsets + blockSpacing + footerHeight();
}

bool WelcomeStepsLayout::eventFilter(QObject* watched, QEvent* event) {
    // A column resize, or a layout request from the step block or the footer, triggers placement
    // and a report; returning false lets the event continue.
    if ((watched == m_column && event->type() == QEvent::Resize) ||
        (watched != m_column && event->type() == QEvent::LayoutRequest)) {
        placeBlocks();
        reportSize();
    }
    return false;
}

void WelcomeStepsLayout::resizeEvent(QResizeEvent* event) {
    PreferencesChrome::resizeEvent(event);
    // A resize of the page itself only re-places the blocks; reporting comes from the filter and
    // from showEvent.
    placeBlocks();
}

void WelcomeStepsLayout::showEvent(QShowEvent* event) {
    PreferencesChrome::showEvent(event);
    placeBlocks();
    reportSize();
}

void WelcomeStepsLayout::placeBlocks() {
    const int stepH = stepHeight();
    const int footerH = footerHeight();
    const int available = m_column->height();
    // The whole step block when it fits above the footer, else what is left, scrolling.
    const int areaHeight = stepH + blockSpacing + footerH <= available
                               ? stepH
                               : std::max(0, available - blockSpacing - footerH);
    m_area->setGeometry(0, 0, columnWidth, areaHeight);
    // The vertical scroll bar is offered only when the area is shorter than the block.
    m_area->setVerticalScrollBarPolicy(areaHeight < stepH ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
    const int blockWidth =
        m_area->viewport()->width() > 0 ? m_area->viewport()->width() : columnWidth;
    m_stepBlock->resize(blockWidth, heightAt(*m_stepBlock, blockWidth));
    // The footer sits one block spacing below the area, so it stays in view however much the step
    // block is clipped.
    m_footer->setGeometry(0, areaHeight + blockSpacing, columnWidth, footerH);
}

void WelcomeStepsLayout::reportSize() {
    const int stepH = stepHeight();
    const int footerH = footerHeight();
    // Nothing is sent until both blocks measure positive and a callback exists.
    if (stepH <= 0 || footerH <= 0 || !m_report) {
        return;
    }
    const int total = heightForWidth(pageWidth);
    // m_reported starts at 0, so the first positive total is always sent; an unchanged total is
    // not sent twice in a row.
    if (total == m_reported) {
        return;
    }
    m_reported = total;
    m_report(QSizeF(pageWidth, total));
}

} // namespace vimble
