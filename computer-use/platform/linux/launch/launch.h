#pragma once
// Launching desktop entries through GIO: what the launch plugin does (plugins/launch_plugin.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/workspace.h"

namespace platform::linux_desktop {

// Runs the entry at `path` with the URIs handed over as its Exec line asks (%u, %f...), in a
// session of its own with its standard streams on /dev/null. Reports the launched process, as
// `launched` describes it once it is spawned, or GIO's error, to `completion` before returning.
// An entry that would drop a URI (it takes no URLs, or only files) is an error, and nothing is
// run.
void launchDesktopEntry(const std::string& path, const std::vector<std::string>& uris,
                        const std::function<RunningApplication(int32_t pid)>& launched,
                        const OpenCompletion& completion);

}  // namespace platform::linux_desktop
