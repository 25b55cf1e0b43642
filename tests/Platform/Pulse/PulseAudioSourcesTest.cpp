// Runs against the private server of tests/support/pulse-run: a null sink "vsink" (whose monitor
// is no microphone) and the microphone "vmic".

#include "Platform/Pulse/PulseAudioSources.h"
#include "support/SilentServer.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace vimble {
namespace {

// Sets an environment variable for one scope and restores it afterwards: to the old value if there
// was one, otherwise by unsetting it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name) {
        // getenv's pointer may no longer be valid once setenv runs, so the old value is copied
        // now.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass string
    // literals.
    const char* m_name;
    // Empty when the variable was unset, which makes the destructor remove it rather than set it.
    std::optional<std::string> m_old;
};

// The server has vsink's monitor and vmic, so exactly one id means monitors are filtered out, and
// every listed microphone must carry a display name.
TEST(PulseAudioSources, listsMicrophonesButNoMonitors) {
    PulseAudioSources audio;
    const auto sources = audio.sources();
    ASSERT_TRUE(sources.hasValue()) << rawValue(sources.error()).toStdString();
    QStringList ids;
    for (const AudioSource& source : *sources) {
        ids << source.id;
        EXPECT_FALSE(source.name.isEmpty()) << source.id.toStdString();
    }
    EXPECT_EQ(ids, QStringList{QStringLiteral("vmic")});
}

// Any non-empty id passes; which source the server picks as default is not fixed here.
TEST(PulseAudioSources, namesTheServersDefaultSource) {
    PulseAudioSources audio;
    const auto id = audio.defaultSourceId();
    ASSERT_TRUE(id.hasValue());
    EXPECT_FALSE(id->isEmpty());
}

TEST(PulseAudioSources, noServerIsAnErrorNotAnEmptyList) {
    // PULSE_SERVER points at a socket that does not exist; it is set before PulseAudioSources is
    // made and restored when `server` goes out of scope.
    const ScopedEnvironment server("PULSE_SERVER", "unix:/nonexistent/vimble-no-server");
    PulseAudioSources audio;
    const auto sources = audio.sources();
    ASSERT_FALSE(sources.hasValue());
    // A failed connection must not look like a machine with no microphones, for either question.
    EXPECT_EQ(sources.error(), PulseError::serverUnavailable);
    const auto id = audio.defaultSourceId();
    ASSERT_FALSE(id.hasValue());
    EXPECT_EQ(id.error(), PulseError::serverUnavailable);
}

TEST(PulseAudioSources, aServerThatNeverAnswersIsUnavailableAfterABoundedWait) {
    test::SilentServer silent;
    ASSERT_TRUE(silent.ok());
    const ScopedEnvironment server("PULSE_SERVER", silent.address());
    struct Asked {
        const char* what;
        std::function<bool()> unavailable;
    };
    const Asked questions[] = {
        {"sources", [] { return !PulseAudioSources().sources().hasValue(); }},
        {"default source", [] { return !PulseAudioSources().defaultSourceId().hasValue(); }},
    };
    for (const Asked& question : questions) {
        // Without a bound the question never returns: it is asked on a thread of its own so
        // that the test can say so instead of hanging.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> answered = answer->get_future();
        std::thread([answer, ask = question.unavailable] { answer->set_value(ask()); }).detach();
        // Ten seconds bounds the wait, and the answer must be an error, never a list from a server
        // that said nothing.
        ASSERT_EQ(answered.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << question.what << ": still waiting for the server";
        EXPECT_TRUE(answered.get()) << question.what;
    }
}

// The devtool prints one line per microphone, id then description; more than five characters means
// some text follows `vmic `.
TEST(PulseAudioSources, devtoolListsNameAndDescription) {
    QProcess devtool;
    devtool.start(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                  {QStringLiteral("mic"), QStringLiteral("list")});
    ASSERT_TRUE(devtool.waitForFinished(30000));
    EXPECT_EQ(devtool.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(devtool.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("vmic "))) << lines[0].toStdString();
    EXPECT_GT(lines[0].size(), 5);
}

} // namespace
} // namespace vimble
