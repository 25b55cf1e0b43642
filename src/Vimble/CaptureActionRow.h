#pragma once

#include "OrlinUI/PanelActionRow.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QMenu;

namespace vimble {

// One row of the menu's action card: the kit's row in the app's brand, its action, the shortcut
// view at its end and, on right click or the menu key, a menu of further actions. The menu's
// items work while the row's own action is disabled: whoever performs them decides.
class CaptureActionRow final : public PanelActionRow {
    Q_OBJECT
public:
    struct ContextItem {
        QString title;
        std::function<void()> perform;
    };

    // The row takes ownership of the shortcut view.
    CaptureActionRow(const QString& title, const QString& symbol, bool isActionDisabled,
                     std::optional<bool> hovered, std::function<void()> onAction, QWidget* shortcut,
                     QList<ContextItem> contextItems = {}, QWidget* parent = nullptr);

    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] const QString& symbol() const { return m_symbol; }
    [[nodiscard]] bool isActionDisabled() const { return m_isActionDisabled; }
    [[nodiscard]] const QList<ContextItem>& contextItems() const { return m_contextItems; }
    // The context menu while it is open.
    [[nodiscard]] QMenu* contextMenu() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_title;
    QString m_symbol;
    bool m_isActionDisabled;
    QList<ContextItem> m_contextItems;
    QPointer<QMenu> m_menu;
};

} // namespace vimble
