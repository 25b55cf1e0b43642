#pragma once

#include "Base/RawValue.h"
#include "Base/Result.h"
#include "VimbleCore/CaptureArtifact.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <variant>

namespace vimble {

enum class ExportNamingError { invalidPrefix, exhausted };

template <>
struct EnumCases<ExportNamingError> {
    static constexpr std::array<std::pair<ExportNamingError, std::string_view>, 2> table{{
        {ExportNamingError::invalidPrefix, "invalidPrefix"},
        {ExportNamingError::exhausted, "exhausted"},
    }};
};

// A file name (last path component with extension), or why none could be made.
using ExportNameResult = Result<QString, ExportNamingError>;

namespace ExportNamePolicy {

// The only cleaning rule for a user's file-name prefix: it is what keeps a typed or synced prefix
// a plain name inside the save folder. Drops control and format characters, lone surrogates and
// "/", ":", "\"; strips leading dots and whitespace; trims whole characters from the end to at
// most 120 UTF-8 bytes.
[[nodiscard]] QString sanitizedPrefix(const QString& prefix);

inline constexpr qsizetype maxPrefixUtf8Bytes = 120;

} // namespace ExportNamePolicy

// The words the application names files with.
struct ExportNameWords {
    QString screenshot = QStringLiteral("Screenshot");
    QString recording = QStringLiteral("Screen Recording");
    QString connector = QStringLiteral("at");
};

// How new capture files are named: by a running number after a prefix, or by kind, date and time.
class ExportNaming {
public:
    // prefix must already be sanitised; start 0 and 1 both mean 1.
    [[nodiscard]] static ExportNaming counter(QString prefix, std::uint64_t start) {
        return ExportNaming(false, std::move(prefix), start);
    }
    [[nodiscard]] static ExportNaming timestamp() { return ExportNaming(true, {}, 0); }

    [[nodiscard]] bool isTimestamp() const { return m_timestamp; }
    [[nodiscard]] const QString& prefix() const { return m_prefix; }
    [[nodiscard]] std::uint64_t start() const { return m_start; }

    // attempt counts the names tried before (and, for the counter, the numbers already handed
    // out in this run). The words and the zone are read by the timestamp scheme only.
    [[nodiscard]] ExportNameResult fileName(const ArtifactContentType& contentType,
                                            const QDateTime& captureDate, std::uint64_t attempt,
                                            const ExportNameWords& words,
                                            const QTimeZone& timeZone) const;

    // Prefixes compare by canonical equivalence; all timestamp values are equal.
    bool operator==(const ExportNaming& other) const;

private:
    ExportNaming(bool timestamp, QString prefix, std::uint64_t start)
        : m_timestamp(timestamp)
        , m_prefix(std::move(prefix))
        , m_start(start) {}

    [[nodiscard]] ExportNameResult counterName(const ArtifactContentType& contentType,
                                               std::uint64_t attempt) const;
    [[nodiscard]] static ExportNameResult
    timestampName(const ArtifactContentType& contentType, const QDateTime& captureDate,
                  std::uint64_t attempt, const ExportNameWords& words, const QTimeZone& timeZone);

    bool m_timestamp;
    QString m_prefix;
    std::uint64_t m_start;
};

} // namespace vimble
