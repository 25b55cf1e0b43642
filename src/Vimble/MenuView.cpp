/*
 * Builds the menu's content: the recording card, the screen-permission notice, the
 * desktop-shortcut notice, a recovery notice when needed, and a card of capture-action rows, plus
 * the shortcut editor popover over a row's keys. Every model signal it follows goes to refresh,
 * which recomputes each piece from the model. Rows and the recovery notice are replaced only when
 * their computed state differs; the old widget is hidden and deleted later, then the tab order is
 * rebuilt. A refresh that starts while one is running is folded into another pass of the running
 * one, and hiding suppresses rebuilds. Most handlers close the panel first and only then act on
 * the model.
 */
#include "Vimble/MenuView.h"

#include "Vimble/AppModel.h"
#include "Vimble/CaptureActionRow.h"
#include "Vimble/CaptureSessionControl.h"
#include "Vimble/CaptureSessionCoordinator.h"
#include "Vimble/CaptureShortcutButton.h"
#include "Vimble/MenuRecordingCard.h"

#include "OrlinUI/BorderedButton.h"
#include "OrlinUI/Cards.h"
#include "OrlinUI/NoticeCard.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Files/PlatformFiles.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimbleRecording/RecordingControlling.h"
#include "VimbleShortcuts/ShortcutEditor.h"
#include "VimbleShortcuts/ShortcutEditorPopup.h"
#include "VimbleShortcuts/ShortcutSettings.h"
#include "VimbleShortcuts/SystemShortcutReader.h"

