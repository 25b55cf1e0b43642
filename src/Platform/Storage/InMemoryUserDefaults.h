/*
 * Keeps defaults in one map for the object's lifetime, with nothing written anywhere. The domain
 * is only compared in removePersistentDomain, which clears every value on a match and otherwise
 * does nothing.
 */
#pragma once

#include "Platform/Storage/UserDefaults.h"

namespace vimble {

// Defaults that live only as long as the object: for tests and previews.
class InMemoryUserDefaults final : public UserDefaults {
public:
    // Uses the app's domain unless told otherwise, so a plain instance clears on
    // removePersistentDomain for that domain.
    explicit InMemoryUserDefaults(QString domain = QString::fromLatin1(kAppDefaultsDomain))
        : m_domain(std::move(domain)) {}

    [[nodiscard]] QString domain() const override { return m_domain; }
    [[nodiscard]] std::optional<StoredValue> object(const QString& key) const override {
        const auto found = m_values.find(key);
        return found == m_values.end() ? std::nullopt : std::optional(found->second);
    }
    void setObject(const QString& key, const StoredValue& value) override {
        m_values.insert_or_assign(key, value);
    }
    void removeObject(const QString& key) override { m_values.erase(key); }
    [[nodiscard]] StoredValues dictionaryRepresentation() const override { return m_values; }
    void removePersistentDomain(const QString& domain) override {
        if (domain == m_domain) {
            m_values.clear();
        }
    }

private:
    QString m_domain;
    StoredValues m_values;
};

} // namespace vimble
