// GLib first: its headers use `signals` as a name, which Qt defines as a keyword.
#include <gio/gio.h>

#include "Platform/Desktop/DefaultApplication.h"

#include <QMimeDatabase>

namespace vimble::DefaultApplication {

bool exists(const QUrl& file) {
    const QByteArray type = QMimeDatabase().mimeTypeForFile(file.toLocalFile()).name().toUtf8();
    GAppInfo* program = g_app_info_get_default_for_type(type.constData(), FALSE);
    if (program == nullptr) {
        return false;
    }
    g_object_unref(program);
    return true;
}

} // namespace vimble::DefaultApplication
