// vimble: the tray application.

#include "Vimble/AppLifecycle.h"
#include "Vimble/InstanceGate.h"
#include "Vimble/LaunchOptions.h"
#include "Vimble/PreviewExporter.h"
#include "Vimble/VimbleApp.h"

#include "OrlinUI/OrlinSnapshot.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/DBus/SessionInstance.h"
#include "Platform/Memory/FreedMemory.h"
#include "Platform/Quit/QuitRequest.h"
#include "Platform/Quit/TerminationSignals.h"
#include "Platform/Storage/FileUserDefaults.h"
#include "Platform/X11/XcbConnection.h"
#include "Vimble/AppLog.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

using namespace vimble;

QStringList launchArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// The platform plugin to use: xcb on a display we can open; offscreen for preview runs without
// one (and whenever the environment asks for it). None: there is nowhere to run.
std::optional<QByteArray> platformFor(const LaunchOptions& options) {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty() && asked != "xcb") {
        return asked;
    }
    if (XcbConnection::open()) {
        return QByteArrayLiteral("xcb");
    }
    if (options.preview) {
        return QByteArrayLiteral("offscreen");
    }
    return std::nullopt;
}

std::unique_ptr<UserDefaults> openDefaults(const LaunchOptions& options) {
    if (!options.preview) {
        return FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    }
    const QString suite = QString::fromLatin1(kSnapshotDefaultsDomain);
    auto defaults = FileUserDefaults::open(suite);
    if (defaults) {
        // Every preview run starts from empty defaults.
        defaults->removePersistentDomain(suite);
    }
    return defaults;
}

} // namespace

int main(int argc, char** argv) {
    // Snapshot options are read from the raw arguments, so that a value that is not valid text
    // is refused rather than mended.
    OrlinSnapshot::setLaunchArguments(argc, argv);
    const QStringList arguments = launchArguments(argc, argv);
    const LaunchOptions options = LaunchOptions::fromArguments(arguments);
    const auto platform = platformFor(options);
    if (!platform) {
        std::fprintf(stderr, "vimble: no X display to show the tray icon on "
                             "(set DISPLAY, or use scripts/run)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", *platform);

    QApplication application(argc, argv);
    // WM_CLASS "vimble", "Vimble".
    QApplication::setApplicationName(QStringLiteral("Vimble"));
    QApplication::setDesktopFileName(QStringLiteral(VIMBLE_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    if (options.preview) {
        // Pictures that do not depend on the desktop's theme or on when they were taken.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setEffectEnabled(Qt::UI_General, false);
    }

    // First of all, as the desktop's launcher would: a second launch hands over to the running
    // instance and builds nothing.
    std::optional<QDBusConnection> bus;
    std::optional<SessionInstance> instance;
    if (!options.skipsInstanceCheck) {
        bus = sessionBusIfPresent();
        if (bus) {
            instance.emplace(*bus, QStringLiteral(VIMBLE_APP_ID));
        }
    }
    GateContext context;
    context.appID = QStringLiteral(VIMBLE_APP_ID);
    context.arguments = arguments;
    context.ownPid = ::getpid();
    switch (applyInstanceGate(instance ? &*instance : nullptr, options, context)) {
    case GateOutcome::run:
        break;
    case GateOutcome::yielded:
        return 0;
    case GateOutcome::ownerSilent:
        std::fprintf(stderr, "vimble: another instance holds %s but does not answer\n",
                     VIMBLE_APP_ID);
        return 1;
    }

    AppLifecycle lifecycle;
    auto defaults = openDefaults(options);
    if (!defaults) {
        std::fprintf(stderr, "vimble: cannot open the user defaults\n");
        return 1;
    }
    VimbleApp app(options, std::move(defaults), lifecycle);

    QuitRequest::setHandler([&lifecycle] { lifecycle.requestQuit(QuitReason::menu); });
    TerminationSignals signalsWatch;
    QObject::connect(&signalsWatch, &TerminationSignals::received, &lifecycle,
                     [&lifecycle](int signalNumber) {
                         lifecycle.requestQuit(signalNumber == SIGINT ? QuitReason::sigint
                                                                      : QuitReason::sigterm);
                     });
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &lifecycle,
                     [&lifecycle](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) {
                             lifecycle.applicationBecameActive();
                         }
                     });
    if (instance) {
        instance->setActivationHandler([&app] { app.activate(); });
    }
    QTimer::singleShot(0, &app, [&app] {
        app.launch();
        qCInfo(lcApp) << "started";
    });
    // Start-up frees much of what it built (pictures, parsed files, the pool's work); once that
    // has settled the C library need not keep it for an idle program.
    TaskHandle<> settled = startTask([](CancellationToken token) -> QCoro::Task<> {
        co_await systemContinuousClock().sleep(std::chrono::seconds(5), token);
        returnFreedMemory();
    });

    const int status = QApplication::exec();
    // Nothing the run started stays suspended at exit: the cancelled waits end on the event loop.
    settled.cancel();
    waitBlocking(settled.finished());
    waitBlocking(app.stop());
    QuitRequest::setHandler({});
    return std::max(status, PreviewExporter::exitStatus());
}
