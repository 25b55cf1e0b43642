// One unit test case's CTest entry: the case's result from its binary's batch run, or the case
// run alone.
//
//   test-case-result BINARY ARGS...
//   test-case-result --batch BINARY ARGS...
//
// Each unit test binary runs all its cases in one process first (the NAME.batch entry, through
// --batch), which records each case's status and output in BINARY.results.
// Starting a test process (Qt, the test home) costs far more than most cases take, so the cases'
// own entries only report what the batch recorded. A case the batch did not run (one that needs a
// process of its own, or a results folder older than the binary) runs alone, as before; so does
// anything that is not a single case (the listing at build time).

#include "CaseResultFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::string_view filterOption = "--gtest_filter=";

// The one case ARGS name, or empty when they name none or a pattern.
std::string singleCase(int argc, char** argv) {
    std::string name;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(filterOption)) {
            name = arg.substr(filterOption.size());
        } else if (arg != "--gtest_also_run_disabled_tests") {
            return {};
        }
    }
    if (name.find_first_of("*?:-") != std::string::npos) {
        return {};
    }
    return name;
}

bool newerOrSame(const struct stat& file, const struct stat& than) {
    if (file.st_mtim.tv_sec != than.st_mtim.tv_sec) {
        return file.st_mtim.tv_sec > than.st_mtim.tv_sec;
    }
    return file.st_mtim.tv_nsec >= than.st_mtim.tv_nsec;
}

[[noreturn]] void runAlone(char** argv) {
    ::execv(argv[1], argv + 1);
    std::perror(argv[1]);
    std::_Exit(2);
}

std::string resultsFolder(const char* binary) {
    return std::string(binary) + ".results";
}

void printFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::cout << text.str();
}

// The batch run's process. Each case's output goes to its own file, so when the run stops in a
// case (a crash, a sanitizer's report) that case's output is shown here.
int runBatch(char** argv) {
    const std::string folder = resultsFolder(argv[0]);
    ::setenv("VIMBLE_TEST_RESULTS", folder.c_str(), 1);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::execv(argv[0], argv);
        std::perror(argv[0]);
        std::_Exit(2);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return 2;
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return 0;
    }
    std::cout.flush();
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view file = entry->d_name;
            if (!file.ends_with(".out")) {
                continue;
            }
            const std::string output = folder + '/' + std::string(file);
            struct stat recorded {};
            if (::stat(output.substr(0, output.size() - 4).c_str(), &recorded) != 0) {
                std::cout << "The run stopped in " << file.substr(0, file.size() - 4)
                          << "; its output:\n";
                printFile(output);
            }
        }
        ::closedir(dir);
    }
    if (WIFSIGNALED(status)) {
        std::cout << "The run ended by signal " << WTERMSIG(status) << '\n';
        return 1;
    }
    return WEXITSTATUS(status);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string_view(argv[1]) == "--batch") {
        return runBatch(argv + 2);
    }
    if (argc < 2) {
        std::cerr << "usage: test-case-result [--batch] BINARY [ARG...]\n";
        return 2;
    }
    const std::string name = singleCase(argc, argv);
    if (name.empty()) {
        runAlone(argv);
    }
    const std::string base = resultsFolder(argv[1]) + '/' + vimble::test::caseResultFileName(name);
    struct stat binary {};
    struct stat recorded {};
    if (::stat(argv[1], &binary) != 0 || ::stat(base.c_str(), &recorded) != 0 ||
        !newerOrSame(recorded, binary)) {
        runAlone(argv);
    }
    std::string status;
    std::ifstream(base) >> status;
    printFile(base + ".out");
    if (status == "passed") {
        return 0;
    }
    if (status == "skipped") {
        // CTest's skip pattern for these entries.
        std::cout << "[  SKIPPED ] " << name << '\n';
        return 0;
    }
    std::cout << "[  FAILED  ] " << name
              << " (run with its binary's other cases; alone: " << argv[1] << ' ' << filterOption
              << name << ")\n";
    return 1;
}
