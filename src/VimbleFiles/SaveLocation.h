#pragma once

#include "Base/Result.h"
#include "Platform/Async/ObservableValue.h"
#include "Platform/Storage/StoredKeys.h"
#include "Platform/Storage/UserDefaults.h"
#include "VimbleFiles/FolderAccess.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>

namespace vimble {

// Where captures go: the default folder, or a folder the user chose, remembered as a bookmark in
// the user defaults. Main thread only.
class SaveLocation : public QObject {
    Q_OBJECT

public:
    static inline const QString bookmarkKey = storedKeys::captureFolderBookmark.key();

    // "Screenshots" in the desktop's Pictures folder (XDG_PICTURES_DIR in user-dirs.dirs, else
    // "Pictures" in HOME). Nothing is created.
    [[nodiscard]] static QUrl defaultFolder();
    // "Pictures/Screenshots" in the given home.
    [[nodiscard]] static QUrl defaultFolder(const QString& home);

    SaveLocation(UserDefaults& defaults, QUrl defaultURL,
                 std::function<void(const QString&)> notifyError, QObject* parent = nullptr);

    [[nodiscard]] const QUrl& folderURL() const { return m_folderURL.get(); }
    [[nodiscard]] const std::optional<QString>& errorMessage() const {
        return m_errorMessage.get();
    }
    [[nodiscard]] const std::optional<QByteArray>& bookmark() const { return m_bookmark.get(); }
    [[nodiscard]] const QUrl& defaultURL() const { return m_defaultURL; }
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] bool isDefault() const { return !m_bookmark.get().has_value(); }

    // What the answer of the interface's folder dialog does: the default folder (however spelled)
    // resets, another folder is remembered when it can be opened, otherwise the sentence is set and
    // reported. A choice, reset or opening that succeeds clears the sentence.
    void useChosenFolder(const QUrl& chosen);
    void resetToDefault();
    void openFolder();

    // The lease for writing: a bookmark that no longer opens falls back to the default folder,
    // which is created; one whose path now holds another folder also sets and reports "Could not
    // keep access to this folder. Choose it again." (so does creation). Fails only when the
    // default folder cannot be created.
    [[nodiscard]] Result<std::shared_ptr<FolderAccess>, std::error_code> acquireAccess();
    // A lease without changing anything; null when none can be had.
    [[nodiscard]] std::shared_ptr<FolderAccess> currentAccess() const;
    [[nodiscard]] Result<std::shared_ptr<FolderAccess>, std::error_code> defaultAccess() const;

    // How openFolder shows a folder (the desktop's file browser); tests replace it.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

    static QString keepAccessFailedText();
    static QString openFailedText();

signals:
    void bookmarkChanged();
    void folderURLChanged(const QUrl& folderURL);
    void errorMessageChanged(const std::optional<QString>& errorMessage);

private:
    void setBookmark(std::optional<QByteArray> bookmark);
    void setError(const QString& sentence);
    void clearError();
    void fallBackToDefault();
    void fallBackToDefault(const FolderAccess::Lease& failed);

    UserDefaults& m_defaults;
    const QUrl m_defaultURL;
    std::function<void(const QString&)> m_notifyError;
    std::function<bool(const QUrl&)> m_openUrl;
    ObservableValue<std::optional<QByteArray>> m_bookmark;
    ObservableValue<QUrl> m_folderURL;
    ObservableValue<std::optional<QString>> m_errorMessage;
};

} // namespace vimble
