#pragma once

#include "Platform/Storage/SafeFiles.h"
#include "Platform/Storage/UserDefaults.h"

#include <memory>

namespace vimble {

// A defaults domain kept in "<folder>/<domain>.json" (folder: $XDG_CONFIG_HOME/orlin). Reads
// pick up what other processes wrote; each write re-reads the file under a lock, changes one
// key and replaces the file atomically, so that processes writing different keys lose nothing.
// A file that is no JSON object reads as empty and is moved aside before anything is written in
// its place; a value that does not decode reads as absent and is kept. A linked folder or domain
// file is followed: the write goes where the link points, and the link stays.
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
    // How many setObject and removeObject calls could not be stored: the interface reports
    // nothing, but a tool must not call such a write a success.
    [[nodiscard]] int failedWrites() const { return m_failedWrites; }

private:
    FileUserDefaults(QString domain, QString folder);

    [[nodiscard]] QString fileName() const { return m_domain + QStringLiteral(".json"); }
    void refresh() const;
    void forget() const;
    // False when the bytes are no JSON object.
    [[nodiscard]] bool decode(const QByteArray& bytes,
                              const std::optional<storage::FileStamp>& stamp) const;
    // Where the domain file is (through its links); none when it is damaged and could not be
    // set aside, or cannot be read this time.
    [[nodiscard]] std::optional<storage::LinkTarget> loadLocked(int dirFd) const;
    void change(const QString& key, const std::optional<StoredValue>& value);

    QString m_domain;
    QString m_folder;
    mutable StoredValues m_values;
    mutable UndecodedMembers m_undecoded;
    mutable std::optional<storage::FileStamp> m_stamp;
    int m_failedWrites = 0;
};

} // namespace vimble
