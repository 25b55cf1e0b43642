#pragma once

#include "Platform/Storage/StoredKeys.h"

#include <QString>

namespace vimble {

class UserDefaults;

// Whether the welcome has been shown, kept as "seenWelcome" in the defaults the model was made
// with. Written only when the welcome is presented; nothing clears it.
class WelcomeMemory {
public:
    static inline const QString seenKey = storedKeys::seenWelcome.key();

    explicit WelcomeMemory(UserDefaults& defaults)
        : m_defaults(&defaults) {}

    // Absent, or anything but a Bool (a damaged file), reads as not seen.
    [[nodiscard]] bool seen() const;
    void markSeen();

    [[nodiscard]] UserDefaults& defaults() const { return *m_defaults; }

private:
    UserDefaults* m_defaults;
};

} // namespace vimble
