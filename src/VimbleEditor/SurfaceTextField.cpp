/*
 * A line edit used as the in-place field of a text mark. A transparent base and transparent text
 * hide the typed characters, and paintEvent adds only a caret in the chosen colour over the base
 * painting. Return, Enter and Escape go to the onCommit and onCancel callbacks instead of
 * QLineEdit. Losing focus for any reason other than a window switch or a popup calls onFocusLost,
 * and every text change runs joinLines, which turns line breaks into spaces.
 */
#include "VimbleEditor/SurfaceTextField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace vimble {
namespace {

// QLineEdit keeps this margin above its text (not exposed by Qt).
constexpr int verticalMargin = 1;
// QLineEdit::cursorRect() is padded 5 pixels to the left of the caret.
constexpr int cursorRectPadding = 5;

} // namespace

SurfaceTextField::SurfaceTextField(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTextMargins(0, 0, 0, 0);
    setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Qt::transparent);
    // The selection stays visible as a faint blue wash, while the selected text itself stays
    // transparent.
    colours.setColor(QPalette::Highlight, QColor(0, 120, 215, 70));
    colours.setColor(QPalette::HighlightedText, Qt::transparent);
    setPalette(colours);
    connect(this, &QLineEdit::textChanged, this, [this] { joinLines(); });
}

void SurfaceTextField::setCaretColor(const QColor& color) {
    if (color != m_caretColor) {
        m_caretColor = color;
        update();
    }
}

int SurfaceTextField::baselineOffset() const {
    // With an ascent of 12, the offset is 13: one pixel of margin, then the ascent.
    return verticalMargin + fontMetrics().ascent();
}

int SurfaceTextField::lineHeight() const {
    // Adds the margin above and below; a font height of 16 gives 18.
    return fontMetrics().height() + 2 * verticalMargin;
}

QRect SurfaceTextField::caretRect() const {
    if (!hasFocus()) {
        return {};
    }
    const QRect padded = cursorRect();
    // The caret widens with font size: a height of 28 gives 2, and anything under 28 gives 1.
    const int width = std::max(1, fontMetrics().height() / 14);
    // Drops the 5-pixel padding to land on the caret itself, and trims one pixel from the height.
    return {padded.x() + cursorRectPadding, padded.y(), width, padded.height() - 1};
}

void SurfaceTextField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted even with no callback set, so the key does not go on to parent widgets.
        event->accept();
        if (onCommit) {
            onCommit();
        }
        return;
    case Qt::Key_Escape:
        event->accept();
        if (onCancel) {
            onCancel();
        }
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void SurfaceTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Switching to another window or opening a menu is not the end of typing.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason &&
        onFocusLost) {
        onFocusLost();
    }
}

void SurfaceTextField::paintEvent(QPaintEvent* event) {
    // The base painting comes first, then the caret on top.
    QLineEdit::paintEvent(event);
    const QRect caret = caretRect();
    if (!caret.isNull()) {
        QPainter painter(this);
        painter.fillRect(caret, m_caretColor);
    }
}

void SurfaceTextField::joinLines() {
    const QString current = text();
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    };
    // Most edits contain no breaks. Returning here also ends the second pass when setText below
    // fires textChanged again.
    if (std::none_of(current.begin(), current.end(), isBreak)) {
        return;
    }
    QString joined = current;
    // A CRLF pair becomes a single space first, so it is not turned into two.
    joined.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::replace_if(joined.begin(), joined.end(), isBreak, QChar(u' '));
    // The caret moves left by the number of characters removed. For text "a", CR, LF, "b" with the
    // caret at 4, the text shortens by 1, so the caret lands at 3.
    const int caret = cursorPosition() - static_cast<int>(current.size() - joined.size());
    setText(joined);
    setCursorPosition(std::max(0, caret));
}

} // namespace vimble
