/*
 * Makes a throwaway home for the test process under TMPDIR, or under /tmp when TMPDIR is unset or
 * empty. It points HOME, the XDG folders and XDG_RUNTIME_DIR at private folders inside that home,
 * and removes the whole tree on destruction unless VIMBLE_TEST_KEEP_HOME is set. The constructor
 * stores the root in a file-scope path, which testHome and makeTempDir read.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vimble::test {
namespace {

// Written by each TestHome constructor; empty until the first one runs.
std::filesystem::path g_home;

// mkdtemp fills in the six trailing X characters of the buffer in place and creates the folder
// with mode 0700, so the edited pattern is the new folder's path.
std::filesystem::path makeDir(const std::filesystem::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed under " + parent.string());
    }
    return pattern;
}

// create_directories also makes any missing parents, so home exists before home/.config; chmod
// then sets 0700 on the last folder only.
void makePrivateDir(const std::filesystem::path& path, const char* variable) {
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0700);
    ::setenv(variable, path.c_str(), 1);
}

} // namespace

TestHome::TestHome() {
    const char* tmp = std::getenv("TMPDIR");
    m_root = makeDir(tmp && *tmp ? tmp : "/tmp", "vimble-test");
    g_home = m_root;
    makePrivateDir(m_root / "home", "HOME");
    makePrivateDir(m_root / "home/.config", "XDG_CONFIG_HOME");
    makePrivateDir(m_root / "home/.local/share", "XDG_DATA_HOME");
    makePrivateDir(m_root / "home/.cache", "XDG_CACHE_HOME");
    makePrivateDir(m_root / "runtime", "XDG_RUNTIME_DIR");
    ::unsetenv("VIMBLE_SYNC_DIR");
}

TestHome::~TestHome() {
    if (std::getenv("VIMBLE_TEST_KEEP_HOME") == nullptr) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
}

std::filesystem::path testHome() {
    return g_home;
}

std::filesystem::path makeTempDir(const char* prefix) {
    return makeDir(g_home, prefix);
}

} // namespace vimble::test
