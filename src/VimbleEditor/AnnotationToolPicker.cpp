/*
 * Builds the annotation tool row: one checkable button per entry of allTools, all in an exclusive
 * button group whose ids are indexes into that array. A click writes the matching tool into the
 * model and then re-syncs the row from the model. The model's toolChanged signal also re-syncs it,
 * so the checked button follows the model's tool rather than the click. toolTip and symbol map
 * each tool to its label and symbol name, and button maps a tool back to its button by the same
 * index.
 */
#include "VimbleEditor/AnnotationToolPicker.h"

#include "OrlinUI/PlatformColors.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/EditorIcons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

#include <array>

namespace vimble {
namespace {

// This order fixes both the button order in the row and each button's group id. button() and the
// click handler both rely on index i being id i.
constexpr std::array<AnnotationTool, 8> allTools{
    AnnotationTool::arrow,     AnnotationTool::line,   AnnotationTool::rectangle,
    AnnotationTool::ellipse,   AnnotationTool::number, AnnotationTool::text,
    AnnotationTool::highlight, AnnotationTool::redact,
};

} // namespace

QString AnnotationToolPicker::toolTip(AnnotationTool tool) {
    switch (tool) {
    case AnnotationTool::arrow:
        return tr("Arrow · A");
    case AnnotationTool::line:
        return tr("Line · L");
    case AnnotationTool::rectangle:
        return tr("Rectangle · B");
    case AnnotationTool::ellipse:
        return tr("Circle · O");
    case AnnotationTool::number:
        return tr("Steps · N");
    case AnnotationTool::text:
        return tr("Text · T");
    case AnnotationTool::highlight:
        return tr("Highlight · H");
    case AnnotationTool::redact:
        return tr("Hide sensitive content · R");
    }
    // Reached only for a value the switch does not list, which gets an empty tooltip.
    return {};
}

QString AnnotationToolPicker::symbol(AnnotationTool tool) {
    switch (tool) {
    case AnnotationTool::arrow:
        return QStringLiteral("arrow.up.right");
    case AnnotationTool::line:
        return QStringLiteral("line.diagonal");
    case AnnotationTool::rectangle:
        return QStringLiteral("rectangle");
    case AnnotationTool::ellipse:
        return QStringLiteral("circle");
    case AnnotationTool::number:
        return QStringLiteral("1.circle");
    case AnnotationTool::text:
        return QStringLiteral("textformat");
    case AnnotationTool::highlight:
        return QStringLiteral("highlighter");
    case AnnotationTool::redact:
        return QStringLiteral("checkerboard.rectangle");
    }
    // A tool the switch does not list gets an empty symbol name.
    return {};
}

AnnotationToolPicker::AnnotationToolPicker(AnnotationEditorModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_group(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("vb.editor.tools"));
    setAccessibleName(tr("Annotation"));
    m_group->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // One ink colour, resolved once for the light or dark scheme at construction, is used for
    // every icon.
    const QColor ink = PlatformColors::primary().in(EditorIcons::scheme());
    for (std::size_t i = 0; i < allTools.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedWidth(32);
        button->setIcon(EditorIcons::symbol(symbol(allTools[i]), ink));
        button->setToolTip(toolTip(allTools[i]));
        button->setAccessibleName(toolTip(allTools[i]));
        // With no focus policy, clicking a tool leaves keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        // Id i ties the button to allTools[i]; for example, the fourth button has id 3 and selects
        // ellipse.
        m_group->addButton(button, int(i));
        row->addWidget(button);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        // When the picker is disabled or the id is out of range, the model is left alone, but
        // mirror still runs so the click's own check is undone.
        if (isEnabled() && id >= 0 && id < int(allTools.size())) {
            m_model.setTool(allTools[std::size_t(id)]);
        }
        // The model decides: a click it did not take leaves the row as the model says.
        mirror();
    });
    connect(&m_model, &AnnotationEditorModel::toolChanged, this, &AnnotationToolPicker::mirror);
    // Initial sync, so the row shows the model's tool before any change arrives.
    mirror();
}

QToolButton* AnnotationToolPicker::button(AnnotationTool tool) const {
    for (std::size_t i = 0; i < allTools.size(); ++i) {
        if (allTools[i] == tool) {
            // The cast holds because every button in the group was created as a QToolButton in the
            // constructor.
            return static_cast<QToolButton*>(m_group->button(int(i)));
        }
    }
    // A tool not in allTools has no button, and mirror then leaves the row untouched.
    return nullptr;
}

void AnnotationToolPicker::mirror() {
    // Checking one button in an exclusive group unchecks the others, so only the model's tool
    // stays checked.
    if (QToolButton* current = button(m_model.tool())) {
        current->setChecked(true);
    }
}

} // namespace vimble
