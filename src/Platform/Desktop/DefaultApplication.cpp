/*
 * Finds the file's MIME type from its local path with QMimeDatabase, asks GIO for the default
 * program for that type, and releases the returned object at once, reporting only whether one
 * existed.
 */
#include "Platform/Desktop/DefaultApplication.h"

#include "Platform/Desktop/GioLibrary.h"

#include <QMimeDatabase>

namespace vimble::DefaultApplication {

bool exists(const QUrl& file) {
    // Without GIO no program is known.
    const GioLibrary* lib = gio();
    if (lib == nullptr) {
        return false;
    }
    const QByteArray type = QMimeDatabase().mimeTypeForFile(file.toLocalFile()).name().toUtf8();
    GAppInfo* program = lib->g_app_info_get_default_for_type(type.constData(), FALSE);
    if (program == nullptr) {
        return false;
    }
    lib->g_object_unref(program);
    return true;
}

} // namespace vimble::DefaultApplication
