/*
 * Builds the shareable content from the X server: the RandR screens, this process as the only
 * process, and this application's visible windows.
 */
#include "Platform/ScreenStream/ShareableContent.h"

#include "Platform/X11/X11Windows.h"
#include "Platform/X11/XcbConnection.h"

#include <algorithm>

#include <unistd.h>

namespace vimble {

QCoro::Task<Result<ShareableContent, ScreenStreamError>> X11ShareableContent::fetch() {
    // Prefers the application's own X connection and opens a separate one only when there is none.
    std::unique_ptr<XcbConnection> connection = XcbConnection::fromApplication();
    if (!connection) {
        connection = XcbConnection::open();
    }
    if (!connection) {
        co_return ScreenStreamError{ScreenStreamErrorCode::connectionFailed,
                                    QStringLiteral("cannot open the display")};
    }
    ShareableContent content;
    content.displays = X11Screens(*connection).screens();
    // The only process listed, since the X server reports none.
    content.processIds.append(static_cast<std::int64_t>(::getpid()));
    for (const std::uint32_t id : X11Windows::ownVisibleWindowIds()) {
        content.ownWindows.append(id);
    }
    // Sorted, so two fetches compare equal whatever order the window ids came in.
    std::sort(content.ownWindows.begin(), content.ownWindows.end());
    co_return content;
}

} // namespace vimble
