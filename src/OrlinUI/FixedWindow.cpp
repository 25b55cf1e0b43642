/*
 * Hosts one fixed-width top-level window whose height follows its content. FixedWindow makes a
 * FixedNativeWindow once and builds the content. It wraps the content in a FixedWindowContent,
 * which either lets the content report its own size or, when scrolling, measures it after layout
 * requests and calls the same report. Reports reach requestResize, which keeps the latest size and
 * applies it on the next event-loop turn. resize rounds the height up, caps it to the screen's
 * work area and clamps the frame inside it. A hidden window is centred on the screen under the
 * mouse when shown, and a screen change reapplies the last size.
 */
#include "OrlinUI/FixedWindow.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/LayoutParts.h"
#include "OrlinUI/PlatformColors.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace vimble {
namespace {

constexpr int topBarHeight = 28;
// The work area keeps this much room above and below a window that would be taller.
constexpr int heightMargin = 64;

// Widgets whose text the user edits: Escape and closing end their editing first.
bool isTextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Takes focus off the field being edited, which commits what it holds; whether one was.
bool endTextEditing(QWidget& window) {
    QWidget* focused = window.focusWidget();
    // focusWidget can name a widget that last had focus while the window is inactive; only an
    // editor that actually holds focus counts.
    if (focused == nullptr || !isTextEditor(focused) || !focused->hasFocus()) {
        return false;
    }
    focused->clearFocus();
    return true;
}

// Halves away from zero, as the placement rules round.
int roundPoint(double value) {
    // 12.5 gives 13 and -12.5 gives -13.
    return static_cast<int>(std::round(value));
}

// The window manager's frame around the client area, once it is known.
QMargins frameMargins(const QWidget& window) {
    // A frame from (100, 70) to (500, 600) around a client from (100, 100) to (500, 600) gives a
    // top margin of 30 and the other three 0.
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

std::optional<QRect> visibleFrame(const QScreen* screen) {
    if (screen == nullptr) {
        return std::nullopt;
    }
    // availableGeometry is the work area, leaving out panels and docks the desktop reserves.
    return screen->availableGeometry();
}

// The window: Escape, Ctrl+W and every close end text editing first.
class FixedNativeWindow : public QWidget {
public:
    FixedNativeWindow(bool closesWithCommandW, std::function<void()> closed,
                      std::function<void()> screenChanged)
        : m_closesWithCommandW(closesWithCommandW)
        , m_closed(std::move(closed))
        , m_screenChanged(std::move(screenChanged)) {
        // Closing only hides the widget, so makeWindow can hand the same window out again.
        setAttribute(Qt::WA_DeleteOnClose, false);
    }

    void setRoot(FixedWindowContent* root) { m_root = root; }
    [[nodiscard]] FixedWindowContent* root() const { return m_root; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Only these four modifiers count, so flags such as the keypad flag do not stop Escape or
        // Ctrl+W from matching.
        const Qt::KeyboardModifiers modifiers =
            event->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            // The first Escape commits and leaves the field; a second Escape closes the window.
            if (!endTextEditing(*this)) {
                close();
            }
            event->accept();
            return;
        }
        if (m_closesWithCommandW && event->key() == Qt::Key_W && modifiers == Qt::ControlModifier) {
            close();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        // The editor commits before the closed callback runs, so the callback sees the committed
        // text.
        endTextEditing(*this);
        QWidget::closeEvent(event);
        if (m_closed) {
            m_closed();
        }
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // A native handle exists only once the window is shown; the flag keeps repeated shows from
        // connecting the signal again.
        if (!m_followsScreen && windowHandle() != nullptr) {
            m_followsScreen = true;
            connect(windowHandle(), &QWindow::screenChanged, this, [this] { m_screenChanged(); });
        }
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (m_root != nullptr) {
            // Keeps the root filling the whole client area.
            m_root->setGeometry(rect());
        }
    }

private:
    bool m_closesWithCommandW;
    std::function<void()> m_closed;
    std::function<void()> m_screenChanged;
    QPointer<FixedWindowContent> m_root;
    bool m_followsScreen = false;
};

// The bar at the top of scrolled content: the window's colour with a hairline below.
class ScrollEdgeBar : public QWidget {
public:
    explicit ScrollEdgeBar(QWidget* parent)
        : QWidget(parent) {
        // Clicks pass through the bar to the content scrolled under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(QString());
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ColorScheme scheme = Environment::colorScheme(this);
        QColor bar = PlatformColors::window().in(scheme);
        // The bar is nearly opaque, so content under it shows faintly; its bottom pixel row is a
        // 12% line in the primary colour.
        bar.setAlphaF(0.92f);
        painter.fillRect(rect(), bar);
        QColor line = PlatformColors::primary().in(scheme);
        line.setAlphaF(0.12f);
        painter.fillRect(QRect(0, height() - 1, width(), 1), line);
    }
};

} // namespace

FixedWindowScreens FixedWindowScreens::desktop() {
    FixedWindowScreens screens;
    screens.visibleFrameOf = [](const QWidget& window) -> std::optional<QRect> {
        const QScreen* screen = window.screen();
        // Falls back to the primary screen while the window has no screen yet.
        return visibleFrame(screen != nullptr ? screen : QGuiApplication::primaryScreen());
    };
    screens.visibleFrameUnderMouse = []() -> std::optional<QRect> {
        // screenAt returns null when the cursor is over no screen.
        const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        return visibleFrame(screen != nullptr ? screen : QGuiApplication::primaryScreen());
    };
    return screens;
}

FixedWindowContent::FixedWindowContent(QWidget* content, int initialWidth, bool scrolls,
                                       std::function<void(QSizeF)> resize, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_width(initialWidth)
    , m_resize(std::move(resize)) {
    // Without scrolling, the content sits directly in the root at m_width, and its height comes
    // only from its own reports.
    if (!scrolls) {
        content->setParent(this);
        placeChildren();
        return;
    }
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The visible bar lies over the content's trailing inset instead of taking width from it.
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area never sizes the content; measure sets the content's size.
    m_area->setWidgetResizable(false);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setAutoFillBackground(false);
    m_area->setWidget(content);
    // Set on by the scroll area; the window's own background shows instead.
    content->setAutoFillBackground(false);
    // A separate bar is overlaid on the right edge, mirroring the area's hidden inner bar. Values
    // flow both ways, and setValue emits nothing when the value is unchanged, so the two bars do
    // not loop.
    m_bar = new QScrollBar(Qt::Vertical, this);
    QScrollBar* inner = m_area->verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, m_bar, [this](int minimum, int maximum) {
        m_bar->setRange(minimum, maximum);
        m_bar->setPageStep(m_area->verticalScrollBar()->pageStep());
        // Shown only when there is something to scroll: a range of 0 to 0 hides it.
        m_bar->setVisible(maximum > minimum);
    });
    connect(inner, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    connect(m_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::valueChanged, this, [this] { followScroll(); });
    m_bar->hide();
    m_topBar = new ScrollEdgeBar(this);
    // Layout requests on the content or the viewport trigger a new measure.
    content->installEventFilter(this);
    m_area->viewport()->installEventFilter(this);
    // Measures at once, so the first size is reported before the window is first shown.
    measure();
    placeChildren();
}

void FixedWindowContent::measure() {
    if (m_area == nullptr || m_content == nullptr) {
        return;
    }
    // Polishing and activating the layout first makes the size hint reflect the current contents.
    m_content->ensurePolished();
    if (m_content->layout() != nullptr) {
        m_content->layout()->activate();
    }
    const QSize hint = preferredSize(*m_content);
    if (hint.width() <= 0) {
        return;
    }
    // Content whose height depends on its width, such as wrapped text, is asked for its height at
    // the preferred width.
    const int height =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(hint.width()) : hint.height();
    const QSize size(hint.width(), height);
    // An unchanged size is not reported again, so the layout requests caused by resizing the
    // content do not loop.
    if (size == m_measured || height <= 0) {
        return;
    }
    m_measured = size;
    // The measured width replaces the initial width.
    m_width = size.width();
    m_content->resize(size);
    placeChildren();
    if (m_resize) {
        m_resize(QSizeF(size));
    }
}

bool FixedWindowContent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest &&
        (watched == m_content || (m_area != nullptr && watched == m_area->viewport()))) {
        // After the content's own layout has handled the request.
        QTimer::singleShot(0, this, [this] { measure(); });
    }
    // Returning false lets the watched object still handle the event.
    return false;
}

