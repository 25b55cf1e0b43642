/*
 * Tests of the editor's widgets against an AnnotationEditorModel from the test::Editor fixture.
 * They cover the toolbar following model state, the crop readout's locale formatting, colour
 * swatches and their accessibility, the arrow direction kept in user defaults, fixed swatch
 * placement, the tool picker and its icons, the error line, and the view's layout. Each test
 * changes the model and reads the widgets back, so the widgets must react to model changes made
 * after they were built.
 */
#include "VimbleEditor/AnnotationEditorView.h"
#include "VimbleEditor/AnnotationToolPicker.h"
#include "VimbleEditor/EditorIcons.h"

#include "EditorFixture.h"
#include "support/NamedCase.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// The model states the toolbar table covers; each one is set after the toolbar exists.
enum class ViewState {
    plain,
    croppingWithDraft,
    croppingWithoutDraft,
    saving,
    arrowTool,
    selection
};

// One expected toolbar: which controls are enabled, shown or checked in one state. The last field
// says whether the whole toolbar is enabled.
struct ToolbarCase {
    const char* name;
    ViewState state;
    bool pickerEnabled;
    bool swatches;
    bool readout;
    bool arrowDirection;
    bool deleteShown;
    bool undoEnabled;
    bool cancelAndSave;
    bool cropControls;
    bool enabled;
};

// One rectangle is drawn first, so Undo has something to undo.
const ToolbarCase kToolbarCases[] = {
    {"not cropping", ViewState::plain, true, true, false, false, false, true, true, false, true},
    {"cropping with a draft", ViewState::croppingWithDraft, false, false, true, false, false, false,
     false, true, true},
    {"cropping without a draft", ViewState::croppingWithoutDraft, false, true, false, false, false,
     false, false, true, true},
    {"saving", ViewState::saving, false, true, false, false, false, false, true, false, false},
    {"arrow tool", ViewState::arrowTool, true, true, false, true, false, true, true, false, true},
    {"a selection", ViewState::selection, true, true, false, false, true, true, true, false, true},
};

class ToolbarStateTest : public testing::TestWithParam<ToolbarCase> {};

