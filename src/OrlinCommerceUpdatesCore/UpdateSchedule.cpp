/*
 * Picks the quiet interval from the kind of the last check; a schedule that has never checked is
 * always due.
 */
#include "OrlinCommerceUpdatesCore/UpdateSchedule.h"

namespace vimble {

bool UpdateSchedule::isDue(const Last& last, UpdateDate now) {
    UpdateSeconds interval{};
    switch (last.kind) {
    case Last::Kind::never:
        return true;
    case Last::Kind::answered:
        interval = answeredInterval;
        break;
    case Last::Kind::failed:
        interval = failedInterval;
        break;
    }
    // Example: failed at 1000 s, so now at 1500 is quiet, while 4600, or 900 after the clock was
    // set back, is due.
    const bool quiet = last.at <= now && now < last.at + interval;
    return !quiet;
}

} // namespace vimble
