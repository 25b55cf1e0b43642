/*
 * Compares with AppVersion's less-than only: the published version is offered when it is strictly
 * above both the running version and any set-aside version.
 */
#include "OrlinCommerceUpdatesCore/UpdateOffer.h"

namespace vimble {

std::optional<AppVersion> UpdateOffer::version(const std::optional<AppVersion>& published,
                                               const AppVersion& current,
                                               const std::optional<AppVersion>& setAside) {
    if (!published || !(current < *published)) {
        return std::nullopt;
    }
    if (setAside && !(*setAside < *published)) {
        return std::nullopt;
    }
    return published;
}

} // namespace vimble