#include <QDesktopServices>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vimble {
namespace {

constexpr int elementSpacing = 16;
constexpr int rowSpacing = 8;
const QString noticeSymbol = QStringLiteral("exclamationmark.triangle.fill");

// The button is its own connection context, so the action goes away with the button.
QAbstractButton* noticeButton(const QString& title, std::function<void()> action) {
    auto* button = new BorderedButton(title);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

// The actions with a row of their own, top to bottom.
constexpr auto rowActions = [] {
    std::array<CaptureAction, MenuView::rowCount> actions{};
    std::size_t next = 0;
    for (const CaptureActionInfo& info : captureActions) {
        if (info.menu.rowName != nullptr) {
            actions[next++] = info.action;
        }
    }
    return actions;
}();

CaptureAction rowAction(MenuView::Row row) {
    return rowActions[static_cast<std::size_t>(row)];
}

// An action with no row of its own gives nullopt, so no popover can open for it.
std::optional<MenuView::Row> rowShowingKeys(CaptureAction action) {
    for (std::size_t index = 0; index < rowActions.size(); ++index) {
        if (rowActions[index] == action) {
            return static_cast<MenuView::Row>(index);
        }
    }
    return std::nullopt;
}

} // namespace

// Services left empty fall back to the system reader's keyboard settings and to the desktop's URL
// opener.
MenuView::MenuView(AppModel& model, MenuViewServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services)) {
    if (!m_services.openKeyboardSettings) {
        m_services.openKeyboardSettings = [] { SystemShortcutReader::openKeyboardSettings(); };
    }
    if (!m_services.keyboardSettingsFound) {
        m_services.keyboardSettingsFound = &SystemShortcutReader::keyboardSettingsFound;
    }
    if (!m_services.openFolder) {
        m_services.openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(elementSpacing);

    // The stack reads top to bottom in the order widgets are added here; the recovery notice is
    // later inserted just above the action card.
    m_recordingCard = new MenuRecordingCard([this] { togglePause(); }, [this] { stopRecording(); });
    m_stack->addWidget(m_recordingCard);

    m_permissionNotice = new NoticeCard(
        noticeSymbol, tr("Screen capture"), CaptureSessionCoordinator::permissionMessage(),
        {noticeButton(tr("Continue"), [this] { requestScreenAccess(); })});
    m_stack->addWidget(m_permissionNotice);

    m_systemNotice = makeSystemNotice();
    m_stack->addWidget(m_systemNotice);

    auto* actions = new PanelCard(rowSpacing);
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(rowSpacing);
    actions->addWidget(rows);
    m_actionCard = actions;
    m_stack->addWidget(m_actionCard);

    ShortcutSettings& keys = model.shortcuts();
    connect(&keys, &ShortcutSettings::bindingsChanged, this, &MenuView::refresh);
    connect(&keys, &ShortcutSettings::editingActionChanged, this, &MenuView::refresh);
    connect(&keys, &ShortcutSettings::conflictsChanged, this, &MenuView::refresh);
    connect(&keys, &ShortcutSettings::systemConflictsChanged, this, &MenuView::refresh);
    connect(&keys, &ShortcutSettings::enabledChanged, this, &MenuView::refresh);
    connect(&model.sessions(), &CaptureSessionControl::stateChanged, this, &MenuView::refresh);
    // Followed only when the model has a recording controller at construction.
    if (RecordingControlling* controller = recording()) {
        connect(controller, &RecordingControlling::machineChanged, this, &MenuView::refresh);
        connect(controller, &RecordingControlling::elapsedChanged, this, &MenuView::refresh);
        connect(controller, &RecordingControlling::errorMessageChanged, this, &MenuView::refresh);
        connect(controller, &RecordingControlling::recoveryFoldersChanged, this,
                &MenuView::refresh);
    }
    // Builds every row once, before the view is first shown.
    refresh();
}

MenuView::~MenuView() {
    // A popover that closes as it goes must not reach a view that is half gone.
    m_model.shortcuts().disconnect(this);
    m_model.sessions().disconnect(this);
    if (RecordingControlling* controller = recording()) {
        controller->disconnect(this);
    }
    // The QPointer is null if the popover is already gone, and deleting null does nothing.
    delete m_popover.data();
}

// Attention for both states that need the user, working for every other active state; the return
// after the switch covers a value outside the enumeration.
PanelStatus MenuView::panelStatus(AppStatus status) {
    switch (status) {
    case AppStatus::off:
        return PanelStatus::off;
    case AppStatus::screenAccessRequired:
    case AppStatus::keysHeldByMacOS:
        return PanelStatus::attention;
    case AppStatus::recording:
        return PanelStatus::recording;
    case AppStatus::capturing:
    case AppStatus::publishing:
    case AppStatus::on:
        return PanelStatus::working;
    }
    return PanelStatus::working;
}

RecordingControlling* MenuView::recording() const {
    return m_model.dependencies().recording;
}

bool MenuView::isRecordingActive() const {
    return m_model.sessions().isRecordingActive();
}

CaptureActionRow* MenuView::row(Row row) const {
    return m_rowViews[static_cast<std::size_t>(row)];
}

ShortcutEditorPopup* MenuView::popover() const {
    return m_popover;
}

// Handlers.

void MenuView::dismissPanel() {
    // Ending editing first makes the next refresh close any open popover.
    m_model.shortcuts().setEditingAction(std::nullopt);
    // Without a window of its own yet, the view has nothing to close.
    QWidget* panel = window();
    if (panel != this) {
        panel->close();
    }
}

void MenuView::showGuide() {
    dismissPanel();
    if (m_services.showGuide) {
        m_services.showGuide();
    }
}

void MenuView::showPreferences() {
    dismissPanel();
    // Preferences open only when the model has no snapshot and a handler was given; the panel is
    // closed either way.
    if (!m_model.snapshot() && m_services.showPreferences) {
        m_services.showPreferences();
    }
}

void MenuView::runAction(CaptureAction action) {
    dismissPanel();
    m_model.sessions().perform(action);
}

void MenuView::requestScreenAccess() {
    dismissPanel();
    m_model.sessions().requestScreenPermission();
}

void MenuView::openKeyboardSettings() {
    // Its button is off then; a press that reaches it anyway (assistive technology) does nothing.
    if (!m_keyboardSettingsFound) {
        return;
    }
    dismissPanel();
    m_services.openKeyboardSettings();
}

// Only a local folder that still opens is passed on; any other folder just closes the panel.
void MenuView::recoverRecording(const QUrl& folder) {
    dismissPanel();
    // A folder that has gone since (moved, deleted) opens nothing.
    if (!folder.isLocalFile() ||
        !files::openFolder(files::encodedPath(folder.toLocalFile())).isValid()) {
        return;
    }
    m_services.openFolder(folder);
}

// The stop runs as a detached task, so the click returns at once; a missing controller makes the
// press do nothing beyond closing the panel.
void MenuView::stopRecording() {
    dismissPanel();
    RecordingControlling* const controller = m_model.dependencies().recording;
    if (!controller) {
        return;
    }
    // The controller's finished hook publishes the movie; the result is not needed here.
    startTask([controller]() -> QCoro::Task<> { (void)co_await controller->stop(); });
}

// The panel stays open. Paused or not is read inside the task when it runs, so a state change in
// between picks the right call.
void MenuView::togglePause() {
    RecordingControlling* const controller = m_model.dependencies().recording;
    if (!controller) {
        return;
    }
    startTask([controller]() -> QCoro::Task<> {
        if (controller->machine().state().kind() == RecordingState::Kind::paused) {
            co_await controller->resume();
        } else {
            co_await controller->pause();
        }
    });
}

// Pressing the keys of the action being edited ends editing; pressing another action's keys moves
// editing to it: editing A, pressing A gives none, pressing B gives B.
void MenuView::toggleEditing(CaptureAction action) {
    ShortcutSettings& keys = m_model.shortcuts();
    keys.setEditingAction(keys.editingAction() == action ? std::nullopt
                                                         : std::optional<CaptureAction>(action));
}

void MenuView::panelOpened() {
    // Permission and the settings-app check are skipped with a snapshot or during shutdown; the
    // desktop's shortcut conflicts are always re-read.
    if (!m_model.snapshot() && !m_model.isShuttingDown()) {
        m_model.sessions().refreshPermission();
        // Installed or removed since the last opening.
        setKeyboardSettingsFound(m_services.keyboardSettingsFound());
    }
    m_model.shortcuts().refreshSystemConflicts();
}

void MenuView::panelClosed() {
    m_model.shortcuts().setEditingAction(std::nullopt);
}

void MenuView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_shown = true;
    // Catch up with what changed while hidden.
    refresh();
    // Only a show the program asked for counts as the panel opening; a spontaneous show from the
    // window system just refreshes.
    if (!event->spontaneous()) {
        panelOpened();
    }
}

