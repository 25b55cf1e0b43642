#pragma once

#include "OrlinCommerceUpdates/UpdateFeed.h"

#include <QObject>

#include <deque>
#include <functional>

namespace vimble {

// The version feed for tests: answers with the queued results in order, then with `document`
// (unreachable while it is empty); while held, keeps each fetch waiting until release().
class FakeVersionFeed final : public QObject, public UpdateFeed {
    Q_OBJECT
public:
    void push(Result<QByteArray, UpdateFailure> result) { m_results.push_back(std::move(result)); }
    // A usable document publishing `version` for `app`.
    void pushDocument(const QString& app, const QString& version);

    void hold() { m_held = true; }
    void release();

    [[nodiscard]] int fetchCount() const { return m_fetchCount; }

    [[nodiscard]] QCoro::Task<Result<QByteArray, UpdateFailure>> fetch() override;

    // The answer once the queue is empty, as often as asked.
    QByteArray document;
    // Told of every fetch as it starts, for tests that log the order across services.
    std::function<void()> onFetch;

signals:
    void released();

private:
    std::deque<Result<QByteArray, UpdateFailure>> m_results;
    bool m_held = false;
    int m_fetchCount = 0;
};

} // namespace vimble
