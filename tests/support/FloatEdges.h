#pragma once

#include <limits>

namespace vimble::test {

// The values that hostile geometry rows feed in; one definition, as test files may share a unit.
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

} // namespace vimble::test
