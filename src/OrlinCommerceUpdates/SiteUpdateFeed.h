#pragma once

#include "OrlinCommerceUpdates/UpdateFeed.h"

#include "Platform/Async/ContinuousClock.h"

#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>

namespace vimble {

struct UpdateFetchLimits {
    std::chrono::milliseconds transferTimeout{15'000}; // without data
    std::chrono::milliseconds totalTimeout{30'000};
};

// The version feed over HTTPS at origin + "/downloads/versions.json". Every fetch uses a new
// connection that follows no redirect, keeps and sends no cookie, caches nothing, verifies the
// peer against the system's CAs with TLS 1.2 or later, and stops at the time-outs or once the
// response passes its limits (a head past headByteLimit, a body past the document's limit).
// Any status but 200 is unreachable, its body unread.
class SiteUpdateFeed final : public UpdateFeed {
public:
    // Extra CAs and shorter limits are for tests and the developer tool only; the application
    // passes its built-in origin and nothing else.
    explicit SiteUpdateFeed(QUrl origin, QList<QSslCertificate> extraCaCertificates = {},
                            UpdateFetchLimits limits = {},
                            ContinuousClock& clock = systemContinuousClock());

    // The most a response's head (status line and header fields) may take.
    static constexpr qsizetype headByteLimit = 16 * 1024;

    [[nodiscard]] QUrl address() const;
    [[nodiscard]] QCoro::Task<Result<QByteArray, UpdateFailure>> fetch() override;

private:
    QUrl m_origin;
    QList<QSslCertificate> m_extraCaCertificates;
    UpdateFetchLimits m_limits;
    ContinuousClock& m_clock;
};

} // namespace vimble
