#pragma once

#include <functional>
#include <utility>

namespace vimble {

// The one way a model QObject exposes a value that views observe: the setter stores the value and
// then, only when it really changed, emits the change signal with the new value (observers are
// told only on change, and a slot that reads the getter already sees the new value).
//
//   class ShelfModel : public QObject {
//       Q_OBJECT
//       Q_PROPERTY(int count READ count NOTIFY countChanged)
//   public:
//       int count() const { return m_count.get(); }
//       void setCount(int count) { m_count.set(std::move(count), this, &ShelfModel::countChanged);
//       }
//   signals:
//       void countChanged(int count);
//   private:
//       ObservableValue<int> m_count{0};
//   };
template <class T>
class ObservableValue {
public:
    ObservableValue() requires std::is_default_constructible_v<T>
    = default;
    explicit ObservableValue(T initial)
        : m_value(std::move(initial)) {}

    [[nodiscard]] const T& get() const { return m_value; }

    // Stores `value` and calls `notify(newValue)` when it differs; returns whether it did.
    template <class Notify>
    requires std::is_invocable_v<Notify&, const T&>
    bool set(T value, Notify notify) {
        if (m_value == value) {
            return false;
        }
        m_value = std::move(value);
        std::invoke(notify, std::as_const(m_value));
        return true;
    }

    // Same, emitting `signal` of `object` (a signal with the new value or with no argument).
    template <class Object, class Signal>
    bool set(T value, Object* object, Signal signal) {
        return set(std::move(value), [object, signal](const T& newValue) {
            if constexpr (std::is_invocable_v<Signal, Object*, const T&>) {
                std::invoke(signal, object, newValue);
            } else {
                std::invoke(signal, object);
            }
        });
    }

private:
    T m_value{};
};

} // namespace vimble
