#pragma once

#include "Base/Result.h"

#include <QByteArray>
#include <QString>

namespace vimble {

// A shared library opened at run time rather than linked, so that it (and what it links) is
// mapped only once it is used. Opened for good: what it made may live until the process ends.
class RuntimeLibrary {
public:
    // By an absolute path, or by a file name that the loader looks up as for a linked library (a
    // soname such as "libpulse.so.0"). The error says why not, without the path.
    [[nodiscard]] static Result<RuntimeLibrary, QString> open(const QString& name);
    // The same by the path's bytes, for a file whose folder's name is not text.
    [[nodiscard]] static Result<RuntimeLibrary, QString> open(const QByteArray& name);

    // The address of one of its symbols, or which one is missing.
    [[nodiscard]] Result<void*, QString> symbol(const char* name) const;

    // The symbol as the function type the caller declares for it.
    template <class Function>
    [[nodiscard]] Result<Function, QString> function(const char* name) const {
        const auto address = symbol(name);
        if (!address) {
            return failure(address.error());
        }
        return reinterpret_cast<Function>(*address);
    }

private:
    explicit RuntimeLibrary(void* handle)
        : m_handle(handle) {}

    void* m_handle;
};

// For a list of functions kept as members of `table` under their own names: fills `table.name`
// from `library`, or returns the failure from the enclosing function when it is missing.
#define VIMBLE_RUNTIME_FUNCTION(library, table, name)                                              \
    if (auto found = (library).function<decltype((table).name)>(#name)) {                          \
        (table).name = *found;                                                                     \
    } else {                                                                                       \
        return failure(found.error());                                                             \
    }

// The function table `open` makes, made once for the process from whichever thread asks first;
// null when it cannot be, the reason handed to `report` that once. One `open` per table type.
template <class Table>
const Table* openedOnce(Result<Table, QString> (*open)(), void (*report)(const QString& reason)) {
    static const Result<Table, QString> opened = [open, report] {
        auto made = open();
        if (!made) {
            report(made.error());
        }
        return made;
    }();
    return opened ? &*opened : nullptr;
}

} // namespace vimble
