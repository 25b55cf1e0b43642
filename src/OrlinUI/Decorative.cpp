/*
 * Marks widgets as decorative with a dynamic property, and installs an accessibility factory on
 * the first mark. For each marked widget the factory returns an interface with no role, no text
 * and the invisible state. For any other object it returns null, so Qt's other factories handle
 * that object as usual.
 */
#include "OrlinUI/Decorative.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace vimble {
namespace {

constexpr char decorativeKey[] = "_orlin_decorative";

class DecorativeAccessible : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* decorativeFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && isDecorative(widget)) {
        return new DecorativeAccessible(widget);
    }
    return nullptr;
}

} // namespace

void markDecorative(QWidget* widget) {
    // A function-local static runs the installation once per process, on the first call, however
    // many widgets are marked.
    static const bool installed = [] {
        QAccessible::installFactory(decorativeFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(decorativeKey, true);
}

bool isDecorative(const QWidget* widget) {
    return widget->property(decorativeKey).toBool();
}

} // namespace vimble
