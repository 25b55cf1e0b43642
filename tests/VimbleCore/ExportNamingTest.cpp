/*
 * Checks export file naming: cleaning a user prefix with ExportNamePolicy::sanitizedPrefix, the
 * counter scheme (prefix, zero-padded number, extension) and the timestamp scheme (kind word,
 * connector, and date and time in a given zone). fileName returns either a name or an
 * ExportNamingError. asExpected folds that into a variant so one table column can hold both.
 * Instants are parsed as UTC, and zones are built from IANA ids, so each name depends only on the
 * zone passed in.
 */
#include "VimbleCore/ExportNaming.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <variant>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <ostream>

// Prints a QString as quoted UTF-8 in gtest failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vimble {
namespace {

// Used as a start or attempt to probe where the counter or suffix number overflows.
constexpr std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();
// The content type picks the extension; the rows show jpeg becomes ".jpg".
const ArtifactContentType png = ArtifactContentType::image(ImageFormat::png);
const ArtifactContentType jpeg = ArtifactContentType::image(ImageFormat::jpeg);
const ArtifactContentType webp = ArtifactContentType::image(ImageFormat::webp);
const ArtifactContentType mp4 = ArtifactContentType::mp4();

// A trailing Z makes Qt::ISODate parse the text as a UTC instant.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// An id QTimeZone does not know yields an invalid zone, which the "unknown zone reads zeros" row
// relies on.
QTimeZone zone(const char* iana) {
    return QTimeZone(QByteArray(iana));
}

struct SanitizeCase {
    const char* name;
    QString input;
    QString expected;
};

class SanitizedPrefixTest : public testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizedPrefixTest, Cleans) {
    const QString result = ExportNamePolicy::sanitizedPrefix(GetParam().input);
    EXPECT_EQ(result, GetParam().expected);
    // The cleaned prefix is capped at 120 bytes of UTF-8, not 120 characters.
    EXPECT_LE(result.toUtf8().size(), 120);
    // The cleaned form is a fixed point: fileName accepts exactly these.
    EXPECT_EQ(ExportNamePolicy::sanitizedPrefix(result), result);
}

// Leaves exactly one byte under the cap, so any multi-byte character appended must be dropped
// whole. The two-byte é gives 121 bytes and is dropped, while one-byte "b" gives exactly 120 and
// is kept.
const QString letters119 = QString(119, QLatin1Char('a'));

// The flag is two four-byte code points: 114 + 8 = 122 is too long, and both are dropped rather
// than splitting the flag. In the family row, 112 + 4 + 3 + 4 = 123 bytes, but dropping the
// three-byte joiner first gives 120, so both people stay. Leading dots, spaces, ideographic and
// no-break spaces, controls and format characters are stripped. Separators are removed, not
// replaced, as "/etc/x" becoming "etcx" shows. Trailing spaces and dots stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizedPrefixTest,
    testing::Values(
        SanitizeCase{"dot space and colon", ". My:Shots", "MyShots"},
        SanitizeCase{"accent past the limit", letters119 + QChar(0xE9), letters119},
        SanitizeCase{"decomposed accent leaves whole", letters119 + "e" + QChar(0x301), letters119},
        SanitizeCase{"exactly 120 bytes kept", letters119 + "b", letters119 + "b"},
        SanitizeCase{"flag trimmed whole", QString(114, QLatin1Char('a')) + QString::fromUtf8("🇩🇪"),
                     QString(114, QLatin1Char('a'))},
        SanitizeCase{"joiners dropped before trimming",
                     QString(112, QLatin1Char('a')) + QString::fromUtf8("👨‍👩"),
                     QString(112, QLatin1Char('a')) + QString::fromUtf8("👨👩")},
        SanitizeCase{"empty", "", ""}, SanitizeCase{"only dots and spaces", ". . .\u3000 ", ""},
        SanitizeCase{"only controls", QString::fromUtf8("\x01\x1f\x7f\u200b\u200e"), ""},
        SanitizeCase{"trailing space and dot kept", "Trip . ", "Trip . "},
        SanitizeCase{"parent traversal", "../../x", "x"},
        SanitizeCase{"absolute path", "/etc/x", "etcx"},
        SanitizeCase{"reverse solidus", "..\\..\\x", "x"},
        SanitizeCase{"embedded nul", QString::fromUtf16(u"a\0b", 3), "ab"},
        SanitizeCase{"lone dot", ".", ""},
        SanitizeCase{"zero width space before dot", QString::fromUtf8("\u200b.hidden"), "hidden"},
        SanitizeCase{"dot with combining mark", QString::fromUtf8(".\u0301x"), "x"},
        SanitizeCase{"newline and tab inside", "a\nb\tc", "abc"},
        SanitizeCase{"lone surrogate", QString(QChar(0xD800)) + "ok", "ok"},
        SanitizeCase{"astral letter kept", QString::fromUtf8("𝒜b"), QString::fromUtf8("𝒜b")},
        SanitizeCase{"no break space leading", QString::fromUtf8("\u00a0 x y"), "x y"}),
    test::caseName);