void FixedWindowContent::resizeEvent(QResizeEvent*) {
    placeChildren();
}

void FixedWindowContent::placeChildren() {
    if (m_area == nullptr) {
        if (m_content != nullptr) {
            // The width stays at m_width while the height follows the root.
            m_content->setGeometry(0, 0, m_width, height());
        }
        return;
    }
    m_area->setGeometry(rect());
    const int barWidth = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_topBar->setGeometry(0, 0, width(), topBarHeight);
    // Raising both overlays keeps them drawn above the scroll area.
    m_bar->raise();
    m_topBar->raise();
}

void FixedWindowContent::followScroll() {
    // A value of 0 or 1 counts as not scrolled.
    const bool scrolled = m_area->verticalScrollBar()->value() > 1;
    if (scrolled == m_scrolled) {
        return;
    }
    m_scrolled = scrolled;
    m_topBar->setVisible(scrolled);
}

FixedWindow::FixedWindow(Options options, QObject* parent)
    : QObject(parent)
    , m_options(options) {}

FixedWindow::~FixedWindow() {
    // The native window has no Qt parent, so it is deleted here; a QPointer already cleared makes
    // this a no-op.
    delete m_window;
}

FixedWindowContent* FixedWindow::root() const {
    // m_window is only ever set to a FixedNativeWindow, in makeWindow.
    auto* native = static_cast<FixedNativeWindow*>(m_window.data());
    return native != nullptr ? native->root() : nullptr;
}

