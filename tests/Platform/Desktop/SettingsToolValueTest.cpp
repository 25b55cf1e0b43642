// A dconf key read by the real settings tool (over a key file under the test's folder, so that no
// dconf is needed) and read again when a stand-in dconf writer on a private session bus announces
// a change.

#include "Platform/Desktop/SettingsToolValue.h"

#include "support/EventLoopWait.h"
#include "support/PrivateSessionBus.h"
#include "support/StandInSchemas.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vimble {
namespace {

// These are the schema, key and dconf path of the one key every test follows. keyPath is the
// schema's path with the key name appended.
const QString schemaId = QStringLiteral("org.gnome.desktop.interface");
const QString key = QStringLiteral("color-scheme");
const QString keyPath = QStringLiteral("/org/gnome/desktop/interface/color-scheme");

class SettingsToolValueTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::compileStandInSchemas(m_dir.path()));
        m_tool.environment = QProcessEnvironment::systemEnvironment();
        m_tool.environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        m_tool.environment.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), m_dir.path());
        m_tool.environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                                  m_dir.filePath(QStringLiteral("config")));

        const QString address = m_bus.start();
        ASSERT_FALSE(address.isEmpty()) << "no private session bus";
        // The follower listens on "app" while Notify is sent from "writer". The signal therefore
        // comes from another sender, as dconf's writer's would.
        m_app = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("app")));
        m_writer = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("writer")));
        ASSERT_TRUE(m_app->isConnected() && m_writer->isConnected());
    }

    // The handles are dropped before the named connections are disconnected, and the bus is
    // stopped last, after nothing still points at it.
    void TearDown() override {
        m_app.reset();
        m_writer.reset();
        for (const QString& name : {QStringLiteral("app"), QStringLiteral("writer")}) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_bus.stop();
    }

    // Writes the key as the settings tool would, without telling anyone.
    void write(const QString& name, const QString& value) {
        QProcess tool;
        tool.setProcessEnvironment(m_tool.environment);
        // The value is given in the tool's quoted text form, e.g. 'prefer-dark'. The key file
        // changes without any D-Bus signal, so only announce() can prompt a reread.
        tool.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schemaId, name, value});
        ASSERT_TRUE(tool.waitForFinished(30'000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    // What dconf's writer says after a change.
    void announce(const QString& prefix, const QStringList& changes) {
        // The body is a prefix, the names changed under it, and a tag string.
        // SettingsToolValue::touches decides from the first two whether the followed key is
        // affected.
        QDBusMessage notify = QDBusMessage::createSignal(
            QStringLiteral("/ca/desrt/dconf/Writer/user"), QStringLiteral("ca.desrt.dconf.Writer"),
            QStringLiteral("Notify"));
        notify << prefix << changes << QStringLiteral(":1.9:user:1");
        ASSERT_TRUE(m_writer->send(notify));
    }

    // Each call builds a new follower on the "app" connection. Tests that change m_tool.program do
    // so before calling this.
    [[nodiscard]] std::unique_ptr<SettingsToolValue> follow(const QString& schema = schemaId) {
        return std::make_unique<SettingsToolValue>(schema, key, keyPath, *m_app, m_tool);
    }

    QTemporaryDir m_dir;
    test::PrivateSessionBus m_bus;
    std::unique_ptr<QDBusConnection> m_app;
    std::unique_ptr<QDBusConnection> m_writer;
    SettingsTool m_tool;
};

TEST_F(SettingsToolValueTest, ReadsAtOnceAndAgainWhenTheWriterAnnouncesTheKey) {
    write(key, QStringLiteral("'prefer-dark'"));
    const auto value = follow();
    int changes = 0;
    QObject::connect(value.get(), &SettingsToolValue::changed, [&] { ++changes; });
    // The first read runs the tool as a separate process, so nothing is known immediately after
    // construction.
    EXPECT_EQ(value->value(), std::nullopt) << "asked without waiting";
    ASSERT_TRUE(test::waitUntil([&] { return value->value() == QStringLiteral("prefer-dark"); }));

    write(key, QStringLiteral("'prefer-light'"));
    // The prefix is the key's folder, and the key is among the changed names, so it touches the
    // key.
    announce(QStringLiteral("/org/gnome/desktop/interface/"), {key, QStringLiteral("gtk-theme")});
    EXPECT_TRUE(test::waitUntil([&] { return value->value() == QStringLiteral("prefer-light"); }));

    // The folder reset as a whole.
    write(key, QStringLiteral("'default'"));
    // A prefix two levels up, with one empty name, stands for the whole folder. The followed key
    // lies under it, so it is reread.
    announce(QStringLiteral("/org/gnome/"), {QString()});
    EXPECT_TRUE(test::waitUntil([&] { return value->value() == QStringLiteral("default"); }));
    // The first read counts as a change from nothing to "prefer-dark", followed by the two
    // announced changes: three in all.
    EXPECT_EQ(changes, 3);
}

TEST_F(SettingsToolValueTest, AnotherKeysAnnouncementIsNotAnswered) {
    const auto value = follow();
    ASSERT_TRUE(test::waitUntil([&] { return value->value() == QStringLiteral("default"); }));
    write(key, QStringLiteral("'prefer-dark'"));
    // The announced path is a sibling key. The key file already holds "prefer-dark", but the
    // follower must not reread, and 500 ms of events gives it the chance to go wrong.
    announce(QStringLiteral("/org/gnome/desktop/interface/gtk-theme"), {QString()});
    test::pumpEvents(500);
    EXPECT_EQ(value->value(), QStringLiteral("default"));
}

TEST_F(SettingsToolValueTest, AChangeAnnouncedWhileTheToolIsOutIsReadAfterIt) {
    // A tool that reads at once and answers late.
    const QString slowTool = m_dir.filePath(QStringLiteral("slow-tool"));
    QFile script(slowTool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script runs gsettings at once with the given arguments and fails if it fails. It then
    // holds the result for a second, so its answer reflects the file as it was before the write
    // below.
    script.write("#!/bin/sh\nout=$(gsettings \"$@\") || exit 1\nsleep 1\necho \"$out\"\n");
    script.close();
    // Without the owner's execute bit, the follower's process could not start the script.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    m_tool.program = slowTool;
    const auto value = follow();
    // The 300 ms give the first tool run time to read the old value before the write. The
    // announcement then arrives while that run is still out.
    test::pumpEvents(300);
    write(key, QStringLiteral("'prefer-dark'"));
    announce(keyPath, {QString()});
    ASSERT_TRUE(test::waitUntil([&] { return value->value().has_value(); }));
    EXPECT_EQ(value->value(), QStringLiteral("default")) << "the answer read before the change";
    // After the stale answer, the value must turn to "prefer-dark". An announcement made during a
    // run is therefore answered with another read, not dropped.
    EXPECT_TRUE(test::waitUntil([&] { return value->value() == QStringLiteral("prefer-dark"); }));
}

TEST_F(SettingsToolValueTest, AMissingSchemaOrToolGivesNothing) {
    const auto noSchema = follow(QStringLiteral("org.example.none"));
    m_tool.program = m_dir.filePath(QStringLiteral("no-such-tool"));
    const auto noTool = follow();
    int changes = 0;
    QObject::connect(noSchema.get(), &SettingsToolValue::changed, [&] { ++changes; });
    QObject::connect(noTool.get(), &SettingsToolValue::changed, [&] { ++changes; });
    // For a whole second neither follower may report a value or a change. An unknown schema makes
    // the tool fail, and a missing program never starts.
    test::pumpEvents(1000);
    EXPECT_EQ(noSchema->value(), std::nullopt);
    EXPECT_EQ(noTool->value(), std::nullopt);
    EXPECT_EQ(changes, 0);
}

struct AnnouncementCase {
    const char* name;
    QString prefix;
    QStringList changes;
    bool touches;
};

// In "a folder further up", /org/ plus gnome/ forms a folder above the key. In "a key named like
// its folder", the name lacks the trailing slash, so it names a key, not the folder. An empty list
// of names touches nothing.
TEST(SettingsToolValueAnnouncement, TouchesTheKeyItselfOrAFolderAboveIt) {
    const AnnouncementCase cases[] = {
        {"the key", keyPath, {QString()}, true},
        {"the key among others",
         QStringLiteral("/org/gnome/desktop/interface/"),
         {QStringLiteral("gtk-theme"), key},
         true},
        {"its folder", QStringLiteral("/org/gnome/desktop/interface/"), {QString()}, true},
        {"a folder further up", QStringLiteral("/org/"), {QStringLiteral("gnome/")}, true},
        {"the root", QStringLiteral("/"), {QString()}, true},
        {"another key",
         QStringLiteral("/org/gnome/desktop/interface/"),
         {QStringLiteral("gtk-theme")},
         false},
        {"a key named like it and more", keyPath + QStringLiteral("-extra"), {QString()}, false},
        {"a key named like its folder",
         QStringLiteral("/org/gnome/desktop/interface"),
         {QString()},
         false},
        {"another folder", QStringLiteral("/org/gnome/desktop/sound/"), {QString()}, false},
        {"nothing", keyPath, {}, false},
    };
    for (const AnnouncementCase& c : cases) {
        EXPECT_EQ(SettingsToolValue::touches(keyPath, c.prefix, c.changes), c.touches) << c.name;
    }
}

} // namespace
} // namespace vimble
