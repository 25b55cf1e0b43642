#pragma once

#include <QColor>
#include <QLineEdit>

#include <functional>

namespace vimble {

// The in-place field of a text mark being typed. Its own text is invisible: the surface draws
// the mark as it will be saved, and this field shows only the caret, in the mark's colour (Qt
// paints its caret in the text colour, which is transparent here). Line breaks that arrive by
// pasting become spaces, since a text mark is one line.
class SurfaceTextField final : public QLineEdit {
public:
    explicit SurfaceTextField(QWidget* parent);

    void setCaretColor(const QColor& color);
    // From the top of the field to the baseline of its text, for the field's current font.
    [[nodiscard]] int baselineOffset() const;
    // The field's height for its current font.
    [[nodiscard]] int lineHeight() const;
    // The caret's rectangle in field coordinates; null when the field has no focus.
    [[nodiscard]] QRect caretRect() const;

    std::function<void()> onCommit; // Return or Enter
    std::function<void()> onCancel; // Escape
    std::function<void()> onFocusLost;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void joinLines();

    QColor m_caretColor = Qt::black;
};

} // namespace vimble
