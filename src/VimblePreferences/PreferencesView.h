#pragma once

#include "OrlinUI/PreferencesChrome.h"
#include "VimblePlatform/AudioInputDevices.h"

#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

class QMenu;

namespace vimble {

class LoginItem;
class PreferencesChoiceMenu;
class PreferencesField;
class PreferencesGroup;
class PreferencesMenuButton;
class PreferencesNote;
class PreferencesRow;
class PreferencesStore;
class PreferencesSymbolButton;
class PreferencesToggleRow;

// Whether a capture, a recording or the saving of one is under way, and how to hear that the
// answer may have changed: `watch` connects the handler for as long as the receiver lives.
struct PreferencesBusyTest {
    std::function<bool()> isBusy;
    std::function<void(QObject* receiver, std::function<void()> changed)> watch;
};

// Asks the user for a folder starting at the given one; none when cancelled.
using PreferencesFolderChooser =
    std::function<std::optional<QUrl>(QWidget* parent, const QUrl& start)>;

struct PreferencesViewOptions {
    // The desktop's folder dialog unless set.
    PreferencesFolderChooser chooseFolder;
};

// The preferences page: "General" (open at login), "Files" (save folder, image format, file
// names with the prefix, next number and the next file's name while numbered) and "Recording
// options" (microphone, show clicks, countdown). Every control writes into the store at once;
// the folder changes only through the store's save location. The page is disabled while the
// busy test says so. Outside text (folder, devices, prefix) is shown as plain text.
class PreferencesView : public PreferencesLayout {
    Q_OBJECT
public:
    using FolderChooser = PreferencesFolderChooser;
    using Options = PreferencesViewOptions;

    // The login item (the app's open-at-login state) outlives the view.
    PreferencesView(PreferencesStore& model, PreferencesBusyTest busy, LoginItem& loginItem,
                    Options options = {}, QWidget* parent = nullptr);

    // Digits only, 0 to 18446744073709551615; anything else is none.
    [[nodiscard]] static std::optional<std::uint64_t> parseNextNumber(const QString& text);
    // The desktop's folder dialog, prompting "Save captures here".
    [[nodiscard]] static std::optional<QUrl> chooseFolderWithDialog(QWidget* parent,
                                                                    const QUrl& start);

    [[nodiscard]] QList<PreferencesGroup*> groups() const { return m_groups; }
    [[nodiscard]] PreferencesMenuButton* folderMenu() const { return m_folder; }
    [[nodiscard]] PreferencesChoiceMenu& formatMenu() const { return *m_format; }
    [[nodiscard]] PreferencesChoiceMenu& namingMenu() const { return *m_naming; }
    [[nodiscard]] PreferencesField& prefixField() const { return *m_prefix; }
    [[nodiscard]] PreferencesField& numberField() const { return *m_number; }
    [[nodiscard]] PreferencesSymbolButton& resetButton() const { return *m_reset; }
    [[nodiscard]] PreferencesNote& nextFileNote() const { return *m_note; }
    [[nodiscard]] PreferencesMenuButton& microphoneMenu() const { return *m_microphone; }
    [[nodiscard]] PreferencesToggleRow& showClicksRow() const { return *m_showClicks; }
    [[nodiscard]] PreferencesChoiceMenu& countdownMenu() const { return *m_countdown; }
    // The rows shown only while names are numbered, in order.
    [[nodiscard]] QList<QWidget*> numberingRows() const { return m_numbering; }

    // Reads the microphones again (done when the page shows and the menu opens).
    void refreshDevices();
    // Asks the busy test again.
    void refreshEnabled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildGeneral(LoginItem& loginItem);
    void buildFiles();
    void buildRecording();
    void refreshFolder();
    void rebuildFolderMenu();
    void rebuildMicrophoneMenu();
    void refreshMicrophoneLabel();
    void refreshNumbering();
    void commitNumber();
    [[nodiscard]] std::optional<AudioInputDevice> selectedDevice() const;

    PreferencesStore& m_model;
    PreferencesBusyTest m_busy;
    FolderChooser m_chooseFolder;
    QList<PreferencesGroup*> m_groups;
    QList<AudioInputDevice> m_devices;
    PreferencesMenuButton* m_folder = nullptr;
    PreferencesChoiceMenu* m_format = nullptr;
    PreferencesChoiceMenu* m_naming = nullptr;
    PreferencesField* m_prefix = nullptr;
    PreferencesField* m_number = nullptr;
    PreferencesSymbolButton* m_reset = nullptr;
    PreferencesNote* m_note = nullptr;
    PreferencesMenuButton* m_microphone = nullptr;
    PreferencesToggleRow* m_showClicks = nullptr;
    PreferencesChoiceMenu* m_countdown = nullptr;
    QList<QWidget*> m_numbering;
    bool m_writing = false;
};

} // namespace vimble
