#pragma once

#include "Platform/Desktop/SettingsTool.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace vimble::GSettingsReader {

using StringLists = std::map<QString, QStringList>;

// The string-list values of `keys` in the installed schema `schemaId`, as the settings tool lists
// them; none when the schema is not installed or the tool failed. A key that is missing or holds
// another type is left out.
[[nodiscard]] std::optional<StringLists>
stringLists(const QString& schemaId, const QStringList& keys, const SettingsTool& tool = {});
// The same without waiting: `done` gets the values, unless `context` is gone first.
void readStringLists(const QString& schemaId, const QStringList& keys, QObject* context,
                     std::function<void(std::optional<StringLists>)> done,
                     const SettingsTool& tool = {});

// The string lists of `keys` in the tool's listing of a schema (a line per key: schema, key and
// its printed value).
[[nodiscard]] StringLists listedStringLists(const QByteArray& listing, const QString& schemaId,
                                            const QStringList& keys);

} // namespace vimble::GSettingsReader
