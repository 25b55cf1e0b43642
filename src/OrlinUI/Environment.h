#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QEvent>

#include <optional>

class QWidget;

namespace vimble {

class UpdateNotifier;

// The reader's text size: the desktop's large default, or one of five accessibility sizes that
// scale every text role further.
enum class TextSize {
    large,
    accessibility1,
    accessibility2,
    accessibility3,
    accessibility4,
    accessibility5
};

[[nodiscard]] QString rawValue(TextSize size);
[[nodiscard]] std::optional<TextSize> textSizeFromRawValue(const QString& raw);
[[nodiscard]] bool isAccessibilitySize(TextSize size);
// How much larger than at the default size text of this size is.
[[nodiscard]] double textScale(TextSize size);

// Values a window sets for everything inside it. A widget reads the value of its nearest
// ancestor (itself included) that set one, else the default. When a set changes what a subtree
// reads, every widget of that subtree gets an EnvironmentChange event and is repainted.
namespace Environment {

// Light unless set.
void setColorScheme(QWidget* widget, ColorScheme scheme);
[[nodiscard]] ColorScheme colorScheme(const QWidget* widget);
// Whether the widget itself set one, rather than reading its ancestors' or the default.
[[nodiscard]] bool setsOwnColorScheme(const QWidget* widget);

// Whether the user has worked with the keyboard in this window; false unless set.
void setKeyboardUsed(QWidget* widget, bool used);
[[nodiscard]] bool keyboardUsed(const QWidget* widget);

// The text size; large unless set.
void setTextSize(QWidget* widget, TextSize size);
[[nodiscard]] TextSize textSize(const QWidget* widget);

// The colour controls are tinted with (switches that are on, selected items); none unless set,
// and then each control keeps its own default.
void setTint(QWidget* widget, std::optional<AdaptiveColor> tint);
[[nodiscard]] std::optional<AdaptiveColor> tint(const QWidget* widget);

// Whether focus shows only as the kit's own ring: the style's focus frame is then never drawn.
// False unless set.
void setKitFocusOnly(QWidget* widget, bool only);
[[nodiscard]] bool kitFocusOnly(const QWidget* widget);

// The source of update offers the app hands to its menu panel; none unless set. The widget does
// not own it.
void setUpdateNotifier(QWidget* widget, UpdateNotifier* notifier);
[[nodiscard]] UpdateNotifier* updateNotifier(const QWidget* widget);

// The event type sent on a change.
[[nodiscard]] QEvent::Type changeEventType();

} // namespace Environment
} // namespace vimble
