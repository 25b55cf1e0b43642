// panel [options]: a tray icon whose click toggles the menu panel with sample content; prints
// what happens, one line each.

#include "DevCommand.h"
#include "SamplePanel.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/UpdateNotifier.h"
#include "Platform/Quit/QuitRequest.h"
#include "Platform/Tray/TrayHost.h"

#include <QApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

namespace vimble::devtool::panel_command {
namespace {

// The devtool's own notifier: it never offers anything and says when it is asked to check.
class AnnouncingNotifier : public UpdateNotifier {
public:
    explicit AnnouncingNotifier(std::function<void()> onCheck)
        : m_onCheck(std::move(onCheck)) {}
    // Returns a reference to a member that is always empty, so the reference stays valid as long
    // as the notifier lives.
    const std::optional<AvailableUpdate>& available() const override { return m_none; }
    // Each call runs the callback; in this command that prints "check-due".
    void checkIfDue() override { m_onCheck(); }
    void setAside() override {}

private:
    std::function<void()> m_onCheck;
    std::optional<AvailableUpdate> m_none;
};

// Formats the rect as "x,y,w,h", e.g. QRect(10, 20, 300, 400) gives "10,20,300,400".
QString rectText(const QRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Renders the app-icon SVG into transparent square pixmaps at five sizes from 16 to 48. Each
// render is scaled to fill its pixmap, so the tray can pick the closest size.
QIcon trayIcon() {
    QSvgRenderer svg(QStringLiteral(":/orlin/app-icon.svg"));
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&] {
        err << "usage: " << commands().at(QStringLiteral("panel")).usage << '\n';
        return 2;
    };
    PanelStatus status = PanelStatus::working;
    bool preferences = true;
    bool footerAction = false;
    bool showNow = false;
    bool snapshotUpdate = false;
    // --status takes the next argument and has to be a known status. Any other word, or --status
    // with nothing after it, gets the usage line.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--status") && i + 1 < args.size()) {
            const auto parsed = panelStatusFromRawValue(args[++i]);
            if (!parsed) {
                return usage();
            }
            status = *parsed;
        } else if (arg == QLatin1String("--no-preferences")) {
            preferences = false;
        } else if (arg == QLatin1String("--footer-action")) {
            footerAction = true;
        } else if (arg == QLatin1String("--show")) {
            showNow = true;
        } else if (arg == QLatin1String("--snapshot-update")) {
            snapshotUpdate = true;
        } else {
            return usage();
        }
    }
    // Every event becomes one flushed line on out, so a process reading the pipe sees each event
    // as it happens.
    const auto say = [&out](const QString& line) {
        out << line << '\n';
        out.flush();
    };

    const OrlinBrand brand = sampleBrand();
    OrlinPanel::Options options;
    options.privacy = QStringLiteral("Captures stay on this computer.");
    options.privacySymbol = QStringLiteral("hand.raised");
    options.showGuide = [say] { say(QStringLiteral("guide")); };
    // With --no-preferences, both preference handlers stay unset.
    if (preferences) {
        options.showPreferences = [say] { say(QStringLiteral("preferences")); };
        options.preferencesFocusChanged = [say](bool focused) {
            say(QStringLiteral("preferences-focus ") +
                (focused ? QStringLiteral("true") : QStringLiteral("false")));
        };
    }
    if (footerAction) {
        options.footerAction = sampleFooterAction([say] { say(QStringLiteral("extra")); });
    }
    // The panel looks for the argument among the launch arguments, as the app's does.
    options.launchArguments = QStringList{QCoreApplication::applicationFilePath()};
    if (snapshotUpdate) {
        // This appends to the launch arguments set above, so the list holds the program path and
        // then the flag.
        options.launchArguments->append(QStringLiteral("--snapshot-update"));
    }
    // The switch starts on unless the status is off. Clicks on rows and edits print the row
    // number, e.g. "row 2" or "edit 2".
    auto* panel =
        new OrlinPanel(brand, sampleStatus(status), status, status != PanelStatus::off, options,
                       samplePanelContent(
                           brand, [say](int n) { say(QStringLiteral("row %1").arg(n)); },
                           [say](int n) { say(QStringLiteral("edit %1").arg(n)); }));
    QObject::connect(panel, &OrlinPanel::switchToggled, [say](bool on) {
        say(QStringLiteral("switch ") + (on ? QStringLiteral("on") : QStringLiteral("off")));
    });
    // The notifier is a local that outlives exec, so the panel's pointer to it stays valid while
    // the loop runs.
    AnnouncingNotifier notifier([say] { say(QStringLiteral("check-due")); });
    Environment::setUpdateNotifier(panel, &notifier);

    TrayHost tray(trayIcon(), QStringLiteral("Vimble"));
    tray.setContent(panel);
    // Captures tray by reference; this is valid because tray lives until run returns.
    QObject::connect(&tray.popup(), &TrayPopup::shown, [&] {
        say(QStringLiteral("shown ") + rectText(tray.popup().frameGeometry()));
    });
    QObject::connect(&tray.popup(), &TrayPopup::hidden, [say] { say(QStringLiteral("hidden")); });
    // Tray geometry is reported only when a system tray exists; otherwise a single "tray none"
    // line is printed.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        QObject::connect(&tray, &TrayHost::iconGeometryKnown, [say](QRect geometry) {
            say(QStringLiteral("tray ") + rectText(geometry));
        });
    } else {
        say(QStringLiteral("tray none"));
    }
    // A quit request prints "quit" and ends the loop with 0. The handler is cleared after exec so
    // no later request calls a lambda whose captures belong to this run.
    QuitRequest::setHandler([say] {
        say(QStringLiteral("quit"));
        QCoreApplication::exit(0);
    });
    // --show opens the popup at the pointer before the loop starts, without waiting for a click.
    if (showNow) {
        tray.showAtPointer();
    }
    const int status_ = QApplication::exec();
    QuitRequest::setHandler({});
    return status_;
}

const Registration registration{
    QStringLiteral("panel"),
    {QStringLiteral("panel [--status working|off|attention|recording] [--no-preferences] "
                    "[--footer-action] [--show] [--snapshot-update]  (tray icon and menu panel)"),
     run}};
const bool isWidgets = widgetCommands().insert(QStringLiteral("panel")).second;

} // namespace
} // namespace vimble::devtool::panel_command
