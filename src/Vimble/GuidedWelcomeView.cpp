/*
 * Builds the three-step welcome page: screen access, the desktop's screenshot shortcuts, and the
 * save folder. build turns the current inputs into a WelcomeStepsPage plus one step card, then
 * swaps that in for the previous page. The back, continue and finish buttons never change the flow
 * themselves: they report the next WelcomeFlow through the setFlow callback, and the page only
 * moves when the owner calls setInputs, which rebuilds everything. WelcomeFolderText draws a path
 * cut in the middle so it fits in at most maxLines lines. WelcomeShortcutRow shows a shortcut's
 * caps, its title and whether the desktop holds it. m_row, m_rows and m_folder point into the
 * current page so the accessors can read what it shows.
 */
#include "Vimble/GuidedWelcomeView.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/KeyCapLabels.h"
#include "OrlinUI/KeyCaps.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/WelcomeStepsLayout.h"
#include "VimbleCore/WelcomeFlow.h"
#include "VimblePlatform/VimbleLayout.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace vimble {
namespace {

// Sizes in pixels: the minimum height of a shortcut row, the gap between its caps, title and
// state, the gap between a symbol and its text, and the space left below the microphone note.
constexpr int shortcutRowHeight = 36;
constexpr int shortcutRowSpacing = 12;
constexpr int labelSpacing = 6;
constexpr int micInsetBelow = 12;

// U+2026, the one-character ellipsis that shownText puts between the kept ends of a long path.
const QChar ellipsis(0x2026);

// Each pair holds the light and the dark variant, so a symbol follows the scheme currently in use.
AdaptiveColor warningColor() {
    return {BrandPalette::warning(ColorScheme::light), BrandPalette::warning(ColorScheme::dark)};
}

AdaptiveColor greenColor() {
    return {PrivacyGreen::color(ColorScheme::light), PrivacyGreen::color(ColorScheme::dark)};
}

// A text after its symbol, the symbol as tall as the text's first line.
QWidget* symbolLabel(const QString& symbol, const AdaptiveColor& symbolColor, RoleText* text) {
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(labelSpacing);
    auto* icon = new SymbolImage(symbol, Symbols::sideFor(OrlinFonts::font(OrlinFont::support)));
    icon->setColor(symbolColor);
    // Top alignment keeps the icon beside the first line when the text wraps, while the text takes
    // the remaining width.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    label->setAccessibleName(text->text());
    return label;
}

QString plainToolTip(const QString& text) {
    // Text that Qt would not read as markup is returned unchanged. Text that looks like markup,
    // such as a path containing angle brackets, is escaped and wrapped in a no-wrap paragraph, so
    // it shows literally on one line.
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

// Collects texts depth-first in child order. A RoleText gives its text and a WelcomeFolderText
// gives its shortened text, and recursion stops at either. Other widgets add only their widget
// children's texts, and null gives an empty list.
QStringList textsIn(const QWidget* widget) {
    QStringList lines;
    if (widget == nullptr) {
        return lines;
    }
    if (const auto* text = qobject_cast<const RoleText*>(widget)) {
        return {text->text()};
    }
    if (const auto* folder = qobject_cast<const WelcomeFolderText*>(widget)) {
        return {folder->shownText()};
    }
    for (const QObject* child : widget->children()) {
        if (child->isWidgetType()) {
            lines << textsIn(static_cast<const QWidget*>(child));
        }
    }
    return lines;
}

} // namespace

WelcomeFolderText::WelcomeFolderText(QString path, QWidget* parent)
    : QWidget(parent)
    , m_path(std::move(path)) {
    setFont(OrlinFonts::font(OrlinFont::support, this));
    setToolTip(plainToolTip(m_path));
    setAccessibleName(m_path);
    // Height-for-width lets the layout give the path as many lines as the width needs, up to
    // maxLines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Lays the text out at the given width with the same wrap mode paintEvent uses, so the count
// matches what is drawn. Breaking anywhere lets long paths without spaces wrap at all.
int WelcomeFolderText::lineCount(const QString& text, int width) const {
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

QString WelcomeFolderText::shownText(int width) const {
    // A width of zero or less, as before the first layout, or a path that already fits, is shown
    // whole.
    if (width <= 0 || lineCount(m_path, width) <= maxLines) {
        return m_path;
    }
    // The most characters kept, half from each end, that still fit two lines.
    const auto cut = [this](qsizetype kept) {
        // The head takes the odd character: with 5 kept, 3 come from the start and 2 from the end.
        const qsizetype head = (kept + 1) / 2;
        return m_path.left(head) + ellipsis + m_path.right(kept - head);
    };
    // Binary search for the largest kept count that fits. high starts one below the full length,
    // because the full path is already known not to fit. Rounding middle up guarantees that low =
    // middle makes progress; for example, with size 50, low 0 and high 49, the first middle is 25.
    // If nothing fits, low stays 0 and only the ellipsis is returned.
    qsizetype low = 0;
    qsizetype high = m_path.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (lineCount(cut(middle), width) <= maxLines) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return cut(low);
}

QString WelcomeFolderText::shownText() const {
    return shownText(width());
}

int WelcomeFolderText::heightForWidth(int width) const {
    // The layout width is kept at least 1, and the line count is clamped to 1..maxLines, so an
    // empty path still reserves one line. The height is lines times the font's line spacing,
    // rounded up.
    const int lines = std::clamp(lineCount(shownText(width), std::max(width, 1)), 1, maxLines);
    return qCeil(QFontMetricsF(font()).lineSpacing() * lines);
}

QSize WelcomeFolderText::sizeHint() const {
    // Prefers the path's one-line width plus one pixel, capped at 400. minimumSizeHint lets the
    // widget shrink to 40, where the path wraps or is cut.
    const int width = std::min(qCeil(QFontMetricsF(font()).horizontalAdvance(m_path)) + 1, 400);
    return {width, heightForWidth(width)};
}

QSize WelcomeFolderText::minimumSizeHint() const {
    return {40, heightForWidth(40)};
}

// Repeats lineCount's layout and stacks each line below the last by its own height, so it draws
// exactly the lines that heightForWidth counted.
void WelcomeFolderText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(PlatformColors::primary().in(Environment::colorScheme(this)));
    QTextLayout layout(shownText(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal top = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, top));
        top += line.height();
    }
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
}

// A new font changes every line count, so the layout has to ask for the size again.
void WelcomeFolderText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
}

