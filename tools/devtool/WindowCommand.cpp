// window preferences [--busy S] [--focus NAME] [--timeout S]: the preferences window on the
// session's display over this machine's stores; prints "shown" once mapped and "closed" when
// it closes.

#include "DevCommand.h"
#include "PreferencesStack.h"

#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PreferencesWindow.h"
#include "OrlinUI/SystemColorScheme.h"
#include "VimblePreferences/PreferencesPresenter.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace vimble::devtool::window_command {
namespace {

// Defaults to not busy, no control to focus, and a 30 second timeout.
struct WindowOptions {
    double busySeconds = 0;
    QString focus;
    double timeoutSeconds = 30;
};

// Every option takes a value. --busy 0 means not busy, a timeout must be above 0, and any unknown
// or valueless option rejects the command.
std::optional<WindowOptions> parse(const QStringList& args) {
    if (args.value(0) != QLatin1String("preferences")) {
        return std::nullopt;
    }
    WindowOptions options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (i + 1 >= args.size()) {
            return std::nullopt;
        }
        const QString& arg = args[i];
        // Consumes the value, so the loop moves on to the next option.
        const QString& value = args[++i];
        bool ok = true;
        if (arg == QLatin1String("--busy")) {
            options.busySeconds = value.toDouble(&ok);
            ok = ok && options.busySeconds >= 0;
        } else if (arg == QLatin1String("--timeout")) {
            options.timeoutSeconds = value.toDouble(&ok);
            ok = ok && options.timeoutSeconds > 0;
        } else if (arg == QLatin1String("--focus")) {
            options.focus = value;
        } else {
            ok = false;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    return options;
}

// Watches the window's mapping and closing.
class WindowWatch : public QObject {
public:
    // Filters both the widget and its native window. The native window may not exist yet, so the
    // filter is added to it again on Show.
    WindowWatch(QWidget* window, std::function<void()> shown, std::function<void()> closed)
        : m_window(window)
        , m_shown(std::move(shown))
        , m_closed(std::move(closed)) {
        window->installEventFilter(this);
        if (window->windowHandle() != nullptr) {
            window->windowHandle()->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == m_window &&
            m_window->windowHandle() != nullptr) {
            m_window->windowHandle()->installEventFilter(this);
        }
        // Only the first Expose event while the window is exposed counts, so "shown" is reported
        // once.
        if (event->type() == QEvent::Expose && !m_wasShown && m_window->windowHandle() != nullptr &&
            m_window->windowHandle()->isExposed()) {
            m_wasShown = true;
            m_shown();
        }
        // Hide reports a close only after the window was shown. An earlier hide is ignored.
        if (event->type() == QEvent::Hide && watched == m_window && m_wasShown) {
            m_closed();
        }
        return false;
    }

private:
    // Becomes null if the window is destroyed.
    QPointer<QWidget> m_window;
    std::function<void()> m_shown;
    std::function<void()> m_closed;
    bool m_wasShown = false;
};

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto options = parse(args);
    if (!options) {
        err << "usage: vimble-devtool window preferences [--busy S] [--focus NAME] "
               "[--timeout S]\n";
        return 2;
    }
    auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    if (!defaults) {
        err << "window: cannot open the user defaults\n";
        return 1;
    }
    // The stack's sentences go to err and are flushed at once.
    PreferencesStack stack(std::move(defaults), [&err](const QString& sentence) {
        err << sentence << '\n';
        err.flush();
    });

    // The preferences see themselves as busy until the --busy time has passed.
    bool busy = options->busySeconds > 0;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> watchers;
    PreferencesBusyTest busyTest{[&busy] { return busy; },
                                 [&watchers](QObject* receiver, std::function<void()> changed) {
                                     watchers.append({receiver, std::move(changed)});
                                 }};
    bool shown = false;
    // Called both when the window is shown and when busy ends, but it acts only once both have
    // happened, so whichever comes last does the focusing. For example, with --busy 2 the window
    // shows first and returns early, and focus moves at 2 s.
    const auto focusWhenReady = [&] {
        if (!shown || busy || options->focus.isEmpty()) {
            return;
        }
        QWidget* window = PreferencesWindow::shared().window();
        // The first visible, focusable child whose accessible name matches gets focus. If none
        // matches, an error is printed but the window keeps running.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->accessibleName() == options->focus && child->focusPolicy() != Qt::NoFocus &&
                child->isVisible()) {
                window->activateWindow();
                child->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        err << "window: no control named " << options->focus << '\n';
        err.flush();
    };
    if (busy) {
        // The seconds are truncated to whole milliseconds.
        QTimer::singleShot(static_cast<int>(options->busySeconds * 1000), qApp, [&] {
            busy = false;
            for (const auto& [receiver, changed] : watchers) {
                if (receiver != nullptr) {
                    changed();
                }
            }
            focusWhenReady();
        });
    }

    // The provider given here always answers with no value.
    SystemColorScheme scheme([] { return std::nullopt; });
    // The switch shows this machine's autostart entry, as the app's does.
    const std::unique_ptr<LoginItem> login = LoginItem::overAutostart();
    PreferencesPresenter::present(stack.preferences, busyTest, *login);
    QWidget* window = PreferencesWindow::shared().window();
    scheme.follow(window);
    // Only a close by the user sets the status to 0. Timing out leaves it at 1.
    int status = 1;
    bool timedOut = false;
    WindowWatch watch(
        window,
        [&] {
            shown = true;
            out << "shown\n";
            out.flush();
            focusWhenReady();
        },
        [&] {
            // Quitting closes the window too: that is no close of the user's.
            if (timedOut) {
                return;
            }
            out << "closed\n";
            out.flush();
            status = 0;
            QApplication::quit();
        });
    // timedOut is set before quitting, so the closed callback sees it when quitting hides the
    // window and stays silent.
    QTimer::singleShot(static_cast<int>(options->timeoutSeconds * 1000), qApp, [&] {
        err << "window: timed out\n";
        timedOut = true;
        status = 1;
        QApplication::quit();
    });
    QApplication::exec();
    return status;
}

const Registration registration{
    QStringLiteral("window"),
    {QStringLiteral("window preferences [--busy S] [--focus NAME] [--timeout S]: the preferences "
                    "window on the display; prints shown and closed"),
     run}};
// Records "window" in widgetCommands. The bool is whether the name was newly added.
const bool opensWindows = widgetCommands().insert(QStringLiteral("window")).second;

} // namespace
} // namespace vimble::devtool::window_command
