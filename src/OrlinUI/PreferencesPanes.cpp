/*
 * Builds a preferences window in two columns. One column is a sidebar with the app icon and a list
 * of pane rows; the other is a detail column with a header and the content for the selected pane.
 * PreferencesPaneList holds the single selection id. Row clicks go through its setSelection, which
 * marks each row and emits selectionChanged only when the id actually changed.
 * PreferencesPaneLayout responds by retitling the header, replacing the detail widget through the
 * Content callback, and then re-emitting. layoutParts reports the columns' rectangles in the
 * chrome's coordinates.
 */
#include "OrlinUI/PreferencesPanes.h"

#include "OrlinUI/AppIcon.h"
#include "OrlinUI/BrandFocus.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/Symbols.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vimble {
namespace {

constexpr int rowPadding = 12;
constexpr int preferencesPanesSymbolFrame = 20;
constexpr int preferencesPanesLabelSpacing = 8;
constexpr qreal rowRadius = 12;
constexpr int listSpacing = 4;
constexpr int preferencesPanesColumnSpacing = 32;
constexpr int preferencesPanesIconSide = 48;
// Titles never shrink below 80% of their natural font size; past that, paintEvent elides them.
constexpr qreal leastTitleScale = 0.8;

} // namespace

PreferencesPaneRow::PreferencesPaneRow(PreferencesPane pane, OrlinBrand brand, QWidget* parent)
    : PlainButton(parent)
    , m_pane(std::move(pane))
    , m_brand(std::move(brand)) {
    // Rows stretch to the list's width but keep rowHeight.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_pane.title);
}

void PreferencesPaneRow::setSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    // The selected state reaches assistive technology through the description.
    setAccessibleDescription(selected ? tr("Selected") : QString());
    update();
}

QColor PreferencesPaneRow::symbolColor(ColorScheme scheme) const {
    // A pane's own tint wins; otherwise the selected row uses primary and the others use the brand
    // accent.
    if (m_pane.tint) {
        return m_pane.tint->in(scheme);
    }
    return m_selected ? PlatformColors::primary().in(scheme) : m_brand.accent(scheme);
}

QFont PreferencesPaneRow::titleFont() const {
    QFont font = OrlinFonts::font(m_selected ? OrlinFont::textSemibold : OrlinFont::text, this);
    // The room left after padding, the symbol frame and the gap is width − 52. At width 176 this
    // is 124, so a 140-wide title scales by max(0.8, 0.886) = 0.886. A 200-wide title stops at 0.8
    // and is then elided.
    const qreal room =
        width() - 2 * rowPadding - preferencesPanesSymbolFrame - preferencesPanesLabelSpacing;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(m_pane.title);
    // room > 0 skips shrinking while the row has no real width yet.
    if (natural > room && room > 0) {
        const qreal scale = std::max(leastTitleScale, room / natural);
        // The pixel size is truncated, and at least 1.
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    }
    return font;
}

QSize PreferencesPaneRow::sizeHint() const {
    return {PreferencesPaneLayout::sidebarWidth, rowHeight};
}

void PreferencesPaneRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    if (m_selected) {
        // The selected row gets a 25% brand-accent rounded fill.
        QColor fill = m_brand.accent(scheme);
        fill.setAlphaF(0.25f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), rowRadius, rowRadius);
        painter.fillPath(path, fill);
    }
    const QFont font = titleFont();
    // The symbol side comes from the possibly shrunk title font, so the symbol scales with the
    // title. It is centred in the 20-point frame.
    const int side = Symbols::sideFor(font);
    Symbols::paint(painter,
                   QRectF(rowPadding + (preferencesPanesSymbolFrame - side) / 2.0,
                          (height() - side) / 2.0, side, side),
                   m_pane.symbol, symbolColor(scheme));
    const QRectF title(rowPadding + preferencesPanesSymbolFrame + preferencesPanesLabelSpacing, 0,
                       width() - 2 * rowPadding - preferencesPanesSymbolFrame -
                           preferencesPanesLabelSpacing,
                       height());
    painter.setFont(font);
    painter.setPen(PlatformColors::primary().in(scheme));
    // Elision covers titles still too wide at the 0.8 floor.
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font).elidedText(m_pane.title, Qt::ElideRight, title.width()));
}

PreferencesPaneList::PreferencesPaneList(QList<PreferencesPane> panes, OrlinBrand brand,
                                         QString selection, QWidget* parent)
    : QWidget(parent)
    , m_selection(std::move(selection)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(listSpacing);
    for (PreferencesPane& pane : panes) {
        if (pane.section) {
            auto* heading =
                new RoleText(*pane.section, OrlinFont::support, BrandPalette::secondary(), this);
            heading->setAccessibleDescription(tr("Heading"));
            // The heading sits in its own widget so it can be inset 12 points on each side and 8
            // from the top, apart from the rows.
            auto* padded = new QWidget(this);
            auto* box = new QVBoxLayout(padded);
            box->setContentsMargins(rowPadding, 8, rowPadding, 0);
            box->addWidget(heading);
            stack->addWidget(padded);
        }
        auto* row = new PreferencesPaneRow(pane, brand, this);
        // A selection that matches no pane leaves every row unselected.
        row->setSelected(pane.id == m_selection);
        stack->addWidget(row);
        new BrandFocusRing(row, FocusRingShape::roundedRect(16));
        // The id is captured by value, so each row selects its own pane.
        connect(row, &PreferencesPaneRow::clicked, this,
                [this, id = pane.id] { setSelection(id); });
        m_rows.append(row);
    }
    stack->addStretch();
}