WelcomeShortcutRow::WelcomeShortcutRow(CaptureAction action, const QString& title,
                                       const QStringList& keys, Held held, QWidget* parent)
    : QWidget(parent)
    , m_action(action)
    , m_held(held)
    , m_caps(new KeyCaps(keys))
    , m_title(new RoleText(title, OrlinFont::support, PlatformColors::primary())) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(shortcutRowSpacing);
    row->addWidget(m_caps, 0, Qt::AlignVCenter);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    // With unknown ownership no state is shown at all. Otherwise the row gets either a warning
    // symbol with "On in the desktop" or a green check with "Free".
    if (held != Held::unknown) {
        const bool byDesktop = held == Held::byDesktop;
        m_state = new RoleText(byDesktop ? tr("On in the desktop") : tr("Free"), OrlinFont::support,
                               byDesktop ? PlatformColors::primary() : greenColor());
        // A fixed width keeps the state text from being squeezed, and the title takes the stretch
        // instead.
        m_state->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(symbolLabel(byDesktop ? QStringLiteral("exclamationmark.circle")
                                             : QStringLiteral("checkmark.circle.fill"),
                                   byDesktop ? warningColor() : greenColor(), m_state),
                       0, Qt::AlignVCenter);
    }
    setMinimumHeight(shortcutRowHeight);
    // Screen readers hear the caps joined by spaces, then the title and the state, separated by
    // commas: keys "A B", title "T" and state "Free" give "A B, T, Free".
    QStringList spoken{keys.join(QLatin1Char(' ')), title};
    if (m_state != nullptr) {
        spoken << m_state->text();
    }
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

QString WelcomeShortcutRow::title() const {
    return m_title->text();
}

QString WelcomeShortcutRow::stateText() const {
    // Empty when the row was built with unknown ownership and has no state text.
    return m_state != nullptr ? m_state->text() : QString();
}

