/*
 * Tests AnnotationDocument: which marks count as valid, which additions it refuses, how a mark
 * without a number gets one past the largest present, how update and remove record undo snapshots,
 * how removal renumbers number marks, the undo limit, and how crop rectangles are rounded, clipped
 * and recorded. Most cases are table-driven parameterised tests named by test::caseName. An
 * accepted change is expected to push one snapshot of the state before it. A refused or no-op
 * change must leave the whole document, undo stack included, equal to what it was.
 */
#include "VimbleCore/AnnotationDocument.h"

#include "support/CasePrinting.h"
#include "support/FloatEdges.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <type_traits>

namespace vimble {
namespace {

// Serves as the limit that numbering cannot go past.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
using test::inf;
using test::nan;

AnnotationMark makeMark(AnnotationTool tool, QPointF start, QPointF end,
                        std::optional<std::int64_t> number = std::nullopt, QString text = {}) {
    // Each mark gets a fresh identifier, red colour and an end arrow head; only the tool, the
    // points, the number and the text vary.
    return {AnnotationID::generate(), tool,           start, end, std::move(text),
            AnnotationColor::red,     ArrowHead::end, number};
}

AnnotationMark arrow(double length = 50) {
    return makeMark(AnnotationTool::arrow, {10, 10}, {10 + length, 10});
}

AnnotationMark numberMark(std::optional<std::int64_t> number) {
    // Number marks are points, so start and end are the same.
    return makeMark(AnnotationTool::number, {20, 20}, {20, 20}, number);
}

// Collects each mark's number in document order, with none for marks that carry none.
QList<std::optional<std::int64_t>> numbers(const AnnotationDocument& document) {
    QList<std::optional<std::int64_t>> out;
    for (const AnnotationMark& mark : document.marks()) {
        out.append(mark.number);
    }
    return out;
}

TEST(AnnotationEnumsTest, OrderRawValuesAndStrokedShapes) {
    const QStringList tools{"arrow",  "line", "rectangle", "ellipse",
                            "number", "text", "highlight", "redact"};
    const auto toolCases = allCases<AnnotationTool>();
    ASSERT_EQ(toolCases.size(), 8u);
    for (std::size_t i = 0; i < toolCases.size(); ++i) {
        EXPECT_EQ(rawValue(toolCases[i]), tools[static_cast<qsizetype>(i)]);
        // Only indexes 1 to 3 (line, rectangle and ellipse) are stroked shapes.
        EXPECT_EQ(isStrokedShape(toolCases[i]), i >= 1 && i <= 3);
    }
    const QStringList colors{"pink", "red", "yellow", "green", "blue", "black"};
    const auto colorCases = allCases<AnnotationColor>();
    ASSERT_EQ(colorCases.size(), 6u);
    for (std::size_t i = 0; i < colorCases.size(); ++i) {
        EXPECT_EQ(fromRawValue<AnnotationColor>(colors[static_cast<qsizetype>(i)]), colorCases[i]);
    }
    EXPECT_EQ(fromRawValue<ArrowHead>(u"start"), ArrowHead::start);
    // Raw values must match exactly, so a different case or a trailing space gives none.
    EXPECT_EQ(fromRawValue<ArrowHead>(u"End"), std::nullopt);
    EXPECT_EQ(fromRawValue<AnnotationTool>(u"arrow "), std::nullopt);
}

struct ValidityCase {
    const char* name;
    AnnotationMark mark;
    bool valid;
};

class MarkValidityTest : public testing::TestWithParam<ValidityCase> {};

TEST_P(MarkValidityTest, Validity) {
    EXPECT_EQ(GetParam().mark.isValid(), GetParam().valid);
}

using T = AnnotationTool;
// The arrow from (0,0) to (1.2,1.6) is exactly 2 long and valid, while 1.9 is not, so arrows need
// a length of 2. Rectangles and ellipses need 2 on each side in either direction, and highlight
// and redact need 1. A highlight from -1.7e308 to 1.7e308 has a width that overflows to infinity
// and is refused. A number of 0 or below is refused, as is text that is only whitespace.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkValidityTest,
    testing::Values(
        ValidityCase{"arrow 2 long", makeMark(T::arrow, {0, 0}, {1.2, 1.6}), true},
        ValidityCase{"arrow 1.9 long", makeMark(T::arrow, {0, 0}, {1.9, 0}), false},
        ValidityCase{"line with NaN", makeMark(T::line, {0, 0}, {nan, 5}), false},
        ValidityCase{"line with infinite end", makeMark(T::line, {0, 0}, {inf, 5}), false},
        ValidityCase{"box width overflows", makeMark(T::highlight, {-1.7e308, 0}, {1.7e308, 5}),
                     false},
        ValidityCase{"rectangle 2 by 2", makeMark(T::rectangle, {5, 5}, {3, 3}), true},
        ValidityCase{"rectangle 1.5 wide", makeMark(T::rectangle, {0, 0}, {1.5, 40}), false},
        ValidityCase{"ellipse 1.5 high", makeMark(T::ellipse, {0, 0}, {40, 1.5}), false},
        ValidityCase{"number without number", makeMark(T::number, {1, 1}, {1, 1}), true},
        ValidityCase{"number 0", makeMark(T::number, {1, 1}, {1, 1}, 0), false},
        ValidityCase{"number negative", makeMark(T::number, {1, 1}, {1, 1}, -3), false},
        ValidityCase{"number at limit", makeMark(T::number, {1, 1}, {1, 1}, int64Max), true},
        ValidityCase{"text of spaces and newlines",
                     makeMark(T::text, {1, 1}, {1, 1}, {}, " \n\t \r\n"), false},
        ValidityCase{"text padded", makeMark(T::text, {1, 1}, {1, 1}, {}, "  a \n"), true},
        ValidityCase{"highlight 1 by 1", makeMark(T::highlight, {0, 0}, {1, 1}), true},
        ValidityCase{"redact 0.9 wide", makeMark(T::redact, {0, 0}, {0.9, 10}), false}),
    test::caseName);

TEST(AnnotationDocumentTest, AddingRecordsTheStateBefore) {
    AnnotationDocument document;
    EXPECT_FALSE(document.canUndo());
    const AnnotationMark first = arrow();
    document.add(first);
    ASSERT_EQ(document.marks(), QList<AnnotationMark>{first});
    ASSERT_EQ(document.undoStack().size(), 1);
    // The first snapshot is the empty state from before the first add.
    EXPECT_EQ(document.undoStack().front(), AnnotationDocument::Snapshot{});
    EXPECT_TRUE(document.canUndo());

    const AnnotationMark second = arrow(30);
    document.add(second);
    EXPECT_EQ(document.marks(), (QList<AnnotationMark>{first, second}));
    EXPECT_EQ(document.undoStack().back().marks, QList<AnnotationMark>{first});
}

struct RefusedAddCase {
    const char* name;
    AnnotationMark mark;
};

class RefusedAddTest : public testing::TestWithParam<RefusedAddCase> {};

TEST_P(RefusedAddTest, ChangesNothing) {
    AnnotationDocument document;
    const AnnotationMark present = arrow();
    document.add(present);
    document.add(numberMark(int64Max));
    // The document holds an existing identifier and the largest number, so both the duplicate case
    // and the missing-number case have something to collide with.
    const AnnotationDocument before = document;

    AnnotationMark mark = GetParam().mark;
    // Case data is built before any document exists, so the duplicate case gets the live
    // identifier here.
    if (mark.id.rawValue.isNull()) {
        mark.id = present.id;
    }
    document.add(mark);
    EXPECT_EQ(document, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedAddTest,
    testing::Values(
        // A null id stands for the id already in the document.
        RefusedAddCase{"same identifier",
                       {AnnotationID{}, T::rectangle, {0, 0}, {20, 20}, {}, {}, {}, {}}},
        RefusedAddCase{"arrow 1.9 long", arrow(1.9)},
        RefusedAddCase{"rectangle 1.5 wide", makeMark(T::rectangle, {0, 0}, {1.5, 30})},
        RefusedAddCase{"blank text", makeMark(T::text, {0, 0}, {0, 0}, {}, "  \n ")},
        RefusedAddCase{"number 0", numberMark(0)},
        RefusedAddCase{"no number after the largest", numberMark(std::nullopt)}),
    test::caseName);

struct NumberingCase {
    const char* name;
    QList<AnnotationMark> existing;
    std::optional<std::int64_t> given;
    std::optional<std::int64_t> expected; // none: not added
};

class NumberingTest : public testing::TestWithParam<NumberingCase> {};

TEST_P(NumberingTest, NumberOfAddedMark) {
    AnnotationDocument document;
    for (const AnnotationMark& mark : GetParam().existing) {
        document.add(mark);
    }
    const qsizetype before = document.marks().size();
    document.add(numberMark(GetParam().given));
    if (!GetParam().expected) {
        EXPECT_EQ(document.marks().size(), before);
        // A refused add here means numbering is exhausted, so nextNumber must also report none.
        EXPECT_EQ(document.nextNumber(), std::nullopt);
        return;
    }
    ASSERT_EQ(document.marks().size(), before + 1);
    EXPECT_EQ(document.marks().back().number, GetParam().expected);
}

// A missing number becomes one more than the largest number on any mark: {1,3} gives 4, {7,2}
// gives 8, and an arrow carrying 9 gives 10. A given number is kept as it is, even when it is
// below the others or the largest present is int64Max. When int64Max is already present, a mark
// without a number is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberingTest,
    testing::Values(
        NumberingCase{"empty document", {}, std::nullopt, 1},
        NumberingCase{"marks without numbers", {arrow()}, std::nullopt, 1},
        NumberingCase{"gap is not reused", {numberMark(1), numberMark(3)}, std::nullopt, 4},
        NumberingCase{"out of order", {numberMark(7), numberMark(2)}, std::nullopt, 8},
        NumberingCase{"number on another tool counts",
                      {makeMark(T::arrow, {0, 0}, {10, 0}, 9)},
                      std::nullopt,
                      10},
        NumberingCase{"given number is kept", {numberMark(5)}, 2, 2},
        NumberingCase{"reaches the limit", {numberMark(int64Max - 1)}, std::nullopt, int64Max},
        NumberingCase{"past the limit", {numberMark(int64Max)}, std::nullopt, std::nullopt},
        NumberingCase{"given number past the limit", {numberMark(int64Max)}, 4, 4}),
    test::caseName);

TEST(AnnotationDocumentTest, UpdateReplacesInPlaceOnlyWhenSomethingChanged) {
    AnnotationDocument document;
    const AnnotationMark a = arrow();
    const AnnotationMark b = makeMark(T::rectangle, {0, 0}, {40, 40});
    document.add(a);
    document.add(b);
    const AnnotationDocument before = document;

    document.update(a.id, a);
    EXPECT_EQ(document, before) << "identical mark";

    AnnotationMark moved = a;
    moved.end = {90, 40};
    // moved carries a's identifier but is passed under b's, so the mismatch must be refused.
    document.update(b.id, moved);
    EXPECT_EQ(document, before) << "identifier differs from the given one";

    AnnotationMark unknown = moved;
    unknown.id = AnnotationID::generate();
    document.update(unknown.id, unknown);
    EXPECT_EQ(document, before) << "no mark with that identifier";

    AnnotationMark tooShort = a;
    // A length of 1 falls below an arrow's minimum of 2.
    tooShort.end = a.start + QPointF(1, 0);
    document.update(a.id, tooShort);
    EXPECT_EQ(document, before) << "invalid replacement";

    document.update(a.id, moved);
    EXPECT_EQ(document.marks(), (QList<AnnotationMark>{moved, b}));
    // The one new snapshot holds the marks as they were before the update.
    ASSERT_EQ(document.undoStack().size(), before.undoStack().size() + 1);
    EXPECT_EQ(document.undoStack().back().marks, before.marks());
}

TEST(AnnotationDocumentTest, UpdateComparesPositionExactly) {
    AnnotationDocument document;
    const AnnotationMark a = arrow();
    document.add(a);
    AnnotationMark nudged = a;
    // The spacing between doubles near 60 is about 7e-15, so adding 1e-12 really changes the
    // value, and the exact comparison sees a change.
    nudged.end.rx() += 1e-12;
    document.update(a.id, nudged);
    EXPECT_EQ(document.marks().front().end.x(), nudged.end.x());
    // The add and the update give two snapshots.
    EXPECT_EQ(document.undoStack().size(), 2);
}

struct NumberFillCase {
    const char* name;
    AnnotationMark stored;
    QPointF newStart;
    std::int64_t expected;
    qsizetype snapshotsAdded;
};

class UpdateNumberFillTest : public testing::TestWithParam<NumberFillCase> {};

// The copy becomes a number mark with its number cleared, so update has to fill it in before
// deciding whether anything changed.
TEST_P(UpdateNumberFillTest, MissingNumberIsFilledBeforeComparing) {
    AnnotationDocument document;
    document.add(GetParam().stored);
    const AnnotationDocument before = document;
    AnnotationMark copy = GetParam().stored;
    copy.tool = T::number;
    copy.start = copy.end = GetParam().newStart;
    copy.number.reset();
    document.update(copy.id, copy);
    ASSERT_EQ(document.marks().size(), 1);
    EXPECT_EQ(document.marks().front().number, GetParam().expected);
    EXPECT_EQ(document.undoStack().size(), before.undoStack().size() + GetParam().snapshotsAdded);
    if (GetParam().snapshotsAdded == 0) {
        EXPECT_EQ(document, before);
    }
}

// A stored 5 fills the copy, so an unmoved copy equals the stored mark and records nothing; a
// moved copy keeps 5; a stored arrow has no number, so its copy takes the next number, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateNumberFillTest,
    testing::Values(
        // Comparing before filling in would record a snapshot equal to the current state.
        NumberFillCase{"unchanged copy without number", numberMark(5), {20, 20}, 5, 0},
        NumberFillCase{"moved copy keeps stored number", numberMark(5), {60, 70}, 5, 1},
        NumberFillCase{"stored mark had none", arrow(), {60, 70}, 1, 1}),
    test::caseName);

