/*
 * Fetches the version feed's bytes with one hand-built HTTPS GET per call. fetch creates a
 * FeedExchange, which writes the request once TLS is up, counts each read against one budget,
 * parses the head and then the body by Content-Length, by chunks or until the server closes. Its
 * end() reports through the Finished callback only once. A separate task sleeps for the total
 * time-out and abandons the exchange. fetch waits for the callback's result, stops that task, and
 * deletes the exchange through the event loop.
 */
#include "OrlinCommerceUpdates/SiteUpdateFeed.h"

#include "OrlinCommerceUpdates/UpdateSite.h"
#include "OrlinCommerceUpdatesCore/UpdateManifest.h"

#include "Platform/Async/OneShot.h"
#include "Platform/Async/TaskHandle.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

namespace vimble {
namespace {

// One GET over a TLS socket of our own. Qt's network manager reads a response's head without any
// bound before it tells its caller anything, so a feed that sent header lines without end would
// grow the process until a time-out; here every byte of the response counts against one budget:
// the head at most headByteLimit, head and body together at most that and the document's limit.
// Nothing is kept or sent besides the request: no cookie, no cache, no redirect followed.
class FeedExchange {
public:
    using Finished = std::function<void(Result<QByteArray, UpdateFailure>)>;

    // Builds the TLS setup and the whole request text first. Nothing is sent until the handshake
    // completes.
    FeedExchange(const QUrl& address, const QList<QSslCertificate>& extraCas,
                 std::chrono::milliseconds transferTimeout, Finished finished)
        : m_finished(std::move(finished)) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // Set explicitly: Qt's default configuration does not read SSL_CERT_FILE and may differ.
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extraCas);
        m_socket.setSslConfiguration(tls);
        m_socket.setProxy(QNetworkProxy::NoProxy);

        const int port = address.port(443);
        QByteArray host = address.host(QUrl::FullyEncoded).toLatin1();
        // The decoded host holds a colon only for an IPv6 literal, which HTTP requires in
        // brackets.
        if (address.host().contains(QLatin1Char(':'))) {
            host = '[' + host + ']';
        }
        if (port != 443) {
            host += ':' + QByteArray::number(port);
        }
        // The path and query are sent in their percent-encoded form, as the request target needs.
        QByteArray target = address.path(QUrl::FullyEncoded).toLatin1();
        if (address.hasQuery()) {
            target += '?' + address.query(QUrl::FullyEncoded).toLatin1();
        }
        // Connection: close makes the server end the connection after its response, which the
        // until-close framing relies on.
        const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                                   "\r\nUser-Agent: Orlin\r\nAccept: application/json\r\n"
                                   "Accept-Language: *\r\nConnection: close\r\n\r\n";

        // The timer is restarted on every read in receive(), so it measures time without data, not
        // the whole transfer.
        m_silence.setSingleShot(true);
        m_silence.setInterval(static_cast<int>(transferTimeout.count()));
        QObject::connect(&m_silence, &QTimer::timeout, &m_socket,
                         [this] { end(UpdateFailure::unreachable); });
        // The request is written only after the handshake has verified the peer.
        QObject::connect(&m_socket, &QSslSocket::encrypted, &m_socket,
                         [this, request] { m_socket.write(request); });
        QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket, [this] { receive(); });
        QObject::connect(&m_socket, &QAbstractSocket::disconnected, &m_socket,
                         [this] { closedByServer(); });
        // A remote close is left to the disconnected handler, because closedByServer may still
        // finish successfully when the body runs until close.
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &m_socket,
                         [this](QAbstractSocket::SocketError error) {
                             if (error != QAbstractSocket::RemoteHostClosedError) {
                                 end(UpdateFailure::unreachable);
                             }
                         });
        m_silence.start();
        // The decoded host name is what the certificate is checked against.
        m_socket.connectToHostEncrypted(address.host(), static_cast<quint16>(port));
    }

    // Ends the exchange as unreachable unless it has ended already.
    void abandon() { end(UpdateFailure::unreachable); }

