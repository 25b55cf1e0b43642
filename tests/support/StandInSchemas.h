#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace vimble::test {

// Compiles the desktop's stand-in settings schemas (support/gsettings) into `folder`, for
// GSETTINGS_SCHEMA_DIR; false when that fails.
inline bool compileStandInSchemas(const QString& folder) {
    const QDir source(QStringLiteral(VIMBLE_TEST_SUPPORT_DIR "/gsettings"));
    QDir().mkpath(folder);
    for (const QString& name : source.entryList({QStringLiteral("*.gschema.xml")}, QDir::Files)) {
        if (!QFile::copy(source.filePath(name), QDir(folder).filePath(name))) {
            return false;
        }
    }
    return QProcess::execute(QStringLiteral("glib-compile-schemas"), {folder}) == 0;
}

} // namespace vimble::test