struct RemoveCase {
    const char* name;
    QList<std::optional<std::int64_t>> before;
    qsizetype removedIndex;
    QList<std::optional<std::int64_t>> after;
};

class RemoveRenumberTest : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveRenumberTest, Renumbers) {
    AnnotationDocument document;
    QList<AnnotationMark> marks;
    for (const auto& number : GetParam().before) {
        // Marks without a number stand for a mark of another tool carrying none.
        marks.append(number ? numberMark(number) : arrow());
    }
    for (const AnnotationMark& mark : marks) {
        document.add(mark);
    }
    ASSERT_EQ(numbers(document), GetParam().before);
    const auto undoSize = document.undoStack().size();
    // Removes the mark at removedIndex by its identifier.
    document.remove(marks[GetParam().removedIndex].id);
    EXPECT_EQ(numbers(document), GetParam().after);
    EXPECT_EQ(document.undoStack().size(), undoSize + 1);
    // The snapshot holds every mark as it was before the removal.
    EXPECT_EQ(document.undoStack().back().marks, marks);
}

using N = QList<std::optional<std::int64_t>>;
// Removing a number mark lowers each larger number by one: removing the 2 from {1,2,3,4} gives
// {1,2,3}. Equal numbers stay, so {1,2,2,3} becomes {1,2,2}. Removing the arrow from {1,none,3}
// leaves 1 and 3 as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveRenumberTest,
    testing::Values(RemoveCase{"middle step closes up", N{1, 2, 3, 4}, 1, N{1, 2, 3}},
                    RemoveCase{"last step", N{1, 2, 3}, 2, N{1, 2}},
                    RemoveCase{"equal and lower numbers stay", N{1, 2, 2, 3}, 1, N{1, 2, 2}},
                    RemoveCase{"other tool renumbers nothing", N{1, std::nullopt, 3}, 1, N{1, 3}}),
    test::caseName);

