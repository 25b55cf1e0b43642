#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vimble::test {

// A file's bytes, or empty when it cannot be read; one definition, as test files may share a unit.
inline std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace vimble::test
