/*
 * Opens libgio-2.0 at run time and fills a GioLibrary with one looked-up function pointer per name
 * in VIMBLE_GIO_FUNCTIONS. gio() hands the filled table out through openedOnce, together with a
 * warning logger for a failed open.
 */
#include "Platform/Desktop/GioLibrary.h"

#include "Platform/Desktop/DesktopLog.h"
#include "Platform/Modules/RuntimeLibrary.h"

namespace vimble {
namespace {

Result<GioLibrary, QString> openGio() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libgio-2.0.so.0"));
    if (!library) {
        return failure(library.error());
    }
    GioLibrary functions;
#define VIMBLE_GIO_LOOKUP(name) VIMBLE_RUNTIME_FUNCTION(*library, functions, name)
    VIMBLE_GIO_FUNCTIONS(VIMBLE_GIO_LOOKUP)
#undef VIMBLE_GIO_LOOKUP
    return functions;
}

} // namespace

const GioLibrary* gio() {
    return openedOnce<GioLibrary>(&openGio, [](const QString& reason) {
        qCWarning(lcDesktop).noquote() << "No GIO library:" << reason;
    });
}

} // namespace vimble
