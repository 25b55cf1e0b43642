#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace vimble {

// Callbacks handed to long-lived services (a controller's finish callback, a timer's action) must
// not keep their owner alive, nor run after it is gone. weakCallback binds `fn` to `owner` weakly:
// the returned callable invokes `fn(owner, args...)` while the owner lives and does nothing after.
//
//   controller.onFinish = weakCallback(this, [](Coordinator& self, QUrl url) { self.publish(url);
//   });
//
// For a QObject owner the callable must be invoked on the owner's thread (QPointer is not
// thread-safe); for a shared_ptr owner it may be invoked from any thread.
template <class Owner, class F>
requires std::is_base_of_v<QObject, Owner>
[[nodiscard]] auto weakCallback(Owner* owner, F fn) {
    return [guard = QPointer<Owner>(owner), fn = std::move(fn)](auto&&... args) mutable {
        if (guard) {
            std::invoke(fn, *guard, std::forward<decltype(args)>(args)...);
        }
    };
}

template <class Owner, class F>
[[nodiscard]] auto weakCallback(const std::shared_ptr<Owner>& owner, F fn) {
    return [weak = std::weak_ptr<Owner>(owner), fn = std::move(fn)](auto&&... args) mutable {
        if (auto strong = weak.lock()) {
            std::invoke(fn, *strong, std::forward<decltype(args)>(args)...);
        }
    };
}

} // namespace vimble
