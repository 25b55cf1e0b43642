/*
 * Hosts an annotation editor view in a main window with a locked tool bar. Every key event inside
 * the window passes through one application-wide event filter. The filter asks performCommand
 * twice per key: on ShortcutOverride with perform false to claim the key, and on KeyPress with
 * perform true to run it. closeEvent consults shouldClose and emits closed only when the close
 * goes ahead.
 */
#include "VimbleEditor/AnnotationWindow.h"

#include "VimbleEditor/AnnotationEditorView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolBar>

namespace vimble {

AnnotationWindow::AnnotationWindow(AnnotationEditorView* view, QWidget* parent)
    : QMainWindow(parent)
    , m_view(view) {
    m_toolBar = new QToolBar(this);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // The toggle action is disabled and the context menu turned off, so the user cannot hide the
    // tool bar.
    m_toolBar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_toolBar->addWidget(view->toolbar());
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    setCentralWidget(view);
    // The filter is installed on the application, not the window, so key events for every child
    // widget reach eventFilter. The destructor removes it.
    qApp->installEventFilter(this);
}

AnnotationWindow::~AnnotationWindow() {
    qApp->removeEventFilter(this);
}

bool AnnotationWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Events for widgets in other windows pass untouched.
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    // Only where the key arrives first: an unhandled key goes on up through the parents, and
    // passes this filter again at each.
    QWidget* first = QApplication::focusWidget();
    if (first == nullptr || first->window() != this) {
        // With no focus widget in this window, key events are addressed to the window itself.
        first = this;
    }
    if (watched != first) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // An unclaimed key lets the override proceed, so shortcuts may still fire.
        if (!m_performCommand(*key, false)) {
            return false;
        }
        event->accept();
        return true;
    }
    // The command's result decides whether the key press is consumed.
    return m_performCommand(*key, true);
}

void AnnotationWindow::closeEvent(QCloseEvent* event) {
    if (!shouldClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // Emitted only after the base close handling, and only for closes that shouldClose allowed.
    emit closed();
}

} // namespace vimble
