#pragma once

#include "OrlinUI/PanelStatus.h"
#include "VimbleCore/AppStatus.h"
#include "VimbleCore/CaptureAction.h"
#include "VimbleCore/CaptureShortcut.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace vimble {

class AppModel;
class CaptureActionRow;
class MenuRecordingCard;
class NoticeCard;
class RecordingControlling;
class ShortcutEditorPopup;

// What the menu reaches besides the model. The footer's two actions come from whoever builds the
// panel; the others have the live default.
struct MenuViewServices {
    // Run after the panel is out of the way: the welcome, the preferences.
    std::function<void()> showGuide;
    std::function<void()> showPreferences;
    // The desktop's keyboard settings, and whether its settings app is there to open them.
    std::function<void()> openKeyboardSettings;
    std::function<bool()> keyboardSettingsFound;
    // Shows a folder in the file manager.
    std::function<void(const QUrl& folder)> openFolder;
};

// The content of the tray's panel, below the kit's header: the card of a running recording, the
// notices (screen access, the desktop holding the capture keys, a recording to recover) and the
// three capture rows with their key caps. It follows the model and hands every action on; each
// one that starts work elsewhere first ends shortcut editing and closes the panel. Its window is
// the panel's: shown and hidden with it. Main thread.
class MenuView final : public QWidget {
    Q_OBJECT
public:
    // The rows, top to bottom: the capture actions with a row of their own, in their order.
    enum class Row { screen, area, record };
    static constexpr auto rowCount = static_cast<std::size_t>(
        std::ranges::count_if(captureActions, [](const CaptureActionInfo& info) {
            return info.menu.rowName != nullptr;
        }));

    explicit MenuView(AppModel& model, MenuViewServices services = {}, QWidget* parent = nullptr);
    ~MenuView() override;

    // The colour of the header's dot for a status.
    [[nodiscard]] static PanelStatus panelStatus(AppStatus status);

    // The handlers, as the panel's controls call them.
    void dismissPanel();
    void showGuide();
    void showPreferences();
    void runAction(CaptureAction action);
    void requestScreenAccess();
    void openKeyboardSettings();
    void recoverRecording(const QUrl& folder);
    void stopRecording();
    void togglePause();
    void toggleEditing(CaptureAction action);
    void panelOpened();
    void panelClosed();

    // The elements, each null or hidden while it does not show.
    [[nodiscard]] MenuRecordingCard* recordingCard() const { return m_recordingCard; }
    [[nodiscard]] NoticeCard* permissionNotice() const { return m_permissionNotice; }
    [[nodiscard]] NoticeCard* systemShortcutNotice() const { return m_systemNotice; }
    [[nodiscard]] NoticeCard* recoveryNotice() const { return m_recoveryNotice; }
    [[nodiscard]] QWidget* actionCard() const { return m_actionCard; }
    [[nodiscard]] CaptureActionRow* row(Row row) const;
    // The shortcut editor while it is open.
    [[nodiscard]] ShortcutEditorPopup* popover() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What one row shows; a change rebuilds the row.
    struct RowState {
        QString title;
        QString symbol;
        bool isActionDisabled = false;
        CaptureShortcut shortcut;
        bool isEditing = false;
        bool hasConflict = false;
        bool keysDisabled = false;
        bool operator==(const RowState&) const = default;
    };
    struct RecoveryState {
        QString message;
        QList<QUrl> folders;
        bool operator==(const RecoveryState&) const = default;
    };

    [[nodiscard]] RecordingControlling* recording() const;
    [[nodiscard]] bool isRecordingActive() const;
    [[nodiscard]] RowState rowState(Row row) const;
    [[nodiscard]] bool rebuilds() const;
    void refresh();
    void refreshRecordingCard();
    void refreshRecovery();
    void refreshRows();
    void rebuildRow(Row row, const RowState& state);
    void restoreTabOrder();
    void refreshPopover();
    [[nodiscard]] NoticeCard* makeSystemNotice();
    void setKeyboardSettingsFound(bool found);

    AppModel& m_model;
    MenuViewServices m_services;
    QVBoxLayout* m_stack;
    MenuRecordingCard* m_recordingCard;
    NoticeCard* m_permissionNotice;
    // The desktop's settings app, as found when the panel last opened.
    bool m_keyboardSettingsFound = true;
    NoticeCard* m_systemNotice;
    NoticeCard* m_recoveryNotice = nullptr;
    std::optional<RecoveryState> m_recovery;
    QWidget* m_actionCard;
    QVBoxLayout* m_rows;
    std::array<QPointer<CaptureActionRow>, rowCount> m_rowViews;
    std::array<std::optional<RowState>, rowCount> m_rowStates;
    QPointer<ShortcutEditorPopup> m_popover;
    // Between the panel's showing and hiding.
    bool m_shown = false;
    bool m_hiding = false;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

} // namespace vimble
