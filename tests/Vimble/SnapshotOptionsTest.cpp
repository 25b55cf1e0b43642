/*
 * Parameterized tests for how SnapshotOptions reads its values: the number readers on raw text,
 * then the editor size, shelf count, pointer, selection mode, backdrop and action-row shortcut
 * taken from launch arguments. Each option case installs its arguments through
 * OrlinSnapshot::setLaunchArguments, which is process-wide, so each fixture clears them in
 * TearDown to keep one case from leaking into the next. The tables show that an unreadable value,
 * or one of the wrong kind, falls back to the default, while a readable one outside its range is
 * clamped.
 */
#include "Vimble/SnapshotOptions.h"

#include "OrlinUI/OrlinSnapshot.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

struct ReadCase {
    const char* name;
    const char* text;
    std::optional<qint64> integer;
    std::optional<double> decimal;
};

class SnapshotValueRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SnapshotValueRead, ReadsWholeNumbersAndFiniteDecimalsOnly) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(SnapshotOptions::readInteger(QString::fromUtf8(c.text)), c.integer);
    EXPECT_EQ(SnapshotOptions::readDecimal(QString::fromUtf8(c.text)), c.decimal);
}

// readInteger takes only an optional sign and digits filling the whole text, with no spaces;
// readDecimal also takes a fraction or exponent but not a comma, NaN or infinity, even infinity
// reached by overflow. A number too large for qint64 has no integer reading yet still reads as the
// decimal 1e20.
const ReadCase readCases[] = {
    {"plain", "984", 984, 984.0},
    {"plus", "+5", 5, 5.0},
    {"minus", "-5", -5, -5.0},
    {"fraction", "1200.5", std::nullopt, 1200.5},
    {"exponent", "1e3", std::nullopt, 1000.0},
    {"letters", "abc", std::nullopt, std::nullopt},
    {"empty", "", std::nullopt, std::nullopt},
    {"sign only", "-", std::nullopt, std::nullopt},
    {"leading space", " 5", std::nullopt, std::nullopt},
    {"trailing text", "5px", std::nullopt, std::nullopt},
    {"nan", "nan", std::nullopt, std::nullopt},
    {"NaN capitals", "NaN", std::nullopt, std::nullopt},
    {"inf", "inf", std::nullopt, std::nullopt},
    {"overflow to infinity", "1e999", std::nullopt, std::nullopt},
    {"comma decimal", "1,5", std::nullopt, std::nullopt},
    {"integer overflow", "99999999999999999999", std::nullopt, 1e20},
};

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotValueRead, testing::ValuesIn(readCases), test::caseName);

struct OptionCase {
    const char* name;
    QList<QByteArray> arguments;
    QSize editor;
    int count;
    QPointF pointer;
    QString mode;
    QString backdrop;
};

class SnapshotOptionValues : public testing::TestWithParam<OptionCase> {
protected:
    // Launch arguments are process-wide state, so they are cleared after every case.
    void TearDown() override { OrlinSnapshot::setLaunchArguments({}); }
};

TEST_P(SnapshotOptionValues, DefaultsAndRangesApply) {
    const OptionCase& c = GetParam();
    // Each case appends to the same base list, so only its own arguments differ from the defaults
    // row.
    QList<QByteArray> arguments{"vimble", "--snapshot-file", "x.png"};
    arguments << c.arguments;
    OrlinSnapshot::setLaunchArguments(arguments);
    EXPECT_EQ(SnapshotOptions::editorSize(), c.editor);
    EXPECT_EQ(SnapshotOptions::shelfCount(), c.count);
    EXPECT_EQ(SnapshotOptions::pointer(), c.pointer);
    EXPECT_EQ(SnapshotOptions::selectionMode(), c.mode);
    EXPECT_EQ(SnapshotOptions::backdrop(), c.backdrop);
}

// The values each option returns when its argument is absent or rejected.
const QSize kEditor(984, 640);
const QPointF kPointer(400, 240);
const QString kDrag = QStringLiteral("drag");
const QString kSample = QStringLiteral("sample");

