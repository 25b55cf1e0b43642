// shelf [--lifetime S] FILE...: the capture shelf with each file as a saved capture; prints
// `edit NAME` when a card asks for the editor and `empty` when the last card leaves.

#include "DevCommand.h"
#include "FileTypes.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Media/MovieThumbnail.h"
#include "VimbleFiles/FolderAccess.h"
#include "VimbleShelf/CaptureShelf.h"
#include "VimbleShelf/ShelfThumbnailer.h"

#include <QApplication>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace vimble::devtool::shelf_command {
namespace {

// Holds one file to put on the shelf: an artifact pointing at the file, a lease on its folder, and
// a store on that folder with timestamp naming.
struct Capture {
    CaptureArtifact artifact;
    std::shared_ptr<const FileAccessLease> access;
    std::shared_ptr<CaptureFileStore> store;
};

// Collects every capture file first, then adds the files to the shelf one at a time inside the
// event loop. The run ends when the last card leaves after all files were added. A bad flag or no
// files at all returns 2; otherwise the command returns 0.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&] {
        err << "usage: " << commands().at(QStringLiteral("shelf")).usage << '\n';
        return 2;
    };
    ShelfServices services;
    std::vector<Capture> captures;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lifetime")) {
            bool ok = false;
            // `--lifetime` needs a positive number after it. When the value is missing, `ok` stays
            // false and the command prints its usage.
            const double seconds = i + 1 < args.size() ? args[++i].toDouble(&ok) : 0;
            if (!ok || seconds <= 0) {
                return usage();
            }
            services.lifetime = std::chrono::duration<double>(seconds);
            continue;
        }
        const QFileInfo file(args[i]);
        // The content type comes from the file name alone, so an unknown extension is rejected
        // with 2 before anything is opened.
        const auto contentType = contentTypeForPath(file.fileName());
        if (!contentType) {
            err << "shelf: not a capture file: " << args[i] << '\n';
            return 2;
        }
        const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
        // Each file gets a fresh ID and its own store, even when several files share a folder.
        captures.push_back(
            {CaptureArtifact(ArtifactID::generate(), QUrl::fromLocalFile(file.absoluteFilePath()),
                             *contentType, 0, 1),
             FolderAccess::forFolder(folder),
             std::make_shared<CaptureFileStore>(folder, ExportNaming::timestamp())});
    }
    // `--lifetime` on its own, with no files, is a usage error.
    if (captures.empty()) {
        return usage();
    }
    services.thumbnails = std::make_shared<ShelfThumbnailer>(&movieFirstFrame);
    CaptureShelf shelf(
        [&out](const ShelfEditRequest& request) {
            out << "edit " << request.artifact.fileName() << '\n';
            out.flush();
        },
        std::move(services));
    bool allAdded = false;
    // The `allAdded` guard keeps the shelf from quitting while it is still empty before the first
    // add.
    QObject::connect(&shelf, &CaptureShelf::itemsChanged, &shelf, [&] {
        if (allAdded && shelf.items().empty()) {
            out << "empty\n";
            out.flush();
            QApplication::quit();
        }
    });
    // Adds the files in argument order and awaits each one. `allAdded` is set only after the last
    // add completes.
    auto addAll = [&shelf, &captures, &allAdded]() -> QCoro::Task<> {
        for (const Capture& capture : captures) {
            co_await shelf.addSaved(capture.artifact, capture.access, capture.store);
        }
        allAdded = true;
    };
    // The task is started before `exec`, so it runs on the event loop.
    const TaskHandle<> adding = startTask(std::move(addAll));
    QApplication::exec();
    // After the loop quits, whatever adding remains is cancelled and awaited, and only then is the
    // shelf stopped.
    adding.cancel();
    waitBlocking(adding.finished());
    waitBlocking(shelf.stop());
    return 0;
}

const Registration registration{
    QStringLiteral("shelf"),
    {QStringLiteral("shelf [--lifetime S] FILE...  (prints `edit NAME`, then `empty` when the "
                    "last card leaves)"),
     run}};
// `insert(...).second` is true only when "shelf" was not already in `widgetCommands()`.
const bool isWidgets = widgetCommands().insert(QStringLiteral("shelf")).second;

} // namespace
} // namespace vimble::devtool::shelf_command
