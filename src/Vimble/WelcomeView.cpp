/*
 * Builds the guided welcome page from the model's current state and keeps it in step as that state
 * changes. The constructor fills every unset service with a live default, builds the page once
 * from inputs(), and connects the session, shortcut and save-location signals to follow().
 * follow() rebuilds the inputs and pushes them only when a shown value differs. present() marks
 * the welcome seen and hands WelcomeStepsWindow a factory for the view. Showing the view and
 * activating the application re-read the permission, the login state and the keyboard-settings
 * flag, but only while refreshes() allows.
 */
#include "Vimble/WelcomeView.h"

#include "Vimble/AppModel.h"
#include "Vimble/CaptureSessionControl.h"

#include "OrlinUI/LoginItem.h"
#include "OrlinUI/OrlinSnapshot.h"
#include "OrlinUI/WelcomeStepsWindow.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/PreferencesView.h"
#include "VimbleShortcuts/ShortcutSettings.h"
#include "VimbleShortcuts/SystemShortcutReader.h"

#include <QDir>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace vimble {
namespace {

// Cleans the location's local file path by collapsing redundant separators and dot segments, then
// gives it native separators, both for display and for the comparison in sameValues.
QString folderPath(const SaveLocation& location) {
    return QDir::toNativeSeparators(QDir::cleanPath(location.folderURL().toLocalFile()));
}

// The values the page shows, without its callbacks: a change of any rebuilds it.
bool sameValues(const GuidedWelcomeInputs& a, const GuidedWelcomeInputs& b) {
    // loginEnabled is left out on purpose: the page learns of login changes through
    // setLoginEnabled, which the constructor connects directly. The flow is compared, so a step
    // change made through setFlow still reaches the page.
    return a.flow == b.flow && a.screenAccess == b.screenAccess && a.folderPath == b.folderPath &&
           a.isDefaultFolder == b.isDefaultFolder && a.shortcutMap == b.shortcutMap &&
           a.systemConflicts == b.systemConflicts &&
           a.systemShortcutsKnown == b.systemShortcutsKnown &&
           a.keyboardSettingsFound == b.keyboardSettingsFound && a.folderError == b.folderError;
}

} // namespace

// m_model is a QPointer, so inputs() and the callbacks check it before use; m_login is a raw
// pointer and relies on the login item outliving the view.
WelcomeView::WelcomeView(AppModel& model, LoginItem& login, FixedWindowSizeReport report,
                         WelcomeViewServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_login(&login)
    , m_services(std::move(services)) {
    // Each unset service falls back to its live default, so a caller can supply only the ones it
    // replaces.
    if (!m_services.chooseFolder) {
        m_services.chooseFolder = &PreferencesView::chooseFolderWithDialog;
    }
    if (!m_services.openKeyboardSettings) {
        m_services.openKeyboardSettings = &SystemShortcutReader::openKeyboardSettings;
    }
    if (!m_services.keyboardSettingsFound) {
        m_services.keyboardSettingsFound = &SystemShortcutReader::keyboardSettingsFound;
    }
    if (!m_services.finish) {
        m_services.finish = &WelcomeStepsWindow::close;
    }
    // Read once before the page is built, so the first inputs already carry it; refreshOnShow,
    // refreshOnActivation and a failed openKeyboardSettings update it later.
    m_keyboardSettingsFound = m_services.keyboardSettingsFound();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page holds no reference to the model: it gets plain values and callbacks from inputs().
    // m_page must be set before any follow() call, because follow reads m_page->inputs().
    m_page = new GuidedWelcomeView(inputs(), std::move(report));
    layout->addWidget(m_page);
    // The width is fixed and the height follows the width, so the window's height comes from the
    // page's heightForWidth through this view's overrides.
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // All of these signals funnel into follow(), so a burst of changes costs one comparison each
    // and at most one page update each.
    connect(&model.sessions(), &CaptureSessionControl::stateChanged, this, &WelcomeView::follow);
    ShortcutSettings& keys = model.shortcuts();
    connect(&keys, &ShortcutSettings::bindingsChanged, this, &WelcomeView::follow);
    connect(&keys, &ShortcutSettings::systemConflictsChanged, this, &WelcomeView::follow);
    connect(&keys, &ShortcutSettings::systemShortcutsKnownChanged, this, &WelcomeView::follow);
    // With no save location there is nothing to watch, and inputs() then leaves the folder fields
    // at their defaults.
    if (SaveLocation* location = model.preferences().location()) {
        connect(location, &SaveLocation::folderURLChanged, this, &WelcomeView::follow);
        connect(location, &SaveLocation::bookmarkChanged, this, &WelcomeView::follow);
        connect(location, &SaveLocation::errorMessageChanged, this, &WelcomeView::follow);
    }
    // Login changes bypass follow(): the page is told the new value directly.
    connect(m_login, &LoginItem::enabledChanged, m_page, &GuidedWelcomeView::setLoginEnabled);
    // When the application becomes active again, state that may have changed while it was inactive
    // is read again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    refreshOnActivation();
                }
            });
}

