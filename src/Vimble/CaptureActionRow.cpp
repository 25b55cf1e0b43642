/*
 * Builds a panel row in the brand colour whose right click or menu key opens a short-lived menu of
 * extra actions. Context-menu events on the action button and the trailing view are intercepted by
 * the row's event filter. They are remapped into the row's coordinates and handled as if sent to
 * the row, so the menu opens even when the button is disabled. Each opening closes any menu still
 * open, and every menu deletes itself when closed.
 */
#include "Vimble/CaptureActionRow.h"

#include "VimblePlatform/VimbleLayout.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace vimble {
namespace {

PanelActionRow::Options rowOptions(bool isActionDisabled, std::optional<bool> hovered) {
    PanelActionRow::Options options;
    options.isDisabled = isActionDisabled;
    options.hovered = hovered;
    return options;
}

} // namespace

CaptureActionRow::CaptureActionRow(const QString& title, const QString& symbol,
                                   bool isActionDisabled, std::optional<bool> hovered,
                                   std::function<void()> onAction, QWidget* shortcut,
                                   QList<ContextItem> contextItems, QWidget* parent)
    : PanelActionRow(title, symbol, VimbleLayout::brand(), rowOptions(isActionDisabled, hovered),
                     std::move(onAction), shortcut, parent)
    , m_title(title)
    , m_symbol(symbol)
    , m_isActionDisabled(isActionDisabled)
    , m_contextItems(std::move(contextItems)) {
    // A disabled button swallows the right click: the row's menu must open all the same.
    for (QWidget* part : {actionButton(), trailing()}) {
        // Either part may be absent; only the parts that exist are filtered.
        if (part != nullptr) {
            part->installEventFilter(this);
        }
    }
}

bool CaptureActionRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && !m_contextItems.isEmpty()) {
        auto* widget = static_cast<QWidget*>(watched);
        auto* context = static_cast<QContextMenuEvent*>(event);
        // Only the local position is translated from the child into row coordinates; the reason,
        // global position and modifiers are passed through unchanged.
        QContextMenuEvent here(context->reason(), widget->mapTo(this, context->pos()),
                               context->globalPos(), context->modifiers());
        contextMenuEvent(&here);
        // Returning true keeps the child from handling the same event as well.
        return true;
    }
    // With no context items, events go to the base filter untouched.
    return PanelActionRow::eventFilter(watched, event);
}

QMenu* CaptureActionRow::contextMenu() const {
    return m_menu;
}

void CaptureActionRow::contextMenuEvent(QContextMenuEvent* event) {
    if (m_contextItems.isEmpty()) {
        // Ignoring lets the event propagate to the parent when the row has nothing to offer.
        event->ignore();
        return;
    }
    if (m_menu != nullptr) {
        m_menu->close();
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ContextItem& item : m_contextItems) {
        QAction* action = menu->addAction(item.title);
        // Each slot copies its item's function; an item with an empty function shows up but does
        // nothing when chosen.
        connect(action, &QAction::triggered, this, [perform = item.perform] {
            if (perform) {
                perform();
            }
        });
    }
    m_menu = menu;
    // From the keyboard the menu opens under the row's start, not wherever the pointer is.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? mapToGlobal(QPoint(0, height()))
                          : event->globalPos();
    // popup returns immediately; m_menu is a QPointer, so it becomes null once the menu closes and
    // deletes itself.
    menu->popup(at);
    event->accept();
}

} // namespace vimble
