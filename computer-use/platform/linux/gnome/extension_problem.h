#pragma once
// Why the shell runs without the extension serving the run, told apart as precisely as the
// shell tells: its record of the extension (org.gnome.Shell.Extensions), whether the screen is
// locked, and whether the extension is installed where the shell looks.

#include "platform/linux/gnome/gnome_display_server.h"
#include "platform/linux/gnome/shell_extension.h"

namespace platform::linux_desktop::gnome {

ExtensionProblem diagnose(SessionBus& bus, Greeting greeting, Clock::time_point deadline);

// The extension's uuid, as its metadata.json names it.
const char* extensionUuid();

}  // namespace platform::linux_desktop::gnome
