/*
 * Builds the editor's widgets over one shared model: the colour swatch button, the toolbar and the
 * view that stacks toolbar, drawing surface and error line. Controls write to the model or call
 * its commands directly; the widgets listen to the model's change signals and call refresh(),
 * which derives every visible, enabled and checked state from the model alone. The view's refresh
 * also refreshes the toolbar, so a save starting or ending updates both. Save and cancel arrive as
 * callbacks and are only invoked, never kept in the model.
 */
#include "VimbleEditor/AnnotationEditorView.h"

#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/OrlinFont.h"
#include "OrlinUI/PlatformColors.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/AnnotationSurface.h"
#include "VimbleEditor/AnnotationToolPicker.h"
#include "VimbleEditor/EditorIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace vimble {
namespace {

// Swatches are laid out left to right in this order.
constexpr std::array<AnnotationColor, 6> allColors{
    AnnotationColor::pink,  AnnotationColor::red,  AnnotationColor::yellow,
    AnnotationColor::green, AnnotationColor::blue, AnnotationColor::black,
};

QColor ink() {
    // The primary text colour resolved for the editor icons' colour scheme, used to tint the
    // symbol icons.
    return PlatformColors::primary().in(EditorIcons::scheme());
}

QToolButton* iconButton(const QString& title, const QString& symbol, const QString& help,
                        QWidget* parent) {
    // Buttons are parented at once so the parent widget owns and deletes them.
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(EditorIcons::symbol(symbol, ink()));
    button->setToolTip(help);
    button->setAccessibleName(title);
    // No focus policy keeps clicks and tabbing from moving keyboard focus onto toolbar buttons.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* textButton(const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setToolTip(help);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// "1,280 × 720 px": the draft's whole pixels in the locale's digits. The readout takes the
// toolbar's locale, which is the user's unless one is set on it.
QString cropSize(const QRectF& draft, const QLocale& locale) {
    // Normalised so a draft dragged up or left reads positive; llround rounds halves away from
    // zero, so a width of 1279.5 shows as 1,280.
    const QRectF size = draft.normalized();
    return QStringLiteral("%1 × %2 px")
        .arg(locale.toString(qlonglong(std::llround(size.width()))),
             locale.toString(qlonglong(std::llround(size.height()))));
}

} // namespace

ColorSwatch::ColorSwatch(AnnotationColor color, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color) {
    // Fixed to the 24 × 24 circle painted below and to sizeHint().
    setFixedSize(24, 24);
    setFocusPolicy(Qt::NoFocus);
    // Checkable so the current colour reads as checked; the empty nextCheckState() keeps a click
    // from toggling it.
    setCheckable(true);
    setToolTip(name(color));
    setAccessibleName(name(color));
}

QString ColorSwatch::name(AnnotationColor color) {
    switch (color) {
    case AnnotationColor::pink:
        return AnnotationEditorToolbar::tr("Pink");
    case AnnotationColor::red:
        return AnnotationEditorToolbar::tr("Red");
    case AnnotationColor::yellow:
        return AnnotationEditorToolbar::tr("Yellow");
    case AnnotationColor::green:
        return AnnotationEditorToolbar::tr("Green");
    case AnnotationColor::blue:
        return AnnotationEditorToolbar::tr("Blue");
    case AnnotationColor::black:
        return AnnotationEditorToolbar::tr("Black");
    }
    // Reached only for a value outside the six cases, giving an empty name.
    return {};
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        // Swatches are disabled, and so faded, while the highlight or redact tool is chosen.
        painter.setOpacity(0.4);
    }
    QColor fill = AnnotationRasterizer::color(m_color);
    if (!fill.isValid()) {
        // An invalid colour from the rasterizer is drawn as black.
        fill = Qt::black;
    }
    const QRectF circle(0, 0, 24, 24);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // Stroked inside the edge, so the ring does not grow the circle.
    const qreal ring = isChecked() ? 3 : 1;
    QColor white(Qt::white);
    white.setAlphaF(0.7f);
    painter.setPen(QPen(white, ring));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the stroke width: with a 3-pixel ring the ellipse shrinks 1.5 on each side, so
    // the stroke's outer edge meets the circle's edge.
    painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
}

