/*
 * Reads string-list keys of a GSettings schema by having the settings tool print the whole schema
 * with list-recursively, then parsing that text. The blocking version and the callback version
 * share one argument list and one parser.
 */
#include "Platform/Desktop/GSettingsReader.h"

namespace vimble::GSettingsReader {

namespace {

QStringList listing(const QString& schemaId) {
    return {QStringLiteral("list-recursively"), schemaId};
}

} // namespace

std::optional<StringLists> stringLists(const QString& schemaId, const QStringList& keys,
                                       const SettingsTool& tool) {
    const auto printed = tool.runAndWait(listing(schemaId));
    if (!printed) {
        return std::nullopt;
    }
    return listedStringLists(*printed, schemaId, keys);
}

void readStringLists(const QString& schemaId, const QStringList& keys, QObject* context,
                     std::function<void(std::optional<StringLists>)> done,
                     const SettingsTool& tool) {
    tool.run(listing(schemaId), context,
             [schemaId, keys, done = std::move(done)](std::optional<QByteArray> printed) {
                 done(printed ? std::optional(listedStringLists(*printed, schemaId, keys))
                              : std::nullopt);
             });
}

StringLists listedStringLists(const QByteArray& listing, const QString& schemaId,
                              const QStringList& keys) {
    StringLists values;
    const QString text = QString::fromUtf8(listing);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        // Child schemas are listed too, under their own ids.
        const qsizetype keyAt = schemaId.size() + 1;
        if (!line.startsWith(schemaId) || line.size() <= keyAt || line[schemaId.size()] != u' ') {
            continue;
        }
        // The key ends at the next space. A line with nothing after the key has no such space and
        // is skipped.
        const qsizetype valueAt = line.indexOf(u' ', keyAt);
        if (valueAt < 0) {
            continue;
        }
        const QString key = line.mid(keyAt, valueAt - keyAt).toString();
        if (!keys.contains(key)) {
            continue;
        }
        // A value that printedStrings cannot read as a string list is left out. A later line for
        // the same key overwrites an earlier one.
        if (auto strings = SettingsTool::printedStrings(line.mid(valueAt + 1))) {
            values.insert_or_assign(key, std::move(*strings));
        }
    }
    return values;
}

} // namespace vimble::GSettingsReader
