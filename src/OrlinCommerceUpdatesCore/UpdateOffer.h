#pragma once

#include "OrlinCommerceUpdatesCore/AppVersion.h"

#include <optional>

namespace vimble {

// Which version to offer.
struct UpdateOffer {
    // The published version when it is newer than the running one and than any version the user
    // set aside; a set-aside version stays hidden until a strictly newer one is published.
    [[nodiscard]] static std::optional<AppVersion>
    version(const std::optional<AppVersion>& published, const AppVersion& current,
            const std::optional<AppVersion>& setAside);
};

} // namespace vimble
