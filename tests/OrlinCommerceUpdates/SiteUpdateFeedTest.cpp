/*
 * Tests the HTTPS fetch of the update feed against a loopback server the test fully controls.
 * makeCertificate runs the openssl tool to make self-signed certificates once per suite.
 * FeedServer parses and records each request and answers with whatever its replaceable `answer`
 * function returns, including stalls, byte-by-byte bodies and endless headers. The cases cover a
 * full check through UpdateChecker, the body-size limit, status handling, redirects and cookies
 * that are never followed or kept, both time-outs, the header limit, and that only a verified
 * https origin is contacted.
 */
#include "OrlinCommerceUpdates/SiteUpdateFeed.h"
#include "OrlinCommerceUpdates/UpdateChecker.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/Storage/InMemoryUserDefaults.h"

#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vimble {
namespace {

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// A fresh self-signed certificate for `subject` with the given subjectAltName.
TestCertificate makeCertificate(const QString& name, const QString& subject,
                                const QString& altName) {
    // Each call gets its own temporary folder. The result is a two-day EC P-256 certificate whose
    // key has no passphrase (-nodes).
    const QString dir = QString::fromStdString(test::makeTempDir("cert").string());
    const QString certPath = dir + QStringLiteral("/") + name + QStringLiteral(".pem");
    const QString keyPath = dir + QStringLiteral("/") + name + QStringLiteral(".key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), subject,
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altName,
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    // Failures here are EXPECTs because gtest's ASSERT macros work only in functions returning
    // void.
    EXPECT_TRUE(openssl.waitForFinished(30'000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    EXPECT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    return {QSslCertificate(certFile.readAll(), QSsl::Pem),
            QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
}

struct Request {
    QByteArray requestLine;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

// What the server does with a request: the bytes to answer with and whether to close after them.
// A `dribble` answer sends its body one byte every 50 ms after the head.
struct Answer {
    QByteArray head;
    QByteArray body;
    bool dribble = false;
    // The server reads the request but never writes anything, so the client is left to its
    // time-outs.
    bool stall = false;
    // After the head, header lines without end, as fast as the client takes them.
    bool endlessHeaders = false;
};

// A 200 with a JSON type and an exact Content-Length, closed by the server after the body.
Answer ok(const QByteArray& body, const QByteArray& extraHeaders = {}) {
    return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n" + extraHeaders +
                "Connection: close\r\n\r\n",
            body};
}

// The body is itself a valid document, so only the status line decides whether the fetch fails.
Answer status(const QByteArray& line, const QByteArray& extraHeaders = {}) {
    const QByteArray body = R"({"format":1,"apps":{"vimble":"9.9"}})";
    return {"HTTP/1.1 " + line + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
                extraHeaders + "Connection: close\r\n\r\n",
            body};
}

// A loopback server on 127.0.0.1: HTTPS with the given certificate, or plain HTTP without one.
class FeedServer {
public:
    // With a certificate it serves TLS and never asks the client for one (VerifyNone). Without one
    // it serves plain TCP, and m_plain makes every arrival get a 400. Port 0 lets the system pick
    // a free port.
    explicit FeedServer(const std::optional<TestCertificate>& tls) {
        if (tls) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(tls->certificate);
            config.setPrivateKey(tls->key);
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(config);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
            m_plain = true;
        }
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable,
                         [this] { accept(); });
        EXPECT_TRUE(m_server->listen(QHostAddress::LocalHost, 0));
    }

    [[nodiscard]] QUrl origin() const {
        // Always https, even for the plain server, so a client that connects tries TLS and meets a
        // non-TLS reply.
        return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server->serverPort()));
    }

