#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace vimble {

// The desktop events that decide when its shortcut settings are read again: which application is
// in front, the screens going to sleep and waking, the login session switched away and back, the
// machine waking, and this application becoming active. Events arrive on the main thread.
class DesktopEventSource {
public:
    struct FrontAppChanged {
        std::optional<QString> appID;
    };
    struct Screens {
        bool asleep;
    };
    struct Session {
        bool active;
    };
    struct AppBecameActive {};
    struct Woke {};
    using Event = std::variant<FrontAppChanged, Screens, Session, AppBecameActive, Woke>;
    using Handler = std::function<void(const Event& event)>;

    virtual ~DesktopEventSource() = default;

    // Starts delivering events to `handler` until stop().
    virtual void start(Handler handler) = 0;
    virtual void stop() = 0;
    // The application in front now, by its identifier, or none when unknown.
    [[nodiscard]] virtual std::optional<QString> frontAppID() const = 0;
};

} // namespace vimble