void MenuView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_shown = false;
    if (!event->spontaneous()) {
        // The window may be hiding because it is being destroyed: what the end of editing
        // changes is rebuilt when the panel shows again.
        m_hiding = true;
        panelClosed();
        m_hiding = false;
    }
}

// Its text and its button's enabled state are fixed by m_keyboardSettingsFound at the moment of
// making.
NoticeCard* MenuView::makeSystemNotice() {
    QString message =
        tr("Turn off the desktop's screenshot keys so Vimble can respond to these keys.");
    if (!m_keyboardSettingsFound) {
        // Why the button is off, on a line of its own, as the welcome says it.
        message += QChar::LineSeparator + tr("No Settings app was found on this computer.");
    }
    QAbstractButton* open = noticeButton(tr("Open Settings"), [this] { openKeyboardSettings(); });
    open->setEnabled(m_keyboardSettingsFound);
    return new NoticeCard(noticeSymbol, tr("The desktop is using your capture keys"), message,
                          {open});
}

void MenuView::setKeyboardSettingsFound(bool found) {
    if (found == m_keyboardSettingsFound) {
        return;
    }
    m_keyboardSettingsFound = found;
    // The card keeps what it was made with: a new one takes the old one's place.
    NoticeCard* const old = m_systemNotice;
    m_systemNotice = makeSystemNotice();
    // The layout hands back the item it replaced, which is deleted here; the old card itself is
    // hidden and deleted once control returns to the event loop.
    delete m_stack->replaceWidget(old, m_systemNotice);
    old->hide();
    old->deleteLater();
    refresh();
    restoreTabOrder();
}

// Following the model.

bool MenuView::rebuilds() const {
    return !m_hiding;
}

