/*
 * Stores each environment value as a dynamic property on the widget that sets it, and reads it by
 * walking up the parent chain to the nearest widget that holds one. Each setter compares what the
 * widget read before the set with what it reads after. Only on a change does it send the
 * registered change event to the widget and every descendant, and schedule a repaint. One table
 * maps each text size to its name and scale, and the raw-value and scale functions outside this
 * namespace share it.
 */
#include "OrlinUI/Environment.h"

#include "OrlinUI/UpdateNotifier.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace vimble::Environment {
namespace {

constexpr char colorSchemeKey[] = "_orlin_colorScheme";
constexpr char keyboardUsedKey[] = "_orlin_keyboardUsed";
constexpr char updateNotifierKey[] = "_orlin_updateNotifier";
constexpr char textSizeKey[] = "_orlin_textSize";
constexpr char tintKey[] = "_orlin_tint";
constexpr char kitFocusOnlyKey[] = "_orlin_kitFocusOnly";

// Returns an invalid QVariant when neither the widget nor any ancestor holds the key; each getter
// maps that to its default.
QVariant lookup(const QWidget* widget, const char* key) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(key);
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

// findChildren searches recursively by default, so every descendant is notified, not only direct
// children; the root goes first.
void notifySubtree(QWidget* root) {
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        QEvent event(changeEventType());
        QCoreApplication::sendEvent(widget, &event);
        widget->update();
    }
}

// Flags whose default is false.
void store(QWidget* widget, const char* key, bool value) {
    // The comparison uses the looked-up value, so setting false where nothing is set, or setting
    // what an ancestor already supplies, sends no events.
    const bool before = lookup(widget, key).toBool();
    widget->setProperty(key, value);
    if (before != value) {
        notifySubtree(widget);
    }
}

// Any other value: an invalid QVariant is the default.
void storeValue(QWidget* widget, const char* key, const QVariant& value) {
    const QVariant before = lookup(widget, key);
    widget->setProperty(key, value);
    // Setting an invalid QVariant removes the dynamic property, so the value read afterwards may
    // come from an ancestor again; clearing a tint that equals the parent's sends no event.
    if (before != lookup(widget, key)) {
        notifySubtree(widget);
    }
}

struct TextSizeCase {
    TextSize size;
    const char* name;
    // The desktop's body sizes at each step over its default, as ratios.
    double scale;
};

// The scale is the ratio to the default body size: accessibility3 gives 40 / 17, about 2.35.
constexpr TextSizeCase textSizes[] = {
    {TextSize::large, "large", 1.0},
    {TextSize::accessibility1, "accessibility1", 28.0 / 17.0},
    {TextSize::accessibility2, "accessibility2", 33.0 / 17.0},
    {TextSize::accessibility3, "accessibility3", 40.0 / 17.0},
    {TextSize::accessibility4, "accessibility4", 47.0 / 17.0},
    {TextSize::accessibility5, "accessibility5", 53.0 / 17.0},
};

const TextSizeCase& caseOf(TextSize size) {
    for (const TextSizeCase& entry : textSizes) {
        if (entry.size == size) {
            return entry;
        }
    }
    // A value missing from the table, such as an int cast from elsewhere, reads as large.
    return textSizes[0];
}

} // namespace

void setColorScheme(QWidget* widget, ColorScheme scheme) {
    // Stored as a bool with true meaning dark, so an explicit light still counts as set and
    // overrides an ancestor's dark.
    store(widget, colorSchemeKey, scheme == ColorScheme::dark);
}

ColorScheme colorScheme(const QWidget* widget) {
    return lookup(widget, colorSchemeKey).toBool() ? ColorScheme::dark : ColorScheme::light;
}

bool setsOwnColorScheme(const QWidget* widget) {
    // Reads only the widget's own property, without walking up to ancestors.
    return widget->property(colorSchemeKey).isValid();
}

void setKeyboardUsed(QWidget* widget, bool used) {
    store(widget, keyboardUsedKey, used);
}

bool keyboardUsed(const QWidget* widget) {
    return lookup(widget, keyboardUsedKey).toBool();
}

void setTextSize(QWidget* widget, TextSize size) {
    storeValue(widget, textSizeKey, static_cast<int>(size));
}

TextSize textSize(const QWidget* widget) {
    const QVariant value = lookup(widget, textSizeKey);
    return value.isValid() ? static_cast<TextSize>(value.toInt()) : TextSize::large;
}

void setTint(QWidget* widget, std::optional<AdaptiveColor> tint) {
    storeValue(widget, tintKey,
               tint ? QVariant::fromValue(
                          QList<QColor>{tint->in(ColorScheme::light), tint->in(ColorScheme::dark)})
                    : QVariant());
}

std::optional<AdaptiveColor> tint(const QWidget* widget) {
    const QVariant value = lookup(widget, tintKey);
    if (!value.isValid()) {
        return std::nullopt;
    }
    const auto colors = value.value<QList<QColor>>();
    // QList::value gives a default QColor for a missing index, so a short list yields invalid
    // colours rather than an out-of-range read.
    return AdaptiveColor(colors.value(0), colors.value(1));
}

void setKitFocusOnly(QWidget* widget, bool only) {
    store(widget, kitFocusOnlyKey, only);
}

bool kitFocusOnly(const QWidget* widget) {
    return lookup(widget, kitFocusOnlyKey).toBool();
}

void setUpdateNotifier(QWidget* widget, UpdateNotifier* notifier) {
    UpdateNotifier* before = updateNotifier(widget);
    // Wrapping the notifier in a QPointer makes a deleted notifier read as null instead of a
    // dangling pointer.
    widget->setProperty(updateNotifierKey, QVariant::fromValue(QPointer<QObject>(notifier)));
    if (before != notifier) {
        notifySubtree(widget);
    }
}

UpdateNotifier* updateNotifier(const QWidget* widget) {
    // A notifier that is gone reads as none.
    return qobject_cast<UpdateNotifier*>(
        lookup(widget, updateNotifierKey).value<QPointer<QObject>>().data());
}

QEvent::Type changeEventType() {
    // Registered once, on the first call; every later call returns the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace vimble::Environment

namespace vimble {

QString rawValue(TextSize size) {
    return QString::fromLatin1(Environment::caseOf(size).name);
}

std::optional<TextSize> textSizeFromRawValue(const QString& raw) {
    // Matches names exactly, so an unknown or differently cased name yields nullopt.
    for (const auto& entry : Environment::textSizes) {
        if (raw == QLatin1String(entry.name)) {
            return entry.size;
        }
    }
    return std::nullopt;
}

bool isAccessibilitySize(TextSize size) {
    return size != TextSize::large;
}

double textScale(TextSize size) {
    return Environment::caseOf(size).scale;
}

} // namespace vimble
