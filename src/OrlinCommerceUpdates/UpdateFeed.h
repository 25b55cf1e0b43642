#pragma once

#include "Base/Result.h"
#include "OrlinCommerceUpdatesCore/UpdateFailure.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

class QUrl;

namespace vimble {

// Where the version feed's bytes come from.
class UpdateFeed {
public:
    // Of this interface between the program and its network module; raised on every change.
    static constexpr int interfaceVersion = 1;

    virtual ~UpdateFeed() = default;

    // The document's bytes, or unreachable / unreadable; never anything else.
    [[nodiscard]] virtual QCoro::Task<Result<QByteArray, UpdateFailure>> fetch() = 0;
};

// The network module's one entry: a new feed of the site at `origin` that the caller owns, or
// none when the module was built for another interface version.
using UpdateFeedModuleEntry = UpdateFeed* (*)(int interfaceVersion, const QUrl& origin);
inline constexpr char kUpdateFeedModuleEntry[] = "vimble_update_feed";

} // namespace vimble
