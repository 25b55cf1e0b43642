#pragma once

namespace vimble::ShelfLayout {

// The panel's and the card column's width.
inline constexpr int width = 192;
inline constexpr int cardWidth = 176;
inline constexpr int cardHeight = 112;
inline constexpr int spacing = 8;
// The height the panel may leave unused above its column.
inline constexpr int minimumHeight = 32;

// A column of n cards: 112 each, 8 between neighbours and 8 above and below.
[[nodiscard]] constexpr int height(int count) {
    const int n = count > 0 ? count : 0;
    return cardHeight * n + spacing * (n > 0 ? n - 1 : 0) + 2 * spacing;
}

// The most a column may take of a work area this high: the largest multiple of 4 not above
// height − 32, at least 32.
[[nodiscard]] int maximumHeight(int workAreaHeight);

} // namespace vimble::ShelfLayout