// A name or the error expected of a case, spelled as a table reads best.
using ExpectedName = std::variant<QString, ExportNamingError>;

// Turns a result into whichever side it holds, so EXPECT_EQ can compare it with a table entry and
// print either a name or an error.
ExpectedName asExpected(const ExportNameResult& result) {
    return result ? ExpectedName(result.value()) : ExpectedName(result.error());
}

struct NameCase {
    const char* name;
    ExportNaming naming;
    ArtifactContentType type;
    std::uint64_t attempt;
    ExpectedName expected;
};

class CounterNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CounterNameTest, Names) {
    // Words the timestamp scheme would refuse must not matter to the counter.
    const ExportNameWords hostileWords{"", "/x", ".."};
    // The instant and zone are fixed; with the counter scheme only the naming, type and attempt
    // should shape the name.
    EXPECT_EQ(asExpected(GetParam().naming.fileName(GetParam().type, utc("2024-03-07T14:05:09Z"),
                                                    GetParam().attempt, hostileWords, zone("UTC"))),
              GetParam().expected);
}

// Exactly at the 120-byte cap, one short of being refused.
const QString bytes120 = QString(120, QLatin1Char('p'));

// Start 0 and start 1 both give 1, and the attempt is added: start 41, attempt 2 gives 00043.
// Numbers are padded to five digits but longer ones are kept whole. A prefix ending in a space,
// hyphen, underscore or dot is joined directly, and any other gets a space. maxU64 - 2 + 2 still
// fits, but + 3 overflows to exhausted. Prefixes are refused rather than cleaned, and that check
// comes before exhaustion.
INSTANTIATE_TEST_SUITE_P(
    Cases, CounterNameTest,
    testing::Values(
        NameCase{"empty prefix start 0", ExportNaming::counter("", 0), png, 0, "00001.png"},
        NameCase{"start 1 equals start 0", ExportNaming::counter("", 1), png, 0, "00001.png"},
        NameCase{"start 1 attempt 3", ExportNaming::counter("", 1), png, 3, "00004.png"},
        NameCase{"prefix and start", ExportNaming::counter("Shot", 41), jpeg, 0, "Shot 00041.jpg"},
        NameCase{"attempt adds", ExportNaming::counter("Shot", 41), jpeg, 2, "Shot 00043.jpg"},
        NameCase{"hyphen joins", ExportNaming::counter("Shot-", 7), webp, 2, "Shot-00009.webp"},
        NameCase{"trailing space joins", ExportNaming::counter("Shot ", 7), png, 0,
                 "Shot 00007.png"},
        NameCase{"underscore and dot join", ExportNaming::counter("a_.", 7), png, 0,
                 "a_.00007.png"},
        NameCase{"six digits not cut", ExportNaming::counter("Trip", 123456), mp4, 0,
                 "Trip 123456.mp4"},
        NameCase{"largest number", ExportNaming::counter("", maxU64 - 2), png, 2,
                 "18446744073709551615.png"},
        NameCase{"one past largest", ExportNaming::counter("", maxU64 - 2), png, 3,
                 ExportNamingError::exhausted},
        NameCase{"max attempt from start 0", ExportNaming::counter("", 0), png, maxU64,
                 ExportNamingError::exhausted},
        NameCase{"max attempt from start 1", ExportNaming::counter("", 1), png, maxU64,
                 ExportNamingError::exhausted},
        NameCase{"120 byte prefix", ExportNaming::counter(bytes120, 1), png, 0,
                 bytes120 + " 00001.png"},
        NameCase{"121 byte prefix", ExportNaming::counter(bytes120 + "p", 1), png, 0,
                 ExportNamingError::invalidPrefix},
        NameCase{"leading space", ExportNaming::counter(" Shot", 1), png, 0,
                 ExportNamingError::invalidPrefix},
        NameCase{"leading dot", ExportNaming::counter(".Shot", 1), png, 0,
                 ExportNamingError::invalidPrefix},
        NameCase{"solidus", ExportNaming::counter("a/b", 1), png, 0,
                 ExportNamingError::invalidPrefix},
        NameCase{"control character", ExportNaming::counter("a\x01", 1), png, 0,
                 ExportNamingError::invalidPrefix},
        NameCase{"invalid prefix before exhaustion", ExportNaming::counter("a:", 0), png, maxU64,
                 ExportNamingError::invalidPrefix}),
    test::caseName);