void WelcomeView::present(AppModel& model, LoginItem& login) {
    // Before anything shows, so that closing it at once still counts as seen.
    model.welcome().markSeen();
    // The login state is read again first, so the view built by the factory starts with a current
    // value from inputs().
    login.refresh();
    WelcomeStepsWindow::show(
        tr("Welcome to Vimble"), [] {},
        [&model, &login](const FixedWindowSizeReport& report) {
            return new WelcomeView(model, login, report);
        });
}

// Builds the inputs fresh on each call. The callbacks capture this, and setFlow stores the step in
// m_flow and then calls follow(), so a step change is pushed like any other change. If the model
// is gone, only the flow, the login and keyboard flags, and the callbacks are filled; the
// model-backed fields keep their defaults.
GuidedWelcomeInputs WelcomeView::inputs() {
    GuidedWelcomeInputs made;
    made.flow = m_flow;
    made.setFlow = [this](WelcomeFlow flow) {
        m_flow = flow;
        follow();
    };
    made.loginEnabled = m_login->enabled();
    // Captures the login pointer itself rather than this.
    made.setLoginEnabled = [login = m_login](bool on) { login->setEnabled(on); };
    made.finish = m_services.finish;
    made.requestScreenAccess = [this] {
        // The session refuses while busy, in preview or while an earlier request runs.
        if (m_model) {
            m_model->sessions().requestScreenPermission();
        }
    };
    made.chooseFolder = [this] { chooseFolder(); };
    made.openKeyboardSettings = [this] { openKeyboardSettings(); };
    made.keyboardSettingsFound = m_keyboardSettingsFound;
    if (!m_model) {
        return made;
    }
    made.screenAccess = m_model->sessions().hasScreenPermission();
    // Without a save location, the folder path, default flag and error stay default-constructed.
    if (const SaveLocation* location = m_model->preferences().location()) {
        made.folderPath = folderPath(*location);
        made.isDefaultFolder = location->isDefault();
        made.folderError = location->errorMessage();
    }
    const ShortcutSettings& keys = m_model->shortcuts();
    made.shortcutMap = keys.bindings();
    made.systemConflicts = keys.systemConflicts();
    made.systemShortcutsKnown = keys.systemShortcutsKnown();
    return made;
}

// Refreshing is skipped when the model is gone, when it is a snapshot model, while it shuts down,
// and while an OrlinSnapshot is active.
bool WelcomeView::refreshes() const {
    return m_model && !m_model->snapshot() && !m_model->isShuttingDown() &&
           !OrlinSnapshot::isActive();
}

// Only the value fields are compared. When only the callbacks differ, the page keeps its older
// ones, which capture the same this and behave the same way.
void WelcomeView::follow() {
    GuidedWelcomeInputs next = inputs();
    if (!sameValues(next, m_page->inputs())) {
        m_page->setInputs(std::move(next));
    }
}

// Unlike refreshOnActivation, this also re-reads the desktop's shortcut conflicts.
void WelcomeView::refreshOnShow() {
    if (!refreshes()) {
        return;
    }
    // These refresh calls may emit the signals connected in the constructor, each running
    // follow(). The closing follow() still covers the keyboard-settings flag, which has no signal
    // of its own.
    m_model->sessions().refreshPermission();
    m_model->shortcuts().refreshSystemConflicts();
    m_login->refresh();
    m_keyboardSettingsFound = m_services.keyboardSettingsFound();
    follow();
}

void WelcomeView::refreshOnActivation() {
    if (!refreshes()) {
        return;
    }
    m_model->sessions().refreshPermission();
    m_login->refresh();
    m_keyboardSettingsFound = m_services.keyboardSettingsFound();
    follow();
}

// Does nothing without a model or a save location. A cancelled dialog returns none and changes
// nothing; a chosen folder goes to the location, whose change signals then drive follow().
void WelcomeView::chooseFolder() {
    SaveLocation* location = m_model ? m_model->preferences().location() : nullptr;
    if (location == nullptr) {
        return;
    }
    // window() makes the welcome window, not this widget, the parent of the dialog, and the dialog
    // starts at the current folder.
    if (const auto chosen = m_services.chooseFolder(window(), location->folderURL())) {
        location->useChosenFolder(*chosen);
    }
}

void WelcomeView::openKeyboardSettings() {
    // Only a failed open clears the flag, so the page can reflect it; a successful open leaves the
    // flag as it was.
    if (!m_services.openKeyboardSettings()) {
        m_keyboardSettingsFound = false;
        follow();
    }
}

// Sizing is delegated to the page, so the fixed-width window takes its height from the page's
// content.
int WelcomeView::heightForWidth(int width) const {
    return m_page->heightForWidth(width);
}

QSize WelcomeView::sizeHint() const {
    return m_page->sizeHint();
}

// The base handler runs first. Every show, including a re-show of a hidden window, then refreshes
// the state.
void WelcomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshOnShow();
}

} // namespace vimble