AnnotationEditorToolbar::AnnotationEditorToolbar(AnnotationEditorModel& model,
                                                 std::function<void()> save,
                                                 std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    // The centre entry sits between two sides of equal stretch: whatever the sides show or hide,
    // the swatches keep their place under the pointer.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    auto* leading = new QWidget(this);
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(8);
    auto* trailing = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(8);

    m_picker = new AnnotationToolPicker(model, leading);
    leadingRow->addWidget(m_picker);
    m_crop = iconButton(tr("Crop"), QStringLiteral("crop"), tr("Crop · C"), leading);
    m_crop->setObjectName(QStringLiteral("vb.editor.crop"));
    m_crop->setCheckable(true);
    // The button toggles itself when clicked; the refresh after the model call sets it back to the
    // model's state, so a beginCrop ignored during a save leaves it unchecked.
    connect(m_crop, &QToolButton::clicked, this, [this] {
        if (m_model.isCropping()) {
            m_model.cancelCrop();
        } else {
            m_model.beginCrop();
        }
        refresh();
    });
    leadingRow->addWidget(m_crop);
    leadingRow->addStretch(1);
    row->addWidget(leading, 1);

    m_swatches = new QWidget(this);
    auto* swatchRow = new QHBoxLayout(m_swatches);
    swatchRow->setContentsMargins(8, 0, 8, 0);
    swatchRow->setSpacing(4);
    for (const AnnotationColor color : allColors) {
        auto* swatch = new ColorSwatch(color, m_swatches);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, color] { m_model.setColor(color); });
        swatchRow->addWidget(swatch);
    }
    row->addWidget(m_swatches);
    m_readout = new QLabel(this);
    m_readout->setTextFormat(Qt::PlainText);
    roleFont(m_readout, OrlinFont::detail);
    QPalette secondary = m_readout->palette();
    secondary.setColor(QPalette::WindowText, BrandPalette::secondary().in(EditorIcons::scheme()));
    m_readout->setPalette(secondary);
    row->addWidget(m_readout);

    trailingRow->addStretch(1);
    m_arrowDirection = iconButton(tr("Arrow direction"), QStringLiteral("arrow.left.arrow.right"),
                                  QString(), trailing);
    connect(m_arrowDirection, &QToolButton::clicked, this, [this] {
        // Flips the head; the model also stores the new head in the defaults.
        m_model.setArrowHead(m_model.arrowHead() == ArrowHead::end ? ArrowHead::start
                                                                   : ArrowHead::end);
    });
    trailingRow->addWidget(m_arrowDirection);
    m_delete =
        iconButton(tr("Delete"), QStringLiteral("trash"), tr("Delete · Backspace"), trailing);
    connect(m_delete, &QToolButton::clicked, this, [this] { m_model.deleteSelection(); });
    trailingRow->addWidget(m_delete);
    m_undo = iconButton(tr("Undo"), QStringLiteral("arrow.uturn.backward"), tr("Undo · Ctrl+Z"),
                        trailing);
    connect(m_undo, &QToolButton::clicked, this, [this] { m_model.undo(); });
    trailingRow->addWidget(m_undo);
    trailingRow->addSpacing(16);

    m_cancel = iconButton(tr("Cancel"), QStringLiteral("xmark"), tr("Cancel · Ctrl+W"), trailing);
    // Each callback moves into its lambda; an empty function makes the click do nothing.
    connect(m_cancel, &QToolButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel) {
            cancel();
        }
    });
    trailingRow->addWidget(m_cancel);
    m_save = textButton(tr("Save"), tr("Save · Ctrl+S"), trailing);
    connect(m_save, &QPushButton::clicked, this, [save = std::move(save)] {
        if (save) {
            save();
        }
    });
    trailingRow->addWidget(m_save);
    m_cancelCrop =
        iconButton(tr("Cancel crop"), QStringLiteral("xmark"), tr("Cancel crop · Esc"), trailing);
    connect(m_cancelCrop, &QToolButton::clicked, this, [this] { m_model.cancelCrop(); });
    trailingRow->addWidget(m_cancelCrop);
    m_applyCrop = textButton(tr("Apply crop"), tr("Apply crop · Return"), trailing);
    connect(m_applyCrop, &QPushButton::clicked, this, [this] { m_model.applyCrop(); });
    trailingRow->addWidget(m_applyCrop);
    row->addWidget(trailing, 1);

    for (const auto signal :
         {&AnnotationEditorModel::toolChanged, &AnnotationEditorModel::colorChanged,
          &AnnotationEditorModel::arrowHeadChanged, &AnnotationEditorModel::selectionChanged,
          &AnnotationEditorModel::documentChanged, &AnnotationEditorModel::isSavingChanged,
          &AnnotationEditorModel::isCroppingChanged, &AnnotationEditorModel::cropDraftChanged}) {
        // Every listed model change redraws the whole toolbar; error, draft and moving changes are
        // not among them.
        connect(&m_model, signal, this, &AnnotationEditorToolbar::refresh);
    }
    refresh();
}

