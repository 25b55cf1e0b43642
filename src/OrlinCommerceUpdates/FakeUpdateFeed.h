#pragma once

#include "OrlinCommerceUpdates/UpdateFeed.h"

#include <QObject>

#include <deque>

namespace vimble {

// The feed for tests: answers with the queued results in order (unreachable when none is left),
// and while held, keeps each fetch waiting until release().
class FakeUpdateFeed final : public QObject, public UpdateFeed {
    Q_OBJECT
public:
    void push(Result<QByteArray, UpdateFailure> result) { m_results.push_back(std::move(result)); }
    // A usable document publishing `version` for `app`.
    void pushDocument(const QString& app, const QString& version);

    void hold() { m_held = true; }
    void release();

    [[nodiscard]] int fetchCount() const { return m_fetchCount; }

    [[nodiscard]] QCoro::Task<Result<QByteArray, UpdateFailure>> fetch() override;

signals:
    void released();

private:
    std::deque<Result<QByteArray, UpdateFailure>> m_results;
    bool m_held = false;
    int m_fetchCount = 0;
};

} // namespace vimble
