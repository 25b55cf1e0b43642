/*
 * Builds the popover body that records one action's shortcut. The constructor stacks the header,
 * the recorder field, the two choice buttons and the Cancel row in one column. The buttons and
 * Cancel write straight to ShortcutSettings, while key presses go through the ShortcutInput laid
 * over the recorder. restyle rebuilds the palette from the colour scheme of wherever the editor
 * sits, and reruns whenever the editor is shown, reparented or told of an environment change.
 */
#include "VimbleShortcuts/ShortcutEditor.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "VimbleShortcuts/ShortcutInput.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimble {
namespace {

constexpr int kPadding = 16;
constexpr int kRowSpacing = 16;
constexpr int kInnerSpacing = 8;

// Blends each channel linearly toward over: amount 0.12 from black to white gives 0.12 on every
// channel. Alpha is not carried, so the result is opaque.
QColor mixed(const QColor& base, const QColor& over, double amount) {
    return QColor::fromRgbF(
        static_cast<float>(base.redF() + (over.redF() - base.redF()) * amount),
        static_cast<float>(base.greenF() + (over.greenF() - base.greenF()) * amount),
        static_cast<float>(base.blueF() + (over.blueF() - base.blueF()) * amount));
}

// Bordered buttons and texts in the scheme's colours: the application palette knows only one.
QPalette schemePalette(ColorScheme scheme) {
    const QColor window = PlatformColors::window().in(scheme);
    const QColor text = PlatformColors::primary().in(scheme);
    // Dark schemes get a button face 12% of the way from the window colour to the text colour;
    // light ones get plain white.
    const QColor button =
        scheme == ColorScheme::dark ? mixed(window, text, 0.12) : QColor(Qt::white);
    // The two-colour constructor derives the other roles from the button and window colours, and
    // the text roles and the highlight are then set over them.
    QPalette palette(button, window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, text);
    }
    palette.setColor(QPalette::Highlight, PlatformColors::accent().in(scheme));
    return palette;
}

} // namespace

// The recorder's rounded field: a faint fill with a 1-point stroke in the brand's accent, the
// placeholder, and the key-taking input over all of it so that a click anywhere focuses it.
class ShortcutEditor::RecorderField final : public QWidget {
public:
    static constexpr int height = 40;
    static constexpr qreal cornerRadius = 16;

    explicit RecorderField(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(height);
    }

    void setStroke(const QColor& stroke) {
        m_stroke = stroke;
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Each direct child, the placeholder label and the input, is kept at the field's full size
        // on every resize; no layout does this.
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->setGeometry(rect());
        }
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Environment::colorScheme(this);
        // Half a point in, so that the whole stroke lies inside the edge.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        // The radius shrinks by the same half point as the rectangle, so the stroke follows a
        // 16-point outer corner.
        path.addRoundedRect(shape, cornerRadius - 0.5, cornerRadius - 0.5);
        painter.fillPath(path, PlatformColors::quaternaryFill().withOpacity(0.5).in(scheme));
        painter.setPen(QPen(m_stroke, 1));
        painter.drawPath(path);
    }

private:
    QColor m_stroke;
};

ShortcutEditor::ShortcutEditor(OrlinBrand brand, CaptureAction action, ShortcutSettings& settings,
                               QWidget* parent)
    : QWidget(parent)
    , m_brand(std::move(brand))
    , m_action(action)
    , m_settings(settings) {
    setFixedWidth(fixedWidth);
    roleFont(this, OrlinFont::detail);
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    body->setSpacing(kRowSpacing);

    m_header = new QWidget(this);
    auto* header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(kInnerSpacing);
    m_title = new QLabel(tr("Keyboard shortcut"), m_header);
    roleFont(m_title, OrlinFont::heading);
    m_hint = new QLabel(tr("Press a shortcut · Esc cancels"), m_header);
    header->addWidget(m_title, 0, Qt::AlignLeft);
    header->addWidget(m_hint, 0, Qt::AlignLeft);
    body->addWidget(m_header);

    m_recorder = new RecorderField(this);
    m_placeholder = new QLabel(tr("Type shortcut"), m_recorder);
    m_placeholder->setAlignment(Qt::AlignCenter);
    // Made after the placeholder, so it stacks above it and receives the mouse and the keys.
    m_input = new ShortcutInput(action, settings, m_recorder);
    m_input->setAccessibleName(tr("Type shortcut"));
    body->addWidget(m_recorder);

    m_choices = new QWidget(this);
    auto* choices = new QVBoxLayout(m_choices);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(kInnerSpacing);
    auto* noShortcut = new QPushButton(tr("No shortcut"), m_choices);
    auto* restore = new QPushButton(tr("Restore default shortcut"), m_choices);
    for (QPushButton* button : {noShortcut, restore}) {
        // With auto-default off, a focused button does not become the default one that Return
        // would press.
        button->setAutoDefault(false);
        choices->addWidget(button, 0, Qt::AlignLeft);
    }
    body->addWidget(m_choices);
    connect(noShortcut, &QPushButton::clicked, this,
            [this] { m_settings.setShortcut(CaptureShortcut::none(), m_action); });
    connect(restore, &QPushButton::clicked, this,
            [this] { m_settings.setShortcut(defaultShortcut(m_action), m_action); });

    m_cancelRow = new QWidget(this);
    auto* cancelRow = new QHBoxLayout(m_cancelRow);
    cancelRow->setContentsMargins(0, 0, 0, 0);
    cancelRow->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), m_cancelRow);
    cancel->setAutoDefault(false);
    // Escape reaches this button only when the recorder lacks focus; a focused ShortcutInput
    // claims the override and ends the recording itself.
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelRow->addWidget(cancel, 0, Qt::AlignVCenter);
    body->addWidget(m_cancelRow);
    connect(cancel, &QPushButton::clicked, this, &ShortcutEditor::cancel);

    restyle();
}

QList<LayoutPart> ShortcutEditor::layoutParts() const {
    // Each geometry is relative to the editor, since all four widgets are its direct children.
    return {{QStringLiteral("header"), m_header->geometry()},
            {QStringLiteral("recorder"), m_recorder->geometry()},
            {QStringLiteral("choices"), m_choices->geometry()},
            {QStringLiteral("cancel"), m_cancelRow->geometry()}};
}

bool ShortcutEditor::event(QEvent* event) {
    // The scheme is the environment's where the editor is placed, which may differ from where it
    // was made.
    if (event->type() == Environment::changeEventType() || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show) {
        restyle();
    }
    return QWidget::event(event);
}

void ShortcutEditor::cancel() {
    // Clears only while some action is being recorded, so a cancel with nothing pending leaves the
    // settings untouched. Clearing it is the change the popover watches in order to close.
    if (m_settings.editingAction()) {
        m_settings.setEditingAction(std::nullopt);
    }
}

void ShortcutEditor::restyle() {
    // Runs first in the constructor, before the editor is placed or shown, and again from event
    // once it is.
    const ColorScheme scheme = Environment::colorScheme(this);
    // The palette set here reaches the children; the hint and the placeholder then get their
    // secondary colour on their own palettes.
    setPalette(schemePalette(scheme));
    const auto colour = [](QLabel* label, const QColor& colour) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    };
    colour(m_hint, BrandPalette::secondary().in(scheme));
    colour(m_placeholder, BrandPalette::secondary().in(scheme));
    m_recorder->setStroke(m_brand.accent(scheme));
}

} // namespace vimble
