#pragma once

#include "VimbleCore/CaptureArtifact.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QRegion>
#include <QUuid>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace vimble {

class CaptureShelf;
class ShelfCardView;

// The shelf panel's content: the visible captures as a column of cards, newest on top, 192 wide
// and as tall as its cards up to a maximum, scrolling without indicators beyond it. The pointer
// over it pauses the shelf's lifetimes; the shelf's error sentence shows in an alert.
class CaptureShelfView : public QWidget {
    Q_OBJECT
public:
    explicit CaptureShelfView(CaptureShelf& shelf, int maximumHeight = 800,
                              QWidget* parent = nullptr);

    void setMaximumColumnHeight(int maximumHeight);
    [[nodiscard]] int maximumColumnHeight() const { return m_maximumHeight; }
    void setTranslucent(bool translucent);

    // The cards shown, top first.
    [[nodiscard]] QList<ShelfCardView*> cards() const;
    [[nodiscard]] QMessageBox* alert() const { return m_alert; }

    [[nodiscard]] QSize sizeHint() const override;
    // Where the cards show in the view, their rounded corners included: the shape of a window
    // that cannot be translucent.
    [[nodiscard]] QRegion cardRegion() const;

signals:
    // The cards came, went or scrolled: cardRegion() changed.
    void cardsMoved();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuild();
    void followCards();
    void showError();
    [[nodiscard]] ShelfCardView* makeCard(const struct ShelfItem& item);

    CaptureShelf& m_shelf;
    int m_maximumHeight;
    bool m_translucent = true;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_layout;
    QHash<QUuid, ShelfCardView*> m_cards;
    QPointer<QMessageBox> m_alert;
    QRegion m_cardRegion;
};

} // namespace vimble
