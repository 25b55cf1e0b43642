/*
 * Forwards each PreferenceStorage call straight to the byte-value methods of the user defaults
 * under the same key, adding no state or conversion.
 */
#include "OrlinPreferences/DefaultsPreferenceStorage.h"

#include "Platform/Storage/UserDefaults.h"

namespace vimble {

std::optional<QByteArray> DefaultsPreferenceStorage::data(const QString& key) const {
    return m_defaults.data(key);
}

void DefaultsPreferenceStorage::set(const QString& key, const QByteArray& bytes) {
    m_defaults.setData(key, bytes);
}

void DefaultsPreferenceStorage::removeObject(const QString& key) {
    m_defaults.removeObject(key);
}

} // namespace vimble
