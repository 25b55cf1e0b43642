/*
 * Shows an action's shortcut as key caps or a placeholder text, with an optional leading symbol
 * for a conflict or for editing, and a tinted rounded box when marked. With an Editor it is a
 * focusable button that runs the editor's edit callback on click and gets its own accessibility
 * interface; without one it ignores mouse and focus and is only a labelled display. extent gives
 * both size hints: compact uses the smaller padding and the caps' minimum size, and layOut
 * switches to compact whenever the widget is narrower than its full size hint. resizeEvent places
 * the KeyCaps child; paintEvent draws box, symbol, placeholder and focus frame.
 */
#include "OrlinUI/PanelShortcutKeys.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/KeyCaps.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/TextBlock.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vimble {
namespace {

constexpr int panelShortcutKeysPadding = 8;
constexpr int panelShortcutKeysCompactPadding = 4;
constexpr int panelShortcutKeysSpacing = 4;
constexpr int panelShortcutKeysLeastHeight = 36;
constexpr int panelShortcutKeysSymbolFrame = 12;
constexpr qreal panelShortcutKeysCornerRadius = 8;
constexpr qreal markedOpacity = 0.12;

// The keys as a button: named by the action, valued by its keys (or the placeholder), pressed
// to start recording.
class ShortcutKeysAccessible : public QAccessibleWidget {
public:
    explicit ShortcutKeysAccessible(PanelShortcutKeys* keys)
        : QAccessibleWidget(keys, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            // The value is keysText: the placeholder when set, else the keys joined by spaces, so
            // {"Ctrl","K"} reads "Ctrl K".
            return keys()->keysText();
        }
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (keys()->isEnabled()) {
            // The press action is offered only while enabled and is put first in the list.
            names.prepend(pressAction());
        }
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // click() emits clicked, so the constructor's guard on editor, edit callback and
            // disabled state still applies.
            keys()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    [[nodiscard]] PanelShortcutKeys* keys() const {
        // The static_cast holds because the factory builds this interface only for
        // PanelShortcutKeys.
        return static_cast<PanelShortcutKeys*>(widget());
    }
};

QAccessibleInterface* shortcutKeysFactory(const QString&, QObject* object) {
    auto* keys = qobject_cast<PanelShortcutKeys*>(object);
    // Only keys with an editor get this Button interface; returning nullptr leaves every other
    // object to Qt's other factories and defaults.
    if (keys != nullptr && keys->hasEditor()) {
        return new ShortcutKeysAccessible(keys);
    }
    return nullptr;
}

} // namespace

PanelShortcutKeys::PanelShortcutKeys(QStringList keys, std::optional<QString> placeholder,
                                     OrlinBrand brand, bool isEditing, bool hasConflict,
                                     bool isDisabled, std::optional<Editor> editor, QWidget* parent)
    : PlainButton(parent)
    , m_keys(std::move(keys))
    , m_placeholder(std::move(placeholder))
    , m_brand(std::move(brand))
    , m_isEditing(isEditing)
    , m_hasConflict(hasConflict)
    , m_isDisabled(isDisabled)
    , m_editor(std::move(editor)) {
    roleFont(this, OrlinFont::detail);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // KeyCaps exists only without a placeholder; m_caps stays null otherwise, which is why
    // contentSize reads it only in that case and resizeEvent checks it.
    if (!m_placeholder) {
        m_caps = new KeyCaps(m_keys, this);
        // Clicks pass through the caps to this button.
        m_caps->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The box is the one element assistive technology sees.
        m_caps->setAccessibleName(QString());
    }
    if (m_editor) {
        // The function-local static installs the factory once per process, on the first instance
        // that has an editor.
        static const bool installed = [] {
            QAccessible::installFactory(shortcutKeysFactory);
            return true;
        }();
        (void)installed;
        setAccessibleName(m_editor->label);
        setAccessibleDescription(m_editor->hint);
        setToolTip(m_editor->help);
        // A disabled editor keeps its names and tooltip but cannot be clicked or focused.
        setEnabled(!m_isDisabled);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // Checked again at click time: an editor with an edit callback, and not disabled.
            if (m_editor && m_editor->edit && !m_isDisabled) {
                m_editor->edit();
            }
        });
    } else {
        // A display-only row takes no focus, lets the mouse through to what lies beneath, and is
        // named by its keys text.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(keysText());
    }
    if (m_isDisabled) {
        auto* dim = new QGraphicsOpacityEffect(this);
        // The effect dims everything this widget draws, the KeyCaps child included, to half
        // opacity.
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }
}

PanelShortcutKeys::PanelShortcutKeys(QStringList keys, std::optional<QString> placeholder,
                                     OrlinBrand brand, bool hasConflict, bool isDisabled,
                                     QWidget* parent)
    : PanelShortcutKeys(std::move(keys), std::move(placeholder), std::move(brand), false,
                        hasConflict, isDisabled, std::nullopt, parent) {}

