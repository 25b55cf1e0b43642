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

QVariant lookup(const QWidget* widget, const char* key) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(key);
        if (value.isValid()) {
            return value;
        }
    }
    return {};
}

void notifySubtree(QWidget* root) {
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        QEvent event(changeEventType());
        QCoreApplication::sendEvent(widget, &event);
        widget->update();
    }
}

// Both values are flags whose default is false.
void store(QWidget* widget, const char* key, bool value) {
    const bool before = lookup(widget, key).toBool();
    widget->setProperty(key, value);
    if (before != value) {
        notifySubtree(widget);
    }
}

} // namespace

void setColorScheme(QWidget* widget, ColorScheme scheme) {
    store(widget, colorSchemeKey, scheme == ColorScheme::dark);
}

ColorScheme colorScheme(const QWidget* widget) {
    return lookup(widget, colorSchemeKey).toBool() ? ColorScheme::dark : ColorScheme::light;
}

void setKeyboardUsed(QWidget* widget, bool used) {
    store(widget, keyboardUsedKey, used);
}

bool keyboardUsed(const QWidget* widget) {
    return lookup(widget, keyboardUsedKey).toBool();
}

void setUpdateNotifier(QWidget* widget, UpdateNotifier* notifier) {
    UpdateNotifier* before = updateNotifier(widget);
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
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace vimble::Environment