// Refresh can re-enter itself. For example, refreshPopover closes a popover, the close writes the
// editing action, and the signal calls refresh again. That inner call only sets the flag, and the
// loop then makes one more full pass.
void MenuView::refresh() {
    // Closing a popover or a rebuilt row may write to the model that is being followed.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        const CaptureSessionControl& session = m_model.sessions();
        const ShortcutSettings& keys = m_model.shortcuts();
        const bool busy = session.isBusy();
        refreshRecordingCard();
        // Both notices are hidden while the session is busy.
        m_permissionNotice->setVisible(!session.hasScreenPermission() && !busy);
        m_systemNotice->setVisible(keys.enabled() && !keys.systemConflicts().empty() && !busy);
        refreshRecovery();
        refreshRows();
        refreshPopover();
    } while (m_refreshAgain);
    m_refreshing = false;
}

void MenuView::refreshRecordingCard() {
    const RecordingControlling* controller = recording();
    // Visible only with a controller and an active recording; its state is pushed only while it is
    // shown.
    const bool shown = controller != nullptr && isRecordingActive();
    if (shown) {
        m_recordingCard->setState(controller->machine().state(), controller->elapsed());
    }
    m_recordingCard->setVisible(shown);
}

void MenuView::refreshRecovery() {
    if (!rebuilds()) {
        return;
    }
    std::optional<RecoveryState> next;
    if (const RecordingControlling* controller = recording()) {
        const std::optional<QString> message = controller->errorMessage();
        const QList<QUrl> folders = controller->recoveryFolders();
        // An error alone, folders alone, or both make a notice; folders with no error get the
        // default sentence.
        if (message || !folders.isEmpty()) {
            next = RecoveryState{
                message.value_or(tr("Your recording parts are safe in the save folder.")), folders};
        }
    }
    // An equal state keeps the existing notice, so a refresh does not rebuild it or its buttons.
    if (next == m_recovery) {
        return;
    }
    m_recovery = next;
    if (m_recoveryNotice != nullptr) {
        // Its own button may be what changed the model.
        m_stack->removeWidget(m_recoveryNotice);
        m_recoveryNotice->hide();
        m_recoveryNotice->deleteLater();
        m_recoveryNotice = nullptr;
    }
    if (!next) {
        return;
    }
    QList<QWidget*> buttons;
    for (const QUrl& folder : next->folders) {
        QAbstractButton* button =
            noticeButton(tr("Recover recording"), [this, folder] { recoverRecording(folder); });
        // Several buttons read alike: assistive technology tells them apart by their folder.
        button->setAccessibleDescription(folder.toDisplayString(QUrl::PreferLocalFile));
        buttons.append(button);
    }
    m_recoveryNotice =
        new NoticeCard(noticeSymbol, tr("Recording needs attention"), next->message, buttons);
    // Placed directly above the action card, below the other notices.
    m_stack->insertWidget(m_stack->indexOf(m_actionCard), m_recoveryNotice);
    m_recoveryNotice->show();
    restoreTabOrder();
}

MenuView::RowState MenuView::rowState(Row row) const {
    const CaptureSessionControl& session = m_model.sessions();
    const ShortcutSettings& keys = m_model.shortcuts();
    const bool busy = session.isBusy();
    const CaptureAction action = rowAction(row);
    const CaptureActionInfo& info = captureActionInfo(action);
    RowState state;
    // During a recording a recording row stops it: the session stops on any recording action.
    if (info.records && isRecordingActive()) {
        state.title = tr("Stop recording");
        state.symbol = QStringLiteral("stop.circle");
        state.isActionDisabled = false;
    } else {
        state.title = actionTitle(action);
        state.symbol = QString::fromLatin1(info.menu.symbol);
        state.isActionDisabled = busy;
    }
    // The keys part of the row is filled the same way in both cases, and is disabled while busy.
    state.shortcut = keys.bindings().shortcut(action);
    state.isEditing = keys.editingAction() == action;
    state.hasConflict = keys.allConflicts().contains(action);
    state.keysDisabled = busy;
    return state;
}

void MenuView::refreshRows() {
    if (!rebuilds()) {
        return;
    }
    bool rebuilt = false;
    for (std::size_t index = 0; index < rowCount; ++index) {
        const auto row = static_cast<Row>(index);
        const RowState state = rowState(row);
        // Only rows whose computed state differs from the cached one are rebuilt; the tab order is
        // restored once, after all rows.
        if (m_rowStates[index] != state) {
            rebuildRow(row, state);
            rebuilt = true;
        }
    }
    if (rebuilt) {
        restoreTabOrder();
    }
}

