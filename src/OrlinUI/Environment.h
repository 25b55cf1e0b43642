#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QEvent>

class QWidget;

namespace vimble {

class UpdateNotifier;

// Values a window sets for everything inside it. A widget reads the value of its nearest
// ancestor (itself included) that set one, else the default. When a set changes what a subtree
// reads, every widget of that subtree gets an EnvironmentChange event and is repainted.
namespace Environment {

// Light unless set.
void setColorScheme(QWidget* widget, ColorScheme scheme);
[[nodiscard]] ColorScheme colorScheme(const QWidget* widget);

// Whether the user has worked with the keyboard in this window; false unless set.
void setKeyboardUsed(QWidget* widget, bool used);
[[nodiscard]] bool keyboardUsed(const QWidget* widget);

// The source of update offers the app hands to its menu panel; none unless set. The widget does
// not own it.
void setUpdateNotifier(QWidget* widget, UpdateNotifier* notifier);
[[nodiscard]] UpdateNotifier* updateNotifier(const QWidget* widget);

// The event type sent on a change.
[[nodiscard]] QEvent::Type changeEventType();

} // namespace Environment
} // namespace vimble
