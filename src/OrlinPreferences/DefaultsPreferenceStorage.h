#pragma once

#include "OrlinPreferences/PreferenceStorage.h"

namespace vimble {

class UserDefaults;

// Records in the user defaults, as byte values. Nothing is cached.
class DefaultsPreferenceStorage final : public PreferenceStorage {
public:
    // The defaults must outlive the storage.
    explicit DefaultsPreferenceStorage(UserDefaults& defaults)
        : m_defaults(defaults) {}

    [[nodiscard]] std::optional<QByteArray> data(const QString& key) const override;
    void set(const QString& key, const QByteArray& bytes) override;
    void removeObject(const QString& key) override;

    [[nodiscard]] UserDefaults& defaults() const { return m_defaults; }

private:
    UserDefaults& m_defaults;
};

} // namespace vimble