TEST(AnnotationDocumentTest, RemovingANumberCarriedByAnotherToolRenumbersNothing) {
    AnnotationDocument document;
    const AnnotationMark numbered = makeMark(T::arrow, {0, 0}, {30, 0}, 1);
    document.add(numbered);
    // The arrow already carries 1, so these two number marks get 2 and 3.
    document.add(numberMark(std::nullopt));
    document.add(numberMark(std::nullopt));
    // Removing the numbered arrow leaves 2 and 3 untouched, because only the removal of a number
    // mark renumbers.
    document.remove(numbered.id);
    EXPECT_EQ(numbers(document), (N{2, 3}));
}

TEST(AnnotationDocumentTest, RemovingUnknownIdentifierChangesNothing) {
    AnnotationDocument document;
    document.add(arrow());
    const AnnotationDocument before = document;
    document.remove(AnnotationID::generate());
    EXPECT_EQ(document, before);
}

TEST(AnnotationDocumentTest, UndoKeepsTheLastHundredChanges) {
    AnnotationDocument document;
    // Undo on a fresh document does nothing.
    document.undo();
    EXPECT_EQ(document, AnnotationDocument{});

    QList<AnnotationMark> added;
    // 101 adds would push 101 snapshots, but the stack stays at maxUndoSteps, so the oldest one,
    // the empty state, is dropped.
    for (int i = 0; i < 101; ++i) {
        added.append(arrow(10 + i));
        document.add(added.back());
    }
    EXPECT_EQ(document.undoStack().size(), AnnotationDocument::maxUndoSteps);
    for (int i = 0; i < 100; ++i) {
        document.undo();
    }
    EXPECT_FALSE(document.canUndo());
    EXPECT_EQ(document.marks(), QList<AnnotationMark>{added.front()});
    // With the stack empty, undo leaves the marks as they are.
    document.undo();
    EXPECT_EQ(document.marks(), QList<AnnotationMark>{added.front()});
}

