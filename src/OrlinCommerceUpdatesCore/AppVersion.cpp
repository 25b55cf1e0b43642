/*
 * Parses version text into integer parts and orders two versions part by part.
 */
#include "OrlinCommerceUpdatesCore/AppVersion.h"

#include <QStringList>

#include <algorithm>

namespace vimble {

std::optional<AppVersion> AppVersion::make(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Empty text splits into one empty piece, which is then rejected by the check below.
    if (pieces.size() < 1 || pieces.size() > maxParts) {
        return std::nullopt;
    }
    std::vector<int> parts;
    parts.reserve(static_cast<std::size_t>(pieces.size()));
    for (const QString& piece : pieces) {
        if (piece.isEmpty() || piece.size() > maxDigits) {
            return std::nullopt;
        }
        int value = 0;
        for (const QChar c : piece) {
            // Any non-ASCII code unit fails here, so full-width digits and combining marks do too.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
                return std::nullopt;
            }
            // With at most six digits, the largest part is 999999, so the value cannot overflow an
            // int.
            value = value * 10 + (c.unicode() - '0');
        }
        parts.push_back(value);
    }
    return AppVersion(std::move(parts), text);
}

// The shorter list is padded with zeros. For example, 1.2 equals 1.2.0, and 1.10 is greater than
// 1.9 because 10 > 9.
std::strong_ordering operator<=>(const AppVersion& a, const AppVersion& b) {
    const std::size_t count = std::max(a.m_parts.size(), b.m_parts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int left = i < a.m_parts.size() ? a.m_parts[i] : 0;
        const int right = i < b.m_parts.size() ? b.m_parts[i] : 0;
        if (left != right) {
            return left <=> right;
        }
    }
    return std::strong_ordering::equal;
}

} // namespace vimble