QStringList WelcomeShortcutRow::keys() const {
    return m_caps->keys();
}

GuidedWelcomeView::GuidedWelcomeView(GuidedWelcomeInputs inputs, FixedWindowSizeReport report,
                                     QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_report(std::move(report))
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    build();
}

// Every change of inputs rebuilds the whole page from scratch.
void GuidedWelcomeView::setInputs(GuidedWelcomeInputs inputs) {
    m_inputs = std::move(inputs);
    build();
}

// Only the toggle is updated, with no rebuild, so the page and its focus stay as they are.
void GuidedWelcomeView::setLoginEnabled(bool on) {
    m_inputs.loginEnabled = on;
    m_page->setOpensAtLogin(on);
}

const std::vector<std::pair<CaptureAction, QString>>& GuidedWelcomeView::shortcutList() {
    // Built once, on the first call, in captureActions order; the titles are translated at that
    // moment and are not translated again.
    static const std::vector<std::pair<CaptureAction, QString>> list = [] {
        std::vector<std::pair<CaptureAction, QString>> all;
        for (const CaptureActionInfo& info : captureActions) {
            all.emplace_back(info.action, actionTitle(info.action));
        }
        return all;
    }();
    return list;
}

WelcomeStepState GuidedWelcomeView::screenState(const GuidedWelcomeInputs& inputs) {
    return inputs.screenAccess ? WelcomeStepState::done : WelcomeStepState::todo;
}

WelcomeStepState GuidedWelcomeView::shortcutsState(const GuidedWelcomeInputs& inputs) {
    // Unknown desktop shortcuts stay to-do and no conflicts means done. Conflicts count as
    // attention only when a Settings app exists to turn them off; otherwise they are to-do.
    if (!inputs.systemShortcutsKnown) {
        return WelcomeStepState::todo;
    }
    if (inputs.systemConflicts.empty()) {
        return WelcomeStepState::done;
    }
    return inputs.keyboardSettingsFound ? WelcomeStepState::attention : WelcomeStepState::todo;
}

WelcomeStepState GuidedWelcomeView::folderState(const GuidedWelcomeInputs& inputs) {
    // The folder step is never done by this state; an error raises it to attention.
    return inputs.folderError ? WelcomeStepState::attention : WelcomeStepState::todo;
}

