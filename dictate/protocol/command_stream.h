#pragma once

#include "platform/stream.h"

#include <unistd.h>
#include <functional>
#include <string>

namespace dictate {

// The lines of `fd` without their line feeds, read on a detached thread of their own. The stream
// ends at end of input, at a read failure, or as soon as `stopFd` (when not -1) can be read:
// lines not read by then are dropped. `ended` then runs once, on that thread, before the stream
// ends.
StreamPtr<std::string> commandStream(int fd = STDIN_FILENO, int stopFd = -1, std::function<void()> ended = {});

}  // namespace dictate
