#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QSystemTrayIcon;
class QTimer;

namespace vimble {

// The frameless window a tray popup lives in: above other windows, off the taskbar, focused
// while open, closed by a click outside it (that click goes nowhere else, so a click on the
// tray icon that closes it does not open it again).
class TrayPopup : public QWidget {
    Q_OBJECT
public:
    explicit TrayPopup(QWidget* parent = nullptr);

    // The popup takes ownership of the content and sizes itself to it.
    void setContent(QWidget* content);
    // Content made on first use instead (the first opening, or content()): a popup that is never
    // opened builds nothing. Replaces the content.
    void setContentFactory(std::function<QWidget*()> make);
    // The content; made now when it waits for its first use.
    QWidget* content();

    // Opens at the origin PopupPlacement gives for the anchor; raises and focuses.
    void openAt(const std::optional<QRect>& icon, QPoint pointer);

signals:
    // On screen, and gone again.
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_content;
    std::function<QWidget*()> m_makeContent;
    std::optional<QRect> m_icon;
    QPoint m_pointer;
    bool m_announced = false;
};

// The app's icon in the desktop's tray (XEmbed under a classic tray host, StatusNotifier where
// the desktop offers it); a click toggles a popup holding any widget beside the icon.
class TrayHost : public QObject {
    Q_OBJECT
public:
    TrayHost(const QIcon& icon, const QString& toolTip, QObject* parent = nullptr);
    ~TrayHost() override;

    // The host takes ownership of the content.
    void setContent(QWidget* content);
    // Content made when the popup is first opened or asked for (TrayPopup::setContentFactory).
    void setContentFactory(std::function<QWidget*()> make);
    [[nodiscard]] TrayPopup& popup() { return *m_popup; }

    void setIcon(const QIcon& icon);
    // Whether a tray host took the icon.
    [[nodiscard]] bool isInTray() const;
    // The icon's place on screen, when the tray tells it.
    [[nodiscard]] std::optional<QRect> iconGeometry() const;

    void toggle();
    // Opens the popup under the pointer: for activation without a tray.
    void showAtPointer();
    void hide();

signals:
    // The tray has placed the icon here (once).
    void iconGeometryKnown(QRect geometry);

private:
    void pollGeometry();

    QSystemTrayIcon* m_icon;
    TrayPopup* m_popup;
    QTimer* m_poll;
    QRect m_lastGeometry;
    int m_stillPolls = 0;
};

} // namespace vimble
