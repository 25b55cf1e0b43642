/*
 * Builds file names for new captures and cleans users' prefixes. sanitizedPrefix walks the text by
 * Unicode scalars, drops forbidden ones, strips leading junk characters and trims to a UTF-8 byte
 * cap. counterName and timestampName re-run it as a check on the prefix or the words and refuse
 * text it would change. fileName chooses the scheme, and attempt becomes the counter's offset or
 * the timestamp's numeric suffix.
 */
#include "VimbleCore/ExportNaming.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <limits>

namespace vimble {
namespace {

constexpr std::uint64_t maxValue = std::numeric_limits<std::uint64_t>::max();
// Lies above the Unicode range, so it cannot collide with a real scalar value.
constexpr char32_t loneSurrogate = 0xFFFFFFFF;

// The scalar value at i, advancing i past it; loneSurrogate for an unpaired surrogate.
char32_t nextScalar(QStringView text, qsizetype& i) {
    // The caller keeps i below text.size(). A high surrogate followed by a low one consumes both
    // units. Any other surrogate yields loneSurrogate and consumes only itself.
    const QChar unit = text[i++];
    if (!unit.isSurrogate()) {
        return unit.unicode();
    }
    if (unit.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate()) {
        return QChar::surrogateToUcs4(unit, text[i++]);
    }
    return loneSurrogate;
}

bool isDropped(char32_t scalar) {
    switch (QChar::category(scalar)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        return scalar == U'/' || scalar == U':' || scalar == U'\\';
    }
}

qsizetype utf8Length(char32_t scalar) {
    // Byte counts follow UTF-8's encoding ranges: U+00E9 takes 2 bytes and a scalar above U+FFFF
    // takes 4.
    return scalar < 0x80 ? 1 : scalar < 0x800 ? 2 : scalar < 0x10000 ? 3 : 4;
}

qsizetype utf8Length(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size();) {
        bytes += utf8Length(nextScalar(text, i));
    }
    return bytes;
}

// A leading character that would hide the file or make its name start blank. A dot carrying
// combining marks still makes a hidden file, so the whole character goes.
bool isLeadingJunk(QStringView cluster) {
    qsizetype i = 0;
    const char32_t first = nextScalar(cluster, i);
    // Only the cluster's first scalar decides, so marks attached after it never save a leading dot
    // or space.
    return first == U'.' || QChar::isSpace(first);
}

// A text passes only when cleaning would leave it unchanged.
bool isSanitized(const QString& text) {
    return ExportNamePolicy::sanitizedPrefix(text) == text;
}

} // namespace

QString ExportNamePolicy::sanitizedPrefix(const QString& prefix) {
    QString kept;
    kept.reserve(prefix.size());
    for (qsizetype i = 0; i < prefix.size();) {
        // Lone surrogates are not scalar values and cannot be written into a file name.
        const char32_t scalar = nextScalar(prefix, i);
        if (scalar == loneSurrogate || isDropped(scalar)) {
            continue;
        }
        // Scalars above U+FFFF are re-encoded as a surrogate pair; every other kept scalar fits
        // one UTF-16 unit.
        if (QChar::requiresSurrogates(scalar)) {
            kept.append(QChar::highSurrogate(scalar));
            kept.append(QChar::lowSurrogate(scalar));
        } else {
            kept.append(QChar(static_cast<char16_t>(scalar)));
        }
    }

    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, kept);
    qsizetype begin = 0;
    // Runs after dropping, so a dot that followed a dropped control character now leads and is
    // stripped; ". .name" becomes "name".
    while (begin < kept.size()) {
        clusters.setPosition(begin);
        const qsizetype next = clusters.toNextBoundary();
        if (!isLeadingJunk(QStringView(kept).sliced(begin, next - begin))) {
            break;
        }
        begin = next;
    }
    kept.remove(0, begin);
    // The cap counts UTF-8 bytes, not characters, so 40 three-byte characters already reach 120.
    if (utf8Length(kept) <= maxPrefixUtf8Bytes) {
        return kept;
    }

    // Keep the longest run of whole characters that fits.
    clusters = QTextBoundaryFinder(QTextBoundaryFinder::Grapheme, kept);
    qsizetype end = 0;
    qsizetype bytes = 0;
    // Adds up whole grapheme clusters and stops at the first that would overflow, so no character
    // is split. toNextBoundary returns -1 at the end, which ends the loop. Example: 119 bytes
    // followed by a 4-byte emoji gives 123 bytes, so the emoji is cut.
    for (qsizetype boundary = clusters.toNextBoundary(); boundary > 0;
         boundary = clusters.toNextBoundary()) {
        bytes += utf8Length(QStringView(kept).sliced(end, boundary - end));
        if (bytes > maxPrefixUtf8Bytes) {
            break;
        }
        end = boundary;
    }
    kept.truncate(end);
    return kept;
}

