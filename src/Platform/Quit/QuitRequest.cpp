#include "Platform/Quit/QuitRequest.h"

#include <QCoreApplication>

namespace vimble::QuitRequest {
namespace {

Handler& installed() {
    static Handler handler;
    return handler;
}

} // namespace

void setHandler(Handler handler) {
    installed() = std::move(handler);
}

void send() {
    if (installed()) {
        // A copy: the handler may replace itself.
        const Handler handler = installed();
        handler();
        return;
    }
    QCoreApplication::exit(0);
}

} // namespace vimble::QuitRequest
