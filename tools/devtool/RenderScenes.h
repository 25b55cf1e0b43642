#pragma once

// Whole scenes that `render` draws with options of their own (`render NAME [options] OUT.png`),
// beside the kit's pieces. Each registers itself: static const RenderScene s{"name", run};

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <map>

namespace vimble::devtool {

using RenderSceneRun =
    std::function<int(const QStringList& args, QTextStream& out, QTextStream& err)>;

std::map<QString, RenderSceneRun>& renderScenes();

struct RenderScene {
    RenderScene(const QString& name, RenderSceneRun run) {
        renderScenes().emplace(name, std::move(run));
    }
};

} // namespace vimble::devtool
