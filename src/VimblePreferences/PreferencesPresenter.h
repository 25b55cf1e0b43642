#pragma once

#include "VimblePreferences/PreferencesView.h"

namespace vimble {

class PreferencesStore;

// Opens the one preferences window.
namespace PreferencesPresenter {

// Reads the open-at-login state again, then shows the preferences window (made with a view over
// the store on first use, brought to the front afterwards).
void present(PreferencesStore& model, PreferencesBusyTest busy, LoginItem& loginItem,
             PreferencesView::Options options = {});
// The window, made as present makes it, neither shown nor refreshed.
QWidget* window(PreferencesStore& model, PreferencesBusyTest busy, LoginItem& loginItem,
                PreferencesView::Options options = {});

} // namespace PreferencesPresenter
} // namespace vimble
