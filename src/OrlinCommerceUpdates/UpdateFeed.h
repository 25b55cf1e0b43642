#pragma once

#include "OrlinCommerceUpdatesCore/UpdateFailure.h"

#include <QByteArray>

#include <QCoro/QCoroTask>

namespace vimble {

// Where the version feed's bytes come from.
class UpdateFeed {
public:
    virtual ~UpdateFeed() = default;

    // The document's bytes, or unreachable / unreadable; never anything else.
    [[nodiscard]] virtual QCoro::Task<UpdateResult<QByteArray>> fetch() = 0;
};

} // namespace vimble
