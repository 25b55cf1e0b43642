#pragma once

#include "VimbleCore/AnnotationMark.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace vimble {

class AnnotationEditorModel;
class AnnotationSurface;
class AnnotationToolPicker;
class ColorSwatch;

// The toolbar's five entries over one model: tools and crop; the colour swatches or, while
// cropping with a draft, the crop's size; arrow direction, Delete and Undo; a gap; Cancel and Save
// or, while cropping, Cancel crop and Apply crop. It keeps no state: every change of the model is
// shown, and every control writes the model or calls it.
class AnnotationEditorToolbar : public QWidget {
    Q_OBJECT
public:
    AnnotationEditorToolbar(AnnotationEditorModel& model, std::function<void()> save,
                            std::function<void()> cancel, QWidget* parent = nullptr);

    [[nodiscard]] AnnotationToolPicker* picker() const { return m_picker; }
    [[nodiscard]] QToolButton* cropButton() const { return m_crop; }
    [[nodiscard]] QWidget* swatches() const { return m_swatches; }
    [[nodiscard]] QList<ColorSwatch*> swatchButtons() const;
    [[nodiscard]] QLabel* readout() const { return m_readout; }
    [[nodiscard]] QToolButton* arrowDirection() const { return m_arrowDirection; }
    [[nodiscard]] QToolButton* deleteButton() const { return m_delete; }
    [[nodiscard]] QToolButton* undoButton() const { return m_undo; }
    [[nodiscard]] QToolButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* saveButton() const { return m_save; }
    [[nodiscard]] QToolButton* cancelCropButton() const { return m_cancelCrop; }
    [[nodiscard]] QPushButton* applyCropButton() const { return m_applyCrop; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    AnnotationEditorModel& m_model;
    AnnotationToolPicker* m_picker;
    QToolButton* m_crop;
    QWidget* m_swatches;
    QLabel* m_readout;
    QToolButton* m_arrowDirection;
    QToolButton* m_delete;
    QToolButton* m_undo;
    QToolButton* m_cancel;
    QPushButton* m_save;
    QToolButton* m_cancelCrop;
    QPushButton* m_applyCrop;
};

// One editor's content: the toolbar row, the canvas, and under it the error line in orange while
// the model has a message. The whole of it is disabled while saving. The editor window moves the
// toolbar row into its own tool bar; standing alone (the preview) the view shows it on top.
class AnnotationEditorView : public QWidget {
    Q_OBJECT
public:
    AnnotationEditorView(AnnotationEditorModel& model, std::function<void()> save,
                         std::function<void()> cancel, QWidget* parent = nullptr);

    [[nodiscard]] AnnotationEditorToolbar* toolbar() const { return m_toolbar; }
    [[nodiscard]] AnnotationSurface* surface() const { return m_surface; }
    [[nodiscard]] QLabel* errorLine() const { return m_error; }

private:
    void refresh();

    AnnotationEditorModel& m_model;
    AnnotationEditorToolbar* m_toolbar;
    AnnotationSurface* m_surface;
    QLabel* m_error;
};

// One colour's round button: the mark colour, ringed in white (3 pixels on the current colour, 1
// on the others). The current one reads as checked to accessibility; a click never toggles that
// itself, the model decides.
class ColorSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(AnnotationColor color, QWidget* parent = nullptr);

    [[nodiscard]] AnnotationColor color() const { return m_color; }
    [[nodiscard]] bool isCurrent() const { return isChecked(); }
    void setCurrent(bool current) { setChecked(current); }
    [[nodiscard]] QSize sizeHint() const override { return {24, 24}; }
    [[nodiscard]] static QString name(AnnotationColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    AnnotationColor m_color;
};

} // namespace vimble
