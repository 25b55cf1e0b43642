#pragma once

#include "VimblePreferences/PreferencesPersistence.h"

namespace vimble {

class UserDefaults;

// The preferences in the user defaults of this machine alone; never reports external changes.
class UserDefaultsPreferencesPersistence final : public PreferencesPersistence {
public:
    // The defaults must outlive the persistence.
    explicit UserDefaultsPreferencesPersistence(UserDefaults& defaults)
        : m_defaults(defaults) {}

    [[nodiscard]] Handler onExternalChange() const override { return {}; }
    void setOnExternalChange(Handler) override {}

    [[nodiscard]] std::optional<QString> string(const QString& key) const override;
    [[nodiscard]] bool boolValue(const QString& key, bool fallback) const override;
    [[nodiscard]] qint64 integer(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInteger(const QString& key, qint64 value) override;

private:
    UserDefaults& m_defaults;
};

} // namespace vimble
