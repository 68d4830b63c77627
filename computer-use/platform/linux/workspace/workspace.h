#pragma once
// Running applications are the processes owning toplevels, described by their desktop entries;
// activation goes through the display server, launching through GIO (the launch plugin).

#include <memory>

#include "platform/workspace.h"

namespace platform::linux_desktop {

std::unique_ptr<Workspace> makeWorkspace();

}  // namespace platform::linux_desktop
