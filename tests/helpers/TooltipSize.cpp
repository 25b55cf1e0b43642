// Prints "WIDTHxHEIGHT" of the tooltip this toolkit shows for each text given, on this display:
// the size the real program's tooltip has when it reads that text as plain text.
#include <QApplication>
#include <QLabel>
#include <QToolTip>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const QString text = QString::fromLocal8Bit(argv[i]);
        QToolTip::showText(QPoint(100, 100), text);
        QLabel* tip = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("qtooltip_label")) {
                tip = qobject_cast<QLabel*>(window);
            }
        }
        if (tip == nullptr || tip->text() != text) {
            std::printf("none\n");
            status = 1;
            continue;
        }
        std::printf("%dx%d\n", tip->width(), tip->height());
    }
    return status;
}
