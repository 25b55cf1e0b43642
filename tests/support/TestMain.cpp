// Shared main of every test binary.

#include "support/CaseResultRecorder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#if defined(VIMBLE_TEST_APP_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(VIMBLE_TEST_APP_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

bool onlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

#if defined(VIMBLE_TEST_E2E)
// Re-runs this binary inside a private X session unless it already is in one.
static void enterXSession(int argc, char** argv) {
    if (onlyListing(argc, argv) || std::getenv("VIMBLE_XSESSION") != nullptr) {
        return;
    }
    std::vector<char*> args{const_cast<char*>("bash"), const_cast<char*>(VIMBLE_XSESSION_RUNNER)};
    for (int i = 0; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    ::execvp("bash", args.data());
    std::perror("exec xsession-run");
    std::exit(2);
}
#endif

int main(int argc, char** argv) {
#if defined(VIMBLE_TEST_E2E)
    enterXSession(argc, argv);
#endif
    testing::InitGoogleTest(&argc, argv);
    if (onlyListing(argc, argv)) {
        return RUN_ALL_TESTS();
    }
    // Every case in this one process, each one's result kept for its own CTest entry
    // (TestCaseResult.cpp). A case's failure is reported there, not here.
    bool recording = false;
    if (const char* folder = std::getenv("VIMBLE_TEST_RESULTS"); folder != nullptr && *folder) {
        testing::UnitTest::GetInstance()->listeners().Append(
            new vimble::test::CaseResultRecorder(folder));
        ::unsetenv("VIMBLE_TEST_RESULTS");
        recording = true;
    }
    vimble::test::TestHome home;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    TestApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // Background work still running when the last test ended delivers its results, so that the
    // tasks waiting for them finish rather than stay suspended at exit (the leak checker's
    // findings). Bounded: a test that left work blocked must not hang the run.
    QThreadPool::globalInstance()->waitForDone(5000);
    for (int round = 0; round < 10; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (recording) {
        return vimble::test::CaseResultRecorder::failedOutsideCases() ? 1 : 0;
    }
    return result;
}
