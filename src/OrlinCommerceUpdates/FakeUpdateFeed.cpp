/*
 * Test feed that counts every fetch, waits for the released signal while held, then pops the next
 * queued result or reports unreachable when the queue is empty.
 */
#include "OrlinCommerceUpdates/FakeUpdateFeed.h"

#include <QCoro/QCoroSignal>

namespace vimble {

void FakeUpdateFeed::pushDocument(const QString& app, const QString& version) {
    // Builds {"format":1,"apps":{app:version}} by plain concatenation, so app and version go in
    // without escaping.
    push(QByteArray(R"({"format":1,"apps":{")") + app.toUtf8() + R"(":")" + version.toUtf8() +
         R"("}})");
}

void FakeUpdateFeed::release() {
    m_held = false;
    emit released();
}

QCoro::Task<Result<QByteArray, UpdateFailure>> FakeUpdateFeed::fetch() {
    // Counted before the hold, so a fetch still waiting already shows in fetchCount.
    ++m_fetchCount;
    if (m_held) {
        co_await qCoro(this, &FakeUpdateFeed::released);
    }
    if (m_results.empty()) {
        co_return UpdateFailure::unreachable;
    }
    Result<QByteArray, UpdateFailure> result = std::move(m_results.front());
    m_results.pop_front();
    co_return result;
}

} // namespace vimble
