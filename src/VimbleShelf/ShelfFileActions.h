#pragma once

#include <QUrl>

namespace vimble {

// What the shelf's cards do with a capture file on the desktop.
class ShelfFileActions {
public:
    virtual ~ShelfFileActions() = default;

    // Opens the file with its default application; the answer is not waited for. Without one,
    // a notice says so.
    virtual void open(const QUrl& file) = 0;
    // Shows the file in the file manager, or its folder when that cannot be done.
    virtual void reveal(const QUrl& file) = 0;
    // Moves the file to the desktop's trash; false when it stays where it is.
    [[nodiscard]] virtual bool moveToTrash(const QUrl& file) = 0;
    virtual void beep() = 0;
};

// The desktop's: the default application (or the capture notice when there is none), the file
// manager over the session bus, the freedesktop trash and the system beep.
class DesktopShelfFileActions final : public ShelfFileActions {
public:
    void open(const QUrl& file) override;
    void reveal(const QUrl& file) override;
    [[nodiscard]] bool moveToTrash(const QUrl& file) override;
    void beep() override;
};

} // namespace vimble