bool ExportNaming::operator==(const ExportNaming& other) const {
    // When either side uses timestamps, the two are equal only if both do; prefix and start are
    // ignored then.
    if (m_timestamp || other.m_timestamp) {
        return m_timestamp == other.m_timestamp;
    }
    return m_start == other.m_start && m_prefix.normalized(QString::NormalizationForm_C) ==
                                           other.m_prefix.normalized(QString::NormalizationForm_C);
}

ExportNameResult ExportNaming::fileName(const ArtifactContentType& contentType,
                                        const QDateTime& captureDate, std::uint64_t attempt,
                                        const ExportNameWords& words,
                                        const QTimeZone& timeZone) const {
    return m_timestamp ? timestampName(contentType, captureDate, attempt, words, timeZone)
                       : counterName(contentType, attempt);
}

ExportNameResult ExportNaming::counterName(const ArtifactContentType& contentType,
                                           std::uint64_t attempt) const {
    if (!isSanitized(m_prefix)) {
        return ExportNamingError::invalidPrefix;
    }
    // Start 0 and start 1 both give a first number of 1.
    const std::uint64_t first = m_start > 1 ? m_start : 1;
    // Guards the sum against overflow: with first 1, attempt max - 1 passes and attempt max fails.
    if (attempt > maxValue - first) {
        return ExportNamingError::exhausted;
    }
    // Padded to at least five digits, with longer numbers kept whole: start 1 and attempt 2 give
    // "00003".
    const QString digits = QString::number(first + attempt).rightJustified(5, QLatin1Char('0'));
    // A prefix ending in a space, hyphen, underscore or dot is joined directly, and otherwise a
    // space is put between. "Shot" gives "Shot 00003.png", "Shot-" gives "Shot-00003.png" and an
    // empty prefix gives "00003.png".
    const bool joined = m_prefix.isEmpty() || QStringLiteral(" -_.").contains(m_prefix.back());
    return m_prefix + (joined ? QString() : QStringLiteral(" ")) + digits + QLatin1Char('.') +
           contentType.fileExtension();
}

ExportNameResult ExportNaming::timestampName(const ArtifactContentType& contentType,
                                             const QDateTime& captureDate, std::uint64_t attempt,
                                             const ExportNameWords& words,
                                             const QTimeZone& timeZone) {
    const QString& kind = contentType.isMp4() ? words.recording : words.screenshot;
    // The kind word must be non-empty, but the connector may be empty.
    if (!isSanitized(kind) || !isSanitized(words.connector) || kind.isEmpty()) {
        return ExportNamingError::invalidPrefix;
    }
    // An invalid date or zone delivers no components; they count as 0.
    const QDateTime local = timeZone.isValid() ? captureDate.toTimeZone(timeZone) : QDateTime();
    const QDate day = local.isValid() ? local.date() : QDate();
    const QTime time = local.isValid() ? local.time() : QTime();
    const int year = day.isValid() ? day.year() : 0;
    const int month = day.isValid() ? day.month() : 0;
    const int dayOfMonth = day.isValid() ? day.day() : 0;
    const int hour = time.isValid() ? time.hour() : 0;
    const int minute = time.isValid() ? time.minute() : 0;
    const int second = time.isValid() ? time.second() : 0;
    // Refused here because the suffix below adds 1 to attempt.
    if (attempt == maxValue) {
        return ExportNamingError::exhausted;
    }
    // The year is padded to four digits and the other fields to two. An invalid date with the
    // default words gives "Screenshot 0000-00-00 at 00.00.00.png".
    const QString stamp = QString::asprintf("%04d-%02d-%02d ", year, month, dayOfMonth) +
                          words.connector +
                          QString::asprintf(" %02d.%02d.%02d", hour, minute, second);
    // The first attempt has no suffix, and attempt n appends " n+1", so the second try ends in "
    // 2".
    const QString suffix =
        attempt == 0 ? QString() : QLatin1Char(' ') + QString::number(attempt + 1);
    return kind + QLatin1Char(' ') + stamp + suffix + QLatin1Char('.') +
           contentType.fileExtension();
}

} // namespace vimble
