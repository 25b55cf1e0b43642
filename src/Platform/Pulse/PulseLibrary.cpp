/*
 * Resolves every function of the client library's list from the shared object at runtime. pulse()
 * lets code hand out the loaded table without checking for null.
 */
#include "Platform/Pulse/PulseLibrary.h"

#include "Platform/Modules/RuntimeLibrary.h"
#include "Platform/Pulse/PulseLog.h"

#include <cstdlib>

namespace vimble {
namespace {

Result<PulseLibrary, QString> open() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libpulse.so.0"));
    if (!library) {
        return failure(library.error());
    }
    PulseLibrary functions;
#define VIMBLE_PULSE_LOOKUP(name) VIMBLE_RUNTIME_FUNCTION(*library, functions, name)
    // Expands to one lookup per name in VIMBLE_PULSE_FUNCTIONS, filling the member of the same
    // name.
    VIMBLE_PULSE_FUNCTIONS(VIMBLE_PULSE_LOOKUP)
#undef VIMBLE_PULSE_LOOKUP
    return functions;
}

} // namespace

const PulseLibrary* PulseLibrary::load() {
    return openedOnce<PulseLibrary>(&open, [](const QString& reason) {
        qCWarning(lcPulse).noquote() << "No sound server library:" << reason;
    });
}

const PulseLibrary& pulse() {
    const PulseLibrary* library = PulseLibrary::load();
    if (library == nullptr) {
        // Only a connection opens the way here, and it needs the library.
        std::abort();
    }
    return *library;
}

} // namespace vimble