private:
    // head lasts until the blank line, and readHead then picks one of the three body framings.
    enum class Framing { head, length, chunked, untilClose };

    // Reads whatever has arrived and parses after each piece. After the end, bytes are drained and
    // dropped.
    void receive() {
        if (m_ended) {
            m_socket.readAll();
            return;
        }
        m_silence.start();
        // Never more than the budget left, so that nothing past it is ever held.
        const qint64 budget = SiteUpdateFeed::headByteLimit + UpdateManifest::byteLimit;
        while (!m_ended && m_socket.bytesAvailable() > 0) {
            // Still having data to read once the budget is spent means the response is too large.
            if (m_received >= budget) {
                end(UpdateFailure::unreadable);
                return;
            }
            // Each read takes at most 16384 bytes and never more than what is left. For example,
            // with 100 bytes left it reads 100, and any further byte then fails at the check
            // above.
            const QByteArray data = m_socket.read(std::min<qint64>(budget - m_received, 16384));
            if (data.isEmpty()) {
                break;
            }
            m_received += data.size();
            m_pending += data;
            parse();
        }
    }

    // Consumes m_pending. The head is parsed first, and any body bytes that arrived with it are
    // handled in the same call.
    void parse() {
        if (m_framing == Framing::head) {
            const qsizetype end = m_pending.indexOf("\r\n\r\n");
            if (end < 0) {
                // With no terminator yet, the exchange waits unless the buffer has already passed
                // the head limit.
                if (m_pending.size() > SiteUpdateFeed::headByteLimit) {
                    this->end(UpdateFailure::unreadable);
                }
                return;
            }
            // end + 4 is the head's length including the blank line. For example, a terminator
            // found at 16381 gives 16385, which is over 16384 and fails.
            if (end + 4 > SiteUpdateFeed::headByteLimit) {
                this->end(UpdateFailure::unreadable);
                return;
            }
            // The body's first bytes stay in m_pending for the switch below.
            const QByteArray head = m_pending.left(end);
            m_pending.remove(0, end + 4);
            if (!readHead(head)) {
                return;
            }
        }
        switch (m_framing) {
        // The head is still incomplete, so there is nothing more to do until more data arrives.
        case Framing::head:
            return;
        case Framing::length:
            m_body += m_pending;
            m_pending.clear();
            // Bytes past Content-Length are dropped. For example, a length of 10 with 12 bytes
            // received truncates to 10. A length of 0 ends at once with an empty body.
            if (m_body.size() >= m_length) {
                m_body.truncate(m_length);
                end(m_body);
            }
            return;
        case Framing::untilClose:
            m_body += m_pending;
            m_pending.clear();
            // Until-close framing has no end marker, so only the size is checked here and
            // closedByServer delivers the body.
            if (m_body.size() > UpdateManifest::byteLimit) {
                end(UpdateFailure::unreadable);
            }
            return;
        case Framing::chunked:
            readChunks();
            return;
        }
    }

    // The status line and the framing of the body; false when the exchange ended here.
    bool readHead(const QByteArray& head) {
        // Lines are split on LF alone, and trimmed() removes the CR left at each line's end.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        // For "HTTP/1.1 200 OK" the split gives "HTTP/1.1", "200" and "OK". Any other status ends
        // the exchange as unreachable without reading the body.
        if (status.size() < 2 || !status[0].startsWith("HTTP/1.") || status[1] != "200") {
            end(UpdateFailure::unreachable);
            return false;
        }
        std::optional<qint64> length;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Lines with no colon, or with an empty name, are skipped.
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 parsed = value.toLongLong(&ok);
                // Repeated Content-Length fields must agree. For example, 10 and 10 pass, while 10
                // and 12 fail.
                if (!ok || parsed < 0 || (length && *length != parsed)) {
                    end(UpdateFailure::unreadable);
                    return false;
                }
                length = parsed;
            } else if (name == "transfer-encoding") {
                // Only the value "chunked" alone is accepted. A list such as "gzip, chunked"
                // fails.
                if (value.toLower() != "chunked") {
                    end(UpdateFailure::unreadable);
                    return false;
                }
                chunked = true;
            }
        }
        // Chunked framing wins when both fields appear.
        if (chunked) {
            m_framing = Framing::chunked;
        } else if (length) {
            // A declared length over the document's limit fails before any body is read.
            if (*length > UpdateManifest::byteLimit) {
                end(UpdateFailure::unreadable);
                return false;
            }
            m_length = *length;
            m_framing = Framing::length;
        } else {
            // With neither field, the body runs until the server closes.
            m_framing = Framing::untilClose;
        }
        return true;
    }

    // Each chunk is "hex size[;extension]", CRLF, data, CRLF. For example, "1a\r\n" followed by 26
    // bytes and "\r\n". A zero size is followed by trailer lines and an empty line.
    void readChunks() {
        for (;;) {
            const qsizetype lineEnd = m_pending.indexOf("\r\n");
            if (lineEnd < 0) {
                return;
            }
            if (m_trailers) {
                // Trailer lines until an empty one; what they say is not used.
                m_pending.remove(0, lineEnd + 2);
                // The empty line after the trailers completes the message.
                if (lineEnd == 0) {
                    end(m_body);
                    return;
                }
                continue;
            }
            // Chunk extensions after ';' are ignored.
            const QByteArray sizeText = m_pending.left(lineEnd).split(';').value(0).trimmed();
            bool ok = false;
            // The size is read in base 16, so "1a" gives 26.
            const qint64 size = sizeText.toLongLong(&ok, 16);
            if (!ok || size < 0 || size > UpdateManifest::byteLimit) {
                end(UpdateFailure::unreadable);
                return;
            }
            if (size == 0) {
                m_pending.remove(0, lineEnd + 2);
                m_trailers = true;
                continue;
            }
            // Waits until the size line, the data and the two bytes after it are all buffered.
            if (m_pending.size() < lineEnd + 2 + size + 2) {
                return;
            }
            m_body += m_pending.mid(lineEnd + 2, size);
            m_pending.remove(0, lineEnd + 2 + size + 2);
            // Chunk sizes are limited one by one above, and here the body they add up to is
            // limited as well.
            if (m_body.size() > UpdateManifest::byteLimit) {
                end(UpdateFailure::unreadable);
                return;
            }
        }
    }

    // Reading first makes sure bytes that arrived just before the close are parsed.
    void closedByServer() {
        // What came before the close may not have been read yet.
        receive();
        // A close ends the body successfully only in until-close framing. Otherwise the response
        // was cut short.
        if (m_framing == Framing::untilClose) {
            end(m_body);
            return;
        }
        end(UpdateFailure::unreachable);
    }

    // m_ended keeps the first result. Later calls from the timer, the socket or abandon() do
    // nothing.
    void end(Result<QByteArray, UpdateFailure> result) {
        if (m_ended) {
            return;
        }
        m_ended = true;
        m_silence.stop();
        // The socket may be inside one of its own signals: it goes through the event loop.
        QMetaObject::invokeMethod(&m_socket, &QAbstractSocket::abort, Qt::QueuedConnection);
        // The callback runs last, after the timer has stopped and the abort has been queued.
        m_finished(std::move(result));
    }

    Finished m_finished;
    QSslSocket m_socket;
    QTimer m_silence;
    Framing m_framing = Framing::head;
    // Bytes read but not yet consumed by the head or chunk parser.
    QByteArray m_pending;
    QByteArray m_body;
    // The Content-Length value, used only in length framing.
    qint64 m_length = 0;
    // Every byte read, head included, counted against the budget in receive().
    qint64 m_received = 0;
    // Set after the zero-size chunk, while the trailer lines are being skipped.
    bool m_trailers = false;
    bool m_ended = false;
};

} // namespace

