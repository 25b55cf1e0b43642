/*
 * Reads and writes the seen flag under seenKey in the defaults given at construction.
 */
#include "Vimble/WelcomeMemory.h"

#include "Platform/Storage/UserDefaults.h"

namespace vimble {

bool WelcomeMemory::seen() const {
    return m_defaults->boolValue(seenKey).value_or(false);
}

void WelcomeMemory::markSeen() {
    m_defaults->setBool(seenKey, true);
}

} // namespace vimble
