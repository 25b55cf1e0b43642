/*
 * Fills in the fake feed's document builder, release and fetch. fetch counts the call and tells
 * onFetch. While held, it waits for released(). It then answers with the oldest queued result,
 * else with document, else with unreachable.
 */
#include "OrlinCommerceUpdates/FakeVersionFeed.h"

#include <QCoro/QCoroSignal>

namespace vimble {

// For app "a" and version "1.2" this pushes {"format":1,"apps":{"a":"1.2"}}.
void FakeVersionFeed::pushDocument(const QString& app, const QString& version) {
    push(QByteArray(R"({"format":1,"apps":{")") + app.toUtf8() + R"(":")" + version.toUtf8() +
         R"("}})");
}

void FakeVersionFeed::release() {
    m_held = false;
    emit released();
}

QCoro::Task<Result<QByteArray, UpdateFailure>> FakeVersionFeed::fetch() {
    ++m_fetchCount;
    if (onFetch) {
        onFetch();
    }
    if (m_held) {
        // Every fetch waiting here resumes on the one released() signal.
        co_await qCoro(this, &FakeVersionFeed::released);
    }
    if (!m_results.empty()) {
        Result<QByteArray, UpdateFailure> result = std::move(m_results.front());
        m_results.pop_front();
        co_return result;
    }
    if (document.isEmpty()) {
        co_return UpdateFailure::unreachable;
    }
    co_return document;
}

} // namespace vimble
