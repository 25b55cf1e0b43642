/*
 * Repeatedly starts a capture-writer child process in one folder and kills it with SIGKILL after a
 * random delay, then lets one last writer run to the end. It then checks the folder. It must hold
 * exactly captureCount PNG captures that pass ArtifactTransfer::validate. Besides those, it may
 * hold only reservation markers and ".capture-" temporaries. After sweepStaleFiles runs with a
 * clock two days ahead, only the captures may remain.
 */
#include "CaptureInfrastructure/ArtifactTransfer.h"
#include "CaptureInfrastructure/StaleFileSweep.h"

#include "StoreFixtures.h"
#include "support/TestEnvironment.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;

constexpr int captureCount = 50;

// Starts the writer and returns once it has begun writing.
pid_t startWriter(const fs::path& folder) {
    // The child's stdout becomes the pipe's write end, so the parent's one-byte read blocks until
    // the writer reports that it has begun.
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ready[1], STDOUT_FILENO);
        ::close(ready[0]);
        ::close(ready[1]);
        ::execl(VIMBLE_CAPTURE_WRITER_CHILD, VIMBLE_CAPTURE_WRITER_CHILD, folder.c_str(),
                std::to_string(captureCount).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // The parent closes its own write end first. If the child dies or exec fails with 127 before
    // writing, read then returns at end of file instead of hanging.
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    return child;
}

// The size check keeps compare's start position inside the name.
bool isCapture(const std::string& name) {
    return name.rfind("Crash ", 0) == 0 && name.size() > 4 &&
           name.compare(name.size() - 4, 4, ".png") == 0;
}

bool isLeftover(const std::string& name) {
    const bool marker = name.rfind(".Crash ", 0) == 0 && name.size() > 12 &&
                        name.compare(name.size() - 12, 12, ".reservation") == 0;
    return marker || name.rfind(".capture-", 0) == 0;
}

// Every name must be either a capture that validates or an allowed leftover. The count must equal
// captureCount exactly, so a lost or doubled capture fails.
void expectOnlyValidCaptures(const fs::path& folder, bool leftoversAllowed) {
    int captures = 0;
    for (const std::string& name : test::folderNames(folder)) {
        if (isCapture(name)) {
            ++captures;
            const CaptureArtifact artifact(
                ArtifactID::generate(),
                QUrl::fromLocalFile(QString::fromStdString((folder / name).string())),
                ArtifactContentType::image(ImageFormat::png), 0, 1);
            EXPECT_EQ(ArtifactTransfer::validate(artifact), (Result<void, ArtifactTransferError>()))
                << name;
        } else {
            EXPECT_TRUE(leftoversAllowed && isLeftover(name)) << "unexpected " << name;
        }
    }
    EXPECT_EQ(captures, captureCount);
}

// Each run starts a writer process; 60 keep the test affordable on a small CI machine, and
// VIMBLE_CRASH_RUNS asks for a long run (400 or more) when the writer changes.
int crashRuns() {
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("VIMBLE_CRASH_RUNS", &ok);
    // An unset, unparsable, zero or negative value falls back to 60 runs.
    return ok && runs > 0 ? runs : 60;
}

TEST(CrashTest, AWriterKilledAtRandomPointsLeavesOnlyCompleteCapturesAndSweepableLeftovers) {
    const fs::path folder = test::makeTempDir();
    // The fixed seed makes the sequence of kill delays the same on every run of the test.
    QRandomGenerator random(20240307);
    int kills = 0;
    const int runs = crashRuns();
    for (int run = 0; run < runs; ++run) {
        const pid_t child = startWriter(folder);
        ASSERT_GT(child, 0);
        // The delay is drawn from 0 up to just under 30 ms, so kills land at spread points in the
        // writer's work.
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(0, 30'000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A writer that exited on its own had already finished every capture, so further kills
        // would test nothing and the loop stops. Only killed runs are counted.
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the writer failed";
            break;
        }
        ++kills;
    }
    // Let a last writer finish whatever is missing.
    const pid_t child = startWriter(folder);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // At least one writer must have been killed mid-run, or no crash path was exercised.
    EXPECT_GT(kills, 0);

    expectOnlyValidCaptures(folder, true);

    // Two days later every leftover is old enough to go.
    const QDateTime later = QDateTime::currentDateTime().addDays(2);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    // Sweeps again until a pass returns an empty list.
    while (!sweepStaleFiles(url, later).isEmpty()) {
    }
    expectOnlyValidCaptures(folder, false);
}

} // namespace
} // namespace vimble
