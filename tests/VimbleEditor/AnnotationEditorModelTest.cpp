/*
 * Tests AnnotationEditorModel, which holds an annotation document with its undo stack plus editing
 * state: tool, selection, arrow head, a draft mark, a moving copy and a crop draft. Changes go
 * through model methods or editDocument. Signals fire only on real changes, and the arrow head is
 * kept in the user defaults passed at construction. A state-by-operation table checks what each
 * state allows and what the document, the crop draft and the finishText closure, which ends text
 * editing with a commit flag, look like afterwards.
 */
#include "EditorFixture.h"

#include "support/ExactGeometry.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <vector>

namespace vimble::test {
namespace {

// Each call generates its own identifier, so two marks built with the same tool and points are
// still distinct marks.
AnnotationMark mark(AnnotationTool tool, QPointF start, QPointF end) {
    AnnotationMark m;
    m.id = AnnotationID::generate();
    m.tool = tool;
    m.start = start;
    m.end = end;
    return m;
}

// Counts emissions of one signal.
template <class Signal>
std::shared_ptr<int> countSignal(AnnotationEditorModel& model, Signal signal) {
    // The counter lives in a shared_ptr so the lambda and the test share it; using the model as
    // context ties the connection to the model's lifetime.
    auto count = std::make_shared<int>(0);
    QObject::connect(&model, signal, &model, [count] { ++*count; });
    return count;
}

AnnotationMark rectangleMark() {
    return mark(AnnotationTool::rectangle, {10, 10}, {60, 40});
}

struct ModelFixture {
    // Members are built in declaration order, so defaults exists before the model that reads it.
    // The image is 1000 by 800 and the artifact scale is 2.
    ModelFixture()
        : model(filledImage(1000, 800), artifactWithScale(2), defaults) {}

