/*
 * Decides whether this process should yield to a development instance that is already running.
 * applies gates on the build's app id, the exempt flag and the launch arguments, and
 * earlierInstance then picks the first positive id from the running list.
 */
#include "VimbleCore/DevelopmentInstancePolicy.h"

namespace vimble {

bool DevelopmentInstancePolicy::applies(const std::optional<QString>& appID, bool exempt,
                                        const QStringList& arguments) {
    if (exempt || !appID || *appID != QLatin1String(developmentAppID)) {
        return false;
    }
    // A single matching argument anywhere in the list turns the policy off.
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--snapshot-")) ||
            argument.startsWith(QLatin1String("--probe-"))) {
            return false;
        }
    }
    return true;
}

std::optional<std::int32_t>
DevelopmentInstancePolicy::earlierInstance(const std::optional<QString>& appID, bool exempt,
                                           const QStringList& arguments, std::int32_t ownProcessID,
                                           const QList<std::int32_t>& runningProcessIDs) {
    if (!applies(appID, exempt, arguments)) {
        return std::nullopt;
    }
    // Non-positive ids are skipped, and the first positive one decides alone: if it is this
    // process, the result is none even when other ids follow.
    for (std::int32_t pid : runningProcessIDs) {
        if (pid > 0) {
            return pid == ownProcessID ? std::nullopt : std::optional(pid);
        }
    }
    return std::nullopt;
}

} // namespace vimble
