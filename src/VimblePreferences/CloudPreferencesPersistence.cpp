/*
 * Wraps a local persistence and, for the synced keys, a PreferenceSync. Reads of a synced key
 * prefer the sync's value, give the type's fallback when the sync marks the key removed, and
 * otherwise use the local store. Writes go to the local store first, then to the sync. The
 * constructor registers one sync observer per synced key, each calling the external-change
 * handler, and the destructor unregisters them.
 */
#include "VimblePreferences/CloudPreferencesPersistence.h"

#include "OrlinPreferences/PreferenceSync.h"

namespace vimble {

const std::set<QString>& CloudPreferencesPersistence::syncedKeys() {
    static const std::set<QString> keys{
        QStringLiteral("imageFormat"), QStringLiteral("numbered"),   QStringLiteral("filePrefix"),
        QStringLiteral("countdown"),   QStringLiteral("showClicks"),
    };
    return keys;
}

CloudPreferencesPersistence::CloudPreferencesPersistence(PreferencesPersistence& local,
                                                         PreferenceSync& sync)
    : m_local(local)
    , m_sync(&sync) {
    // The registrations are removed in the destructor, so the handler never outlives `this`.
    for (const QString& key : syncedKeys()) {
        // Each observer captures this, which is why the destructor removes every registration.
        m_observers.push_back(sync.addObserver(key, [this] {
            if (m_onExternalChange) {
                // The handler is copied before the call, so it stays alive even if the call
                // replaces it through setOnExternalChange.
                const auto handler = m_onExternalChange;
                handler();
            }
        }));
    }
}

CloudPreferencesPersistence::~CloudPreferencesPersistence() {
    // The QPointer becomes null once the sync is destroyed, so no removal reaches a destroyed
    // object.
    if (m_sync) {
        for (const QUuid& id : m_observers) {
            m_sync->removeObserver(id);
        }
    }
}

PreferenceSync* CloudPreferencesPersistence::syncFor(const QString& key) const {
    // An unsynced key, or a sync already destroyed, gives null, and callers then read only the
    // local store.
    return syncedKeys().contains(key) ? m_sync.data() : nullptr;
}

std::optional<QString> CloudPreferencesPersistence::string(const QString& key) const {
    if (PreferenceSync* sync = syncFor(key)) {
        if (auto value = sync->value<QString>(key)) {
            return value;
        }
        // A key removed on the sync reads as absent even when the local store still holds a value.
        if (sync->isRemoved(key)) {
            return std::nullopt;
        }
    }
    return m_local.string(key);
}

bool CloudPreferencesPersistence::boolValue(const QString& key, bool fallback) const {
    if (PreferenceSync* sync = syncFor(key)) {
        if (const auto value = sync->value<bool>(key)) {
            return *value;
        }
        if (sync->isRemoved(key)) {
            return fallback;
        }
    }
    return m_local.boolValue(key, fallback);
}

qint64 CloudPreferencesPersistence::integer(const QString& key) const {
    if (PreferenceSync* sync = syncFor(key)) {
        if (const auto value = sync->value<qint64>(key)) {
            return *value;
        }
        if (sync->isRemoved(key)) {
            // 0 matches what the interface gives for a key that holds no integer.
            return 0;
        }
    }
    return m_local.integer(key);
}

void CloudPreferencesPersistence::setString(const QString& key, const QString& value) {
    // Local first, so the value is kept even when the key is not synced or the sync is gone.
    m_local.setString(key, value);
    if (PreferenceSync* sync = syncFor(key)) {
        sync->set(key, value);
    }
}

void CloudPreferencesPersistence::setBool(const QString& key, bool value) {
    m_local.setBool(key, value);
    if (PreferenceSync* sync = syncFor(key)) {
        sync->set(key, value);
    }
}

void CloudPreferencesPersistence::setInteger(const QString& key, qint64 value) {
    m_local.setInteger(key, value);
    if (PreferenceSync* sync = syncFor(key)) {
        sync->set(key, value);
    }
}

} // namespace vimble
