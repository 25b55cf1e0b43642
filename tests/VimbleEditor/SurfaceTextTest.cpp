// Typing a text mark in place.

#include "EditorFixture.h"

#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "VimbleEditor/SurfaceTextField.h"
#include "support/ExactGeometry.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace vimble::test {
namespace {

// 800 x 600 pixels at scale 2 in 1000 x 800: fit 0.5; text size 40 pixels.
struct TextEditor : Editor {
    // Selecting the text tool here makes every press and release on the surface place a text field
    // instead of drawing another kind of mark.
    TextEditor() { model.setTool(AnnotationTool::text); }

    // Clicks at one view point, which the text tool answers by opening a field there. It returns
    // the surface's field afterwards. A click made while a field is already open only commits that
    // field, so the call then returns null.
    SurfaceTextField* open(QPointF imagePoint) {
        press(view(imagePoint));
        release(view(imagePoint));
        return surface->textField();
    }
    // The key press goes straight to the open field through sendEvent, so the test does not depend
    // on the field holding focus.
    void key(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(surface->textField(), &event);
    }
    // Only marks committed to the document are listed, in document order. The draft being typed
    // never appears here.
    [[nodiscard]] QStringList texts() const {
        QStringList out;
        for (const AnnotationMark& m : model.document().marks()) {
            out << m.text;
        }
        return out;
    }
};

// While typing, the text lives only in the model's draft and the document stays empty. Return
// turns the draft into one mark with one undo step, in the colour set beforehand, and closes the
// field.
TEST(SurfaceText, ReturnAddsTheTypedTextAsOneMark) {
    TextEditor e;
    e.model.setColor(AnnotationColor::blue);
    SurfaceTextField* field = e.open({100, 200});
    ASSERT_TRUE(field);
    EXPECT_TRUE(e.model.isEditingText());
    field->insert(QStringLiteral("Hello"));
    ASSERT_TRUE(e.model.draft());
    EXPECT_EQ(e.model.draft()->text, QStringLiteral("Hello"));
    EXPECT_TRUE(e.model.document().marks().isEmpty());
    e.key(Qt::Key_Return);
    EXPECT_EQ(e.texts(), QStringList{QStringLiteral("Hello")});
    const AnnotationMark& m = e.model.document().marks().constFirst();
    EXPECT_EQ(m.color, AnnotationColor::blue);
    EXPECT_EQ(m.arrowHead, ArrowHead::end);
    // h is the height of one line of text at 40 pixels.
    const double h = AnnotationRasterizer::textSize(QString(), 40).height();
    // The start is placed so that the clicked point sits at the middle of the line. For example, a
    // 48-pixel line gives a start of (100, 176).
    expectPoint(m.start, QPointF(100, 200 - h / 2));
    EXPECT_EQ(e.undoSteps(), 1);
    EXPECT_FALSE(e.surface->textField());
    EXPECT_FALSE(e.model.isEditingText());
    EXPECT_FALSE(e.model.draft());
    // The model's closure is harmless now.
    e.model.finishText(true);
    EXPECT_EQ(e.undoSteps(), 1);
}

// Return on text made only of spaces commits nothing, and Escape throws the text away. Neither
// case leaves an undo step.
TEST(SurfaceText, BlankTextAddsNothingAndEscapeDropsText) {
    TextEditor e;
    e.open({100, 200})->insert(QStringLiteral("   "));
    e.key(Qt::Key_Return);
    EXPECT_TRUE(e.model.document().marks().isEmpty());
    e.open({100, 200})->insert(QStringLiteral("Gone"));
    e.key(Qt::Key_Escape);
    EXPECT_TRUE(e.model.document().marks().isEmpty());
    EXPECT_FALSE(e.model.draft());
    EXPECT_EQ(e.undoSteps(), 0);
}

TEST(SurfaceText, PastedLineBreaksBecomeOneLine) {
    TextEditor e;
    SurfaceTextField* field = e.open({100, 200});
    // Each line break becomes one space, including the two-character \r\n.
    field->insert(QStringLiteral("first\r\nsecond\nthird"));
    EXPECT_EQ(field->text(), QStringLiteral("first second third"));
    e.key(Qt::Key_Return);
    EXPECT_EQ(e.texts(), QStringList{QStringLiteral("first second third")});
}

// A click made while a field is open commits that field and closes it without opening another.
// Only the next click opens a new field.
TEST(SurfaceText, APressWhileTypingOnlyCommits) {
    TextEditor e;
    e.open({100, 200})->insert(QStringLiteral("One"));
    e.open({300, 300});
    EXPECT_EQ(e.texts(), QStringList{QStringLiteral("One")});
    EXPECT_FALSE(e.surface->textField());
    EXPECT_TRUE(e.open({300, 300}));
}

// A colour change during typing recolours the draft itself, so the mark committed by the later
// tool change keeps the new colour.
TEST(SurfaceText, AToolChangeCommitsAndAColourChangeRecolours) {
    TextEditor e;
    e.open({100, 200})->insert(QStringLiteral("Note"));
    e.model.setColor(AnnotationColor::yellow);
    EXPECT_EQ(e.model.draft()->color, AnnotationColor::yellow);
    e.model.setTool(AnnotationTool::arrow);
    EXPECT_EQ(e.texts(), QStringList{QStringLiteral("Note")});
    EXPECT_EQ(e.model.document().marks().constFirst().color, AnnotationColor::yellow);
    EXPECT_FALSE(e.surface->textField());
}

// Entering crop mode commits the text being typed. Undo during typing drops the draft rather than
// removing the mark that was committed earlier.
TEST(SurfaceText, CropModeAndUndoEndTheTyping) {
    TextEditor e;
    e.open({100, 200})->insert(QStringLiteral("Kept"));
    e.model.beginCrop();
    EXPECT_EQ(e.texts(), QStringList{QStringLiteral("Kept")});
    e.model.cancelCrop();
    e.open({100, 300})->insert(QStringLiteral("Dropped"));
    e.model.undo();
    EXPECT_EQ(e.texts(), QStringList{QStringLiteral("Kept")});
    EXPECT_FALSE(e.model.isEditingText());
}

TEST(SurfaceText, ALineNearTheBottomEndsAtTheImageEdge) {
    TextEditor e;
    // A click at y 599 would put half of the line below the image's bottom edge at 600.
    e.open({100, 599});
    const double h = AnnotationRasterizer::textSize(QString(), 40).height();
    ASSERT_TRUE(e.model.draft());
    // The line is moved up so that its bottom rests on the edge: start y = 600 - h.
    expectPoint(e.model.draft()->start, QPointF(100, 600 - h));
}

// The field's font follows the fit, at 40 times the fit: 20 pixels at 0.5 and 10 pixels at 0.25. A
// view only 40 wide hides the field but keeps the editing going, and the text is still not
// committed.
TEST(SurfaceText, TheFieldHidesWhenTheViewIsTooSmallAndReturnsScaled) {
    TextEditor e;
    SurfaceTextField* field = e.open({100, 200});
    field->insert(QStringLiteral("Resize"));
    e.surface->show();
    EXPECT_TRUE(field->isVisible());
    const int fontAtHalf = field->font().pixelSize();
    EXPECT_EQ(fontAtHalf, 20); // 40 pixels at fit 0.5
    e.surface->resize(40, 800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(e.model.isEditingText());
    e.surface->resize(248, 198); // fit 0.25
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->font().pixelSize(), 10);
    // The field starts 2 points left of the text, at the image frame's mapping.
    EXPECT_EQ(field->x(), qRound(e.view(e.model.draft()->start).x() - 2));
    EXPECT_EQ(e.texts(), QStringList());
}

TEST(SurfaceText, LosingFocusToAnotherWidgetCommits) {
    QWidget window; // outlives the editor, which deletes the surface first
    Editor host(800, 600, 2);
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    host.surface->setParent(&window);
    layout->addWidget(host.surface.get());
    window.resize(1000, 900);
    window.show();
    window.activateWindow();
    QCoreApplication::processEvents();
    host.model.setTool(AnnotationTool::text);
    host.press(host.view({100, 200}));
    host.release(host.view({100, 200}));
    SurfaceTextField* field = host.surface->textField();
    ASSERT_TRUE(field);
    field->insert(QStringLiteral("Away"));
    // Without focus there is no focus loss to test. Some platforms, such as those with no window
    // system, never grant focus.
    if (!field->hasFocus()) {
        GTEST_SKIP() << "the platform gives no focus";
    }
    // Moving focus to the line edit must commit the text on its own, with no key or click on the
    // surface.
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.model.document().marks().size(), 1);
    EXPECT_EQ(host.model.document().marks().constFirst().text, QStringLiteral("Away"));
}

