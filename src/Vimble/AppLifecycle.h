#pragma once

#include "Vimble/AppModel.h"

#include "Base/RawValue.h"
#include "Platform/Async/TaskHandle.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace vimble {

// Where a quit request came from: the panel's Quit or Ctrl+Q, a kill or logout, Ctrl+C.
enum class QuitReason { menu, sigterm, sigint };

template <>
struct EnumCases<QuitReason> {
    static constexpr std::array<std::pair<QuitReason, std::string_view>, 3> table{{
        {QuitReason::menu, "menu"},
        {QuitReason::sigterm, "SIGTERM"},
        {QuitReason::sigint, "SIGINT"},
    }};
};

// Turns every quit request into an orderly end: with no active model the process ends at once;
// otherwise the model shuts down (a running recording becomes a movie) and the process ends after
// it. Later requests join the one running. Also refreshes the screen permission when the app
// becomes active. Main thread.
class AppLifecycle final : public QObject {
    Q_OBJECT
public:
    // How the process ends; QCoreApplication::exit unless replaced (tests).
    using Exit = std::function<void(int status)>;

    explicit AppLifecycle(QObject* parent = nullptr);
    AppLifecycle(Exit exit, QObject* parent);

    // Set on the normal path of the launch only: never in preview mode or for a yielding launch.
    void setActiveModel(AppModel* model) { m_activeModel = model; }
    [[nodiscard]] AppModel* activeModel() const { return m_activeModel; }

    void requestQuit(QuitReason reason);
    void applicationBecameActive();

    [[nodiscard]] bool isShuttingDown() const { return m_shutdown.valid(); }

private:
    Exit m_exit;
    QPointer<AppModel> m_activeModel;
    TaskHandle<> m_shutdown;
};

} // namespace vimble