TEST_P(ToolbarStateTest, ShowsWhatTheModelSays) {
    const ToolbarCase& c = GetParam();
    test::Editor editor(400, 300, 1);
    AnnotationEditorModel& model = editor.model;
    // Draws one rectangle and then clears the selection, so Undo has something to undo and only
    // the selection row has a selection.
    model.setTool(AnnotationTool::rectangle);
    editor.dragImage({20, 20}, {80, 60});
    model.setSelection(std::nullopt);
    // The toolbar is built before the state below is set, so every expectation checks that it
    // followed a model change.
    AnnotationEditorToolbar toolbar(model, {}, {});
    switch (c.state) {
    case ViewState::croppingWithDraft:
        model.beginCrop();
        break;
    case ViewState::croppingWithoutDraft:
        model.beginCrop();
        // The draft is cleared after beginCrop, which on its own leaves a draft, as the "with a
        // draft" row shows.
        model.setCropDraft(std::nullopt);
        break;
    case ViewState::saving:
        model.setSaving(true);
        break;
    case ViewState::arrowTool:
        model.setTool(AnnotationTool::arrow);
        break;
    case ViewState::selection:
        model.setSelection(model.document().marks().front().id);
        break;
    case ViewState::plain:
        break;
    }
    // Visibility is measured relative to the toolbar, which is not itself shown in this test.
    const auto shown = [&toolbar](const QWidget* widget) { return widget->isVisibleTo(&toolbar); };
    // Saving disables the whole toolbar, so the picker's own enabled state is combined with the
    // toolbar's.
    EXPECT_EQ(toolbar.picker()->isEnabledTo(&toolbar) && toolbar.isEnabled(), c.pickerEnabled);
    EXPECT_EQ(shown(toolbar.swatches()), c.swatches);
    EXPECT_EQ(shown(toolbar.readout()), c.readout);
    EXPECT_EQ(shown(toolbar.arrowDirection()), c.arrowDirection);
    EXPECT_EQ(shown(toolbar.deleteButton()), c.deleteShown);
    EXPECT_EQ(toolbar.undoButton()->isEnabled(), c.undoEnabled);
    EXPECT_EQ(shown(toolbar.cancelButton()) && shown(toolbar.saveButton()), c.cancelAndSave);
    EXPECT_EQ(shown(toolbar.cancelCropButton()) && shown(toolbar.applyCropButton()),
              c.cropControls);
    // The crop button is checked in both crop states, whether or not there is a draft.
    EXPECT_EQ(toolbar.cropButton()->isChecked(), c.state == ViewState::croppingWithDraft ||
                                                     c.state == ViewState::croppingWithoutDraft);
    EXPECT_EQ(toolbar.isEnabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolbarStateTest, testing::ValuesIn(kToolbarCases), test::caseName);

TEST(AnnotationEditorToolbarTest, TheCropReadoutShowsTheDraftInTheLocalesDigits) {
    test::Editor editor(1600, 900, 1);
    AnnotationEditorToolbar toolbar(editor.model, {}, {});
    // en_US groups thousands with a comma and de_DE with a point; the readout and its accessible
    // name both change when the locale changes.
    toolbar.setLocale(QLocale(QStringLiteral("en_US")));
    editor.model.beginCrop();
    editor.model.setCropDraft(QRectF(100, 50, 1280, 720));
    const QLabel* readout = toolbar.readout();
    EXPECT_EQ(readout->text(), QStringLiteral("1,280 × 720 px"));
    EXPECT_EQ(readout->accessibleName(), QStringLiteral("Crop: 1,280 × 720 px"));

    toolbar.setLocale(QLocale(QStringLiteral("de_DE")));
    EXPECT_EQ(readout->text(), QStringLiteral("1.280 × 720 px"));
    EXPECT_EQ(readout->accessibleName(), QStringLiteral("Crop: 1.280 × 720 px"));

    // It follows the draft while its handles are dragged: a draft drawn right to left, in whole
    // pixels.
    editor.model.setCropDraft(QRectF(1500, 800, -1000.4, -99.6));
    // A negative size is taken by its magnitude and rounded: -1000.4 gives 1000 and -99.6 gives
    // 100, shown as "1.000 × 100" in de_DE.
    EXPECT_EQ(readout->text(), QStringLiteral("1.000 × 100 px"));
    EXPECT_EQ(readout->accessibleName(), QStringLiteral("Crop: 1.000 × 100 px"));
}

TEST(AnnotationEditorToolbarTest, SwatchesRingTheCurrentColourAndAClickOnItChangesNothing) {
    test::Editor editor(400, 300, 1);
    AnnotationEditorToolbar toolbar(editor.model, {}, {});
    QSignalSpy changes(&editor.model, &AnnotationEditorModel::colorChanged);
    const QList<ColorSwatch*> swatches = toolbar.swatchButtons();
    // Six swatches; on a fresh model the first one is current.
    ASSERT_EQ(swatches.size(), 6);
    EXPECT_TRUE(swatches[0]->isCurrent());
    // A click on the current swatch emits no colorChanged.
    swatches[0]->click();
    EXPECT_EQ(changes.count(), 0);
    // Index 4 is the blue swatch; the click sets the colour and moves the current ring to it.
    swatches[4]->click();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(editor.model.color(), AnnotationColor::blue);
    EXPECT_TRUE(swatches[4]->isCurrent());
    EXPECT_FALSE(swatches[0]->isCurrent());
    // Accessibility hears which one is current, by its name.
    for (ColorSwatch* swatch : swatches) {
        // The accessible checked state follows the current swatch, and the accessible name is the
        // colour's name.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(swatch);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->state().checked, swatch == swatches[4]);
        EXPECT_EQ(accessible->text(QAccessible::Name), ColorSwatch::name(swatch->color()));
    }
    swatches[4]->click();
    EXPECT_TRUE(swatches[4]->isCurrent()) << "a click on the current one leaves it current";
    // Redact disables the swatches but keeps the chosen colour.
    editor.model.setTool(AnnotationTool::redact);
    EXPECT_FALSE(toolbar.swatches()->isEnabled());
    EXPECT_EQ(editor.model.color(), AnnotationColor::blue);
}

TEST(AnnotationEditorToolbarTest, TheArrowDirectionCarriesToTheNextEditor) {
    test::Editor first(400, 300, 1);
    {
        // The toolbar is scoped so that it is destroyed before the next model is built. The click
        // changes the arrow head, which shows up in the tooltip.
        AnnotationEditorToolbar toolbar(first.model, {}, {});
        const QString before = toolbar.arrowDirection()->toolTip();
        toolbar.arrowDirection()->click();
        EXPECT_NE(toolbar.arrowDirection()->toolTip(), before);
    }
    const ArrowHead chosen = first.model.arrowHead();
    // A new model over the same defaults starts with the arrow head chosen in the first one, so
    // the choice lives in the defaults and not in the toolbar.
    AnnotationEditorModel next(test::filledImage(10, 10), test::artifactWithScale(1),
                               first.defaults);
    EXPECT_EQ(next.arrowHead(), chosen);
    AnnotationEditorToolbar toolbar(next, {}, {});
    EXPECT_EQ(toolbar.arrowDirection()->toolTip(), chosen == ArrowHead::end
                                                       ? QStringLiteral("At drag end")
                                                       : QStringLiteral("At drag start"));
}

// The swatches stay under the pointer whatever the tool, the selection or the colour: a user
// aims at them from memory.
TEST(AnnotationEditorToolbarTest, TheSwatchesKeepTheirPlaceForEveryToolAndSelection) {
    test::Editor editor(400, 300, 1);
    AnnotationEditorView view(editor.model, {}, {});
    editor.surface.reset();
    view.resize(960, 466);
    view.show();
    AnnotationMark mark;
    mark.id = AnnotationID::generate();
    mark.tool = AnnotationTool::rectangle;
    mark.start = {10, 10};
    mark.end = {100, 100};
    editor.model.editDocument([&](AnnotationDocument& d) { d.add(mark); });
    // Activates the layout to apply pending geometry, then maps each swatch's rectangle into the
    // view's coordinates.
    const auto place = [&] {
        view.toolbar()->layout()->activate();
        QList<QRect> out;
        for (const ColorSwatch* swatch : view.toolbar()->swatchButtons()) {
            out << QRect(swatch->mapTo(&view, QPoint(0, 0)), swatch->size());
        }
        return out;
    };
    editor.model.setTool(AnnotationTool::rectangle);
    const QList<QRect> first = place();
    ASSERT_EQ(first.size(), 6);
    // For every tool, with and without a selection and after a colour change, the swatches must
    // sit where they did for the rectangle tool.
    for (const auto& [tool, name] : EnumCases<AnnotationTool>::table) {
        editor.model.setTool(tool);
        EXPECT_EQ(place(), first) << name;
        editor.model.setSelection(mark.id);
        EXPECT_EQ(place(), first) << "with a selection";
        editor.model.setColor(AnnotationColor::green);
        EXPECT_EQ(place(), first) << "green";
        // The colour goes back to pink so each tool starts from the same colour.
        editor.model.setColor(AnnotationColor::pink);
    }
}

TEST(AnnotationToolPickerTest, MirrorsTheModelAndWritesAClickedTool) {
    test::Editor editor(400, 300, 1);
    AnnotationToolPicker picker(editor.model);
    EXPECT_EQ(picker.objectName(), QStringLiteral("vb.editor.tools"));
    EXPECT_EQ(picker.accessibleName(), QStringLiteral("Annotation"));
    editor.model.setTool(AnnotationTool::ellipse);
    EXPECT_TRUE(picker.button(AnnotationTool::ellipse)->isChecked());
    EXPECT_EQ(picker.button(AnnotationTool::ellipse)->toolTip(), QStringLiteral("Circle · O"));
    EXPECT_EQ(picker.button(AnnotationTool::ellipse)->width(), 32);
    picker.button(AnnotationTool::redact)->click();
    EXPECT_EQ(editor.model.tool(), AnnotationTool::redact);
    // A disabled picker ignores clicks, so the tool stays redact.
    picker.setEnabled(false);
    picker.button(AnnotationTool::line)->click();
    EXPECT_EQ(editor.model.tool(), AnnotationTool::redact);
}

// True when every pixel of the icon's 16 × 16 pixmap has zero alpha.
bool blank(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(16, 16)).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

TEST(AnnotationToolPickerTest, EveryToolShowsItsSymbolAndAMissingOneLeavesABlankOfTheSameSize) {
    test::Editor editor(400, 300, 1);
    AnnotationToolPicker picker(editor.model);
    for (const AnnotationTool tool : allCases<AnnotationTool>()) {
        EXPECT_FALSE(blank(picker.button(tool)->icon()))
            << AnnotationToolPicker::symbol(tool).toStdString();
    }
    // An unknown symbol name gives a fully transparent icon of the usual 16 × 16 size, so a button
    // with it keeps its layout.
    const QIcon missing = EditorIcons::symbol(QStringLiteral("no.such.symbol"), Qt::black);
    EXPECT_EQ(missing.actualSize(QSize(64, 64)), QSize(16, 16));
    EXPECT_TRUE(blank(missing));
}

TEST(AnnotationEditorViewTest, TheErrorLineShowsOnlyWhileThereIsAMessage) {
    test::Editor editor(400, 300, 1);
    AnnotationEditorView view(editor.model, {}, {});
    EXPECT_FALSE(view.errorLine()->isVisibleTo(&view));
    // Markup in the message must be shown literally, never rendered.
    editor.model.setErrorMessage(QStringLiteral("<b>Could not</b>"));
    EXPECT_TRUE(view.errorLine()->isVisibleTo(&view));
    EXPECT_EQ(view.errorLine()->text(), QStringLiteral("<b>Could not</b>"));
    EXPECT_EQ(view.errorLine()->textFormat(), Qt::PlainText);
    editor.model.setErrorMessage(std::nullopt);
    EXPECT_FALSE(view.errorLine()->isVisibleTo(&view));
}

// The view as the preview frames it (984 × 640); VIMBLE_RENDER_DIR keeps the picture.
TEST(AnnotationEditorViewTest, RendersOffscreenWithItsToolbarOnTop) {
    test::Editor editor(800, 500, 1);
    editor.model.setTool(AnnotationTool::rectangle);
    AnnotationEditorView view(editor.model, {}, {});
    view.resize(984, 640);
    view.show();
    editor.surface.reset();
    AnnotationMark mark;
    mark.id = AnnotationID::generate();
    mark.tool = AnnotationTool::rectangle;
    mark.start = {100, 100};
    mark.end = {400, 300};
    editor.model.editDocument([&](AnnotationDocument& d) { d.add(mark); });
    editor.model.setErrorMessage(
        QStringLiteral("Could not save the annotations. The original file is unchanged."));
    const QImage shot = view.grab().toImage();
    // The picture is written only when VIMBLE_RENDER_DIR is set and not empty.
    if (const QByteArray dir = qgetenv("VIMBLE_RENDER_DIR"); !dir.isEmpty()) {
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/editor.png"));
    }
    // The toolbar is at the top, the surface below it, and the error line below the surface.
    EXPECT_EQ(view.toolbar()->geometry().top(), 0);
    EXPECT_GT(view.surface()->geometry().top(), 0);
    EXPECT_LT(view.surface()->geometry().bottom(), view.errorLine()->geometry().top());
}

} // namespace
} // namespace vimble
