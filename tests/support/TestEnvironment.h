#pragma once

#include <filesystem>

namespace vimble::test {

// A private HOME with its XDG folders, so that no test reads or writes the real user's files.
// Made before the Qt application object, removed when the process ends.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    [[nodiscard]] const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

// The private home of the running test process.
[[nodiscard]] std::filesystem::path testHome();

// A fresh empty folder (mode 0700) inside the test home.
[[nodiscard]] std::filesystem::path makeTempDir(const char* prefix = "tmp");

} // namespace vimble::test
