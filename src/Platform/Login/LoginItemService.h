#pragma once

#include "Base/Result.h"

#include <QString>

namespace vimble {

// What the desktop says about starting the app at login. Only `enabled` counts as on.
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The desktop's record of the apps it starts at login, for this app. The reason of a failure is
// a sentence for the log.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    // Never fails: whatever cannot be read is not enabled.
    [[nodiscard]] virtual LoginItemStatus status() const = 0;
    [[nodiscard]] virtual Result<void, QString> registerApp() = 0;
    [[nodiscard]] virtual Result<void, QString> unregisterApp() = 0;
};

} // namespace vimble