void GuidedWelcomeView::build() {
    // The pointers into the old page are cleared first, because only the new card's builder sets
    // the ones that apply to its step.
    m_row = nullptr;
    m_rows = nullptr;
    m_folder = nullptr;
    const WelcomeFlow flow = m_inputs.flow;
    WelcomeStepsPage page;
    page.step = flow.stepNumber();
    // The step count is the number of WelcomeStep cases.
    page.stepCount = static_cast<int>(EnumCases<WelcomeStep>::table.size());
    page.privacy = tr("Captures stay in the folder you choose");
    page.privacySymbol = QStringLiteral("folder");
    page.opensAtLogin = m_inputs.loginEnabled;
    // Keeps the value in the inputs first so a later rebuild shows it, then tells the owner.
    page.setOpensAtLogin = [this](bool on) {
        m_inputs.loginEnabled = on;
        if (m_inputs.setLoginEnabled) {
            m_inputs.setLoginEnabled(on);
        }
    };
    const auto finish = [this] {
        if (m_inputs.finish) {
            m_inputs.finish();
        }
    };
    // Reads the flow from the inputs at click time and only reports the next one; nothing on
    // screen changes until the owner calls setInputs with it.
    const auto move = [this](bool forward) {
        WelcomeFlow next = m_inputs.flow;
        forward ? next.advance() : next.back();
        if (m_inputs.setFlow) {
            m_inputs.setFlow(next);
        }
    };
    page.skip = WelcomeStepsButton{tr("Start without setup"), false, finish};
    if (flow.hasPrevious()) {
        page.back = WelcomeStepsButton{tr("Back"), false, [move] { move(false); }};
    }
    // On the last step the primary button finishes, the same as skip.
    if (flow.isLast()) {
        page.primary = WelcomeStepsButton{tr("Let’s go"), false, finish};
    } else {
        page.primary = WelcomeStepsButton{tr("Continue"), false, [move] { move(true); }};
    }

    QWidget* card = nullptr;
    switch (flow.step) {
    case WelcomeStep::screen:
        page.title = tr("Your first capture starts here");
        page.lead = tr("Small files, clear annotations and recordings with pause.");
        page.stepLabel = tr("Step 1 of 3");
        page.stepTitle = tr("Allow screen access");
        page.isStepDone = m_inputs.screenAccess;
        card = screenCard();
        break;
    case WelcomeStep::shortcuts:
        page.title = tr("Capture with the keys you already know");
        page.lead = tr("Vimble answers to the usual capture keys. For that, the desktop has to "
                       "leave them free.");
        page.stepLabel = tr("Step 2 of 3");
        page.stepTitle = tr("Turn off the desktop's screenshots");
        page.isStepDone = shortcutsState(m_inputs) == WelcomeStepState::done;
        card = shortcutsCard();
        break;
    case WelcomeStep::folder:
        page.title = tr("Choose where to save");
        page.lead = tr("Files stay on this computer, in the folder you choose.");
        page.stepLabel = tr("Step 3 of 3");
        page.stepTitle = tr("Capture folder");
        // Unlike the other two steps, the folder step never shows as done.
        page.isStepDone = false;
        card = folderCard();
        break;
    }

    auto* next = new WelcomeStepsLayout(VimbleLayout::brand(), std::move(page), card, m_report);
    if (m_page != nullptr) {
        // A button of the old page may be the one being clicked: it goes once that returns.
        const bool hadFocus = m_page->isAncestorOf(QApplication::focusWidget());
        // The old page is hidden at once, but deleted only later by the event loop.
        m_layout->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
        m_layout->addWidget(next);
        // Focus inside the removed page would be lost, so it moves to the new primary button.
        if (hadFocus) {
            next->primaryButton().setFocus(Qt::OtherFocusReason);
        }
    } else {
        m_layout->addWidget(next);
    }
    m_page = next;
    // The new page may need a different height, so the parent layout must ask again.
    updateGeometry();
}

QWidget* GuidedWelcomeView::screenCard() {
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Once access is there nothing asks for it: the celebration alone says where the step stands.
    m_row = new WelcomeStepRow(
        screenState(m_inputs), VimbleLayout::brand(),
        tr("All set! Your screen is ready for its first capture."),
        WelcomeStepsButton{tr("Allow capture…"), false,
                           [this] {
                               // The callback is optional; without it the button does nothing.
                               if (m_inputs.requestScreenAccess) {
                                   m_inputs.requestScreenAccess();
                               }
                           }},
        m_inputs.screenAccess
            ? nullptr
            : welcomeDetailText(tr("The desktop asks for your permission.\nYour screen is "
                                   "processed only on this computer.")));
    column->addWidget(m_row);
    auto* microphone = symbolLabel(QStringLiteral("mic"), BrandPalette::secondary(),
                                   welcomeDetailText(tr("Microphone optional. Choose it before "
                                                        "recording.")));
    // Only the bottom margin is set, to space the microphone note from what follows it.
    microphone->layout()->setContentsMargins(0, 0, 0, micInsetBelow);
    column->addWidget(microphone);
    return card;
}