QColor PanelShortcutKeys::tint() const {
    const ColorScheme scheme = Environment::colorScheme(this);
    // A conflict takes the warning colour in place of the brand accent, in the current scheme.
    return m_hasConflict ? BrandPalette::warning(scheme) : m_brand.accent(scheme);
}

std::optional<QString> PanelShortcutKeys::stateSymbol() const {
    // The conflict symbol takes precedence over the editing one.
    if (m_hasConflict) {
        return QStringLiteral("exclamationmark.circle");
    }
    if (m_isEditing) {
        return QStringLiteral("pencil");
    }
    return std::nullopt;
}

QString PanelShortcutKeys::keysText() const {
    return m_placeholder.value_or(m_keys.join(QLatin1Char(' ')));
}

QSize PanelShortcutKeys::contentSize(bool compact) const {
    if (m_placeholder) {
        const TextBlock text(*m_placeholder, font(), TextBlock::Lines::one);
        // Casting to int drops the fractional part of the text's width and height.
        return {static_cast<int>(text.naturalWidth()), static_cast<int>(text.lineHeight())};
    }
    return compact ? m_caps->minimumSizeHint() : m_caps->sizeHint();
}

QSize PanelShortcutKeys::extent(bool compact) const {
    const QSize content = contentSize(compact);
    // A symbol adds a 12-point frame plus 4 of spacing. Example: full padding with a symbol and
    // caps 50 wide gives 2×8 + 16 + 50 = 82; compact uses 2×4 and the caps' minimum width. Height
    // is at least 36.
    const int symbol = stateSymbol() ? panelShortcutKeysSymbolFrame + panelShortcutKeysSpacing : 0;
    const int inset = compact ? panelShortcutKeysCompactPadding : panelShortcutKeysPadding;
    return {2 * inset + symbol + content.width(),
            std::max(panelShortcutKeysLeastHeight, content.height())};
}

QSize PanelShortcutKeys::sizeHint() const {
    return extent(false);
}

QSize PanelShortcutKeys::minimumSizeHint() const {
    return extent(true);
}

PanelShortcutKeys::Geometry PanelShortcutKeys::layOut() const {
    Geometry geometry;
    // Compact whenever narrower than the full hint; then both padding and content size come from
    // the compact case, matching minimumSizeHint.
    const bool compact = width() < sizeHint().width();
    const QSize content = contentSize(compact);
    const qreal middle = height() / 2.0;
    qreal x = compact ? panelShortcutKeysCompactPadding : panelShortcutKeysPadding;
    if (stateSymbol()) {
        const int side = Symbols::sideFor(font());
        // The symbol is centred in its 12-point slot; a side of 10 sits 1 point in from x.
        geometry.symbol = QRectF(x + (panelShortcutKeysSymbolFrame - side) / 2.0,
                                 middle - side / 2.0, side, side);
        x += panelShortcutKeysSymbolFrame + panelShortcutKeysSpacing;
    }
    geometry.content =
        QRectF(x, middle - content.height() / 2.0, content.width(), content.height());
    return geometry;
}

QList<LayoutPart> PanelShortcutKeys::layoutParts() const {
    const Geometry geometry = layOut();
    QList<LayoutPart> parts;
    if (stateSymbol()) {
        parts.append({QStringLiteral("symbol"), geometry.symbol});
    }
    parts.append(
        {m_placeholder ? QStringLiteral("placeholder") : QStringLiteral("caps"), geometry.content});
    return parts;
}

void PanelShortcutKeys::resizeEvent(QResizeEvent*) {
    if (m_caps != nullptr) {
        // Only the caps are a child widget; the placeholder is painted.
        m_caps->setGeometry(layOut().content.toAlignedRect());
    }
}

void PanelShortcutKeys::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Environment::colorScheme(this);
    const Geometry geometry = layOut();
    if (isMarked()) {
        QColor fill = tint();
        // The box is filled with the tint at 0.12 alpha; the border uses the full tint.
        fill.setAlphaF(static_cast<float>(markedOpacity));
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), panelShortcutKeysCornerRadius,
                           panelShortcutKeysCornerRadius);
        painter.fillPath(box, fill);
        // The line lies inside the edge.
        QPainterPath border;
        // Inset by half a pixel so the 1-pixel stroke lies wholly inside the widget; the radius
        // shrinks by the same 0.5 to stay concentric with the fill.
        border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                              panelShortcutKeysCornerRadius - 0.5,
                              panelShortcutKeysCornerRadius - 0.5);
        painter.strokePath(border, QPen(tint(), 1));
    }
    if (const auto symbol = stateSymbol()) {
        Symbols::paint(painter, geometry.symbol, *symbol, tint());
    }
    if (m_placeholder) {
        // The placeholder is painted in the secondary colour; the caps draw themselves as a child.
        TextBlock(*m_placeholder, font(), TextBlock::Lines::one)
            .paint(painter, geometry.content, BrandPalette::secondary().in(scheme));
    }
    // The focus frame is drawn last, over the box and content.
    paintFocusFrame(painter, rect());
}

} // namespace vimble
