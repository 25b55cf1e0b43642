#pragma once

#include "Platform/Storage/KeyValueStore.h"
#include "Platform/Storage/SafeFiles.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace vimble {

// The key-value store over a folder that every machine of the user shares (through any file-sync
// tool, or simply two processes on one machine):
//
//   <folder>/account              the signed-in account's opaque id; no file means signed out
//   <folder>/accounts/<id>/<name>  one file per key, {"<key>": <tagged value>}
//
// Values are held in memory; each change is written at once. A file watcher and a periodic
// rescan compare the folder with memory, so the store's own writes never come back as changes.
class FolderKeyValueStore final : public KeyValueStore {
    Q_OBJECT
public:
    struct Options {
        QString folder; // absolute path
        qint64 quotaBytes = 1024 * 1024;
        int quotaKeys = 1024;
        int rescanIntervalMs = 1000;

        // VIMBLE_SYNC_DIR (default $XDG_DATA_HOME/app.orlin.vimble/sync), VIMBLE_SYNC_QUOTA_BYTES
        // and VIMBLE_SYNC_QUOTA_KEYS.
        [[nodiscard]] static Options fromEnvironment();
    };

    explicit FolderKeyValueStore(Options options, QObject* parent = nullptr);

    [[nodiscard]] std::optional<StoredValue> object(const QString& key) const override;
    void setObject(const QString& key, const StoredValue& value) override;
    void removeObject(const QString& key) override;
    [[nodiscard]] StoredValues dictionaryRepresentation() const override;
    bool synchronize() override;
    [[nodiscard]] std::optional<QByteArray> identityToken() const override;

    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] std::optional<QString> accountId() const { return m_accountId; }

    // The one file name of a key: safe for any key, never hidden, never a path.
    [[nodiscard]] static QString fileNameForKey(const QString& key);

    // Compares the folder with memory now and reports what changed.
    void rescan();

private:
    struct Entry {
        StoredValue value;
        qint64 bytes = 0; // key and encoded value, as counted against the quota
    };
    struct KnownFile {
        storage::FileStamp stamp;
        std::optional<QString> key; // none for a file that holds no valid entry
    };

    void createFolderIfMissing();
    [[nodiscard]] std::optional<QString> readAccountId() const;
    [[nodiscard]] storage::UniqueFd openAccountDirectory(bool create) const;
    void loadAccount();
    void watchFolders();
    void postChange(KeyValueChangeReason reason, QStringList keys);
    [[nodiscard]] qint64 usedBytes() const;

    Options m_options;
    std::optional<QString> m_accountId;
    std::map<QString, Entry> m_entries;
    std::map<QString, KnownFile> m_files;
    QFileSystemWatcher m_watcher;
    QTimer m_rescanTimer;
    QTimer m_soonTimer;
};

} // namespace vimble
