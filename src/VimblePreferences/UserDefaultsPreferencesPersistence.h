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
    void setString(const QString& value, const QString& key) override;
    void setBool(bool value, const QString& key) override;
    void setInteger(qint64 value, const QString& key) override;

private:
    UserDefaults& m_defaults;
};

} // namespace vimble
