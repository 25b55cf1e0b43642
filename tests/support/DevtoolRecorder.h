#pragma once

// The devtool's record command run in the background by end-to-end tests; the test target
// defines VIMBLE_DEVTOOL_PATH.

#include "support/ProgramChecks.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

namespace vimble::test {

// `record` in the background: lines to its stdin, its output read as it comes.
class Recorder {
public:
    explicit Recorder(const QStringList& args) {
        m_process.start(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                        QStringList{QStringLiteral("record")} + args);
        m_process.waitForStarted();
    }
    ~Recorder() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    void send(const char* line) {
        m_process.write(QByteArray(line) + '\n');
        m_process.waitForBytesWritten();
    }
    void closeInput() { m_process.closeWriteChannel(); }

    // Waits until `count` lines equal `line` (or begin with it, when it ends in a space).
    bool waitForLine(const QString& line, int count = 1) {
        waitFor([&] {
            m_process.waitForReadyRead(20);
            m_out += QString::fromUtf8(m_process.readAllStandardOutput());
            return matching(line) >= count || m_process.state() == QProcess::NotRunning;
        });
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return matching(line) >= count;
    }
    int finish() {
        m_process.waitForFinished(int(std::chrono::milliseconds(kProgramBound).count()));
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void kill() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
    [[nodiscard]] QStringList lines() const {
        return m_out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    [[nodiscard]] std::string out() const { return m_out.toStdString(); }

private:
    [[nodiscard]] int matching(const QString& wanted) const {
        int found = 0;
        for (const QString& line : lines()) {
            if (wanted.endsWith(QLatin1Char(' ')) ? line.startsWith(wanted) : line == wanted) {
                ++found;
            }
        }
        return found;
    }

    QProcess m_process;
    QString m_out;
};

} // namespace vimble::test
