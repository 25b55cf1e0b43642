#pragma once

#include "Base/Result.h"
#include "Platform/Files/LockedFolder.h"
#include "Platform/Storage/StoredKeys.h"
#include "Platform/Storage/UserDefaults.h"
#include "VimbleCore/RecordingMachine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace vimble {

// A recording's hidden folder in the save folder, and the folders kept on disk for recovery.
// The folder is locked while a recording holds it, and every step after its making works through
// descriptors: the save folder may be renamed or replaced meanwhile. A kept folder is offered
// until the user has dealt with it (moved it away, removed or emptied it), across runs and
// changes of the save folder when `defaults` remembers it. Main thread.
class RecordingWorkspace {
public:
    // The kept folders' paths (as the file system spells them) until each is dealt with.
    static inline const QString rememberedFoldersKey = storedKeys::recordingRecoveryFolders.key();

    // `defaults` (optional) outlives the workspace; `onKeptChanged` hears each growth of kept().
    RecordingWorkspace(UserDefaults* defaults, std::function<void()> onKeptChanged);

    // Makes and holds the workspace of the recording `id` in the save folder.
    [[nodiscard]] Result<void, std::error_code> make(const QUrl& saveFolder,
                                                     const RecordingSessionID& id);
    [[nodiscard]] bool isHeld() const { return m_held.has_value(); }
    // The held folder, for the segments and the join; its lock lasts as long as any copy.
    [[nodiscard]] std::shared_ptr<const files::UniqueFd> folder() const;
    // Where `name` lies in the save folder the workspace was made in.
    [[nodiscard]] QUrl inSaveFolder(const QByteArray& name) const;
    // Moves the file `name` out of the held folder into the save folder, wherever that is now, as
    // `finalName`, readable by the owner alone and never replacing anything: where it lies.
    [[nodiscard]] Result<QUrl, std::error_code> moveOut(const QByteArray& name,
                                                        const QByteArray& finalName);

    // Lets the held folder go, removed with everything in it.
    void remove();
    // Lets the held folder go: removed when empty, kept otherwise.
    void retire();
    // Lets the held folder go and keeps it. The lock stays until the returned folder (none when
    // nothing was held) and the segments' copies are gone.
    [[nodiscard]] std::shared_ptr<const files::LockedFolder> keep();

    // Oldest first, each once; only grows.
    [[nodiscard]] const QList<QUrl>& kept() const { return m_kept; }

    // Workspaces that earlier runs left in the save folder, and those kept earlier wherever the
    // save folder was then: kept when they hold something, removed when empty, left alone while
    // a recording holds them.
    void adoptLeftovers(const QUrl& saveFolder);

private:
    struct Held {
        QUrl url; // where it was made
        QUrl saveFolder;
        QByteArray name;
        files::UniqueFd parent; // the save folder
        std::shared_ptr<files::LockedFolder> folder;
    };

    enum class Adoption { kept, inUse, none };
    Adoption adopt(int parentFd, const QByteArray& name, const QUrl& url);
    void keepFolder(const QUrl& folder);
    [[nodiscard]] std::vector<QByteArray> rememberedFolders() const;
    void setRememberedFolders(const std::vector<QByteArray>& paths);

    UserDefaults* m_defaults;
    std::function<void()> m_onKeptChanged;
    std::optional<Held> m_held;
    QList<QUrl> m_kept;
};

} // namespace vimble
