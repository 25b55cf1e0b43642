#pragma once

namespace vimble::KeyboardSettings {

// The desktop's settings application, as its windows name themselves (WM_CLASS instance).
inline constexpr const char* settingsAppID = "gnome-control-center";

// Opens the desktop's keyboard settings, so that the user can free the screenshot keys. Started
// with a fixed argument list, never through a shell. Returns whether it could be started; a
// failure is logged once and otherwise ignored.
bool open();
// Whether the settings application is on the PATH.
[[nodiscard]] bool isInstalled();

} // namespace vimble::KeyboardSettings
