/*
 * Shows or builds the preferences window through PreferencesWindow, handing it a builder that
 * makes a PreferencesView on demand. The builder captures model and loginItem by reference, so
 * both must outlive the window's content.
 */
#include "VimblePreferences/PreferencesPresenter.h"

#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PreferencesWindow.h"

#include <QCoreApplication>

namespace vimble::PreferencesPresenter {
namespace {

QString title() {
    return QCoreApplication::translate("PreferencesView", "Preferences");
}

FixedWindowContentBuilder builder(PreferencesStore& model, PreferencesBusyTest busy,
                                  LoginItem& loginItem, PreferencesView::Options options) {
    // busy and options are moved into the lambda, so each builder owns its own copies.
    return [&model, busy = std::move(busy), &loginItem,
            options = std::move(options)](const FixedWindowSizeReport&) -> QWidget* {
        return new PreferencesView(model, busy, loginItem, options);
    };
}

} // namespace

void present(PreferencesStore& model, PreferencesBusyTest busy, LoginItem& loginItem,
             PreferencesView::Options options) {
    // The login item is refreshed before the window is shown or built.
    loginItem.refresh();
    PreferencesWindow::show(
        title(), false, [] {}, builder(model, std::move(busy), loginItem, std::move(options)));
}

QWidget* window(PreferencesStore& model, PreferencesBusyTest busy, LoginItem& loginItem,
                PreferencesView::Options options) {
    return PreferencesWindow::window(
        title(), false, [] {}, builder(model, std::move(busy), loginItem, std::move(options)));
}

} // namespace vimble::PreferencesPresenter
