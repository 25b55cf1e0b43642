/*
 * Tests the logging helpers: a category's full name, the hiding of values wrapped in `logPrivate`,
 * and that the timing category stays silent until filter rules enable its debug output. The
 * fixture installs a Qt message handler that copies the last message and its category into
 * `captured` through a global pointer. `TearDown` puts back the previous handler and clears the
 * pointer.
 */
#include "Platform/Log/Log.h"

#include <QLoggingCategory>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

// Defines `lcSample` with the short name "sample"; the first test expects it to appear with the
// application prefix.
VIMBLE_LOG_CATEGORY(lcSample, "sample")

namespace vimble {
namespace {

struct Captured {
    QString category;
    QString message;
};

// A Qt message handler is a plain function with no context argument, so the target is reached
// through a global. It stays null outside a test so that stray messages are dropped.
Captured* g_captured = nullptr;

// Each message overwrites the last one, so only the most recent survives.
void capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (g_captured != nullptr) {
        *g_captured = {QString::fromUtf8(context.category), message};
    }
}

class LogTest : public testing::Test {
protected:
    void SetUp() override {
        g_captured = &captured;
        previous = qInstallMessageHandler(capture);
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        g_captured = nullptr;
    }

    Captured captured;
    QtMessageHandler previous = nullptr;
};

TEST_F(LogTest, PrivateValuesStayOutOfTheLog) {
    const QUrl file = QUrl::fromLocalFile("/home/alice/Screenshots/secret.mp4");
    // Each `logPrivate` value prints as `<private>`, while the number 5 prints as is; the stream
    // puts a space between items.
    qCWarning(lcSample) << "Recording failed:" << logPrivate(file) << "code" << 5
                        << logPrivate(QStringLiteral("alice"));

    EXPECT_EQ(captured.category, "app.orlin.vimble.sample");
    EXPECT_EQ(captured.message, "Recording failed: <private> code 5 <private>");
}

TEST_F(LogTest, TimingMarksAreSilentUntilTheRulesAskForThem) {
    // With default rules the timing category's debug output is off, so `captured` keeps its empty,
    // default-constructed message.
    qCDebug(lcTiming) << "first paint";
    EXPECT_TRUE(captured.message.isEmpty()) << "every card paint would otherwise write a line";

    // Enables debug output for the timing category only, and clears the rule again straight after
    // the one line so later tests are unaffected.
    QLoggingCategory::setFilterRules(QStringLiteral("app.orlin.vimble.timing.debug=true"));
    const qint64 before = monotonicNanoseconds();
    qCDebug(lcTiming).nospace() << "first paint at " << monotonicNanoseconds() << " ns";
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(captured.category, "app.orlin.vimble.timing");
    // The message reads "first paint at N ns", so space-separated section 3 is N.
    const qint64 stamp = captured.message.section(QLatin1Char(' '), 3, 3).toLongLong();
    // N lying between two readings of `monotonicNanoseconds` shows that the stamp came from that
    // clock.
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, monotonicNanoseconds());

    // Rules are cleared again, so this line is dropped and `captured` still holds the earlier
    // message.
    qCDebug(lcTiming) << "again";
    EXPECT_NE(captured.message, "again");
}

} // namespace
} // namespace vimble
