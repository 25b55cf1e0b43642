#pragma once

#include "Platform/Storage/SafeFiles.h"
#include "Platform/Storage/UserDefaults.h"

#include <memory>

namespace vimble {

// A defaults domain kept in "<folder>/<domain>.json" (folder: $XDG_CONFIG_HOME/orlin). Reads
// pick up what other processes wrote; each write re-reads the file under a lock, changes one
// key and replaces the file atomically, so that processes writing different keys lose nothing.
// A damaged file reads as empty and is moved aside before anything is written in its place.
class FileUserDefaults final : public UserDefaults {
public:
    // None for a domain that cannot be a file name.
    [[nodiscard]] static std::unique_ptr<FileUserDefaults> open(const QString& domain);
    [[nodiscard]] static std::unique_ptr<FileUserDefaults> open(const QString& domain,
                                                                const QString& folder);
    [[nodiscard]] static QString defaultFolder();

    [[nodiscard]] QString domain() const override { return m_domain; }
    [[nodiscard]] std::optional<StoredValue> object(const QString& key) const override;
    void setObject(const QString& key, const StoredValue& value) override;
    void removeObject(const QString& key) override;
    [[nodiscard]] StoredValues dictionaryRepresentation() const override;
    void removePersistentDomain(const QString& domain) override;

    [[nodiscard]] QString filePath() const;

private:
    FileUserDefaults(QString domain, QString folder);

    [[nodiscard]] QString fileName() const { return m_domain + QStringLiteral(".json"); }
    void refresh() const;
    // False when the file is damaged and could not be set aside.
    [[nodiscard]] bool loadLocked(int dirFd) const;
    void change(const QString& key, const std::optional<StoredValue>& value);

    QString m_domain;
    QString m_folder;
    mutable StoredValues m_values;
    mutable std::optional<storage::FileStamp> m_stamp;
};

} // namespace vimble
