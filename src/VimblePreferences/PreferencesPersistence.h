#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vimble {

// The key-value interface under the preferences store. Never reports failures.
class PreferencesPersistence {
public:
    using Handler = std::function<void()>;

    virtual ~PreferencesPersistence() = default;

    // Called on the main thread when synced values changed on another machine.
    [[nodiscard]] virtual Handler onExternalChange() const = 0;
    virtual void setOnExternalChange(Handler handler) = 0;

    [[nodiscard]] virtual std::optional<QString> string(const QString& key) const = 0;
    // The stored Boolean, or `fallback` when the key holds none.
    [[nodiscard]] virtual bool boolValue(const QString& key, bool fallback) const = 0;
    // The stored integer, 0 when the key holds none.
    [[nodiscard]] virtual qint64 integer(const QString& key) const = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setInteger(const QString& key, qint64 value) = 0;
};

} // namespace vimble
