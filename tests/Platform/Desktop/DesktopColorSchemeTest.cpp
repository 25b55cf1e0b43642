// The desktop's light or dark preference from a stand-in portal on a private session bus and from
// a stand-in GNOME schema whose values go to a key file under the test's folder (the settings
// tool's back end, shared by every reader in the process).

#include "Platform/Desktop/DesktopColorScheme.h"

#include "support/EventLoopWait.h"
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vimble {

// The Settings portal as far as the colour scheme goes.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Read returns this number for the colour-scheme key. The portal test sets it to 1, which
    // prefersDarkFromPortal maps to dark.
    uint scheme = 0;

public slots:
    // The older portals' answer: the value in a variant inside a variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        // Only this group and key pair gets the number. Any other pair gets an empty string in the
        // same double wrapping, so a caller reading the wrong key cannot take it for a scheme.
        if (group == QLatin1String("org.freedesktop.appearance") &&
            key == QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme))));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QString()))));
    }
};

namespace {

class DesktopColorSchemeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The key-file back end writes to a file under XDG_CONFIG_HOME, which points into the
        // temporary folder. Both the scheme under test and setGnome's writer go through it,
        // because these variables are process-wide.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QFile schema(m_dir.filePath(QStringLiteral("interface.gschema.xml")));
        ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
        schema.write(R"(<schemalist>
  <enum id="test.ColorScheme">
    <value nick="default" value="0"/>
    <value nick="prefer-dark" value="1"/>
    <value nick="prefer-light" value="2"/>
  </enum>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="color-scheme" enum="test.ColorScheme"><default>'default'</default></key>
  </schema>
</schemalist>
)");
        schema.close();
        // QProcess::execute returns the tool's exit code. Zero means the compiled schema now sits
        // in m_dir, which settings() names as the schema folder.
        ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {m_dir.path()}), 0);

        // start gives the bus address, or an empty string if no bus could be started. Both named
        // connections below connect to that address.
        m_address = m_bus.start();
        ASSERT_FALSE(m_address.isEmpty()) << "no private session bus";
    }

    void TearDown() override {
        // Qt hands back an existing connection for a name still registered. Dropping both by name
        // lets the next test's connectToBus open fresh ones to its own bus.
        for (const QString& name : {QStringLiteral("app"), QStringLiteral("portal")}) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_bus.stop();
    }

    // The second field is false here, whereas GSettingsValueTest passes true for values kept in
    // memory. With false, writes and reads here share the key file set up above.
    [[nodiscard]] GSettingsValue::Source settings() const { return {m_dir.path(), false}; }

    // The desktop's GNOME key, as the settings tool would write it.
    void setGnome(const QString& value) {
        // A new writer is made on each call. The DesktopColorScheme under test therefore learns of
        // the change only through the settings back end, as it would from another program.
        GSettingsValue key(QStringLiteral("org.gnome.desktop.interface"),
                           QStringLiteral("color-scheme"), settings());
        ASSERT_TRUE(key.setValue(value));
    }

    bool startPortal(FakeSettingsPortal& portal) {
        // The portal gets its own connection, so its service name is owned by a peer other than
        // the "app" connection the scheme asks from.
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("portal"));
        // The object is registered before the name is taken, so any caller that sees the service
        // name also finds the Settings object at the path.
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // While "app" stays connected, repeated calls return the same connection. TearDown drops it.
    [[nodiscard]] QDBusConnection appBus() const {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("app"));
    }

    QTemporaryDir m_dir;
    test::PrivateSessionBus m_bus;
    QString m_address;
};

// Connecting after construction means the first read is not counted. Only the three later writes
// can raise changed.
TEST_F(DesktopColorSchemeTest, WithoutAPortalGnomesSettingSpeaksAndIsFollowed) {
    setGnome(QStringLiteral("default"));
    DesktopColorScheme scheme(appBus(), settings());
    EXPECT_EQ(scheme.prefersDark(), std::nullopt) << "'default' states nothing";
    int changes = 0;
    QObject::connect(&scheme, &DesktopColorScheme::changed, [&] { ++changes; });
    setGnome(QStringLiteral("prefer-dark"));
    // The change reaches the scheme asynchronously through the back end's notification, so the
    // test waits instead of reading at once.
    EXPECT_TRUE(test::waitUntil([&] { return scheme.prefersDark() == true; }));
    setGnome(QStringLiteral("prefer-light"));
    EXPECT_TRUE(test::waitUntil([&] { return scheme.prefersDark() == false; }));
    setGnome(QStringLiteral("default"));
    EXPECT_TRUE(test::waitUntil([&] { return scheme.prefersDark() == std::nullopt; }));
    // Three writes, each to a different value, must give exactly three signals, with no repeats
    // for one change.
    EXPECT_EQ(changes, 3);
}

// GNOME says light while the portal says 1 (dark). The portal's dark must win once its answer
// arrives.
TEST_F(DesktopColorSchemeTest, APortalsAnswerStandsOverGnomesAndIsFollowed) {
    setGnome(QStringLiteral("prefer-light"));
    FakeSettingsPortal portal;
    portal.scheme = 1;
    ASSERT_TRUE(startPortal(portal));
    DesktopColorScheme scheme(appBus(), settings());
    // The GNOME value is available right after construction. The portal's reply comes later over
    // the bus.
    EXPECT_EQ(scheme.prefersDark(), false) << "GNOME's word until the portal answers";
    ASSERT_TRUE(test::waitUntil([&] { return scheme.prefersDark() == true; }));
    // GNOME's changes are not heard over the portal's word.
    int changes = 0;
    QObject::connect(&scheme, &DesktopColorScheme::changed, [&] { ++changes; });
    setGnome(QStringLiteral("default"));
    // Up to 200 ms of event processing gives any GNOME notification time to arrive. None may be
    // counted, and the portal's dark stays.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(scheme.prefersDark(), true);
}

// Only 1 and 2 carry a preference. 0 and any other number, such as 7, give nothing.
TEST(DesktopColorSchemePortalValue, OneIsDarkTwoIsLightElseNothing) {
    EXPECT_EQ(DesktopColorScheme::prefersDarkFromPortal(1), true);
    EXPECT_EQ(DesktopColorScheme::prefersDarkFromPortal(2), false);
    EXPECT_EQ(DesktopColorScheme::prefersDarkFromPortal(0), std::nullopt);
    EXPECT_EQ(DesktopColorScheme::prefersDarkFromPortal(7), std::nullopt);
}

} // namespace
} // namespace vimble

#include "DesktopColorSchemeTest.moc"
