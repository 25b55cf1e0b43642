#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vimble {

// A problem of the shared store.
enum class PreferenceCloudIssue { quotaExceeded, accountChanged, accountUnavailable };

// One store of byte values under string keys. Reports no errors.
class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;

    // None when the key holds nothing, or something other than bytes.
    [[nodiscard]] virtual std::optional<QByteArray> data(const QString& key) const = 0;
    virtual void set(const QString& key, const QByteArray& bytes) = 0;
    virtual void removeObject(const QString& key) = 0;
};

// A store that the user's other machines change too.
class PreferenceCloudStorage : public PreferenceStorage {
public:
    // Called on the main thread with the full storage keys that another machine changed.
    using ExternalChangeHandler = std::function<void(const QSet<QString>& changedKeys)>;

    [[nodiscard]] virtual const ExternalChangeHandler& onExternalChange() const = 0;
    virtual void setOnExternalChange(ExternalChangeHandler handler) = 0;
    [[nodiscard]] virtual std::optional<PreferenceCloudIssue> issue() const = 0;
    // Asks for an exchange with the other machines soon.
    virtual void synchronize() = 0;
};

} // namespace vimble
