#include "Platform/Pulse/PulseLibrary.h"

#include "Platform/Log/Log.h"
#include "Platform/Modules/RuntimeLibrary.h"

#include <cstdlib>

namespace vimble {
namespace {

Result<PulseLibrary, QString> open() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libpulse.so.0"));
    if (!library) {
        return failure(library.error());
    }
    PulseLibrary functions;
#define VIMBLE_PULSE_LOOKUP(name)                                                                  \
    if (const auto address = library->symbol(#name)) {                                             \
        functions.name = reinterpret_cast<decltype(functions.name)>(*address);                     \
    } else {                                                                                       \
        return failure(address.error());                                                           \
    }
    VIMBLE_PULSE_FUNCTIONS(VIMBLE_PULSE_LOOKUP)
#undef VIMBLE_PULSE_LOOKUP
    return functions;
}

} // namespace

const PulseLibrary* PulseLibrary::load() {
    static const auto library = [] {
        auto opened = open();
        if (!opened) {
            qCWarning(lcApp).noquote() << "No sound server library:" << opened.error();
        }
        return opened;
    }();
    return library ? &*library : nullptr;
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