QWidget* FixedWindow::makeWindow(const QString& title, int width, std::function<void()> onClose,
                                 const FixedWindowContentBuilder& content) {
    // The callback is replaced before the early return, so later calls update it even when the
    // window already exists.
    m_onClose = std::move(onClose);
    if (m_window != nullptr) {
        return m_window;
    }
    // The callbacks hold a QPointer and do nothing once this FixedWindow is gone.
    const QPointer<FixedWindow> self(this);
    auto* native = new FixedNativeWindow(
        m_options.closesWithCommandW,
        [self] {
            if (self != nullptr && self->m_onClose) {
                self->m_onClose();
            }
        },
        [self] {
            if (self != nullptr) {
                self->screenChanged();
            }
        });
    native->setWindowTitle(title);
    const auto report = [self](QSizeF size) {
        if (self != nullptr) {
            self->requestResize(size);
        }
    };
    // Scrolling content gets an empty report, because the root measures it and reports through the
    // same function.
    QWidget* built = content(m_options.scrollsContent ? FixedWindowSizeReport() : report);
    auto* root = new FixedWindowContent(built, width, m_options.scrollsContent, report, native);
    native->setRoot(root);
    // The window stays at initialHeight until the first report arrives.
    native->setFixedSize(width, initialHeight);
    root->setGeometry(native->rect());
    m_window = native;
    return native;
}

