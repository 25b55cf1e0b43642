#pragma once

#include <ostream>
#include <type_traits>

// Failure messages name the case instead of dumping its bytes. In the test file's own unnamed
// namespace of vimble, where GoogleTest finds it beside the case types; a header, as test files
// may share a unit.
namespace vimble {
namespace {

template <class Case>
requires std::is_same_v<decltype(Case::name), const char*>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace
} // namespace vimble