void PreferencesPaneList::setSelection(const QString& id) {
    // Rows are always re-marked, but the signal fires only when the id differs from the current
    // one.
    const bool changed = id != m_selection;
    m_selection = id;
    for (PreferencesPaneRow* row : m_rows) {
        row->setSelected(row->pane().id == id);
    }
    if (changed) {
        emit selectionChanged(id);
    }
}

namespace {

// Gives the chrome a content widget that already carries the horizontal layout the constructor
// casts to.
QWidget* paneColumns() {
    auto* widget = new QWidget;
    auto* columns = new QHBoxLayout(widget);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(preferencesPanesColumnSpacing);
    return widget;
}

} // namespace

PreferencesPaneLayout::PreferencesPaneLayout(OrlinBrand brand, QList<PreferencesPane> panes,
                                             QString selection, Content content, QWidget* parent)
    : PreferencesChrome(brand, pageWidth, paneColumns(), parent)
    , m_panes(panes)
    , m_content(std::move(content)) {
    // The cast relies on content() being the widget built by paneColumns.
    auto* columns = static_cast<QHBoxLayout*>(this->content()->layout());
    m_sidebar = new QWidget;
    m_sidebar->setFixedWidth(sidebarWidth);
    auto* sidebar = new QVBoxLayout(m_sidebar);
    sidebar->setContentsMargins(0, 0, 0, 0);
    sidebar->setSpacing(preferencesPanesColumnSpacing);
    sidebar->addWidget(new AppIcon(preferencesPanesIconSide), 0, Qt::AlignLeft);
    m_list = new PreferencesPaneList(panes, brand, std::move(selection));
    sidebar->addWidget(m_list);
    sidebar->addStretch();
    columns->addWidget(m_sidebar, 0, Qt::AlignTop);
    auto* detail = new QWidget;
    detail->setFixedWidth(detailWidth);
    m_detailStack = new QVBoxLayout(detail);
    m_detailStack->setContentsMargins(0, 0, 0, 0);
    m_detailStack->setSpacing(preferencesPanesColumnSpacing);
    m_detailStack->setAlignment(Qt::AlignTop);
    // Starts with an empty title; showSelection sets the real one.
    m_header = new PreferencesHeader(QString(), false);
    m_detailStack->addWidget(m_header);
    columns->addWidget(detail, 0, Qt::AlignTop);
    // Content is rebuilt before the re-emit, so listeners of this layout's signal already see the
    // new detail widget.
    connect(m_list, &PreferencesPaneList::selectionChanged, this, [this](const QString& id) {
        showSelection();
        emit selectionChanged(id);
    });
    // Builds the initial content without emitting selectionChanged.
    showSelection();
}

void PreferencesPaneLayout::setSelection(const QString& id) {
    // Goes through the list, so rows update and, if the id changed, the list's signal drives
    // showSelection.
    m_list->setSelection(id);
}

void PreferencesPaneLayout::showSelection() {
    const QString& id = m_list->selection();
    QString title;
    // The first pane with a matching id supplies the title; with no match the title stays empty.
    for (const PreferencesPane& pane : m_panes) {
        if (pane.id == id) {
            title = pane.title;
            break;
        }
    }
    m_header->setTitle(title);
    // m_detail is a QPointer, so it is null if the old widget was already destroyed, and deleting
    // null does nothing.
    delete m_detail;
    // The callback runs for every id, matched or not, and may return null for no content.
    m_detail = m_content ? m_content(id) : nullptr;
    if (m_detail != nullptr) {
        m_detailStack->addWidget(m_detail);
    }
}

QList<LayoutPart> PreferencesPaneLayout::layoutParts() const {
    // Sidebar geometry is relative to the content widget. The header and detail are relative to
    // the detail column, so that column's position is added too.
    const QPoint origin = content()->pos();
    QList<LayoutPart> parts{
        {QStringLiteral("sidebar"), QRectF(m_sidebar->geometry().translated(origin))},
        {QStringLiteral("header"),
         QRectF(m_header->geometry().translated(m_header->parentWidget()->pos() + origin))}};
    if (m_detail != nullptr) {
        parts.append({QStringLiteral("content"), QRectF(m_detail->geometry().translated(
                                                     m_detail->parentWidget()->pos() + origin))});
    }
    return parts;
}

} // namespace vimble
