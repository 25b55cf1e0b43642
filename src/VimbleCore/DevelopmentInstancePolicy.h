#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vimble {

// A development build yields to a development instance that is already running, so that a
// rebuilt copy never competes with the one under test for the global keys.
namespace DevelopmentInstancePolicy {

inline constexpr const char* developmentAppID = "app.orlin.vimble.dev";

// appID is the application id fixed at build time. Preview runs ("--snapshot-") and probes
// ("--probe-") are exempt.
[[nodiscard]] bool applies(const std::optional<QString>& appID, bool exempt,
                           const QStringList& arguments);

// The instance to activate before quitting: the first positive process id of the running
// instances (in launch order), unless that is this process.
[[nodiscard]] std::optional<std::int32_t>
earlierInstance(const std::optional<QString>& appID, bool exempt, const QStringList& arguments,
                std::int32_t ownProcessID, const QList<std::int32_t>& runningProcessIDs);

} // namespace DevelopmentInstancePolicy

} // namespace vimble
