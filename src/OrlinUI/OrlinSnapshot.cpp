/*
 * Keeps the process arguments in a static list that main sets, and answers every snapshot-mode
 * argument query from that list. show places the content on a rounded plate, lays it out at its
 * size hint, embeds it in a graphics scene, and presents it in a frameless, translucent view
 * magnified by scale. Input events are filtered out on both the view and its viewport. The window
 * is centred on the screen with the highest pixel ratio and brought to the front. presented
 * remembers only the latest window.
 */
#include "OrlinUI/OrlinSnapshot.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "Platform/Storage/FileUserDefaults.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace vimble::OrlinSnapshot {
namespace {

// Stays empty until setLaunchArguments is called, so every query answers as if no arguments were
// given.
QList<QByteArray>& arguments() {
    static QList<QByteArray> stored;
    return stored;
}

// The one presented window; an earlier one is let go, not closed.
QWidget*& presented() {
    // Each show overwrites this pointer and never deletes the earlier window.
    static QWidget* window = nullptr;
    return window;
}

// Menu surfaces use a 16-pixel corner radius; every other surface uses 26.
int cornerRadius(Surface surface) {
    return surface == Surface::menu ? 16 : 26;
}

// The content on the window background, in a rounded rectangle.
class Plate : public QWidget {
public:
    // The layout reparents the released content into the plate, so the plate owns it. The
    // translucent background keeps the area outside the rounded path clear.
    Plate(std::unique_ptr<QWidget> content, Surface surface)
        : m_radius(cornerRadius(surface)) {
        setAttribute(Qt::WA_TranslucentBackground);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content.release());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, PlatformColors::window().in(Environment::colorScheme(this)));
    }

private:
    int m_radius;
};

// Lets the pointer hover but nothing operate the screen.
class InertFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the event; every event type that dropsEvent does not list passes
    // through.
    bool eventFilter(QObject*, QEvent* event) override { return dropsEvent(event->type()); }
};

} // namespace

void setLaunchArguments(QList<QByteArray> list) {
    arguments() = std::move(list);
}

// Copies each argv entry as raw bytes, program name included.
void setLaunchArguments(int argc, const char* const* argv) {
    QList<QByteArray> list;
    for (int i = 0; i < argc; ++i) {
        list << QByteArray(argv[i]);
    }
    setLaunchArguments(std::move(list));
}

const QList<QByteArray>& launchArguments() {
    return arguments();
}

// Compares whole arguments byte for byte against the UTF-8 form of the given string.
bool hasArgument(const QString& argument) {
    return arguments().contains(argument.toUtf8());
}

// A prefix test on raw bytes: "--snapshot-update" counts, but "--snapshot" alone does not.
bool isActive() {
    return std::any_of(arguments().begin(), arguments().end(), [](const QByteArray& argument) {
        return argument.startsWith("--snapshot-");
    });
}

// Only the first occurrence is used: with arguments app, --name, x, --name, y, the value is "x". A
// value that fails to decode still returns a present optional, holding empty text.
std::optional<QString> argumentValue(const QString& argument) {
    const qsizetype at = arguments().indexOf(argument.toUtf8());
    // at + 1 reaching size means the argument was the last one, so no value follows it.
    if (at < 0 || at + 1 >= arguments().size()) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString value = decoder.decode(arguments().at(at + 1));
    return decoder.hasError() ? QString() : value;
}

// A null result from open is passed through unchanged. Otherwise the domain's stored values are
// removed before the defaults are handed back.
std::unique_ptr<UserDefaults> emptyDefaults(const QString& domain) {
    std::unique_ptr<UserDefaults> defaults = FileUserDefaults::open(domain);
    if (defaults) {
        defaults->removePersistentDomain(domain);
    }
    return defaults;
}

QString title(const QString& name) {
    return name + QStringLiteral(" Snapshot");
}

// The strict comparison keeps the first among equals, so ratios 1, 2, 2 give index 1. An empty
// list gives none.
std::optional<qsizetype> preferredScreen(const QList<qreal>& pixelRatios) {
    std::optional<qsizetype> best;
    for (qsizetype i = 0; i < pixelRatios.size(); ++i) {
        if (!best || pixelRatios.at(i) > pixelRatios.at(*best)) {
            best = i;
        }
    }
    return best;
}

// For an area at 0,0 sized 1920×1080 and a 400×300 window, the middle is 960,540 and the origin is
// 760,390.
QPoint centredOrigin(const QRect& area, const QSize& size) {
    const QPointF middle = QRectF(area).center();
    return QPointF(middle.x() - size.width() * 0.5, middle.y() - size.height() * 0.5).toPoint();
}

// With no screens the window is not moved.
void center(QWidget* window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<qreal> ratios;
    for (const QScreen* screen : screens) {
        ratios << screen->devicePixelRatio();
    }
    if (const auto chosen = preferredScreen(ratios)) {
        window->move(centredOrigin(screens.at(*chosen)->availableGeometry(), window->size()));
    }
}

// Movement, hover, enter, leave and paint events are absent from the list, so they still reach the
// content.
bool dropsEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
    case QEvent::GraphicsSceneWheel:
    case QEvent::GraphicsSceneContextMenu:
    case QEvent::GraphicsSceneDragEnter:
    case QEvent::GraphicsSceneDragMove:
    case QEvent::GraphicsSceneDrop:
        return true;
    default:
        return false;
    }
}

QWidget* show(std::unique_ptr<QWidget> content, const QString& name, Surface surface) {
    auto* plate = new Plate(std::move(content), surface);
    // Polishing and activating the layout first makes sizeHint reflect the laid-out content. The
    // 1×1 floor keeps an empty plate from giving a zero-sized window.
    plate->ensurePolished();
    if (plate->layout() != nullptr) {
        plate->layout()->activate();
    }
    const QSize size = plate->sizeHint().expandedTo(QSize(1, 1));
    plate->resize(size);

    // The view has no parent, so it is a top-level window.
    auto* window = new QGraphicsView();
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setWindowTitle(title(name));
    window->setFrameShape(QFrame::NoFrame);
    window->setStyleSheet(QStringLiteral("background: transparent"));
    window->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    window->setFocusPolicy(Qt::NoFocus);
    // The scene belongs to the view, and the plate now lives in the scene through its proxy.
    auto* scene = new QGraphicsScene(window);
    QGraphicsProxyWidget* proxy = scene->addWidget(plate);
    proxy->setPos(0, 0);
    // The scene rectangle stays at the unscaled size, and top-left alignment puts the plate at the
    // view's origin.
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
    window->setScene(scene);
    // The view scales the scene, and the window is fixed to the scaled size: a 300×200 plate gives
    // a 600×400 window.
    window->scale(scale, scale);
    window->setFixedSize(size * scale);
    auto* filter = new InertFilter(window);
    // The filter goes on both the view and its viewport, because the viewport is what receives
    // mouse and wheel events.
    window->installEventFilter(filter);
    window->viewport()->installEventFilter(filter);

    // Replaces any earlier window, which stays on screen.
    presented() = window;
    center(window);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace vimble::OrlinSnapshot
