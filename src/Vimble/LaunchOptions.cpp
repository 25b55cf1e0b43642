/*
 * Turns the command line into launch options in two passes. The first pass stops at the first live
 * or probe argument and turns sync off. The second pass folds every argument into the preview,
 * instance-check and welcome flags.
 */
#include "Vimble/LaunchOptions.h"

namespace vimble {

LaunchOptions LaunchOptions::fromArguments(const QStringList& arguments) {
    LaunchOptions options;
    bool sync = true;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("--live-")) ||
            argument.startsWith(QLatin1String("--probe"))) {
            sync = false;
            break;
        }
    }
    for (const QString& argument : arguments) {
        const bool snapshot = argument.startsWith(QLatin1String("--snapshot-"));
        options.preview = options.preview || snapshot;
        options.skipsInstanceCheck = options.skipsInstanceCheck || snapshot ||
                                     argument.startsWith(QLatin1String("--probe-"));
        options.welcomeRequested =
            options.welcomeRequested || argument == QLatin1String("--welcome");
    }
    // Preview runs never sync. A bare "--probe" also turns sync off, but only "--probe-" skips the
    // instance check.
    options.syncEnabled = sync && !options.preview;
    return options;
}

} // namespace vimble
