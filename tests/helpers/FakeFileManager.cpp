// The desktop's file manager as the session bus knows it, for the reveal checks: owns
// org.freedesktop.FileManager1, prints "ready", then "ShowItems URI..." for each call. With
// --hang it never answers.
//   fake-file-manager [--hang]

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <cstdio>

namespace {

class FileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManager(bool hangs)
        : m_hangs(hangs) {}

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        std::printf("ShowItems %s\n", uris.join(QLatin1Char(' ')).toUtf8().constData());
        std::fflush(stdout);
        if (m_hangs) {
            setDelayedReply(true);
        }
    }

private:
    bool m_hangs;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FileManager manager(app.arguments().contains(QStringLiteral("--hang")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.FileManager1"))) {
        std::fprintf(stderr, "fake-file-manager: cannot own the name\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "FakeFileManager.moc"
