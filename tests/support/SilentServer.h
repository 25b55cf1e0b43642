#pragma once

#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace vimble::test {

// A sound server that takes connections into its queue and never says a word: what a stalled
// server looks like to a client.
class SilentServer {
public:
    SilentServer() {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = m_dir.filePath(QStringLiteral("silent.sock")).toLocal8Bit();
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        m_ok = m_fd >= 0 &&
               ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(m_fd, 16) == 0;
        m_address = "unix:" + path.toStdString();
    }
    ~SilentServer() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    // The address for PULSE_SERVER.
    [[nodiscard]] const char* address() const { return m_address.c_str(); }

private:
    QTemporaryDir m_dir;
    int m_fd = -1;
    bool m_ok = false;
    std::string m_address;
};

} // namespace vimble::test
