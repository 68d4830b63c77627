#pragma once
// The platform's window list on the session's display server.

#include <functional>
#include <memory>

#include "platform/window_server.h"

namespace platform::linux_desktop {

// The first answers() starts the display server's connection, runs whileConnecting (start-up
// work of its own, done in the time the connection takes) and then waits for the connection.
std::unique_ptr<WindowServer> makeWindowServer(std::function<void()> whileConnecting);

}  // namespace platform::linux_desktop