void MenuView::rebuildRow(Row row, const RowState& state) {
    const auto index = static_cast<std::size_t>(row);
    const CaptureAction action = rowAction(row);
    QList<CaptureActionRow::ContextItem> items;
    for (const CaptureActionInfo& info : captureActions) {
        if (info.menu.itemOf == action) {
            items.append(
                {actionTitle(info.action), [this, runs = info.action] { runAction(runs); }});
        }
    }
    auto* keys =
        new CaptureShortcutButton(state.shortcut, state.title, state.isEditing, state.hasConflict,
                                  state.keysDisabled, [this, action] { toggleEditing(action); });
    auto* made = new CaptureActionRow(
        state.title, state.symbol, state.isActionDisabled, std::nullopt,
        [this, action] { runAction(action); }, keys, std::move(items));
    made->setObjectName(QString::fromLatin1(captureActionInfo(action).menu.rowName));

    // The keyboard stays on the same control of the new row.
    const QPointer<CaptureActionRow> old = m_rowViews[index];
    // Focus is read before the old row goes, so it can be moved to the matching control of the new
    // row.
    const QWidget* focus = window()->focusWidget();
    const bool focusOnKeys = old != nullptr && focus != nullptr && focus == old->trailing();
    const bool focusOnAction = old != nullptr && focus != nullptr && focus == old->actionButton();

    // The new row goes in at the old row's index, which pushes the old row down by one until it is
    // removed.
    m_rows->insertWidget(static_cast<int>(index), made);
    if (old != nullptr) {
        // The old row may be running the click that changed the model.
        m_rows->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    made->show();
    m_rowViews[index] = made;
    m_rowStates[index] = state;
    if (focusOnKeys) {
        keys->setFocus(Qt::OtherFocusReason);
    } else if (focusOnAction && made->actionButton() != nullptr) {
        made->actionButton()->setFocus(Qt::OtherFocusReason);
    }
}

// For example, with a single notice shown the chain runs pause, stop, the notice's children, then
// each row's action button and keys.
void MenuView::restoreTabOrder() {
    // Rebuilt pieces join the end of the window's focus chain: put the content back in the order
    // it reads, between the header and the footer.
    QList<QWidget*> order{m_recordingCard->pauseButton(), m_recordingCard->stopButton()};
    for (NoticeCard* notice : {m_permissionNotice, m_systemNotice, m_recoveryNotice}) {
        if (notice != nullptr) {
            order.append(notice->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        }
    }
    for (const QPointer<CaptureActionRow>& view : m_rowViews) {
        if (view == nullptr) {
            continue;
        }
        if (QWidget* action = view->actionButton()) {
            order.append(action);
        }
        if (QWidget* keys = view->trailing()) {
            order.append(keys);
        }
    }
    // Each pair links one widget to the next, so the list's order becomes the tab order.
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

void MenuView::refreshPopover() {
    const std::optional<CaptureAction> editing = m_model.shortcuts().editingAction();
    // An open popover is closed if editing ended or moved to another action. The member is cleared
    // before closing, so a refresh triggered by the close sees none open.
    if (m_popover != nullptr && (!editing || m_popover->editor()->action() != *editing)) {
        ShortcutEditorPopup* gone = m_popover;
        m_popover = nullptr;
        gone->close();
        gone->deleteLater();
    }
    // A new popover opens only while the view is shown and none is open.
    if (!editing || m_popover != nullptr || !m_shown) {
        return;
    }
    const std::optional<Row> row = rowShowingKeys(*editing);
    CaptureActionRow* view = row ? this->row(*row) : nullptr;
    QWidget* keys = view != nullptr ? view->trailing() : nullptr;
    if (keys == nullptr) {
        return;
    }
    // A row rebuilt a moment ago gets its place now, so that the popover opens under its keys.
    m_rows->activate();
    m_popover = new ShortcutEditorPopup(VimbleLayout::brand(), *editing, m_model.shortcuts(), this);
    // Anchored to the keys control's rectangle in screen coordinates.
    m_popover->popup(QRect(keys->mapToGlobal(QPoint(0, 0)), keys->size()));
}

} // namespace vimble
