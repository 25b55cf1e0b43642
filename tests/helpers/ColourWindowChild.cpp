// Another client's window for capture tests: a window of one colour at a given place. Prints its
// X window id once it has painted, then lives until it is ended.
//   colour-window-child '#ff0000' X Y W H

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>

namespace {

class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(QColor color)
        : m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), m_color);
        if (!m_announced) {
            m_announced = true;
            // After this paint has reached the server.
            QTimer::singleShot(100, this, [this] {
                std::printf("%llu\n", static_cast<unsigned long long>(winId()));
                std::fflush(stdout);
            });
        }
    }

private:
    QColor m_color;
    bool m_announced = false;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool grabs = args.size() == 8 && args[6] == QLatin1String("--grab-keyboard");
    if (args.size() != 6 && !grabs) {
        std::fprintf(stderr, "usage: colour-window-child COLOUR X Y W H [--grab-keyboard MS]\n");
        return 2;
    }
    ColourWindow window{QColor(args[1])};
    window.setTitle(QStringLiteral("colour window"));
    window.setGeometry(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt());
    window.show();
    if (grabs) {
        // Tried until the window is viewable, then let go after the given time.
        auto* retry = new QTimer(&window);
        QObject::connect(retry, &QTimer::timeout, &window, [&window, retry, ms = args[7].toInt()] {
            if (!window.setKeyboardGrabEnabled(true)) {
                return;
            }
            retry->stop();
            std::printf("grabbed\n");
            std::fflush(stdout);
            QTimer::singleShot(ms, &window, [&window] {
                window.setKeyboardGrabEnabled(false);
                QGuiApplication::sync(); // the ungrab would otherwise wait in the send queue
                std::printf("released\n");
                std::fflush(stdout);
            });
        });
        retry->start(10);
    }
    return QGuiApplication::exec();
}
