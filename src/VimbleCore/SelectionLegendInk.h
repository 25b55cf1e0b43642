#pragma once

#include <vector>

// The capsule's paint and the reference measurement it was tuned against.
namespace vimble::SelectionLegendInk {

inline constexpr double gray = 28.0 / 255.0; // sRGB
inline constexpr double opacity = 0.9;
inline constexpr double strokeOpacity = 0.22; // white border and divider
inline constexpr double titleOpacity = 0.86;  // white hint titles

// sRGB gray levels, 0 to 1: the screen behind the legend and what the capsule and a key cap then
// measure.
struct Measure {
    double screen = 0;
    double capsule = 0;
    double keyCap = 0;

    bool operator==(const Measure&) const = default;
};

struct Measurement {
    double gray = 0;
    double opacity = 0;
    std::vector<Measure> measures;

    bool operator==(const Measurement&) const = default;
};

inline const Measurement measurement{
    gray,
    opacity,
    {{1.0, 65.0 / 255.0, 106.0 / 255.0}, {0.0, 33.0 / 255.0, 83.0 / 255.0}},
};

// WCAG 2 contrast ratio of two sRGB gray levels; the order does not matter.
[[nodiscard]] double contrast(double a, double b);

} // namespace vimble::SelectionLegendInk
