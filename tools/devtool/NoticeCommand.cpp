// notice TEXT...: the capture notice, one text a second; `closed` once it is closed.

#include "DevCommand.h"

#include "VimblePlatform/CaptureNotice.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace vimble::devtool::notice_command {
namespace {

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.isEmpty()) {
        err << "usage: " << commands().at(QStringLiteral("notice")).usage << '\n';
        return 2;
    }
    // The first text is shown at once; each later text waits for a timer tick.
    CaptureNotice::show(args.first());
    // Closing the notice window prints "closed" and ends the event loop. qApp is the receiver, so
    // the handler runs in the application's thread.
    QObject::connect(CaptureNotice::window(), &QDialog::finished, qApp, [&out] {
        out << "closed\n";
        out.flush();
        QCoreApplication::quit();
    });
    QTimer timer;
    // Index of the next text to show. For three texts, the second appears at 1 s, the third at 2
    // s, and the timer stops at 3 s while the notice stays open.
    qsizetype next = 1;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next < args.size()) {
            CaptureNotice::show(args[next++]);
        } else {
            timer.stop();
        }
    });
    timer.start(1000);
    // Always exits 0. The run ends only when the loop quits, for example when the notice is
    // closed.
    QApplication::exec();
    return 0;
}

const Registration registration{
    QStringLiteral("notice"),
    {QStringLiteral("notice TEXT...  (one a second; prints `closed` when closed)"), run}};
// Marks notice as needing widgets; .second is true only when the name was newly inserted.
const bool isWidgets = widgetCommands().insert(QStringLiteral("notice")).second;

} // namespace
} // namespace vimble::devtool::notice_command
