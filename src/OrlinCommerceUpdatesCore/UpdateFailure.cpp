/*
 * Maps each update failure to the name the log prints.
 */
#include "OrlinCommerceUpdatesCore/UpdateFailure.h"

namespace vimble {

QString updateFailureName(UpdateFailure failure) {
    switch (failure) {
    case UpdateFailure::unreachable:
        return QStringLiteral("unreachable");
    case UpdateFailure::unreadable:
        return QStringLiteral("unreadable");
    case UpdateFailure::unknownFormat:
        return QStringLiteral("unknownFormat");
    }
    // Reached only for a value outside the enumeration, and it gives an empty name.
    return {};
}

} // namespace vimble