QList<ColorSwatch*> AnnotationEditorToolbar::swatchButtons() const {
    return m_swatches->findChildren<ColorSwatch*>();
}

void AnnotationEditorToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A locale change reformats the crop readout's digits.
    if (event->type() == QEvent::LocaleChange) {
        refresh();
    }
}

void AnnotationEditorToolbar::refresh() {
    const bool cropping = m_model.isCropping();
    const bool saving = m_model.isSaving();
    // The size readout takes the swatches' centre place only while cropping with a draft.
    const bool readout = cropping && m_model.cropDraft().has_value();
    m_picker->setEnabled(!cropping && !saving);
    m_crop->setChecked(cropping);
    m_crop->setIcon(
        EditorIcons::symbol(QStringLiteral("crop"),
                            cropping ? PlatformColors::accent().in(EditorIcons::scheme()) : ink()));
    m_swatches->setVisible(!readout);
    // Highlight and redact draw without the chosen colour, so the swatches are disabled for them.
    m_swatches->setEnabled(m_model.tool() != AnnotationTool::highlight &&
                           m_model.tool() != AnnotationTool::redact);
    for (ColorSwatch* swatch : swatchButtons()) {
        swatch->setCurrent(swatch->color() == m_model.color());
    }
    m_readout->setVisible(readout);
    if (readout) {
        const QString size = cropSize(*m_model.cropDraft(), locale());
        m_readout->setText(size);
        m_readout->setAccessibleName(tr("Crop") + QStringLiteral(": ") + size);
    }
    // The direction control appears only for the arrow tool outside crop mode.
    m_arrowDirection->setVisible(m_model.tool() == AnnotationTool::arrow && !cropping);
    m_arrowDirection->setToolTip(m_model.arrowHead() == ArrowHead::end ? tr("At drag end")
                                                                       : tr("At drag start"));
    m_delete->setVisible(m_model.selection().has_value());
    // Undo is disabled while cropping; there the Cancel crop button or the model's own undo leaves
    // crop mode instead.
    m_undo->setEnabled(m_model.document().canUndo() && !saving && !cropping);
    m_cancel->setVisible(!cropping);
    m_save->setVisible(!cropping);
    m_cancelCrop->setVisible(cropping);
    m_applyCrop->setVisible(cropping);
    // The whole toolbar, buttons included, is disabled during a save.
    setEnabled(!saving);
}

AnnotationEditorView::AnnotationEditorView(AnnotationEditorModel& model, std::function<void()> save,
                                           std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The callbacks move on to the toolbar; the view keeps no copy.
    m_toolbar = new AnnotationEditorToolbar(model, std::move(save), std::move(cancel), this);
    column->addWidget(m_toolbar);
    m_surface = new AnnotationSurface(model, this);
    column->addWidget(m_surface, 1);
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setContentsMargins(8, 8, 8, 8);
    QPalette orange = m_error->palette();
    orange.setColor(QPalette::WindowText, PlatformColors::orange().in(EditorIcons::scheme()));
    m_error->setPalette(orange);
    column->addWidget(m_error);
    connect(&m_model, &AnnotationEditorModel::errorMessageChanged, this,
            &AnnotationEditorView::refresh);
    connect(&m_model, &AnnotationEditorModel::isSavingChanged, this,
            &AnnotationEditorView::refresh);
    refresh();
}

void AnnotationEditorView::refresh() {
    const std::optional<QString>& message = m_model.errorMessage();
    // The error line takes no space when there is no message.
    m_error->setVisible(message.has_value());
    m_error->setText(message.value_or(QString()));
    // Disables drawing while a save runs; the toolbar disables itself in its own refresh.
    m_surface->setEnabled(!m_model.isSaving());
    m_toolbar->refresh();
}

} // namespace vimble
