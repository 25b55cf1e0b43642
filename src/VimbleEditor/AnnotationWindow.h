#pragma once

#include <QMainWindow>

#include <functional>

class QKeyEvent;
class QToolBar;

namespace vimble {

class AnnotationEditorView;

// One editor window: the view's toolbar row in one fixed tool bar, the view as the central
// widget. Every key pressed anywhere in the window is offered to performCommand first (perform
// false asks only whether it would be handled): for a key it claims, the shortcut override is
// accepted, so that no shortcut or action fires, and the command runs once, on the key press.
class AnnotationWindow : public QMainWindow {
    Q_OBJECT
public:
    using PerformCommand = std::function<bool(const QKeyEvent& event, bool perform)>;

    explicit AnnotationWindow(AnnotationEditorView* view, QWidget* parent = nullptr);
    ~AnnotationWindow() override;

    void setPerformCommand(PerformCommand performCommand) {
        m_performCommand = std::move(performCommand);
    }
    // Asked before the window closes; false keeps it open.
    std::function<bool()> shouldClose = [] { return true; };

    [[nodiscard]] QToolBar* toolBar() const { return m_toolBar; }
    [[nodiscard]] AnnotationEditorView* view() const { return m_view; }

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AnnotationEditorView* m_view;
    QToolBar* m_toolBar;
    PerformCommand m_performCommand = [](const QKeyEvent&, bool) { return false; };
};

} // namespace vimble
