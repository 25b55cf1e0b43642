/*
 * Renders one made-up scene for people to look at, and asserts nothing. The scene is an arrow, a
 * rectangle, a number and a text mark on a painted image. It writes PNG images to the temporary
 * folder: with the rectangle selected, with the arrow selected, in crop mode with a draft, and
 * with a text field open and "Typing" entered.
 */
#include "EditorFixture.h"
#include <gtest/gtest.h>
#include <QPainter>
namespace vimble::test {
TEST(Look, Save) {
    Editor e(800, 600, 2);
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(QColor(230, 235, 240));
    QPainter p(&img);
    p.fillRect(100, 100, 500, 300, QColor(60, 90, 160));
    p.end();
    // The fixture supplies only defaults here; the model and surface are built on the locally
    // painted image.
    AnnotationEditorModel model(img, artifactWithScale(2), e.defaults);
    AnnotationSurface s(model);
    s.resize(1000, 800);
    AnnotationMark a; a.id = AnnotationID::generate(); a.tool = AnnotationTool::arrow; a.start = {150, 150}; a.end = {400, 300}; a.color = AnnotationColor::red; a.arrowHead = ArrowHead::end;
    AnnotationMark r; r.id = AnnotationID::generate(); r.tool = AnnotationTool::rectangle; r.start = {450, 120}; r.end = {700, 350}; r.color = AnnotationColor::green;
    AnnotationMark n; n.id = AnnotationID::generate(); n.tool = AnnotationTool::number; n.start = {100, 450}; n.end = n.start;
    AnnotationMark t; t.id = AnnotationID::generate(); t.tool = AnnotationTool::text; t.start = {200, 420}; t.end = t.start; t.text = "Hello there"; t.color = AnnotationColor::pink;
    // All four marks are added in one edit of the document.
    model.editDocument([&](AnnotationDocument& d) { d.add(a); d.add(r); d.add(n); d.add(t); });
    model.setSelection(r.id);
    QImage out(1000, 800, QImage::Format_ARGB32_Premultiplied);
    s.render(&out);
    out.save("/tmp/issue31-select.png");
    model.setSelection(a.id);
    s.render(&out);
    out.save("/tmp/issue31-select-arrow.png");
    model.beginCrop();
    model.setCropDraft(QRectF(100, 80, 500, 350));
    s.render(&out);
    out.save("/tmp/issue31-crop.png");
    model.cancelCrop();
    model.setTool(AnnotationTool::text);
    s.show();
    s.beginText({300, 520});
    s.textField()->insert("Typing");
    s.textField()->setFocus();
    QCoreApplication::processEvents();
    // This image is grabbed from the shown widget after events have run, so it includes the open
    // field.
    QImage out2 = s.grab().toImage();
    out2.save("/tmp/issue31-text.png");
}
}