TEST(AnnotationDocumentTest, UndoRestoresMarksAndCropTogether) {
    const QRectF image(0, 0, 200, 100);
    AnnotationDocument document;
    const AnnotationMark a = arrow();
    document.add(a);
    document.setCrop(QRectF(10, 10, 50, 50), image);
    document.remove(a.id);
    // One snapshot restores the marks and the crop together, so each undo steps both back at once.
    document.undo();
    EXPECT_EQ(document.marks(), QList<AnnotationMark>{a});
    EXPECT_EQ(document.cropRect(), QRectF(10, 10, 50, 50));
    document.undo();
    EXPECT_EQ(document.cropRect(), std::nullopt);
    EXPECT_EQ(document.marks(), QList<AnnotationMark>{a});
}

struct CropCase {
    const char* name;
    std::optional<QRectF> current;
    std::optional<QRectF> requested;
    std::optional<QRectF> expected;
    bool recordsStep;
};

class SetCropTest : public testing::TestWithParam<CropCase> {};

TEST_P(SetCropTest, Crop) {
    const QRectF image(0, 0, 200, 100);
    AnnotationDocument document;
    // The rectangle reaches past the image on every side, which shows that cropping never clips
    // marks.
    document.add(makeMark(T::rectangle, {-50, -50}, {400, 400}));
    if (GetParam().current) {
        document.setCrop(GetParam().current, image);
        ASSERT_EQ(document.cropRect(), GetParam().current);
    }
    const AnnotationDocument before = document;
    document.setCrop(GetParam().requested, image);
    const auto& crop = document.cropRect();
    ASSERT_EQ(crop.has_value(), GetParam().expected.has_value());
    if (crop) {
        EXPECT_EQ(crop->x(), GetParam().expected->x());
        EXPECT_EQ(crop->y(), GetParam().expected->y());
        EXPECT_EQ(crop->width(), GetParam().expected->width());
        EXPECT_EQ(crop->height(), GetParam().expected->height());
    }
    EXPECT_EQ(document.marks(), before.marks()) << "marks are never clipped";
    if (GetParam().recordsStep) {
        ASSERT_EQ(document.undoStack().size(), before.undoStack().size() + 1);
        EXPECT_EQ(document.undoStack().back().cropRect, before.cropRect());
    } else {
        EXPECT_EQ(document, before);
    }
}

