/*
 * Tests for SnapshotSamples' ready-made models and widgets: the annotation editor, the guided
 * welcome's inputs, a capture shortcut button and the shelf preview. Each test sets the
 * process-wide launch arguments through useSampleArguments, builds a sample, checks that its state
 * follows the flags, and clears the arguments again when it ends. Fixtures that build the editor
 * also take SampleDefaults, which points XDG_CONFIG_HOME at a temporary folder for their lifetime,
 * so whatever the sample does to its defaults stays in that folder. The pixel checks rest on the
 * fixed sizes and coordinates of the sample images.
 */
#include "Vimble/SnapshotSamples.h"

#include "Vimble/CaptureShortcutButton.h"

#include "OrlinUI/OrlinSnapshot.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleShelf/ShelfCardView.h"

#include "support/NamedCase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vimble {
namespace {

// The program name comes first, as in a real launch, so an empty list leaves only that name.
void useSampleArguments(const std::vector<const char*>& options) {
    QList<QByteArray> arguments{QByteArrayLiteral("vimble")};
    for (const char* option : options) {
        arguments.append(QByteArray(option));
    }
    OrlinSnapshot::setLaunchArguments(arguments);
}

// The editor sample empties the snapshot defaults: they live in a temporary folder here.
class SampleDefaults {
protected:
    // The previous value is saved before it is replaced so the destructor can put it back; an
    // invalid temporary folder fails the test but construction carries on.
    SampleDefaults() {
        EXPECT_TRUE(m_home.isValid());
        m_previous = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
    }
    // Restores the variable and clears the arguments before m_home is destroyed, since members go
    // after the destructor body; QTemporaryDir then removes its folder.
    ~SampleDefaults() {
        qputenv("XDG_CONFIG_HOME", m_previous);
        useSampleArguments({});
    }

private:
    QTemporaryDir m_home;
    QByteArray m_previous;
};

class SnapshotSamplesTest : public testing::Test, protected SampleDefaults {};

TEST_F(SnapshotSamplesTest, EditorSampleHoldsEightMarksAsUndoStepsOnTheDrawnPage) {
    // The editor flag alone gives the plain state, with no selection or crop.
    useSampleArguments({"--snapshot-editor"});
    auto sample = SnapshotSamples::sampleEditorModel();
    ASSERT_TRUE(sample);
    const AnnotationEditorModel& model = *sample.value().model;

    const auto& marks = model.document().marks();
    // Each of the eight marks is one undo step, hence the two counts of 8.
    ASSERT_EQ(marks.size(), 8);
    EXPECT_EQ(marks[0].tool, AnnotationTool::arrow);
    EXPECT_EQ(marks[1].tool, AnnotationTool::number);
    EXPECT_EQ(marks[1].number, 1);
    EXPECT_EQ(marks[2].text, QStringLiteral("Vimble"));
    EXPECT_EQ(model.document().undoStack().size(), 8);
    EXPECT_FALSE(model.selection());
    EXPECT_FALSE(model.isCropping());
    EXPECT_TRUE(model.preparedRedactions());
    EXPECT_EQ(model.artifact().url().path(), QStringLiteral("/preview/Vimble.png"));

    // The fills were designed from the bottom: the purple bar lies 112–136 from the top, and the
    // highlight and redaction marks cover grey lines.
    const QImage& image = model.image();
    // Row 118 lies inside the purple bar, while rows 200 and 368 still read as plain grey, so the
    // model's image has no highlight or redaction drawn into it.
    ASSERT_EQ(image.size(), QSize(960, 560));
    EXPECT_EQ(image.pixelColor(100, 118).rgb(), QColor::fromRgbF(0.40F, 0.24F, 0.90F).rgb());
    const QColor grey = QColor::fromRgbF(0.52F, 0.52F, 0.52F);
    EXPECT_EQ(image.pixelColor(100, 200).rgb(), grey.rgb()) << "under the highlight";
    EXPECT_EQ(image.pixelColor(100, 368).rgb(), grey.rgb()) << "under the redaction";
}

struct EditorStateCase {
    const char* name;
    std::vector<const char*> options;
    bool selected;
    bool cropping;
    bool cropped;
};

class EditorSampleState : public testing::TestWithParam<EditorStateCase>,
                          protected SampleDefaults {};

TEST_P(EditorSampleState, SelectionAndCropFollowTheirOptions) {
    const EditorStateCase& c = GetParam();
    useSampleArguments(c.options);
    auto sample = SnapshotSamples::sampleEditorModel();
    ASSERT_TRUE(sample);
    const AnnotationEditorModel& model = *sample.value().model;
    // The crop rectangle the sample uses, both as the draft while cropping and as the document's
    // crop once applied.
    const QRectF crop(96, 72, 768, 416);

    // A selected sample selects the first mark, checked by its id.
    EXPECT_EQ(model.selection().has_value(), c.selected);
    if (c.selected) {
        EXPECT_EQ(*model.selection(), model.document().marks().constFirst().id);
    }
    EXPECT_EQ(model.isCropping(), c.cropping);
    if (c.cropping) {
        ASSERT_TRUE(model.cropDraft());
        EXPECT_EQ(*model.cropDraft(), crop);
    }
    EXPECT_EQ(model.document().cropRect().has_value(), c.cropped);
    if (c.cropped) {
        EXPECT_EQ(*model.document().cropRect(), crop);
        EXPECT_EQ(model.document().undoStack().size(), 9) << "the crop is an undo step too";
    }
}

// Each flag turns on its own state; with both crop flags the applied crop wins and the editor is
// not left cropping.
const EditorStateCase editorStateCases[] = {
    {"plain", {}, false, false, false},
    {"selected", {"--snapshot-selected"}, true, false, false},
    {"crop", {"--snapshot-crop"}, false, true, false},
    {"cropped", {"--snapshot-cropped"}, false, false, true},
    {"crop and cropped", {"--snapshot-crop", "--snapshot-cropped"}, false, false, true},
};
INSTANTIATE_TEST_SUITE_P(Options, EditorSampleState, testing::ValuesIn(editorStateCases),
                         test::caseName);

struct WelcomeCase {
    const char* name;
    std::vector<const char*> options;
    WelcomeStep step;
    bool access;
    std::set<CaptureAction> held;
};

class WelcomeSample : public testing::TestWithParam<WelcomeCase> {
protected:
    // Clears the arguments so the next case starts from none.
    void TearDown() override { useSampleArguments({}); }
};

TEST_P(WelcomeSample, StepAccessAndHeldKeysFollowTheirOptions) {
    const WelcomeCase& c = GetParam();
    useSampleArguments(c.options);
    // The folder path and the known system shortcuts are the same in every case; only the step,
    // screen access and held keys vary.
    const GuidedWelcomeInputs inputs = SnapshotSamples::sampleWelcomeInputs();
    EXPECT_EQ(inputs.flow.step, c.step);
    EXPECT_EQ(inputs.screenAccess, c.access);
    EXPECT_EQ(inputs.systemConflicts, c.held);
    EXPECT_EQ(inputs.folderPath, QStringLiteral("/preview/Screenshots"));
    EXPECT_TRUE(inputs.systemShortcutsKnown);
}

// Without --snapshot-shortcuts-free the system holds the screen, area and video-area capture keys.
const std::set<CaptureAction> defaultKeys{CaptureAction::screen, CaptureAction::area,
                                          CaptureAction::videoArea};
// Step flags move the flow on, and with both the folder step wins; screen access stays false
// unless --snapshot-screen-allowed is given.
const WelcomeCase welcomeCases[] = {
    {"first step", {}, WelcomeStep::screen, false, defaultKeys},
    {"shortcuts step",
     {"--snapshot-welcome-shortcuts"},
     WelcomeStep::shortcuts,
     false,
     defaultKeys},
    {"folder step", {"--snapshot-welcome-folder"}, WelcomeStep::folder, false, defaultKeys},
    {"both steps end on the folder",
     {"--snapshot-welcome-shortcuts", "--snapshot-welcome-folder"},
     WelcomeStep::folder,
     false,
     defaultKeys},
    {"allowed and free",
     {"--snapshot-screen-allowed", "--snapshot-shortcuts-free"},
     WelcomeStep::screen,
     true,
     {}},
};
INSTANTIATE_TEST_SUITE_P(Options, WelcomeSample, testing::ValuesIn(welcomeCases), test::caseName);

struct ShortcutButtonCase {
    const char* name;
    std::vector<const char*> options;
    CaptureShortcut shortcut;
    bool editing;
    bool conflict;
    const char* keys;
};

class ShortcutButtonSample : public testing::TestWithParam<ShortcutButtonCase> {
protected:
    void TearDown() override { useSampleArguments({}); }
};

TEST_P(ShortcutButtonSample, StateFollowsItsOptions) {
    const ShortcutButtonCase& c = GetParam();
    useSampleArguments(c.options);
    // The shortcut comes from the case while the flags only set editing and conflict, which can
    // both be on at once.
    const auto button = SnapshotSamples::sampleShortcutButton(c.shortcut);
    EXPECT_EQ(button->isEditing(), c.editing);
    EXPECT_EQ(button->hasConflict(), c.conflict);
    EXPECT_EQ(button->keysText(), c.keys);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Capture screen"));
    EXPECT_TRUE(button->isEnabled());
    // The click runs last, with nothing checked after it.
    button->click();
}

// keysText names each key with spaces between, and the none shortcut reads as No shortcut.
const ShortcutButtonCase shortcutButtonCases[] = {
    {"plain", {}, CaptureShortcut(20, 0x300), false, false, "Ctrl Shift 3"},
    {"long", {}, CaptureShortcut(49, 0x1B00), false, false, "Ctrl Alt Shift Super Space"},
    {"none", {}, CaptureShortcut::none(), false, false, "No shortcut"},
    {"editing",
     {"--snapshot-shortcut-editing"},
     CaptureShortcut(20, 0x300),
     true,
     false,
     "Ctrl Shift 3"},
    {"conflict",
     {"--snapshot-shortcut-conflict"},
     CaptureShortcut(20, 0x300),
     false,
     true,
     "Ctrl Shift 3"},
    {"both",
     {"--snapshot-shortcut-editing", "--snapshot-shortcut-conflict"},
     CaptureShortcut(20, 0x300),
     true,
     true,
     "Ctrl Shift 3"},
};
INSTANTIATE_TEST_SUITE_P(Options, ShortcutButtonSample, testing::ValuesIn(shortcutButtonCases),
                         test::caseName);

TEST(ShelfPreviewTest, IsAsLargeAsTheLiveShelfAndNamesItsCardsInOrder) {
    // Height grows by 120 for each card past the first: 128 for one, 128 + 2 × 120 = 368 for
    // three, 128 + 4 × 120 = 608 for five, at a constant width of 192.
    for (const auto& [count, height] : {std::pair{1, 128}, {3, 368}, {5, 608}}) {
        SnapshotSamples::ShelfPreview preview(count, ColorScheme::light);
        EXPECT_EQ(preview.sizeHint(), QSize(192, height)) << count << " cards";
        // Relies on findChildren listing the cards in the order they were made, which the
        // sample-%1 names check.
        const auto cards = preview.findChildren<ShelfCardView*>();
        ASSERT_EQ(cards.size(), count);
        for (int index = 0; index < count; ++index) {
            EXPECT_EQ(cards[index]->artifact().url().path(),
                      QStringLiteral("/preview/sample-%1.png").arg(index));
        }
    }
}

TEST(ShelfPreviewTest, CardPictureIsDrawnFromTheBottom) {
    const QImage image = SnapshotSamples::ShelfPreview::sampleImage(ColorScheme::light);
    // A 368 × 176 picture; pixel (48, 58) lies in the title bar and (48, 140) on the page.
    ASSERT_EQ(image.size(), QSize(368, 176));
    // The title bar is 52–64 from the top; 112 from the top is plain page.
    const QColor title = image.pixelColor(48, 58);
    const QColor page = image.pixelColor(48, 140);
    // Blue more than 40 above green stands for purple without pinning an exact colour; the
    // opposite corners (4, 4) and (360, 170) must match as the window's edge.
    EXPECT_GT(title.blue(), title.green() + 40) << "purple title bar";
    EXPECT_NE(page.rgb(), title.rgb());
    EXPECT_EQ(image.pixelColor(4, 4).rgb(), image.pixelColor(360, 170).rgb()) << "window edge";
}

} // namespace
} // namespace vimble
