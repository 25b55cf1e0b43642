#pragma once

#include "VimbleShelf/CaptureShelf.h"

#include <QWidget>

namespace vimble {

class CaptureShelfView;

// The shelf's one floating window, "Vimble Shelf": frameless, above other windows, on every
// workspace and off the taskbar and pager, shown without taking focus (a click on a card takes
// it) and showing its tooltips all the same. It sits 8 pixels in from the bottom-right corner of
// the work area of its screen, above the tray icon when the tray lies in that corner, as large as
// its card column. Without a compositor it is shaped to its cards, so the desktop shows around
// them.
class ShelfPanel : public QWidget, public ShelfPresenting {
    Q_OBJECT
public:
    explicit ShelfPanel(CaptureShelf& shelf);

    void present(QScreen* screen) override;
    void place(QScreen* screen) override;
    void dismiss() override;

    [[nodiscard]] CaptureShelfView& view() const { return *m_view; }
    [[nodiscard]] bool isTranslucent() const { return m_translucent; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void shapeToCards();

    CaptureShelf& m_shelf;
    CaptureShelfView* m_view;
    bool m_translucent = false;
};

} // namespace vimble
