#pragma once

#include "Platform/Async/ObservableValue.h"
#include "Platform/Storage/StoredKeys.h"
#include "VimbleCore/CaptureAction.h"
#include "VimbleCore/CaptureShortcutMap.h"
#include "VimbleShortcuts/ShortcutRegistering.h"
#include "VimbleShortcuts/SystemShortcutReading.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vimble {

class PreferenceSync;
class UserDefaults;

// The one model of the capture shortcuts: the bindings, the global switch, the action being
// recorded and the conflicts the menu marks. Keeps the bindings and the switch in the user
// defaults and, when sync is on, in the synced records, merging what other machines send. Owns
// the hot-key backend while started and registers its keys exactly while shortcuts are enabled
// and nothing is being recorded. Main thread only.
class ShortcutSettings final : public QObject {
    Q_OBJECT
public:
    static inline const QString bindingsKey = storedKeys::captureShortcuts.key();
    static inline const QString enabledKey = storedKeys::shortcutsEnabled.key();

    // `cloud` may be null (sync off); it and `defaults` must outlive the settings.
    ShortcutSettings(UserDefaults& defaults, PreferenceSync* cloud,
                     SystemShortcutReading readSystemShortcuts,
                     ShortcutRegistering::Factory makeBackend, QObject* parent = nullptr);
    ~ShortcutSettings() override;

    // The synced keys: "shortcut." + each action's name, and "enabled".
    [[nodiscard]] static std::set<QString> cloudKeys();
    [[nodiscard]] static QString cloudKey(CaptureAction action);

    [[nodiscard]] const CaptureShortcutMap& bindings() const { return m_bindings.get(); }
    [[nodiscard]] std::optional<CaptureAction> editingAction() const {
        return m_editingAction.get();
    }
    [[nodiscard]] const std::set<CaptureAction>& conflicts() const { return m_conflicts.get(); }
    [[nodiscard]] const std::set<CaptureAction>& systemConflicts() const {
        return m_systemConflicts.get();
    }
    [[nodiscard]] std::set<CaptureAction> allConflicts() const;
    // Whether the last read of the desktop's shortcuts worked: until then systemConflicts() says
    // nothing about the desktop, and must not pass for "no clash".
    [[nodiscard]] bool systemShortcutsKnown() const { return m_systemShortcutsKnown.get(); }
    [[nodiscard]] bool enabled() const { return m_enabled.get(); }

    // Every assignment stores the value locally, also an unchanged one; a change goes to the
    // cloud too.
    void setEnabled(bool enabled);
    // Records a binding (taking it from any other action), stores and syncs it, and ends
    // recording. Invalid shortcuts other than none change no binding but still end recording.
    void setShortcut(CaptureShortcut shortcut, CaptureAction action);
    // An action starts recording its shortcut and unregisters every hot key; none ends it.
    void setEditingAction(std::optional<CaptureAction> action);
    // Reads the desktop's shortcuts again; a failed read leaves the known conflicts as they are.
    void refreshSystemConflicts();

    // Creates the backend once and registers the hot keys.
    void start(ShortcutRegistering::Perform perform);
    // Drops the backend, which unregisters its keys.
    void stop();

    // The "captureShortcuts" form: a compact flat array of action names and shortcuts.
    [[nodiscard]] static QByteArray encodeBindings(const CaptureShortcutMap& map);
    // None unless the whole text decodes; entries are as stored, not yet checked.
    [[nodiscard]] static std::optional<CaptureShortcutMap::Bindings>
    decodeBindings(const QByteArray& json);

signals:
    void bindingsChanged(const vimble::CaptureShortcutMap& bindings);
    void editingActionChanged(std::optional<vimble::CaptureAction> action);
    void conflictsChanged(const std::set<vimble::CaptureAction>& conflicts);
    void systemConflictsChanged(const std::set<vimble::CaptureAction>& conflicts);
    void systemShortcutsKnownChanged(bool known);
    void enabledChanged(bool enabled);

private:
    void apply();
    void mergeCloudShortcuts();
    void applyCloudEnabled();
    [[nodiscard]] CaptureShortcutMap::Bindings storedBindings() const;

    ObservableValue<CaptureShortcutMap> m_bindings;
    ObservableValue<std::optional<CaptureAction>> m_editingAction;
    ObservableValue<std::set<CaptureAction>> m_conflicts;
    ObservableValue<std::set<CaptureAction>> m_systemConflicts;
    ObservableValue<bool> m_systemShortcutsKnown{false};
    ObservableValue<bool> m_enabled{true};
    SystemShortcutReading m_readSystemShortcuts;
    UserDefaults& m_defaults;
    ShortcutRegistering::Factory m_makeBackend;
    std::unique_ptr<ShortcutRegistering> m_backend;
    PreferenceSync* m_cloud;
    std::vector<QUuid> m_cloudObservers;
    bool m_applyingCloud = false;
};

} // namespace vimble
