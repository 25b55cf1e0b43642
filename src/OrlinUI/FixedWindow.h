#pragma once

#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QScrollBar;

namespace vimble {

// How content hosted without scrolling tells its window the size it wants, in points; given to
// the content when it is built.
using FixedWindowSizeReport = std::function<void(QSizeF)>;

// Builds a window's content once; the report is empty when the window measures the content
// itself (the scrolling variant).
using FixedWindowContentBuilder = std::function<QWidget*(const FixedWindowSizeReport& report)>;

// Where a fixed window finds its screens' visible frames (the work areas, in Qt's y-down global
// coordinates). Tests give fixed frames.
struct FixedWindowScreens {
    // The screen the window is on, else the primary screen; none without any screen.
    std::function<std::optional<QRect>(const QWidget& window)> visibleFrameOf;
    // The screen under the mouse, else the primary screen; none without any screen.
    std::function<std::optional<QRect>()> visibleFrameUnderMouse;

    [[nodiscard]] static FixedWindowScreens desktop();
};

// The root of every fixed window: the content at the window's width, either as it is (it reports
// its own size) or in a vertical scroll area that measures it. The scroll bar lies over the
// trailing inset, so the width never changes and nothing scrolls sideways; a bar at the top shows
// once the content is scrolled.
class FixedWindowContent : public QWidget {
    Q_OBJECT
public:
    FixedWindowContent(QWidget* content, int initialWidth, bool scrolls,
                       std::function<void(QSizeF)> resize, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] bool scrolls() const { return m_area != nullptr; }
    // The scroll area in the scrolling variant, else null.
    [[nodiscard]] QScrollArea* scrollArea() const { return m_area; }
    [[nodiscard]] QScrollBar* scrollBar() const { return m_bar; }
    [[nodiscard]] bool isScrolled() const { return m_scrolled; }
    // The bar under the title that shows while scrolled.
    [[nodiscard]] QWidget* topBar() const { return m_topBar; }

    // Measures the content again and reports a changed size (the scrolling variant).
    void measure();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();
    void followScroll();

    QPointer<QWidget> m_content;
    int m_width;
    std::function<void(QSizeF)> m_resize;
    QScrollArea* m_area = nullptr;
    QScrollBar* m_bar = nullptr;
    QWidget* m_topBar = nullptr;
    QSize m_measured;
    bool m_scrolled = false;
};

// One fixed-width window for the life of the process: made on first use, never deleted (closing
// hides it), sized in height to what its content reports, capped against the screen, centred on
// the screen under the mouse. Escape first ends text editing and then closes; Ctrl+W closes when
// asked to. Main thread only.
class FixedWindow : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool closesWithCommandW = true;
        // A resize keeps the top edge (else the vertical centre).
        bool anchorsTop = true;
        // The content scrolls and is measured (else it reports its own size).
        bool scrollsContent = false;
    };

    explicit FixedWindow(Options options, QObject* parent = nullptr);
    ~FixedWindow() override;

    // Makes the window when there is none, places it when it is hidden, then raises and
    // activates it. A visible window is not moved.
    void show(const QString& title, int width, std::function<void()> onClose,
              const FixedWindowContentBuilder& content);
    // The window, made on the first call from these arguments; later calls only replace the
    // close callback.
    QWidget* makeWindow(const QString& title, int width, std::function<void()> onClose,
                        const FixedWindowContentBuilder& content);
    // Closes the window when there is one (committing the field being edited).
    void close();

    // What the content's report calls: sizes that are not finite or not positive are ignored;
    // reports until the pending resize runs collapse into one with the last size.
    void requestResize(QSizeF size);
    // Applies a content size to the window at once.
    void resize(QSizeF size);

    [[nodiscard]] QWidget* window() const { return m_window; }
    [[nodiscard]] FixedWindowContent* root() const;
    [[nodiscard]] const std::optional<QSizeF>& contentSize() const { return m_contentSize; }
    [[nodiscard]] bool resizePending() const { return m_resizePending; }

    void setScreens(FixedWindowScreens screens) { m_screens = std::move(screens); }

    // Places the window's frame at the middle of the visible frame under the mouse.
    static void centerOnMouseScreen(QWidget& window, const FixedWindowScreens& screens);

    // The initial content height before any report.
    static constexpr int initialHeight = 480;

private:
    void screenChanged();

    Options m_options;
    QPointer<QWidget> m_window;
    std::optional<QSizeF> m_contentSize;
    bool m_resizePending = false;
    bool m_centersAfterResize = false;
    std::function<void()> m_onClose;
    FixedWindowScreens m_screens = FixedWindowScreens::desktop();
};

} // namespace vimble