// One timestamp row: a UTC instant as ISO text, an IANA zone id, the type, the attempt, the words,
// and the expected name or error.
struct StampCase {
    const char* name;
    const char* instant;
    const char* zone;
    ArtifactContentType type;
    std::uint64_t attempt;
    ExportNameWords words;
    ExpectedName expected;
};

class TimestampNameTest : public testing::TestWithParam<StampCase> {};

TEST_P(TimestampNameTest, Names) {
    const StampCase& c = GetParam();
    EXPECT_EQ(asExpected(ExportNaming::timestamp().fileName(c.type, utc(c.instant), c.attempt,
                                                            c.words, zone(c.zone))),
              c.expected);
}

// Default words; the rows show they read "Screenshot", "Screen Recording" and "at".
const ExportNameWords app;

// Attempt 0 has no suffix, and attempt n adds " n+1", so maxU64 - 1 ends in maxU64 and maxU64
// itself is exhausted. Times are wall clock in the given zone. At the spring change 01:59:59 is
// followed by 03:00:00. At the autumn change two instants an hour apart both read 02:30:00, so
// only attempts keep them apart. An empty connector leaves two spaces. An empty still word fails
// only for stills. Unclean words are refused, not cleaned.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampNameTest,
    testing::Values(StampCase{"still", "2024-03-07T13:05:09Z", "Europe/Berlin", png, 0, app,
                              "Screenshot 2024-03-07 at 14.05.09.png"},
                    StampCase{"second try", "2024-03-07T13:05:09Z", "Europe/Berlin", png, 1, app,
                              "Screenshot 2024-03-07 at 14.05.09 2.png"},
                    StampCase{"recording", "2024-03-07T13:05:09Z", "Europe/Berlin", mp4, 0, app,
                              "Screen Recording 2024-03-07 at 14.05.09.mp4"},
                    StampCase{"past midnight in zone", "2024-03-07T23:30:00Z", "Europe/Berlin",
                              jpeg, 0, app, "Screenshot 2024-03-08 at 00.30.00.jpg"},
                    StampCase{"before midnight in zone", "2024-03-08T00:30:00Z", "America/New_York",
                              png, 0, app, "Screenshot 2024-03-07 at 19.30.00.png"},
                    StampCase{"before spring forward", "2024-03-31T00:59:59Z", "Europe/Berlin", png,
                              0, app, "Screenshot 2024-03-31 at 01.59.59.png"},
                    StampCase{"after spring forward", "2024-03-31T01:00:00Z", "Europe/Berlin", png,
                              0, app, "Screenshot 2024-03-31 at 03.00.00.png"},
                    StampCase{"fall back first pass", "2024-10-27T00:30:00Z", "Europe/Berlin", png,
                              0, app, "Screenshot 2024-10-27 at 02.30.00.png"},
                    StampCase{"fall back second pass", "2024-10-27T01:30:00Z", "Europe/Berlin", png,
                              0, app, "Screenshot 2024-10-27 at 02.30.00.png"},
                    StampCase{"empty connector",
                              "2024-03-07T13:05:09Z",
                              "Europe/Berlin",
                              png,
                              0,
                              {"Screenshot", "Screen Recording", ""},
                              "Screenshot 2024-03-07  14.05.09.png"},
                    StampCase{"empty screenshot word",
                              "2024-03-07T13:05:09Z",
                              "UTC",
                              png,
                              0,
                              {"", "Screen Recording", "at"},
                              ExportNamingError::invalidPrefix},
                    StampCase{"empty screenshot word spares recordings",
                              "2024-03-07T13:05:09Z",
                              "UTC",
                              mp4,
                              0,
                              {"", "Rec", "at"},
                              "Rec 2024-03-07 at 13.05.09.mp4"},
                    StampCase{"unsanitised connector",
                              "2024-03-07T13:05:09Z",
                              "UTC",
                              png,
                              0,
                              {"Screenshot", "Screen Recording", "a/t"},
                              ExportNamingError::invalidPrefix},
                    StampCase{"unsanitised kind word",
                              "2024-03-07T13:05:09Z",
                              "UTC",
                              mp4,
                              0,
                              {"Screenshot", ".Rec", "at"},
                              ExportNamingError::invalidPrefix},
                    StampCase{"largest suffix", "2024-03-07T13:05:09Z", "UTC", png, maxU64 - 1, app,
                              "Screenshot 2024-03-07 at 13.05.09 18446744073709551615.png"},
                    StampCase{"max attempt", "2024-03-07T13:05:09Z", "UTC", png, maxU64, app,
                              ExportNamingError::exhausted},
                    StampCase{"unknown zone reads zeros", "2024-03-07T13:05:09Z",
                              "Nowhere/Atlantis", png, 0, app,
                              "Screenshot 0000-00-00 at 00.00.00.png"}),
    test::caseName);