    std::function<Answer(const Request&)> answer = [](const Request&) {
        return ok(R"({"format":1,"apps":{"vimble":"1.3"}})");
    };
    QList<Request> requests;
    qint64 headerBytesSent = 0;

private:
    void accept() {
        // Drains every pending connection. Each connection gets its own buffer, held by shared
        // pointer so the readyRead lambda can grow it across calls.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (m_plain) {
                    // A plain HTTP server answers whatever arrives, here a TLS hello.
                    respond(socket, status("400 Bad Request"));
                    return;
                }
                // Waits until the blank line ending the head has arrived. The buffer is cleared
                // afterwards so a later request on the same connection starts fresh.
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                Request request;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                request.requestLine = lines.value(0).trimmed();
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
                }
                buffer->clear();
                requests.append(request);
                respond(socket, answer(request));
            });
            // The socket as context object ties the lambda's life to it, and deleteLater frees the
            // socket once the peer disconnects.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void respond(QTcpSocket* socket, const Answer& reply) {
        if (reply.stall) {
            return;
        }
        socket->write(reply.head);
        if (reply.endlessHeaders) {
            // Topped up whenever what is queued drains, until the client goes (or, so that a
            // client without a limit does not take the machine's memory, 256 MB are out).
            const QByteArray line = "X-Pad: " + QByteArray(1000, 'p') + "\r\n";
            auto* tls = qobject_cast<QSslSocket*>(socket);
            // For TLS, encryptedBytesToWrite counts data already encrypted but not yet sent, so
            // the two queues together bound what is buffered.
            const auto queued = [socket, tls] {
                return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
            };
            // Writes while connected until 256 KiB are queued or 256 << 20 bytes have been sent in
            // all. bytesWritten, and for TLS also encryptedBytesWritten, run it again as the queue
            // drains.
            const auto topUp = [this, socket, line, queued] {
                while (socket->state() == QAbstractSocket::ConnectedState &&
                       queued() < 256 * 1024 && headerBytesSent < 256 << 20) {
                    socket->write(line);
                    headerBytesSent += line.size();
                }
            };
            QObject::connect(socket, &QIODevice::bytesWritten, socket, topUp);
            if (tls) {
                QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, topUp);
            }
            topUp();
            return;
        }
        // An ordinary answer sends its body at once and closes. The close is what ends a body sent
        // without Content-Length.
        if (!reply.dribble) {
            socket->write(reply.body);
            socket->disconnectFromHost();
            return;
        }
        // The timer is a child of the socket, so it dies with it. `sent` is shared because the
        // lambda is stored as a copy. A 400-byte body dribbled this way takes 400 × 50 ms = 20 s.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = reply.body] {
            if (*sent < body.size()) {
                socket->write(body.mid((*sent)++, 1));
            } else {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(50);
    }

    std::unique_ptr<QTcpServer> m_server;
    bool m_plain = false;
};

class SiteUpdateFeedTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        trusted = std::make_unique<TestCertificate>(
            makeCertificate(QStringLiteral("trusted"), QStringLiteral("/CN=127.0.0.1"),
                            QStringLiteral("IP:127.0.0.1")));
        untrusted = std::make_unique<TestCertificate>(
            makeCertificate(QStringLiteral("untrusted"), QStringLiteral("/CN=127.0.0.1"),
                            QStringLiteral("IP:127.0.0.1")));
        wrongName = std::make_unique<TestCertificate>(
            makeCertificate(QStringLiteral("wrong-name"), QStringLiteral("/CN=feed.invalid"),
                            QStringLiteral("DNS:feed.invalid")));
    }
    static void TearDownTestSuite() {
        trusted.reset();
        untrusted.reset();
        wrongName.reset();
    }

    // The feed as the application makes it, trusting the test CAs besides the system's.
    [[nodiscard]] SiteUpdateFeed feedFor(const FeedServer& server,
                                         UpdateFetchLimits limits = {}) const {
        return SiteUpdateFeed(server.origin(), {trusted->certificate, wrongName->certificate},
                              limits);
    }

    static Result<QByteArray, UpdateFailure> fetch(SiteUpdateFeed& feed) {
        return waitBlocking(feed.fetch());
    }

    static inline std::unique_ptr<TestCertificate> trusted;
    static inline std::unique_ptr<TestCertificate> untrusted;
    static inline std::unique_ptr<TestCertificate> wrongName;
};

