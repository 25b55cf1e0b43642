#pragma once

#include "Platform/Login/LoginItemService.h"

#include <QByteArray>
#include <QString>

namespace vimble {

// The login item as an XDG autostart entry: <folder>/<app id>.desktop. It is enabled exactly
// when the file parses, is not hidden and its Exec starts this program. Registering writes it
// atomically (making the folder when missing); unregistering removes it. A program whose path is
// not text (the file is UTF-8) cannot be named by an entry: it is never registered.
class AutostartLoginItems : public LoginItemService {
public:
    struct Setup {
        QString folder;     // absolute
        QString fileName;   // "<app id>.desktop"
        QString name;       // the Name= of the entry
        QByteArray program; // absolute path of the program to start, as the kernel names it
    };

    explicit AutostartLoginItems(Setup setup);

    // $XDG_CONFIG_HOME/autostart, app.orlin.vimble.desktop, Vimble and the running program.
    [[nodiscard]] static Setup defaultSetup();
    // The largest file read; anything longer is not ours.
    static constexpr qint64 maxFileBytes = 64 * 1024;

    [[nodiscard]] const Setup& setup() const { return m_setup; }
    [[nodiscard]] LoginItemStatus status() const override;
    [[nodiscard]] Result<void, QString> registerApp() override;
    [[nodiscard]] Result<void, QString> unregisterApp() override;

    // The whole file that registerApp writes; none for a program no Exec line can name.
    [[nodiscard]] static Result<QByteArray, QString> entryFor(const Setup& setup);

private:
    Setup m_setup;
};

} // namespace vimble
