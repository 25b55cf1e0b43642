/*
 * A widget that shows the shelf's visible cards in a scrolling column, newest on top, and rebuilds
 * on each itemsChanged, reusing card widgets by id. It keeps m_cardRegion, the union of the
 * rounded card shapes clipped to its own size, and emits cardsMoved when a scroll, rebuild or
 * height change alters it. Entering and leaving the widget set the shelf's hover state. The
 * shelf's error message shows as a window-modal alert whose closing clears the message.
 */
#include "VimbleShelf/CaptureShelfView.h"

#include "VimbleShelf/CaptureShelf.h"
#include "VimbleShelf/ShelfCardView.h"
#include "VimbleShelf/ShelfLayout.h"

#include <QMessageBox>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vimble {

CaptureShelfView::CaptureShelfView(CaptureShelf& shelf, int maximumHeight, QWidget* parent)
    : QWidget(parent)
    , m_shelf(shelf)
    , m_maximumHeight(maximumHeight) {
    // Scroll bars stay hidden, but a scrolled column still moves its cards, so each value change
    // recomputes the card region.
    setAttribute(Qt::WA_Hover);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(ShelfLayout::spacing, ShelfLayout::spacing, ShelfLayout::spacing,
                                 ShelfLayout::spacing);
    m_layout->setSpacing(ShelfLayout::spacing);
    m_layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_column);
    // setWidget turns the column's background on: it would paint a square around the cards.
    m_column->setAutoFillBackground(false);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &CaptureShelfView::followCards);

    connect(&m_shelf, &CaptureShelf::itemsChanged, this, &CaptureShelfView::rebuild);
    connect(&m_shelf, &CaptureShelf::errorMessageChanged, this, &CaptureShelfView::showError);
    // Brings the view up to the shelf's current cards and error at once, not only on the next
    // signal.
    rebuild();
    showError();
}

QSize CaptureShelfView::sizeHint() const {
    // The height grows with the card count until the maximum; past it, the column scrolls inside
    // the fixed size.
    return {ShelfLayout::width,
            std::min(ShelfLayout::height(int(m_cards.size())), m_maximumHeight)};
}

void CaptureShelfView::setMaximumColumnHeight(int maximumHeight) {
    m_maximumHeight = maximumHeight;
    // Refixes the size and the scroll area, then recomputes the region for the new clip.
    setFixedSize(sizeHint());
    m_scroll->setGeometry(rect());
    followCards();
}

QRegion CaptureShelfView::cardRegion() const {
    return m_cardRegion;
}

void CaptureShelfView::followCards() {
    // From the column's rules rather than the cards' geometry, which the layout sets only on a
    // later turn of the loop: the shape must be right when the panel first maps.
    QRegion region;
    // Cards are centred horizontally. Card i starts at spacing − scroll + i × (cardHeight +
    // spacing); scrolled by 40, the third card (i = 2) starts at spacing − 40 + 2 × (cardHeight +
    // spacing).
    const int left = (ShelfLayout::width - ShelfLayout::cardWidth) / 2;
    const int top = ShelfLayout::spacing - m_scroll->verticalScrollBar()->value();
    for (int i = 0; i < int(m_cards.size()); ++i) {
        QPainterPath card;
        card.addRoundedRect(QRectF(left, top + i * (ShelfLayout::cardHeight + ShelfLayout::spacing),
                                   ShelfLayout::cardWidth, ShelfLayout::cardHeight),
                            ShelfCardView::cornerRadius, ShelfCardView::cornerRadius);
        region += QRegion(card.toFillPolygon().toPolygon());
    }
    // Clipped to the view's size, so parts scrolled out of sight leave the region.
    region &= QRegion(QRect(QPoint(0, 0), sizeHint()));
    // Emitted only on a real change.
    if (region != m_cardRegion) {
        m_cardRegion = region;
        emit cardsMoved();
    }
}

void CaptureShelfView::setTranslucent(bool translucent) {
    m_translucent = translucent;
    for (ShelfCardView* card : std::as_const(m_cards)) {
        card->setTranslucent(translucent);
    }
}

// Layout order, top to bottom, because m_cards is a hash with no order; layout items that are not
// cards are skipped.
QList<ShelfCardView*> CaptureShelfView::cards() const {
    QList<ShelfCardView*> ordered;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto* card = qobject_cast<ShelfCardView*>(m_layout->itemAt(i)->widget())) {
            ordered << card;
        }
    }
    return ordered;
}