// Runs a whole check over real HTTPS. The default answer publishes 1.3 against the running 1.2.
// The offer's download link is a fixed path resolved against the origin, and the request must use
// the exact GET path and headers and carry no cookie.
TEST_F(SiteUpdateFeedTest, AnAnswerOfTheFeedBecomesTheOfferAndItsKeys) {
    FeedServer server(*trusted);
    InMemoryUserDefaults defaults;
    const UpdateDate now{UpdateSeconds{1'700'000'000}};
    UpdateChecker checker({QStringLiteral("vimble"), QStringLiteral("1.2"), server.origin()},
                          std::make_shared<SiteUpdateFeed>(feedFor(server)), defaults,
                          [now] { return now; });
    checker.checkIfDue();
    ASSERT_TRUE(checker.isChecking());
    EXPECT_EQ(waitBlocking(checker.runningCheck().result()), (Result<void, UpdateFailure>()));

    ASSERT_TRUE(checker.available());
    EXPECT_EQ(checker.available()->version, QStringLiteral("1.3"));
    EXPECT_EQ(checker.available()->download,
              server.origin().resolved(QUrl(QStringLiteral("/downloads/vimble-latest.deb"))));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("OrlinUpdateLastAnswer")), 1'700'000'000.0);
    EXPECT_EQ(defaults.string(QStringLiteral("OrlinUpdatePublished")), QStringLiteral("1.3"));

    ASSERT_EQ(server.requests.size(), 1);
    const Request& request = server.requests.first();
    EXPECT_EQ(request.requestLine, "GET /downloads/versions.json HTTP/1.1");
    EXPECT_EQ(request.headers.value("user-agent"), "Orlin");
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    EXPECT_EQ(request.headers.value("accept-language"), "*");
    EXPECT_FALSE(request.headers.contains("cookie"));
}

struct AnswerCase {
    const char* name;
    Answer answer;
    std::optional<UpdateFailure> failure;
};

QByteArray documentOfSize(qsizetype size) {
    const QByteArray head = R"({"format":1,"apps":{"vimble":"1.3"},"pad":")";
    // Pads a valid document to exactly `size` bytes: the head, then size minus the head length
    // minus 2 'x' characters, then the two closing characters.
    return head + QByteArray(size - head.size() - 2, 'x') + R"("})";
}

Answer dribbled(Answer answer) {
    answer.dribble = true;
    return answer;
}