// Points the process zone at another place, and tzset makes the C library reread TZ. A name that
// followed the machine's zone would then differ from the Berlin wall clock.
TEST(ExportNamingTest, FollowsTheGivenZoneNotTheMachines) {
    qputenv("TZ", "Pacific/Auckland");
    ::tzset();
    const QDateTime instant = utc("2024-03-07T13:05:09Z");
    EXPECT_EQ(ExportNaming::timestamp().fileName(png, instant, 0, {}, zone("Europe/Berlin")),
              ExportNameResult(QStringLiteral("Screenshot 2024-03-07 at 14.05.09.png")));
    // A date made in another zone names the same instant.
    EXPECT_EQ(ExportNaming::timestamp().fileName(png, instant.toLocalTime(), 0, {},
                                                 zone("Europe/Berlin")),
              ExportNameResult(QStringLiteral("Screenshot 2024-03-07 at 14.05.09.png")));
}

// A counter equals another only with the same start and the same case-sensitive prefix, and it
// never equals the timestamp scheme. The last check shows a precomposed é and e plus a combining
// acute count as the same prefix.
TEST(ExportNamingTest, Equality) {
    EXPECT_EQ(ExportNaming::timestamp(), ExportNaming::timestamp());
    EXPECT_EQ(ExportNaming::counter("Shot", 3), ExportNaming::counter("Shot", 3));
    EXPECT_NE(ExportNaming::counter("Shot", 3), ExportNaming::counter("Shot", 4));
    EXPECT_NE(ExportNaming::counter("Shot", 3), ExportNaming::counter("shot", 3));
    EXPECT_NE(ExportNaming::counter("", 0), ExportNaming::timestamp());
    EXPECT_EQ(ExportNaming::counter(QString::fromUtf8("Caf\u00e9"), 1),
              ExportNaming::counter(QString::fromUtf8("Cafe\u0301"), 1));
}

} // namespace
} // namespace vimble
