#pragma once

#include <QString>

#include <compare>
#include <optional>
#include <vector>

namespace vimble {

// A version of 1 to 4 dot-separated parts of 1 to 6 ASCII digits. Comparison pads the shorter
// list with zeros; the text it was made from is kept unchanged, because that is what is shown
// and stored (1.2.0 stays 1.2.0 although it equals 1.2).
class AppVersion {
public:
    static constexpr int maxParts = 4;
    static constexpr int maxDigits = 6;

    // None when the text is not a version: no trimming, sign, suffix or non-ASCII digit.
    [[nodiscard]] static std::optional<AppVersion> make(const QString& text);

    [[nodiscard]] const std::vector<int>& parts() const { return m_parts; }
    [[nodiscard]] const QString& description() const { return m_description; }

    friend bool operator==(const AppVersion& a, const AppVersion& b) {
        return (a <=> b) == std::strong_ordering::equal;
    }
    friend std::strong_ordering operator<=>(const AppVersion& a, const AppVersion& b);

private:
    AppVersion(std::vector<int> parts, QString description)
        : m_parts(std::move(parts))
        , m_description(std::move(description)) {}

    std::vector<int> m_parts;
    QString m_description;
};

} // namespace vimble
