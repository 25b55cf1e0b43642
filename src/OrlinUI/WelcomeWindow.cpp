/*
 * Keeps one lazily built top-level window in a function-local QPointer. show builds the window
 * once from the content callback, while close and window act only on what show made.
 */
#include "OrlinUI/WelcomeWindow.h"

#include "OrlinUI/FixedWindow.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vimble::WelcomeWindow {
namespace {

QPointer<QWidget>& stored() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void show(const QString& title, const std::function<QWidget*()>& content) {
    QPointer<QWidget>& window = stored();
    // content() is called only on the first show, so later titles and content are ignored.
    if (window == nullptr) {
        window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(title);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content());
        // SetFixedSize pins the window to its content's size hint.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    // Only a hidden window is resized and re-centred, so a visible one keeps its place.
    if (!window->isVisible()) {
        window->adjustSize();
        FixedWindow::centerOnMouseScreen(*window, FixedWindowScreens::desktop());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void close() {
    if (stored() != nullptr) {
        stored()->close();
    }
}

QWidget* window() {
    return stored();
}

} // namespace vimble::WelcomeWindow