// Width 2000 clamps down to 1600 and -5 up to 960; height 100 rises to 420; a count of 0 becomes 1
// and 9 becomes 5. A width of 1200.5 is neither clamped nor rounded but ignored, leaving 984, and
// a flag without its value keeps the default count of 3.
const OptionCase optionCases[] = {
    {"defaults", {}, kEditor, 3, kPointer, kDrag, kSample},
    {"width above range", {"--snapshot-width", "2000"}, {1600, 640}, 3, kPointer, kDrag, kSample},
    {"width negative", {"--snapshot-width", "-5"}, {960, 640}, 3, kPointer, kDrag, kSample},
    {"width fraction", {"--snapshot-width", "1200.5"}, kEditor, 3, kPointer, kDrag, kSample},
    {"height below range", {"--snapshot-height", "100"}, {984, 420}, 3, kPointer, kDrag, kSample},
    {"count zero", {"--snapshot-count", "0"}, kEditor, 1, kPointer, kDrag, kSample},
    {"count nine", {"--snapshot-count", "9"}, kEditor, 5, kPointer, kDrag, kSample},
    {"count letters", {"--snapshot-count", "abc"}, kEditor, 3, kPointer, kDrag, kSample},
    {"count missing value", {"--snapshot-count"}, kEditor, 3, kPointer, kDrag, kSample},
    {"pointer three numbers",
     {"--snapshot-pointer", "1,2,3"},
     kEditor,
     3,
     kPointer,
     kDrag,
     kSample},
    {"pointer with empty piece",
     {"--snapshot-pointer", "10,,20"},
     kEditor,
     3,
     {10, 20},
     kDrag,
     kSample},
    {"pointer with letters",
     {"--snapshot-pointer", "10,x,20"},
     kEditor,
     3,
     {10, 20},
     kDrag,
     kSample},
    {"pointer nan", {"--snapshot-pointer", "nan,20"}, kEditor, 3, kPointer, kDrag, kSample},
    {"pointer inf dropped",
     {"--snapshot-pointer", "10,inf,20"},
     kEditor,
     3,
     {10, 20},
     kDrag,
     kSample},
    {"mode area",
     {"--snapshot-selection-mode", "area"},
     kEditor,
     3,
     kPointer,
     QStringLiteral("area"),
     kSample},
    {"mode capitals", {"--snapshot-selection-mode", "AREA"}, kEditor, 3, kPointer, kDrag, kSample},
    {"backdrop black",
     {"--snapshot-backdrop", "black"},
     kEditor,
     3,
     kPointer,
     kDrag,
     QStringLiteral("black")},
    {"backdrop other", {"--snapshot-backdrop", "grey"}, kEditor, 3, kPointer, kDrag, kSample},
};

// The pointer rows show pieces that do not read as finite numbers being dropped before the count
// is checked: 10,x,20 and 10,inf,20 keep 10 and 20, while nan,20 leaves one number and 1,2,3
// three, so both fall back. Mode and backdrop accept only their exact lowercase words.
INSTANTIATE_TEST_SUITE_P(Cases, SnapshotOptionValues, testing::ValuesIn(optionCases),
                         test::caseName);

struct ActionRowShortcutCase {
    const char* name;
    QList<QByteArray> arguments;
    CaptureShortcut shortcut;
};

class ActionRowShortcut : public testing::TestWithParam<ActionRowShortcutCase> {
protected:
    void TearDown() override { OrlinSnapshot::setLaunchArguments({}); }
};

TEST_P(ActionRowShortcut, NoneWinsOverLong) {
    // --snapshot-action-row is always present; each case adds only shortcut flags.
    QList<QByteArray> arguments{"vimble", "--snapshot-action-row"};
    arguments << GetParam().arguments;
    OrlinSnapshot::setLaunchArguments(arguments);
    EXPECT_EQ(SnapshotOptions::actionRowShortcut(), GetParam().shortcut);
}

// Without a flag the row shows the screen capture's shortcut; none overrides long when both are
// given, and a flag that merely begins with the none flag's text is not taken for it.
const ActionRowShortcutCase actionRowCases[] = {
    {"the screen capture's keys", {}, CaptureShortcut(20, 0x300)},
    {"long", {"--snapshot-shortcut-long"}, CaptureShortcut(49, 0x1B00)},
    {"none", {"--snapshot-shortcut-none"}, CaptureShortcut::none()},
    {"none beside long",
     {"--snapshot-shortcut-long", "--snapshot-shortcut-none"},
     CaptureShortcut::none()},
    {"only exact flags count", {"--snapshot-shortcut-nonex"}, CaptureShortcut(20, 0x300)},
};
INSTANTIATE_TEST_SUITE_P(Cases, ActionRowShortcut, testing::ValuesIn(actionRowCases),
                         test::caseName);

} // namespace
} // namespace vimble