QWidget* GuidedWelcomeView::shortcutsCard() {
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const WelcomeStepState state = shortcutsState(m_inputs);
    QWidget* detail = nullptr;
    // Instructions appear only while the step is not done.
    if (state != WelcomeStepState::done) {
        detail = new QWidget;
        auto* lines = new QVBoxLayout(detail);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        // The wording depends on whether the desktop's shortcuts could be read at all.
        if (m_inputs.systemShortcutsKnown) {
            lines->addWidget(welcomeDetailText(
                tr("One step left: in the pane that opens, click Keyboard Shortcuts and turn off "
                   "Screenshots. This window tells you as soon as you do.")));
        } else {
            lines->addWidget(welcomeDetailText(
                tr("The desktop's screenshot keys could not be read. Check that none of them "
                   "uses Vimble's keys.")));
        }
        lines->addWidget(
            welcomeDetailText(tr("Settings › Keyboard › Keyboard Shortcuts › Screenshots")));
        // This line is added only when no Settings app was found.
        if (!m_inputs.keyboardSettingsFound) {
            lines->addWidget(welcomeDetailText(tr("No Settings app was found on this computer.")));
        }
    }
    m_row = new WelcomeStepRow(
        state, VimbleLayout::brand(), tr("All set! These keys now belong to Vimble."),
        WelcomeStepsButton{tr("Open Settings"), !m_inputs.keyboardSettingsFound,
                           [this] {
                               if (m_inputs.openKeyboardSettings) {
                                   m_inputs.openKeyboardSettings();
                               }
                           }},
        detail);
    column->addWidget(m_row);
    auto* rows = new WelcomeStepDetail(0);
    m_rows = rows;
    for (const auto& [action, title] : shortcutList()) {
        const CaptureShortcut shortcut = m_inputs.shortcutMap.shortcut(action);
        // Actions without a valid shortcut get no row.
        if (!shortcut.isValid()) {
            continue;
        }
        // Held is unknown when the desktop's shortcuts could not be read, byDesktop when the
        // action is among the conflicts, and free otherwise.
        const auto held = !m_inputs.systemShortcutsKnown ? WelcomeShortcutRow::Held::unknown
                          : m_inputs.systemConflicts.contains(action)
                              ? WelcomeShortcutRow::Held::byDesktop
                              : WelcomeShortcutRow::Held::free;
        rows->addLine(new WelcomeShortcutRow(action, title,
                                             KeyCapLabels::linux(shortcut.displayParts()), held));
    }
    column->addWidget(rows);
    return card;
}

QWidget* GuidedWelcomeView::folderCard() {
    auto* detail = new QWidget;
    auto* lines = new QVBoxLayout(detail);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    // The default folder shows as a short name instead of its path.
    m_folder = new WelcomeFolderText(m_inputs.isDefaultFolder ? tr("Pictures › Screenshots")
                                                              : m_inputs.folderPath);
    // The whole path either way.
    m_folder->setToolTip(plainToolTip(m_inputs.folderPath));
    lines->addWidget(m_folder);
    lines->addWidget(
        welcomeDetailText(m_inputs.isDefaultFolder ? tr("Default folder") : tr("Selected folder")));
    lines->addWidget(welcomeDetailText(tr("You can change this later in Preferences.")));
    // A folder error adds a line in the primary text colour below the notes.
    if (m_inputs.folderError) {
        lines->addWidget(
            new RoleText(*m_inputs.folderError, OrlinFont::support, PlatformColors::primary()));
    }
    m_row = new WelcomeStepRow(folderState(m_inputs), VimbleLayout::brand(), std::nullopt,
                               WelcomeStepsButton{tr("Choose folder…"), false,
                                                  [this] {
                                                      if (m_inputs.chooseFolder) {
                                                          m_inputs.chooseFolder();
                                                      }
                                                  }},
                               detail);
    // Unlike the other cards, the folder card is the step row itself, not a column around it.
    return m_row;
}

QList<WelcomeShortcutRow*> GuidedWelcomeView::shortcutRows() const {
    // Empty unless the current page is the shortcuts step, whose card sets m_rows.
    if (m_rows == nullptr) {
        return {};
    }
    // Only direct children, in the order addLine received them.
    return m_rows->findChildren<WelcomeShortcutRow*>(Qt::FindDirectChildrenOnly);
}

QStringList GuidedWelcomeView::detailLines() const {
    // Texts of the current step row's detail widget, read through textsIn; empty when no row has
    // been built.
    return m_row != nullptr ? textsIn(m_row->detail()) : QStringList();
}

int GuidedWelcomeView::heightForWidth(int width) const {
    // The constructor's build always sets m_page, so the page can answer directly.
    return m_page->heightForWidth(width);
}

QSize GuidedWelcomeView::sizeHint() const {
    // A fixed page width, with the height the page needs at that width.
    return {WelcomeStepsLayout::pageWidth, m_page->heightForWidth(WelcomeStepsLayout::pageWidth)};
}

} // namespace vimble
