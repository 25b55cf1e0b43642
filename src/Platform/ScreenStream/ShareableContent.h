#pragma once

#include "Base/Result.h"
#include "Platform/ScreenStream/ScreenStreamError.h"
#include "Platform/X11/X11Screens.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <cstdint>

namespace vimble {

// What a recording may show, read when it starts: the displays, the processes whose windows are
// on screen (as far as the platform tells), and this application's own windows, which the stream
// leaves out of the picture.
struct ShareableContent {
    QList<X11Screen> displays;
    QList<std::int64_t> processIds;
    QList<std::uint32_t> ownWindows;

    bool operator==(const ShareableContent&) const = default;
};

class ShareableContentProviding {
public:
    virtual ~ShareableContentProviding() = default;
    // Main thread.
    [[nodiscard]] virtual QCoro::Task<Result<ShareableContent, ScreenStreamError>> fetch() = 0;
};

// The RandR screens and our own visible windows. An X server lists no processes; this one always
// is among them, since its windows are known the moment they are mapped.
class X11ShareableContent final : public ShareableContentProviding {
public:
    [[nodiscard]] QCoro::Task<Result<ShareableContent, ScreenStreamError>> fetch() override;
};

} // namespace vimble
