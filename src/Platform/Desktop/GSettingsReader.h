#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace vimble::GSettingsReader {

// The string-list values of `keys` in the installed schema `schemaId`, or none when the schema is
// not installed (GLib aborts the process when a missing schema or key is opened, so both are
// looked up first). A key that is missing or holds another type is left out.
[[nodiscard]] std::optional<std::map<QString, QStringList>> stringLists(const QString& schemaId,
                                                                        const QStringList& keys);

} // namespace vimble::GSettingsReader
