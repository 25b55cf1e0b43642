/*
 * Decides at launch whether this process keeps running. Exempt runs and sessions without a bus run
 * at once. Otherwise the process claims the app's instance name, and the claim's result is mapped
 * onto a GateOutcome. The choice of whether to give way to a running owner is passed into the
 * claim as a callback that receives the owner's process id.
 */
#include "Vimble/InstanceGate.h"

#include "Vimble/LaunchOptions.h"

#include "Platform/DBus/SessionInstance.h"
#include "Vimble/AppLog.h"
#include "VimbleCore/DevelopmentInstancePolicy.h"

namespace vimble {

GateOutcome applyInstanceGate(SessionInstance* instance, const LaunchOptions& options,
                              const GateContext& context) {
    if (options.skipsInstanceCheck) {
        return GateOutcome::run;
    }
    if (instance == nullptr) {
        qCInfo(lcApp) << "No session bus: running without the one-instance check";
        return GateOutcome::run;
    }
    // Whether to give way to the owner whose process id the claim passes. A non-development app
    // always yields. A development build yields only when the policy finds an earlier instance in
    // the launch order "owner, then this process"; an unknown owner id counts as 0 there.
    const auto yieldTo = [&context](std::optional<qint64> ownerPid) {
        if (context.appID != QLatin1String(DevelopmentInstancePolicy::developmentAppID)) {
            return true;
        }
        const auto own = static_cast<std::int32_t>(context.ownPid);
        const QList<std::int32_t> launchOrder = {static_cast<std::int32_t>(ownerPid.value_or(0)),
                                                 own};
        return DevelopmentInstancePolicy::earlierInstance(context.appID, false, context.arguments,
                                                          own, launchOrder)
            .has_value();
    };
    switch (instance->claim(yieldTo, context.activateTimeoutMs)) {
    case InstanceClaim::owned:
        return GateOutcome::run;
    case InstanceClaim::activatedRunning:
        return GateOutcome::yielded;
    case InstanceClaim::runningSilent:
        return GateOutcome::ownerSilent;
    case InstanceClaim::besideRunning:
        qCInfo(lcApp) << "Running beside the instance that holds" << instance->serviceName();
        return GateOutcome::run;
    case InstanceClaim::noBus:
        qCInfo(lcApp) << "No session bus: running without the one-instance check";
        return GateOutcome::run;
    }
    // Reached only for a claim value outside the listed cases; the launch keeps running.
    return GateOutcome::run;
}

} // namespace vimble