// The first two cases pin the body limit at 65,536 bytes. A body without Content-Length is read
// until close, but 200,000 bytes that way exceed the limit. Every non-200 status, redirects
// included, fails as unreachable.
const AnswerCase kAnswers[] = {
    {"at the byte limit", ok(documentOfSize(65'536)), {}},
    {"one byte over", ok(documentOfSize(65'537)), UpdateFailure::unreadable},
    {"body until close",
     {"HTTP/1.0 200 ok\r\nContent-type: text/plain\r\n\r\n", R"({"format":1})"},
     {}},
    {"over without length",
     {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", QByteArray(200'000, ' ')},
     UpdateFailure::unreadable},
    {"moved permanently", status("301 Moved Permanently", "Location: /downloads/other.json\r\n"),
     UpdateFailure::unreachable},
    {"redirect to http",
     status("302 Found", "Location: http://127.0.0.1:1/downloads/versions.json\r\n"),
     UpdateFailure::unreachable},
    {"not found", status("404 Not Found"), UpdateFailure::unreachable},
    {"server error", status("500 Internal Server Error"), UpdateFailure::unreachable},
    {"no content",
     {"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", {}},
     UpdateFailure::unreachable},
};

class SiteUpdateFeedAnswers : public SiteUpdateFeedTest,
                              public testing::WithParamInterface<AnswerCase> {};

TEST_P(SiteUpdateFeedAnswers, OnlyA200WithinTheLimitIsADocument) {
    const AnswerCase& c = GetParam();
    FeedServer server(*trusted);
    server.answer = [&c](const Request&) { return c.answer; };
    SiteUpdateFeed feed = feedFor(server);

    const auto result = fetch(feed);
    if (c.failure) {
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), *c.failure);
    } else {
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(result.value(), c.answer.body);
    }
    EXPECT_EQ(server.requests.size(), 1) << "a redirect is never followed";
}

INSTANTIATE_TEST_SUITE_P(Cases, SiteUpdateFeedAnswers, testing::ValuesIn(kAnswers), test::caseName);

// The 302 carrying a cookie fails. The next two answers set another cookie, and none of the three
// recorded requests may carry one.
TEST_F(SiteUpdateFeedTest, CookiesAreNeitherKeptNorSent) {
    FeedServer server(*trusted);
    server.answer = [](const Request&) {
        return status("302 Found", "Set-Cookie: session=abc; Path=/\r\n"
                                   "Location: /downloads/versions.json\r\n");
    };
    SiteUpdateFeed feed = feedFor(server);
    EXPECT_FALSE(fetch(feed).hasValue());
    server.answer = [](const Request&) {
        return ok(R"({"format":1,"apps":{}})", "Set-Cookie: session=def; Path=/\r\n");
    };
    EXPECT_TRUE(fetch(feed).hasValue());
    EXPECT_TRUE(fetch(feed).hasValue());

    ASSERT_EQ(server.requests.size(), 3);
    for (const Request& request : server.requests) {
        EXPECT_FALSE(request.headers.contains("cookie")) << request.headers.value("cookie").data();
    }
}

TEST_F(SiteUpdateFeedTest, AStallEndsAtTheTimeOuts) {
    FeedServer server(*trusted);
    server.answer = [](const Request&) { return Answer{{}, {}, false, true}; };
    // No byte ever comes, so only the 300 ms limit can end this fetch. The second case sends a
    // byte every 50 ms, so its 5 s limit never fires and the 600 ms limit ends it long before the
    // 20 s the dribble would take.
    SiteUpdateFeed silent =
        feedFor(server, {std::chrono::milliseconds(300), std::chrono::seconds(60)});
    EXPECT_EQ(fetch(silent).error(), UpdateFailure::unreachable);

    // Data keeps coming, so only the limit on the whole transfer ends it.
    server.answer = [](const Request&) { return dribbled(ok(QByteArray(400, ' '))); };
    SiteUpdateFeed slow =
        feedFor(server, {std::chrono::milliseconds(5'000), std::chrono::milliseconds(600)});
    EXPECT_EQ(fetch(slow).error(), UpdateFailure::unreachable);
}

// A hostile feed that sends one header line after another without end, fast enough that the
// time-outs never end it: the fetch gives up once the head passes its limit, long before the
// server has sent much.
TEST_F(SiteUpdateFeedTest, HeadersWithoutEndAreCutOffAtTheirLimit) {
    FeedServer server(*trusted);
    server.answer = [](const Request&) {
        Answer endless{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", {}};
        endless.endlessHeaders = true;
        return endless;
    };
    // Both limits are long compared with how fast the padding flows, so the header-size limit,
    // reported as unreadable, is what ends the fetch.
    SiteUpdateFeed feed =
        feedFor(server, {std::chrono::milliseconds(3'000), std::chrono::seconds(10)});
    const auto result = fetch(feed);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), UpdateFailure::unreadable);
    // What the server got out before the fetch hung up: the limit and what the sockets buffer.
    EXPECT_LT(server.headerBytesSent, 32 * 1024 * 1024);
}

// The servers fail verification three ways: an unknown issuer, a trusted certificate for another
// host, and no TLS at all behind an https origin. Each must come out as unreachable.
TEST_F(SiteUpdateFeedTest, OnlyAVerifiedServerIsReached) {
    struct Case {
        const char* name;
        std::optional<TestCertificate> certificate;
    };
    const Case cases[] = {
        {"untrusted certificate", *untrusted},
        {"certificate for another name", *wrongName},
        {"plain http on the port", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer server(c.certificate);
        SiteUpdateFeed feed = feedFor(server);
        const auto result = fetch(feed);
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), UpdateFailure::unreachable);
    }
}

TEST_F(SiteUpdateFeedTest, AnOriginThatIsNotHttpsIsNeverFetched) {
    // The fetch of an http origin must give up before connecting, so the server records no
    // request.
    FeedServer server(std::nullopt);
    QUrl plain = server.origin();
    plain.setScheme(QStringLiteral("http"));
    SiteUpdateFeed feed(plain);
    EXPECT_EQ(fetch(feed).error(), UpdateFailure::unreachable);
    EXPECT_TRUE(server.requests.isEmpty());
}

} // namespace
} // namespace vimble
