/*
 * Keeps the root state over the services it is handed and derives one status from them. The
 * constructor subscribes to three sources: shortcut enablement, shortcut conflicts and session
 * state. Each change gathers fresh inputs and resolves the status again. start connects the hot
 * keys and the desktop shortcut watcher to the session through callbacks guarded by weak pointers.
 * shutdown turns both off before awaiting the session and any running editor saves.
 */
#include "Vimble/AppModel.h"

#include "Vimble/CaptureSessionControl.h"
#include "Vimble/DesktopShortcutWatch.h"

#include "Platform/Async/WeakOwner.h"
#include "VimbleEditor/AnnotationEditor.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimbleRecording/RecordingControlling.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <QPointer>

namespace vimble {

AppModel::AppModel(UserDefaults& defaults, AppDependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_dependencies(std::move(dependencies)) {
    ShortcutSettings& keys = shortcuts();
    connect(&keys, &ShortcutSettings::enabledChanged, this, &AppModel::updateStatus);
    connect(&keys, &ShortcutSettings::systemConflictsChanged, this, &AppModel::updateStatus);
    connect(&sessions(), &CaptureSessionControl::stateChanged, this, &AppModel::updateStatus);
    // The first status is assigned directly rather than through set, so construction emits no
    // statusChanged.
    m_status = ObservableValue<AppStatus>(resolveAppStatus(statusInputs()));
}

AppModel::~AppModel() = default;

void AppModel::start() {
    if (m_snapshot) {
        return;
    }
    sessions().start();
    // Both callbacks capture a QPointer, so a key press or desktop change that arrives after the
    // model is destroyed does nothing.
    QPointer<AppModel> self(this);
    shortcuts().start([self](CaptureAction action) {
        if (self) {
            self->sessions().perform(action);
        }
    });
    m_dependencies.shortcutWatch->start([self] {
        if (self) {
            self->shortcuts().refreshSystemConflicts();
        }
    });
    // Recordings an earlier run left unfinished in the save folder wait there for recovery.
    const SaveLocation* location = preferences().location();
    // Leftovers are adopted only when a recorder was given and the preferences hold a save
    // location; otherwise this step is skipped silently.
    if (m_dependencies.recording && location != nullptr) {
        m_dependencies.recording->adoptLeftoverWorkspaces(location->folderURL());
    }
}

QCoro::Task<> AppModel::shutdown() {
    // Set before any await, so the lifecycle's activation check sees the model as shutting down
    // while the steps below are still pending.
    m_isShuttingDown = true;
    shortcuts().stop();
    m_dependencies.shortcutWatch->stop();
    // The session's owner outlives the model, which may go meanwhile.
    CaptureSessionControl* const session = m_dependencies.session;
    co_await session->shutdown();
    // An editor's save is one render and one rename: its marks would be lost if the process
    // ended first.
    co_await AnnotationEditor::finishRunningSaves();
}

AppStatusInputs AppModel::statusInputs() const {
    AppStatusInputs inputs;
    inputs.shortcutsEnabled = shortcuts().enabled();
    inputs.screenAccessGranted = sessions().hasScreenPermission();
    inputs.keysFree = shortcuts().systemConflicts().empty();
    // Publishing wins when both flags are true; with neither, the operation keeps its default
    // value from AppStatusInputs.
    if (sessions().isPublishingVideo()) {
        inputs.operation = CaptureOperation::publishing;
    } else if (sessions().isCapturing()) {
        inputs.operation = CaptureOperation::capturing;
    }
    inputs.recordingActive = sessions().isRecordingActive();
    return inputs;
}

void AppModel::presentWelcome() {
    if (!m_snapshot && m_dependencies.presentWelcome) {
        m_dependencies.presentWelcome(*this);
    }
}

bool AppModel::isBusy() const {
    return sessions().isBusy();
}

void AppModel::updateStatus() {
    // Every connected change recomputes all the inputs, not only the one that changed.
    m_status.set(resolveAppStatus(statusInputs()), this, &AppModel::statusChanged);
}

QString AppModel::statusText(AppStatus status) {
    switch (status) {
    case AppStatus::off:
        return tr("Off: the capture keys do nothing");
    case AppStatus::screenAccessRequired:
        return tr("Allow screen capture");
    case AppStatus::keysHeldByMacOS:
        return tr("The desktop is using your capture keys");
    case AppStatus::capturing:
        return tr("Preparing capture…");
    case AppStatus::recording:
        return tr("Recording controls are available");
    case AppStatus::publishing:
        return tr("Saving recording");
    case AppStatus::on:
        return tr("Ready to capture");
    }
    // Reached only for a value outside the listed cases, which yields an empty string.
    return {};
}

} // namespace vimble
