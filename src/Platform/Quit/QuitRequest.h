#pragma once

#include <functional>

namespace vimble {

// The application's one way to ask for its end. The application installs the handler that runs
// its asynchronous shutdown and quits after it; until it does, a request ends the event loop.
// Views never call quit() themselves. Main thread only.
namespace QuitRequest {

using Handler = std::function<void()>;

// Replaces the handler; an empty one goes back to ending the event loop.
void setHandler(Handler handler);
void send();

} // namespace QuitRequest
} // namespace vimble
