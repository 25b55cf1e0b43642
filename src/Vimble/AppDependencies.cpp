/*
 * Bundles the application's services into one AppDependencies value that holds only pointers, so
 * every object passed to over must outlive it. The preferences and welcome presenters are stored
 * as callbacks bound to the login item, so callers open those views without reaching the login
 * item themselves.
 */
#include "Vimble/AppDependencies.h"

#include "Vimble/WelcomeView.h"

#include "VimblePreferences/PreferencesPresenter.h"

namespace vimble {

AppDependencies AppDependencies::over(PreferencesStore& preferences, ShortcutSettings& shortcuts,
                                      CaptureSessionControl& session,
                                      DesktopShortcutWatch& shortcutWatch,
                                      RecordingControlling& recording, LoginItem& loginItem) {
    AppDependencies dependencies;
    dependencies.preferences = &preferences;
    dependencies.shortcuts = &shortcuts;
    dependencies.session = &session;
    dependencies.shortcutWatch = &shortcutWatch;
    dependencies.recording = &recording;
    dependencies.loginItem = &loginItem;
    LoginItem* login = &loginItem;
    dependencies.presentPreferences = [login](PreferencesStore& store, PreferencesBusyTest busy) {
        PreferencesPresenter::present(store, std::move(busy), *login);
    };
    dependencies.presentWelcome = [login](AppModel& model) { WelcomeView::present(model, *login); };
    return dependencies;
}

} // namespace vimble
