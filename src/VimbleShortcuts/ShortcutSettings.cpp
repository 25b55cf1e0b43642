/*
 * Keeps the capture shortcuts in step across three places: the local user defaults, the optional
 * synced preference store and the hot-key backend. The constructor reads the switch and the
 * bindings, merges cloud values over the stored bindings and subscribes to every synced key. After
 * that, each change goes through an ObservableValue setter paired with its change signal and then
 * through apply(), which decides whether the backend registers keys and copies the backend's
 * conflicts. Bindings are stored locally as one flat JSON array and in the cloud as one JSON
 * object per action.
 */
#include "VimbleShortcuts/ShortcutSettings.h"

#include "OrlinPreferences/PreferenceSync.h"
#include "Platform/Storage/UserDefaults.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <limits>

namespace vimble {
namespace {

// Gives a value only when the member is present, parsed as unsigned and fits in 32 bits; for
// example 4294967295 passes and 4294967296 gives none.
std::optional<std::uint32_t> uint32Member(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    // A parsed non-negative whole number is unsigned; signs, fractions and exponents are not.
    if (found == object.end() || !found->is_number_unsigned()) {
        return std::nullopt;
    }
    const auto value = found->get<std::uint64_t>();
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Needs both members as 32-bit unsigned values and ignores any others; whether the shortcut itself
// is valid is checked by the callers, not here.
std::optional<CaptureShortcut> shortcutFromJson(const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto keyCode = uint32Member(json, "keyCode");
    const auto modifiers = uint32Member(json, "modifiers");
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return CaptureShortcut(*keyCode, *modifiers);
}

// The object form that shortcutFromJson reads back, used both for cloud values and inside the
// stored array.
nlohmann::json shortcutToJson(const CaptureShortcut& shortcut) {
    return {{"keyCode", shortcut.keyCode()}, {"modifiers", shortcut.modifiers()}};
}

} // namespace

ShortcutSettings::ShortcutSettings(UserDefaults& defaults, PreferenceSync* cloud,
                                   SystemShortcutReading readSystemShortcuts,
                                   ShortcutRegistering::Factory makeBackend, QObject* parent)
    : QObject(parent)
    , m_readSystemShortcuts(std::move(readSystemShortcuts))
    , m_defaults(defaults)
    , m_makeBackend(std::move(makeBackend))
    , m_cloud(cloud) {
    // Our defaults have no registration domain: a switch never written reads as on.
    std::optional<bool> enabled = m_cloud ? m_cloud->value<bool>(enabledKey) : std::nullopt;
    // A cloud value wins; the local defaults are read only when sync is off or the cloud has no
    // value.
    if (!enabled) {
        enabled = m_defaults.boolValue(enabledKey);
    }
    m_enabled = ObservableValue<bool>(enabled.value_or(true));
    // A missing or undecodable stored blob gives empty bindings here.
    m_bindings = ObservableValue<CaptureShortcutMap>(CaptureShortcutMap(storedBindings()));
    // Merges before anything reads the bindings, so the first values seen already include synced
    // ones.
    mergeCloudShortcuts();
    if (m_cloud) {
        // The guard makes an observer that fires after the settings are destroyed do nothing.
        const QPointer<ShortcutSettings> self(this);
        for (const CaptureAction action : allCases<CaptureAction>()) {
            // Whichever action's key changes, the merge recomputes every action.
            m_cloudObservers.push_back(m_cloud->addObserver(cloudKey(action), [self] {
                if (self) {
                    self->mergeCloudShortcuts();
                }
            }));
        }
        m_cloudObservers.push_back(m_cloud->addObserver(enabledKey, [self] {
            if (self) {
                self->applyCloudEnabled();
            }
        }));
    }
    // A first read at construction, so systemShortcutsKnown can turn true before any binding
    // changes.
    refreshSystemConflicts();
}

ShortcutSettings::~ShortcutSettings() {
    if (m_cloud) {
        for (const QUuid& token : m_cloudObservers) {
            m_cloud->removeObserver(token);
        }
    }
}

// One key per action plus the switch key.
std::set<QString> ShortcutSettings::cloudKeys() {
    std::set<QString> keys;
    for (const CaptureAction action : allCases<CaptureAction>()) {
        keys.insert(cloudKey(action));
    }
    keys.insert(enabledKey);
    return keys;
}

QString ShortcutSettings::cloudKey(CaptureAction action) {
    return storedKeys::shortcutSyncPrefix.key() + rawValue(action);
}

// The union of the backend's registration failures and the desktop clashes; an action in both
// appears once.
std::set<CaptureAction> ShortcutSettings::allConflicts() const {
    std::set<CaptureAction> all = conflicts();
    all.insert(systemConflicts().begin(), systemConflicts().end());
    return all;
}

void ShortcutSettings::setEnabled(bool enabled) {
    // The old value is taken before the set, so the cloud is written only on a real change.
    const bool old = m_enabled.get();
    m_enabled.set(enabled, this, &ShortcutSettings::enabledChanged);
    // A value that came from the cloud is neither echoed back nor stored locally.
    if (!m_applyingCloud) {
        m_defaults.setBool(enabledKey, enabled);
        if (enabled != old && m_cloud) {
            m_cloud->set(enabledKey, enabled);
        }
    }
    // Runs even when the value is unchanged, so registration is always re-evaluated.
    apply();
}

void ShortcutSettings::setShortcut(CaptureShortcut shortcut, CaptureAction action) {
    // assign may change actions other than `action`, so the whole map is kept to compare every
    // action afterwards and push only the ones that differ.
    const CaptureShortcutMap old = bindings();
    CaptureShortcutMap updated = old;
    updated.assign(shortcut, action);
    m_bindings.set(updated, this, &ShortcutSettings::bindingsChanged);
    // The whole map is written locally on every call.
    m_defaults.setData(bindingsKey, encodeBindings(bindings()));
    if (m_cloud) {
        for (const CaptureAction each : allCases<CaptureAction>()) {
            if (bindings().shortcut(each) != old.shortcut(each)) {
                m_cloud->set(cloudKey(each), shortcutToJson(bindings().shortcut(each)));
            }
        }
    }
    if (m_backend) {
        m_backend->update(bindings());
    }
    refreshSystemConflicts();
    // Ending recording here lets apply() register the keys again when shortcuts are enabled.
    m_editingAction.set(std::nullopt, this, &ShortcutSettings::editingActionChanged);
    apply();
}

void ShortcutSettings::setEditingAction(std::optional<CaptureAction> action) {
    // apply() turns the backend off while any action is being recorded.
    m_editingAction.set(action, this, &ShortcutSettings::editingActionChanged);
    apply();
}

void ShortcutSettings::refreshSystemConflicts() {
    // Without a reader, systemShortcutsKnown stays as it was.
    if (!m_readSystemShortcuts) {
        return;
    }
    const auto enabled = m_readSystemShortcuts();
    // A failed read marks the desktop as unknown but keeps the last computed conflicts.
    if (!enabled) {
        m_systemShortcutsKnown.set(false, this, &ShortcutSettings::systemShortcutsKnownChanged);
        return;
    }
    m_systemConflicts.set(SystemShortcutConflicts::actions(bindings(), *enabled), this,
                          &ShortcutSettings::systemConflictsChanged);
    m_systemShortcutsKnown.set(true, this, &ShortcutSettings::systemShortcutsKnownChanged);
}

void ShortcutSettings::start(ShortcutRegistering::Perform perform) {
    // A second start is ignored and its `perform` is discarded.
    if (m_backend) {
        return;
    }
    m_backend = m_makeBackend(std::move(perform));
    // Starts disabled so the bindings are in place before apply() decides whether to register
    // them.
    m_backend->setEnabled(false);
    m_backend->update(bindings());
    apply();
}

void ShortcutSettings::stop() {
    if (m_backend) {
        m_backend->setEnabled(false);
        m_backend.reset();
    }
    // With no backend nothing is registered, so no registration conflicts remain.
    m_conflicts.set({}, this, &ShortcutSettings::conflictsChanged);
}

// Layout: [name, {keyCode, modifiers}, name, {…}, …], one pair per action in allCases order, so
// every action is written, unbound ones included.
QByteArray ShortcutSettings::encodeBindings(const CaptureShortcutMap& map) {
    nlohmann::json array = nlohmann::json::array();
    for (const CaptureAction action : allCases<CaptureAction>()) {
        array.push_back(rawValue(action).toStdString());
        array.push_back(shortcutToJson(map.shortcut(action)));
    }
    return QByteArray::fromStdString(array.dump());
}

std::optional<CaptureShortcutMap::Bindings>
ShortcutSettings::decodeBindings(const QByteArray& json) {
    // Parsing does not throw; malformed text yields a value that is not an array and is rejected
    // below.
    const nlohmann::json array =
        nlohmann::json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
    // An odd count means a name without its shortcut; for example, three elements are rejected.
    if (!array.is_array() || array.size() % 2 != 0) {
        return std::nullopt;
    }
    CaptureShortcutMap::Bindings bindings;
    for (std::size_t i = 0; i < array.size(); i += 2) {
        if (!array[i].is_string()) {
            return std::nullopt;
        }
        const auto action =
            fromRawValue<CaptureAction>(QString::fromStdString(array[i].get<std::string>()));
        const auto shortcut = shortcutFromJson(array[i + 1]);
        // One unknown action name or bad shortcut rejects the whole blob.
        if (!action || !shortcut) {
            return std::nullopt;
        }
        // A repeated action name takes its last shortcut.
        bindings.insert_or_assign(*action, *shortcut);
    }
    return bindings;
}

void ShortcutSettings::apply() {
    if (!m_backend) {
        m_conflicts.set({}, this, &ShortcutSettings::conflictsChanged);
        return;
    }
    // Keys are registered exactly while the switch is on and no action is being recorded.
    m_backend->setEnabled(enabled() && !editingAction());
    m_conflicts.set(m_backend->conflicts(), this, &ShortcutSettings::conflictsChanged);
}

CaptureShortcutMap::Bindings ShortcutSettings::storedBindings() const {
    const auto data = m_defaults.data(bindingsKey);
    return data ? decodeBindings(*data).value_or(CaptureShortcutMap::Bindings{})
                : CaptureShortcutMap::Bindings{};
}

void ShortcutSettings::mergeCloudShortcuts() {
    if (!m_cloud) {
        return;
    }
    // Starts from the locally stored bindings each time, not from the current in-memory map.
    CaptureShortcutMap::Bindings merged = storedBindings();
    for (const CaptureAction action : allCases<CaptureAction>()) {
        const QString key = cloudKey(action);
        const auto json = m_cloud->value<nlohmann::json>(key);
        const auto shortcut = json ? shortcutFromJson(*json) : std::nullopt;
        // An invalid cloud shortcut is ignored and keeps the stored binding.
        if (shortcut && (shortcut->isValid() || shortcut->isNone())) {
            merged.insert_or_assign(action, *shortcut);
        } else if (m_cloud->isRemoved(key)) {
            merged.insert_or_assign(action, defaultShortcut(action));
        }
    }
    // The merged map is not written back to the local defaults here.
    m_bindings.set(CaptureShortcutMap(merged), this, &ShortcutSettings::bindingsChanged);
    if (m_backend) {
        m_backend->update(bindings());
    }
    apply();
    refreshSystemConflicts();
}

void ShortcutSettings::applyCloudEnabled() {
    if (!m_cloud) {
        return;
    }
    const auto value = m_cloud->value<bool>(enabledKey);
    // With no cloud value, the switch is left as it is.
    if (!value) {
        return;
    }
    // The flag makes setEnabled skip both the local store and the echo to the cloud.
    m_applyingCloud = true;
    setEnabled(*value);
    m_applyingCloud = false;
}

} // namespace vimble
