#include "OrlinCommerceUpdates/SiteUpdateFeed.h"

#include "OrlinCommerceUpdates/UpdateSite.h"
#include "OrlinCommerceUpdatesCore/UpdateManifest.h"

#include "Platform/Async/TaskHandle.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <QCoro/QCoroSignal>

#include <optional>

namespace vimble {
namespace {

// Qt's default jar keeps what a response sets and sends it back with the next request.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

int statusCode(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// abort() emits finished() at once, which resumes the fetch inside the caller's slot; going
// through the event loop keeps the fetch from ending under a slot that still runs.
void abortLater(const QPointer<QNetworkReply>& reply) {
    if (reply) {
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

QNetworkRequest feedRequest(const QUrl& address, const QList<QSslCertificate>& extraCas,
                            std::chrono::milliseconds transferTimeout) {
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(static_cast<int>(transferTimeout.count()));
    request.setRawHeader("User-Agent", "Orlin");
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", "*");

    // Set explicitly: Qt's default configuration does not read SSL_CERT_FILE and may differ.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extraCas);
    request.setSslConfiguration(tls);
    return request;
}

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

QCoro::Task<UpdateResult<QByteArray>> SiteUpdateFeed::fetch() {
    if (!isValidUpdateOrigin(m_origin)) {
        co_return UpdateFailure::unreachable;
    }
    // A new manager per fetch, so that nothing (connections, TLS sessions, cookies) outlives it.
    // Deleted later: it may still be inside the signal that resumed this fetch.
    auto* manager = new QNetworkAccessManager;
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager->setCookieJar(new RefusingCookieJar);
    manager->setCache(nullptr);
    const QPointer<QNetworkReply> reply =
        manager->get(feedRequest(address(), m_extraCaCertificates, m_limits.transferTimeout));

    QByteArray body;
    std::optional<UpdateFailure> failure;
    // The lambda holds its state by pointer into this frame, which outlives the connection: the
    // fetch waits for finished() and disconnects before it returns.
    const auto onData =
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &body, &failure] {
            if (failure) {
                return;
            }
            if (statusCode(*reply) != 200) {
                failure = UpdateFailure::unreachable;
                abortLater(reply);
                return;
            }
            body += reply->readAll();
            if (body.size() > UpdateManifest::byteLimit) {
                failure = UpdateFailure::unreadable;
                abortLater(reply);
            }
        });
    auto deadline = startTask([reply, &clock = m_clock, total = m_limits.totalTimeout](
                                  CancellationToken token) -> QCoro::Task<> {
        co_await clock.sleep(total, token);
        abortLater(reply);
    });

    co_await qCoro(reply.data(), &QNetworkReply::finished);
    QObject::disconnect(onData);
    deadline.cancel();

    if (!failure) {
        if (reply->error() != QNetworkReply::NoError || statusCode(*reply) != 200) {
            failure = UpdateFailure::unreachable;
        } else {
            body += reply->readAll();
            if (body.size() > UpdateManifest::byteLimit) {
                failure = UpdateFailure::unreadable;
            }
        }
    }
    manager->deleteLater();
    co_await deadline.finished();
    if (failure) {
        co_return *failure;
    }
    co_return body;
}

} // namespace vimble