// Already whole pixels and inside the 200 by 100 image.
const QRectF someCrop(10, 10, 50, 40);
// Edges round to whole pixels: (10.4,10.6,100.2,50.5) has its right edge at 110.6, which rounds to
// 111, and its bottom at 61.1, which rounds to 61, so the crop is (10,11,101,50). The request
// (10.2,9.8,49.7,40.1) rounds to someCrop, so it records nothing. A crop covering the whole image
// means none. (-20,-20,30,30) clips to (0,0,10,10). A rectangle lying fully outside the image, an
// empty one or one that is not finite is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetCropTest,
    testing::Values(
        CropCase{"none on uncropped", std::nullopt, std::nullopt, std::nullopt, false},
        CropCase{"none on cropped", someCrop, std::nullopt, std::nullopt, true},
        CropCase{"whole image on uncropped", std::nullopt, QRectF(0, 0, 200, 100), std::nullopt,
                 false},
        CropCase{"covering image on cropped", someCrop, QRectF(-5, -5, 300, 300), std::nullopt,
                 true},
        CropCase{"same as current", someCrop, QRectF(10.2, 9.8, 49.7, 40.1), someCrop, false},
        CropCase{"rounded to whole pixels", std::nullopt, QRectF(10.4, 10.6, 100.2, 50.5),
                 QRectF(10, 11, 101, 50), true},
        CropCase{"clipped to the image", someCrop, QRectF(-20, -20, 30, 30), QRectF(0, 0, 10, 10),
                 true},
        CropCase{"sub-pixel grows to one", std::nullopt, QRectF(5.2, 5.2, 0.5, 0.5),
                 QRectF(5, 5, 1, 1), true},
        CropCase{"outside the image", someCrop, QRectF(-20, -20, 10, 10), someCrop, false},
        CropCase{"empty rectangle", someCrop, QRectF(30, 30, 0, 10), someCrop, false},
        CropCase{"not finite", someCrop, QRectF(0, 0, inf, 10), someCrop, false}),
    test::caseName);

} // namespace
} // namespace vimble
