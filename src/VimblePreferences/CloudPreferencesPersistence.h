#pragma once

#include "VimblePreferences/PreferencesPersistence.h"

#include <QPointer>
#include <QUuid>

#include <set>
#include <vector>

namespace vimble {

class PreferenceSync;

// Keeps every value locally and, for the synced keys, also through the sync, so that they follow
// the user to other machines; tells its handler when another machine changed one.
class CloudPreferencesPersistence final : public PreferencesPersistence {
public:
    // "imageFormat", "numbered", "filePrefix", "countdown" and "showClicks".
    [[nodiscard]] static const std::set<QString>& syncedKeys();

    // `local` must outlive the persistence; the sync may go first.
    CloudPreferencesPersistence(PreferencesPersistence& local, PreferenceSync& sync);
    ~CloudPreferencesPersistence() override;
    CloudPreferencesPersistence(const CloudPreferencesPersistence&) = delete;
    CloudPreferencesPersistence& operator=(const CloudPreferencesPersistence&) = delete;

    [[nodiscard]] Handler onExternalChange() const override { return m_onExternalChange; }
    void setOnExternalChange(Handler handler) override { m_onExternalChange = std::move(handler); }

    [[nodiscard]] std::optional<QString> string(const QString& key) const override;
    [[nodiscard]] bool boolValue(const QString& key, bool fallback) const override;
    [[nodiscard]] qint64 integer(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInteger(const QString& key, qint64 value) override;

private:
    [[nodiscard]] PreferenceSync* syncFor(const QString& key) const;

    Handler m_onExternalChange;
    PreferencesPersistence& m_local;
    QPointer<PreferenceSync> m_sync;
    std::vector<QUuid> m_observers;
};

} // namespace vimble