    // Records finishText calls instead of a surface.
    std::vector<bool> finished;
    InMemoryUserDefaults defaults;
    AnnotationEditorModel model;
};

// --- Arrow head remembered in the defaults ---------------------------------------------------

struct StoredHeadCase {
    const char* name;
    std::optional<QString> stored;
    ArrowHead expected;
};

class StoredArrowHead : public testing::TestWithParam<StoredHeadCase> {};

TEST_P(StoredArrowHead, IsReadAtCreationWithoutWriting) {
    InMemoryUserDefaults defaults;
    // With no value stored the key stays absent, which the model must read as start.
    if (GetParam().stored) {
        defaults.setString(AnnotationEditorModel::arrowHeadKey, *GetParam().stored);
    }
    const auto before = defaults.dictionaryRepresentation();
    AnnotationEditorModel model(filledImage(10, 10), artifactWithScale(1), defaults);
    EXPECT_EQ(model.arrowHead(), GetParam().expected);
    // Creating the model only reads the key; the defaults are unchanged afterwards.
    EXPECT_EQ(defaults.dictionaryRepresentation(), before);
}

// Only the exact lowercase "end" selects the end head; "End" and a missing key both fall back to
// start.
const StoredHeadCase kStoredHeads[] = {
    {"end", QStringLiteral("end"), ArrowHead::end},
    {"capitalised End", QStringLiteral("End"), ArrowHead::start},
    {"start", QStringLiteral("start"), ArrowHead::start},
    {"none stored", std::nullopt, ArrowHead::start},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoredArrowHead, testing::ValuesIn(kStoredHeads), caseName);

TEST(AnnotationEditorModel, WritingTheArrowHeadAlwaysStoresIt) {
    ModelFixture f;
    const auto changed = countSignal(f.model, &AnnotationEditorModel::arrowHeadChanged);
    f.model.setArrowHead(ArrowHead::start); // the value it already has
    // Setting the current value still writes it to the defaults but emits no arrowHeadChanged.
    EXPECT_EQ(f.defaults.string(AnnotationEditorModel::arrowHeadKey), QStringLiteral("start"));
    EXPECT_EQ(*changed, 0);
    f.model.setArrowHead(ArrowHead::end);
    EXPECT_EQ(f.defaults.string(AnnotationEditorModel::arrowHeadKey), QStringLiteral("end"));
    EXPECT_EQ(*changed, 1);
}

TEST(AnnotationEditorModel, ChoosingAnyToolDropsTheSelection) {
    ModelFixture f;
    f.model.setSelection(AnnotationID::generate());
    const auto toolChanged = countSignal(f.model, &AnnotationEditorModel::toolChanged);
    // Choosing the tool that is already current emits nothing, yet the selection is still cleared.
    f.model.setTool(AnnotationTool::arrow); // the current tool
    EXPECT_FALSE(f.model.selection());
    EXPECT_EQ(*toolChanged, 0);
}

TEST(AnnotationEditorModel, SignalsOnlyRealChangesComparedExactly) {
    ModelFixture f;
    const auto crop = countSignal(f.model, &AnnotationEditorModel::cropDraftChanged);
    const auto draft = countSignal(f.model, &AnnotationEditorModel::draftChanged);
    f.model.setCropDraft(QRectF(0, 0, 10, 10));
    f.model.setCropDraft(QRectF(0, 0, 10, 10));
    // QRectF's own == would call these equal.
    f.model.setCropDraft(QRectF(0, 0, 10, 10.000000000001));
    // The repeated rect is skipped but the one differing by 1e-12 counts, giving 2 signals.
    EXPECT_EQ(*crop, 2);
    const AnnotationMark m = rectangleMark();
    f.model.setDraft(m);
    f.model.setDraft(m);
    // Setting an equal mark a second time emits draftChanged only once.
    EXPECT_EQ(*draft, 1);
}

TEST(AnnotationEditorModel, DisplayedMarksPutTheMovingCopyInPlaceAndTheDraftLast) {
    ModelFixture f;
    const AnnotationMark a = rectangleMark();
    const AnnotationMark b = mark(AnnotationTool::line, {0, 0}, {50, 50});
    const AnnotationMark c = mark(AnnotationTool::ellipse, {5, 5}, {30, 30});
    f.model.editDocument([&](AnnotationDocument& d) {
        d.add(a);
        d.add(b);
        d.add(c);
    });
    AnnotationMark moved = b;
    moved.end = {80, 90};
    f.model.setMoving(moved);
    // The moving copy takes the original's place in document order instead of being appended.
    EXPECT_EQ(f.model.displayedMarks(), (QList<AnnotationMark>{a, moved, c}));
    const AnnotationMark drawn = mark(AnnotationTool::arrow, {1, 1}, {40, 1});
    f.model.setDraft(drawn);
    // The draft is not part of the document and is appended after the document marks.
    EXPECT_EQ(f.model.displayedMarks(), (QList<AnnotationMark>{a, moved, c, drawn}));
}

// --- Operations by state ---------------------------------------------------------------------

enum class ModelState { normal, cropping, editingText, saving, selected, croppedTo100x80 };
enum class Operation { undo, deleteSelection, beginCrop, applyCrop, cancelCrop };

// The state expected after one operation; each field is compared in the parameterised test below.
struct Expect {
    qsizetype undoSteps; // after the operation
    qsizetype marks;
    bool cropping;
    std::optional<QRectF> crop;   // the document's
    std::optional<QRectF> draft;  // the model's crop draft
    std::vector<bool> finishText; // calls of the closure
};

struct OperationCase {
    const char* name;
    ModelState state;
    Operation operation;
    std::optional<QRectF> draftToApply; // set before applyCrop
    Expect expect;
};

class OperationsByState : public testing::TestWithParam<OperationCase> {};

TEST_P(OperationsByState, ChangeOnlyWhatTheStateAllows) {
    const OperationCase& c = GetParam();
    ModelFixture f;
    // The closure records each commit flag, so the table can check whether and how text editing
    // was ended.
    f.model.finishText = [&f](bool commit) { f.finished.push_back(commit); };
    // Every state starts from one mark added (one undo step).
    const AnnotationMark added = rectangleMark();
    f.model.editDocument([&](AnnotationDocument& d) { d.add(added); });
    // croppedTo100x80 applies a crop through the model and then re-enters crop mode, leaving two
    // undo steps and a draft equal to the applied crop.
    switch (c.state) {
    case ModelState::normal:
        break;
    case ModelState::cropping:
        f.model.beginCrop();
        break;
    case ModelState::editingText:
        f.model.setEditingText(true);
        break;
    case ModelState::saving:
        f.model.setSaving(true);
        break;
    case ModelState::selected:
        f.model.setSelection(added.id);
        break;
    case ModelState::croppedTo100x80:
        f.model.beginCrop();
        f.model.setCropDraft(QRectF(100, 100, 100, 80));
        f.model.applyCrop();
        f.model.beginCrop();
        break;
    }
    // Setup calls such as beginCrop may already have ended text editing, so only the operation's
    // own calls are compared.
    f.finished.clear();
    if (c.draftToApply) {
        f.model.setCropDraft(c.draftToApply);
    }
    switch (c.operation) {
    case Operation::undo:
        f.model.undo();
        break;
    case Operation::deleteSelection:
        f.model.deleteSelection();
        break;
    case Operation::beginCrop:
        f.model.beginCrop();
        break;
    case Operation::applyCrop:
        f.model.applyCrop();
        break;
    case Operation::cancelCrop:
        f.model.cancelCrop();
        break;
    }
    EXPECT_EQ(f.model.document().undoStack().size(), c.expect.undoSteps);
    EXPECT_EQ(f.model.document().marks().size(), c.expect.marks);
    EXPECT_EQ(f.model.isCropping(), c.expect.cropping);
    ASSERT_EQ(f.model.document().cropRect().has_value(), c.expect.crop.has_value());
    if (c.expect.crop) {
        expectRect(*f.model.document().cropRect(), *c.expect.crop);
    }
    ASSERT_EQ(f.model.cropDraft().has_value(), c.expect.draft.has_value());
    if (c.expect.draft) {
        expectRect(*f.model.cropDraft(), *c.expect.draft);
    }
    EXPECT_EQ(f.finished, c.expect.finishText);
    // Whatever the state and the operation, the selection ends up empty.
    EXPECT_FALSE(f.model.selection());
}

// kWhole matches the 1000 by 800 image in pixels, not scaled by the artifact's factor of 2.
const QRectF kWhole(0, 0, 1000, 800);
const QRectF kCrop(100, 100, 100, 80);

// A second crop is intersected with the first: (50, 150, 500, 500) against (100, 100, 100, 80)
// gives x 100–200 and y 150–180, so (100, 150, 100, 30). An empty intersection, a draft outside
// the image or applying outside crop mode keeps the crop-mode flag and the draft as they were.
// Applying the whole image leaves crop mode without an undo step. Undo in crop mode only leaves
// crop mode, and undo while typing ends text editing with false.
const OperationCase kOperations[] = {
    {"undo undoes the last change",
     ModelState::normal,
     Operation::undo,
     {},
     {0, 0, false, {}, {}, {}}},
    {"undo in crop mode only leaves it",
     ModelState::cropping,
     Operation::undo,
     {},
     {1, 1, false, {}, {}, {}}},
    {"undo while typing drops the text",
     ModelState::editingText,
     Operation::undo,
     {},
     {1, 1, false, {}, {}, {false}}},
    {"delete without a selection",
     ModelState::normal,
     Operation::deleteSelection,
     {},
     {1, 1, false, {}, {}, {}}},
    {"delete the selection",
     ModelState::selected,
     Operation::deleteSelection,
     {},
     {2, 0, false, {}, {}, {}}},
    {"begin crop drafts the whole image in pixels",
     ModelState::normal,
     Operation::beginCrop,
     {},
     {1, 1, true, {}, kWhole, {true}}},
    {"begin crop while saving",
     ModelState::saving,
     Operation::beginCrop,
     {},
     {1, 1, false, {}, {}, {}}},
    {"begin crop while cropping",
     ModelState::cropping,
     Operation::beginCrop,
     {},
     {1, 1, true, {}, kWhole, {}}},
    {"begin crop starts at the applied crop",
     ModelState::croppedTo100x80,
     Operation::beginCrop,
     {},
     {2, 1, true, kCrop, kCrop, {}}},
    {"apply outside crop mode",
     ModelState::normal,
     Operation::applyCrop,
     QRectF(0, 0, 10, 10),
     {1, 1, false, {}, QRectF(0, 0, 10, 10), {}}},
    {"apply a draft outside the image keeps crop mode",
     ModelState::cropping,
     Operation::applyCrop,
     QRectF(2000, 0, 10, 10),
     {1, 1, true, {}, QRectF(2000, 0, 10, 10), {}}},
    {"apply the whole image changes nothing",
     ModelState::cropping,
     Operation::applyCrop,
     kWhole,
     {1, 1, false, {}, {}, {}}},
    {"apply a crop",
     ModelState::cropping,
     Operation::applyCrop,
     QRectF(10, 20, 300, 200),
     {2, 1, false, QRectF(10, 20, 300, 200), {}, {}}},
    {"a second crop is cut to the first",
     ModelState::croppedTo100x80,
     Operation::applyCrop,
     QRectF(50, 150, 500, 500),
     {3, 1, false, QRectF(100, 150, 100, 30), {}, {}}},
    {"a second crop outside the first keeps crop mode",
     ModelState::croppedTo100x80,
     Operation::applyCrop,
     QRectF(500, 500, 50, 50),
     {2, 1, true, kCrop, QRectF(500, 500, 50, 50), {}}},
    {"cancel keeps the document",
     ModelState::croppedTo100x80,
     Operation::cancelCrop,
     {},
     {2, 1, false, kCrop, {}, {}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, OperationsByState, testing::ValuesIn(kOperations), caseName);

TEST(AnnotationEditorModel, DeletingANumberedStepRenumbersTheOnesAbove) {
    ModelFixture f;
    QList<AnnotationID> ids;
    for (int i = 0; i < 3; ++i) {
        // Number marks use the same start and end point; each is added in its own editDocument
        // call, giving three undo steps.
        AnnotationMark step = mark(AnnotationTool::number, {10.0 * i, 10}, {10.0 * i, 10});
        ids << step.id;
        f.model.editDocument([&](AnnotationDocument& d) { d.add(step); });
    }
    f.model.setSelection(ids[0]);
    f.model.deleteSelection();
    ASSERT_EQ(f.model.document().marks().size(), 2);
    // Deleting the first step renumbers the remaining two from 1 instead of keeping 2 and 3.
    EXPECT_EQ(f.model.document().marks()[0].number, 1);
    EXPECT_EQ(f.model.document().marks()[1].number, 2);
}

} // namespace
} // namespace vimble::test