// In a window the surface sits below the tool bar; the caret must still stand on the line of the
// glyphs it follows.
TEST(SurfaceText, TheCaretStandsOnTheLineOfTheTypedGlyphs) {
    QWidget window;
    Editor host(800, 600, 2);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(&window);
    // The 40-pixel bar pushes the surface down inside the window, so any mix-up between surface
    // and window coordinates would show as a vertical offset.
    bar->setFixedHeight(40);
    layout->addWidget(bar);
    host.surface->setParent(&window);
    layout->addWidget(host.surface.get());
    window.resize(1000, 840);
    window.show();
    window.activateWindow();
    QCoreApplication::processEvents();
    host.model.setTool(AnnotationTool::text);
    host.model.setColor(AnnotationColor::blue);
    host.press(host.view({100, 200}));
    host.release(host.view({100, 200}));
    SurfaceTextField* field = host.surface->textField();
    ASSERT_TRUE(field);
    field->insert(QStringLiteral("HHHH"));
    if (!field->hasFocus()) {
        GTEST_SKIP() << "the platform gives no focus";
    }
    // The caret is mapped into window coordinates, the same space as the rendered image that is
    // scanned below.
    const QRect caret(field->mapTo(&window, field->caretRect().topLeft()),
                      field->caretRect().size());
    ASSERT_FALSE(caret.isEmpty());
    QImage out(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&out);
    // The glyphs: the blue rows left of the caret.
    const QColor blue = AnnotationRasterizer::color(AnnotationColor::blue);
    int top = out.height();
    int bottom = -1;
    for (int y = 0; y < out.height(); ++y) {
        // Only columns at least 2 pixels left of the caret are scanned, so the caret's own pixels
        // are not taken for glyphs.
        for (int x = 0; x < caret.left() - 2; ++x) {
            const QColor c = out.pixelColor(x, y);
            // A pixel counts as a glyph pixel when its three channel differences from the mark's
            // blue add up to less than 60, which also admits anti-aliased edges.
            if (std::abs(c.red() - blue.red()) + std::abs(c.green() - blue.green()) +
                    std::abs(c.blue() - blue.blue()) <
                60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_LE(top, bottom) << "no glyphs drawn";
    // The caret must reach the glyphs' top and bottom rows, within one pixel either way.
    EXPECT_LE(caret.top(), top + 1);
    EXPECT_GE(caret.bottom(), bottom - 1);
    // The caret must also be less than twice the glyph height, so a very tall caret cannot pass
    // the two checks above.
    EXPECT_LT(caret.height(), 2 * (bottom - top + 1));
}

} // namespace
} // namespace vimble::test