void FixedWindow::show(const QString& title, int width, std::function<void()> onClose,
                       const FixedWindowContentBuilder& content) {
    QWidget* window = makeWindow(title, width, std::move(onClose), content);
    if (!window->isVisible()) {
        if (m_options.anchorsTop) {
            if (m_contentSize) {
                // Applying the last known size before centring makes the centring use the final
                // height.
                resize(*m_contentSize);
            }
            centerOnMouseScreen(*window, m_screens);
            // Still at its first height: the first report places it again.
            m_centersAfterResize = !m_contentSize.has_value();
        } else {
            centerOnMouseScreen(*window, m_screens);
            m_centersAfterResize = false;
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void FixedWindow::close() {
    if (m_window != nullptr) {
        m_window->close();
    }
}

void FixedWindow::requestResize(QSizeF size) {
    // NaN, infinite, zero or negative sizes are dropped without changing m_contentSize.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0 ||
        size.height() <= 0) {
        return;
    }
    m_contentSize = size;
    if (m_resizePending) {
        return;
    }
    m_resizePending = true;
    // The timer is tied to this object, so it does not fire after the FixedWindow is destroyed.
    QTimer::singleShot(0, this, [this] {
        m_resizePending = false;
        if (m_contentSize) {
            resize(*m_contentSize);
        }
    });
}

void FixedWindow::resize(QSizeF size) {
    // Nothing happens without a window or while setScreens has left visibleFrameOf empty.
    if (m_window == nullptr || !m_screens.visibleFrameOf) {
        return;
    }
    const std::optional<QRect> found = m_screens.visibleFrameOf(*m_window);
    if (!found) {
        return;
    }
    const QRect visible = *found;
    // On a 1080-pixel-high work area the cap is 1016; it never drops below 1.
    const int cap = std::max(visible.height() - heightMargin, 1);
    // Rounds the height up to a multiple of four: 301.2 gives ceil(75.3) = 76, then 304.
    const double stepped = std::ceil(size.height() * 0.25) * 4;
    const QMargins margins = frameMargins(*m_window);
    const int contentWidth = static_cast<int>(std::ceil(size.width()));
    const int contentHeight = static_cast<int>(std::min<double>(cap, stepped));
    // The frame margins are added back, and the result is limited to the work area.
    const int newWidth = std::min(visible.width(), contentWidth + margins.left() + margins.right());
    const int newHeight =
        std::min(visible.height(), contentHeight + margins.top() + margins.bottom());
    const QRect frame = m_window->frameGeometry();
    // Centred mode keeps the middle: a frame at top 100, 500 high, becoming 300 high moves to top
    // 200.
    double y =
        m_options.anchorsTop ? frame.top() : frame.top() + frame.height() * 0.5 - newHeight * 0.5;
    double x = frame.left() + frame.width() * 0.5 - newWidth * 0.5;
    // Where both bounds conflict the lower (left, top) wins.
    x = std::max<double>(visible.left(),
                         std::min<double>(visible.left() + visible.width() - newWidth, x));
    y = std::max<double>(visible.top(),
                         std::min<double>(visible.top() + visible.height() - newHeight, y));
    const QRect target(roundPoint(x), roundPoint(y), newWidth, newHeight);
    // An unchanged frame is not set again, so a repeated report does not move the window.
    if (target != frame) {
        // setFixedSize takes the client size, so the margins are taken off again; when the work
        // area capped the frame, the client shrinks with it.
        m_window->setFixedSize(newWidth - margins.left() - margins.right(),
                               newHeight - margins.top() - margins.bottom());
        m_window->move(target.topLeft());
    }
    // Set by show while the window still has its first height; the first real size centres it once
    // more.
    if (m_centersAfterResize) {
        m_centersAfterResize = false;
        centerOnMouseScreen(*m_window, m_screens);
    }
}

void FixedWindow::centerOnMouseScreen(QWidget& window, const FixedWindowScreens& screens) {
    const std::optional<QRect> visible =
        screens.visibleFrameUnderMouse ? screens.visibleFrameUnderMouse() : std::nullopt;
    if (!visible) {
        return;
    }
    const QRect frame = window.frameGeometry();
    // A 1920 by 1040 work area at the origin and an 800 by 600 frame give (560, 220).
    const double x = visible->left() + visible->width() * 0.5 - frame.width() * 0.5;
    const double y = visible->top() + visible->height() * 0.5 - frame.height() * 0.5;
    window.move(roundPoint(x), roundPoint(y));
}

void FixedWindow::screenChanged() {
    // Reapplies the last size so the cap and clamping follow the new screen; nothing happens
    // before the first report.
    if (m_contentSize) {
        resize(*m_contentSize);
    }
}

} // namespace vimble