SiteUpdateFeed::SiteUpdateFeed(QUrl origin, QList<QSslCertificate> extraCaCertificates,
                               UpdateFetchLimits limits, ContinuousClock& clock)
    : m_origin(std::move(origin))
    , m_extraCaCertificates(std::move(extraCaCertificates))
    , m_limits(limits)
    , m_clock(clock) {}

QUrl SiteUpdateFeed::address() const {
    return updateFeedAddress(m_origin);
}

// An origin that fails validation yields unreachable without any connection being made.
QCoro::Task<Result<QByteArray, UpdateFailure>> SiteUpdateFeed::fetch() {
    if (!isValidUpdateOrigin(m_origin)) {
        co_return UpdateFailure::unreachable;
    }
    OneShot<Result<QByteArray, UpdateFailure>> done;
    // Deleted later: its socket may still be inside the signal that ended the exchange.
    auto* exchange = new FeedExchange(
        address(), m_extraCaCertificates, m_limits.transferTimeout,
        [done](Result<QByteArray, UpdateFailure> result) { done.deliver(std::move(result)); });
    // If the total time-out passes first, abandon() ends the exchange as unreachable. If the
    // exchange has already ended, abandon() does nothing.
    auto deadline = startTask([&clock = m_clock, total = m_limits.totalTimeout,
                               exchange](CancellationToken token) -> QCoro::Task<> {
        co_await clock.sleep(total, token);
        exchange->abandon();
    });
    const Result<QByteArray, UpdateFailure> result = co_await done.wait();
    // The deadline task is stopped and awaited before the exchange is deleted, so the task never
    // touches a deleted exchange.
    deadline.cancel();
    co_await deadline.finished();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exchange] { delete exchange; }, Qt::QueuedConnection);
    co_return result;
}

} // namespace vimble
