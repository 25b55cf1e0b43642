/*
 * Records each GoogleTest case's outcome as a file in a fresh results folder, and sends the case's
 * stdout and stderr to a sibling ".out" file while it runs. The constructor empties the folder and
 * keeps duplicates of the process's output descriptors. OnTestStart redirects output to the case
 * file, and OnTestEnd restores it before writing the status. The destructor restores output and
 * closes the kept duplicates.
 */
#include "support/CaseResultRecorder.h"

#include "support/CaseResultFile.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vimble::test {
namespace {

// Both the C++ streams and C stdio are flushed before descriptors are swapped, so buffered text
// lands in the file it was written under rather than the next one.
void flushOutput() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

CaseResultRecorder::CaseResultRecorder(std::filesystem::path folder)
    : m_folder(std::move(folder)) {
    // Wiping the folder keeps an earlier run's case files from being read as this run's.
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    m_savedOut = ::dup(STDOUT_FILENO);
    m_savedErr = ::dup(STDERR_FILENO);
    if (m_savedOut < 0 || m_savedErr < 0) {
        throw std::runtime_error("cannot keep the test's output");
    }
}

CaseResultRecorder::~CaseResultRecorder() {
    restoreOutput();
    ::close(m_savedOut);
    ::close(m_savedErr);
}

std::filesystem::path CaseResultRecorder::caseFile(const testing::TestInfo& info) const {
    // A suite "A/B" with case "C/0" becomes "A+B.C+0".
    return m_folder / caseResultFileName(std::string(info.test_suite_name()) + '.' + info.name());
}

// The case's output (its log lines and GoogleTest's failure messages) goes to its own file, for
// its entry to show as if it had run alone.
void CaseResultRecorder::OnTestStart(const testing::TestInfo& info) {
    flushOutput();
    const std::string path = caseFile(info).string() + ".out";
    // If the open fails, output stays on the process's own descriptors and m_caseOutput stays
    // negative, so restoreOutput does nothing.
    m_caseOutput = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_caseOutput >= 0) {
        ::dup2(m_caseOutput, STDOUT_FILENO);
        ::dup2(m_caseOutput, STDERR_FILENO);
    }
}

void CaseResultRecorder::OnTestEnd(const testing::TestInfo& info) {
    restoreOutput();
    const testing::TestResult* result = info.result();
    const char* status = result->Failed() ? "failed" : result->Skipped() ? "skipped" : "passed";
    // Written last and whole: the entry reads a case as run only once this file is there.
    const std::filesystem::path file = caseFile(info);
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream out(partial);
        out << status << '\n';
    }
    // The rename replaces the file in one step, so a reader sees either no file or the whole
    // status line.
    std::filesystem::rename(partial, file);
}

void CaseResultRecorder::restoreOutput() {
    if (m_caseOutput < 0) {
        return;
    }
    flushOutput();
    ::dup2(m_savedOut, STDOUT_FILENO);
    ::dup2(m_savedErr, STDERR_FILENO);
    ::close(m_caseOutput);
    // Resetting to -1 makes the later calls from OnTestEnd or the destructor do nothing.
    m_caseOutput = -1;
}

// Looks for failures recorded outside any case, for the whole program or for a suite. No case file
// shows these.
bool CaseResultRecorder::failedOutsideCases() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    if (unit.ad_hoc_test_result().Failed()) {
        return true;
    }
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        if (unit.GetTestSuite(i)->ad_hoc_test_result().Failed()) {
            return true;
        }
    }
    return false;
}

} // namespace vimble::test
