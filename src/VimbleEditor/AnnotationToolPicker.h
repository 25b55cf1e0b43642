#pragma once

#include "VimbleCore/AnnotationMark.h"

#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace vimble {

class AnnotationEditorModel;

// The eight tools as one row of exclusive 32-pixel buttons ("vb.editor.tools", accessible name
// "Annotation"). The model's tool is the truth: the row mirrors it on every change, and a click
// writes the clicked tool into the model.
class AnnotationToolPicker : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationToolPicker(AnnotationEditorModel& model, QWidget* parent = nullptr);

    [[nodiscard]] QToolButton* button(AnnotationTool tool) const;
    // The tooltip of a tool's button, naming its key.
    [[nodiscard]] static QString toolTip(AnnotationTool tool);
    [[nodiscard]] static QString symbol(AnnotationTool tool);

private:
    void mirror();

    AnnotationEditorModel& m_model;
    QButtonGroup* m_group;
};

} // namespace vimble
