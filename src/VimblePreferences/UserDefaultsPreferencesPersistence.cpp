/*
 * Adapts the preferences' persistence calls to the user-defaults storage one for one: strings pass
 * through as optional, a missing boolean gives the caller's fallback, a missing integer gives 0,
 * and writes go straight through.
 */
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"

#include "Platform/Storage/UserDefaults.h"

namespace vimble {

std::optional<QString> UserDefaultsPreferencesPersistence::string(const QString& key) const {
    return m_defaults.string(key);
}

bool UserDefaultsPreferencesPersistence::boolValue(const QString& key, bool fallback) const {
    return m_defaults.boolValue(key).value_or(fallback);
}

qint64 UserDefaultsPreferencesPersistence::integer(const QString& key) const {
    // A missing key and a stored 0 look the same, and the store's countdown reader treats both as
    // no countdown.
    return m_defaults.integer(key).value_or(0);
}

void UserDefaultsPreferencesPersistence::setString(const QString& key, const QString& value) {
    m_defaults.setString(key, value);
}

void UserDefaultsPreferencesPersistence::setBool(const QString& key, bool value) {
    m_defaults.setBool(key, value);
}

void UserDefaultsPreferencesPersistence::setInteger(const QString& key, qint64 value) {
    m_defaults.setInteger(key, value);
}

} // namespace vimble
