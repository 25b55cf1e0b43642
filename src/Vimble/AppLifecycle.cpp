/*
 * Turns quit requests into an orderly exit. With no active model, the process exits at once with
 * status zero. Otherwise one shutdown task is started: it awaits the model's shutdown, logs any
 * exception and then exits. Because that task's handle is kept, any later request returns at once.
 * When the app becomes active, the screen permission is read again, but only if a model exists, is
 * not in preview and is not shutting down.
 */
#include "Vimble/AppLifecycle.h"

#include "Vimble/AppModel.h"
#include "Vimble/CaptureSessionControl.h"

#include "Vimble/AppLog.h"

#include <QCoreApplication>

#include <exception>

namespace vimble {

AppLifecycle::AppLifecycle(QObject* parent)
    : AppLifecycle([](int status) { QCoreApplication::exit(status); }, parent) {}

AppLifecycle::AppLifecycle(Exit exit, QObject* parent)
    : QObject(parent)
    , m_exit(std::move(exit)) {}

void AppLifecycle::requestQuit(QuitReason reason) {
    qCInfo(lcApp).noquote() << "quit requested:" << rawValue(reason);
    if (m_shutdown.valid()) {
        // The shutdown under way ends the process; stopping a recording twice would not.
        return;
    }
    if (!m_activeModel) {
        m_exit(0);
        return;
    }
    // The task holds the model weakly: if the model is destroyed before the task reaches it, the
    // shutdown is skipped and the process still exits.
    QPointer<AppModel> model = m_activeModel;
    m_shutdown = startTask([this, model]() -> QCoro::Task<> {
        if (model) {
            try {
                co_await model->shutdown();
            } catch (const std::exception& error) {
                // The process ends anyway: a failure while quitting stays silent.
                qCWarning(lcApp) << "Shutdown failed:" << error.what();
            }
        }
        qCInfo(lcApp) << "shutdown finished";
        m_exit(0);
    });
}

void AppLifecycle::applicationBecameActive() {
    AppModel* model = m_activeModel;
    if (model == nullptr || model->snapshot() || model->isShuttingDown()) {
        return;
    }
    model->sessions().refreshPermission();
}

} // namespace vimble
