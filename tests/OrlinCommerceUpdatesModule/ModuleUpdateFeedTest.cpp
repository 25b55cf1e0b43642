#include "OrlinCommerceUpdates/ModuleUpdateFeed.h"

#include "Platform/Async/BlockingWait.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;

// This binary links no network library: whatever of it is mapped came with the module.
bool networkLibraryMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Network.so");
}

struct UnusableModuleCase {
    const char* name;
    // Within a folder that holds a copy of the real module, current while the feed opens it; none:
    // a library the process has loaded already, which has no such entry.
    const char* path;
};

QByteArray loadedLibraryPath() {
    Dl_info info{};
    return ::dladdr(reinterpret_cast<void*>(&qVersion), &info) != 0 ? QByteArray(info.dli_fname)
                                                                    : QByteArray();
}

class UnusableNetworkModuleTest : public testing::TestWithParam<UnusableModuleCase> {};

// Every fetch is unreachable; nothing is loaded from the current folder, nothing crashes.
TEST_P(UnusableNetworkModuleTest, EveryFetchIsUnreachable) {
    const fs::path dir = test::makeTempDir("network-module");
    fs::copy_file(VIMBLE_NETWORK_MODULE, dir / ModuleUpdateFeed::moduleFileName);
    std::ofstream(dir / "garbage.so") << "not a shared object";
    const char* asked = GetParam().path;
    const QByteArray path = asked == nullptr ? loadedLibraryPath() : QByteArray(asked);
    ASSERT_FALSE(path.isEmpty());
    ModuleUpdateFeed feed(QUrl(QStringLiteral("https://127.0.0.1:1")),
                          asked != nullptr && path.startsWith('/') ? QByteArray(dir.c_str()) + path
                                                                   : path);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const auto first = waitBlocking(feed.fetch());
    fs::current_path(before);
    const auto second = waitBlocking(feed.fetch());

    ASSERT_FALSE(first);
    EXPECT_EQ(first.error(), UpdateFailure::unreachable);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), UpdateFailure::unreachable);
    EXPECT_FALSE(networkLibraryMapped());
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableNetworkModuleTest,
                         testing::Values(UnusableModuleCase{"Missing",
                                                            "/missing/vimble-network.so"},
                                         UnusableModuleCase{"NotAModule", "/garbage.so"},
                                         UnusableModuleCase{"RelativeName", "vimble-network.so"},
                                         UnusableModuleCase{"WithoutTheEntry", nullptr}),
                         test::caseName);

// A listening socket on the loopback that counts the connections made to it.
class CountingListener {
public:
    CountingListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            pollfd wait{m_fd, POLLIN, 0};
            while (!m_stop && ::poll(&wait, 1, 50) >= 0) {
                if ((wait.revents & POLLIN) != 0) {
                    const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (peer >= 0) {
                        ++m_accepted;
                        // Closed at once: no TLS, so the fetch fails after reaching us.
                        ::close(peer);
                    }
                }
            }
        });
    }
    ~CountingListener() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] int accepted() const { return m_accepted; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

// The network libraries come with the first fetch, through the module, whose feed then reaches
// the origin; a peer that speaks no TLS reads as unreachable.
TEST(ModuleUpdateFeed, TheFirstFetchOpensTheModuleWhoseFeedReachesTheOrigin) {
    CountingListener listener;
    ASSERT_NE(listener.port(), 0);
    ModuleUpdateFeed feed(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(listener.port())),
                          QByteArrayLiteral(VIMBLE_NETWORK_MODULE));
    EXPECT_FALSE(networkLibraryMapped()) << "nothing before the first fetch";

    const auto answer = waitBlocking(feed.fetch());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), UpdateFailure::unreachable);
    EXPECT_TRUE(networkLibraryMapped());
    EXPECT_GE(listener.accepted(), 1) << "the module's feed connected to the origin";

    const int before = listener.accepted();
    const auto again = waitBlocking(feed.fetch());
    ASSERT_FALSE(again);
    EXPECT_GT(listener.accepted(), before) << "the same module serves the next fetch";
}

} // namespace
} // namespace vimble