ShelfCardView* CaptureShelfView::makeCard(const ShelfItem& item) {
    const ArtifactID id = item.id();
    const bool movie = item.artifact.contentType().isMp4();
    // Every action holds a QPointer and does nothing once the shelf is gone.
    const QPointer<CaptureShelf> shelf(&m_shelf);
    ShelfCardActions actions;
    actions.prepareDrag =
        [shelf, id](CancellationToken token) -> QCoro::Task<std::shared_ptr<ArtifactDragFile>> {
        if (!shelf) {
            co_return std::shared_ptr<ArtifactDragFile>();
        }
        co_return co_await shelf->prepareDrag(id, token);
    };
    const auto call = [shelf, id](void (CaptureShelf::*action)(const ArtifactID&)) {
        return [shelf, id, action] {
            if (shelf) {
                (shelf->*action)(id);
            }
        };
    };
    actions.dragFailed = call(&CaptureShelf::dragFailed);
    actions.open = call(&CaptureShelf::open);
    // A movie card gets a no-op, matching requestEdit's refusal of MP4s.
    actions.edit = movie ? std::function<void()>([] {}) : call(&CaptureShelf::edit);
    actions.reveal = call(&CaptureShelf::reveal);
    actions.trash = call(&CaptureShelf::trash);
    actions.close = call(&CaptureShelf::remove);
    auto* card = new ShelfCardView(item.thumbnail, item.artifact, std::move(actions), m_column,
                                   m_shelf.executor());
    card->setTranslucent(m_translucent);
    return card;
}

void CaptureShelfView::rebuild() {
    const std::vector<ShelfItem> visible = m_shelf.visibleItems();
    QHash<QUuid, ShelfCardView*> kept;
    QList<ShelfCardView*> order;
    // Newest on top.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        const QUuid key = it->id().rawValue;
        // take() empties m_cards of each card still shown, so what remains after the loop is the
        // cards that left.
        ShelfCardView* card = m_cards.take(key);
        if (card == nullptr) {
            card = makeCard(*it);
        } else {
            // An existing card is updated in place, keeping its widget and any running drag, for
            // example when a pending write finishes.
            card->setCapture(it->thumbnail, it->artifact);
        }
        kept.insert(key, card);
        order << card;
    }
    // Cards that left. One whose drag is running is the drag's source: it stays, hidden, until
    // the drag's nested loop has returned.
    for (ShelfCardView* gone : std::as_const(m_cards)) {
        m_layout->removeWidget(gone);
        gone->hide();
        if (gone->dragSurface().isDragging()) {
            connect(&gone->dragSurface(), &NativeArtifactDragView::dragEnded, gone,
                    &QObject::deleteLater);
        } else {
            gone->deleteLater();
        }
    }
    m_cards = std::move(kept);
    // Each card is reinserted at its index, so the layout's order ends up exactly as `order`.
    for (int i = 0; i < order.size(); ++i) {
        m_layout->removeWidget(order[i]);
        m_layout->insertWidget(i, order[i], 0, Qt::AlignHCenter);
        order[i]->show();
    }
    // The size is fixed first so the scroll area and the card region below use the new card count.
    setFixedSize(sizeHint());
    m_scroll->setGeometry(rect());
    updateGeometry();
    followCards();
}

void CaptureShelfView::showError() {
    const std::optional<QString>& message = m_shelf.errorMessage();
    if (!message) {
        if (m_alert) {
            m_alert->close();
        }
        return;
    }
    if (!m_alert) {
        // One alert at a time: a new message while it is open only changes its text.
        m_alert = new QMessageBox(QMessageBox::Warning, tr("Capture unavailable"), QString(),
                                  QMessageBox::Ok, window());
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        m_alert->setTextFormat(Qt::PlainText);
        // Closing the alert clears the shelf's message, so the same message can raise a new alert
        // later.
        connect(m_alert, &QDialog::finished, this,
                [this] { m_shelf.setErrorMessage(std::nullopt); });
        m_alert->setText(*message);
        m_alert->open();
    } else {
        m_alert->setText(*message);
    }
}

void CaptureShelfView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Reaches the ticker through isHovering, pausing the cards' lifetimes while the pointer is
    // over the shelf.
    m_shelf.setHovering(true);
}

void CaptureShelfView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_shelf.setHovering(false);
}

} // namespace vimble
