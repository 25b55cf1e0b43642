#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace vimble::test {

// Records each case's status and output in a folder, for the cases' own CTest entries when the
// binary runs all its cases in one process (TestCaseResult.cpp). The folder is
// emptied first: a case missing from it did not run here.
class CaseResultRecorder : public testing::EmptyTestEventListener {
public:
    explicit CaseResultRecorder(std::filesystem::path folder);
    ~CaseResultRecorder() override;
    CaseResultRecorder(const CaseResultRecorder&) = delete;
    CaseResultRecorder& operator=(const CaseResultRecorder&) = delete;

    void OnTestStart(const testing::TestInfo& info) override;
    void OnTestEnd(const testing::TestInfo& info) override;

    // Whether the run failed other than in a case (a suite's set-up, the environment): no case's
    // entry would report that.
    [[nodiscard]] static bool failedOutsideCases();

private:
    [[nodiscard]] std::filesystem::path caseFile(const testing::TestInfo& info) const;
    void restoreOutput();

    std::filesystem::path m_folder;
    int m_savedOut = -1;
    int m_savedErr = -1;
    int m_caseOutput = -1;
};

} // namespace vimble::test
