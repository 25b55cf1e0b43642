#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vimble {

// One synced preference as every machine stores it, locally and in the shared store: the value
// with the revision and the writer that produced it, so that machines agree on one winner.
struct PreferenceRecord {
    static constexpr std::int64_t currentVersion = 1;
    static constexpr qsizetype maxWriterBytes = 128;
    static constexpr qsizetype maxPayloadBytes = 32'768;
    // Stored values longer than this are refused before any parsing.
    static constexpr qsizetype maxStoredBytes = 65'536;

    std::int64_t version = currentVersion;
    std::uint64_t revision = 0;
    QString writer;
    // The value as JSON; none in a removal record.
    std::optional<QByteArray> payload;

    [[nodiscard]] static PreferenceRecord make(std::uint64_t revision, QString writer,
                                               std::optional<QByteArray> payload) {
        return PreferenceRecord{currentVersion, revision, std::move(writer), std::move(payload)};
    }

    [[nodiscard]] bool isValid() const;

    friend bool operator==(const PreferenceRecord&, const PreferenceRecord&) = default;
};

// The stored form: compact UTF-8 JSON {"payload":"<base64>","revision":N,"version":1,"writer":"…"}.
[[nodiscard]] std::optional<QByteArray> encodePreferenceRecord(const PreferenceRecord& record);
// None for an oversized value, malformed JSON, missing or mistyped members or bad Base64. The
// result is not checked for validity.
[[nodiscard]] std::optional<PreferenceRecord> decodePreferenceRecord(const QByteArray& stored);

// Standard-alphabet Base64 with "=" padding and nothing else: any other character, misplaced
// padding or a length that is not a multiple of four gives none.
[[nodiscard]] std::optional<QByteArray> decodeStrictBase64(const QByteArray& text);

} // namespace vimble
