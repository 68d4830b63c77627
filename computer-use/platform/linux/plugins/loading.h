#pragma once
// Plugins of the program: the stacks that only some commands use, loaded by those commands alone
// so that every other run spares mapping them.

namespace platform::linux_desktop {

// The entry point of the plugin of that file name, loaded on the call and kept for the life of
// the process; null when the plugin is missing or broken. The plugin is looked up beside the
// program (a build tree), else in the installed program's private plugin folder, found from the
// program's own location so that an installation moved to another prefix still finds it.
void* pluginEntry(const char* fileName, const char* entryName);

}  // namespace platform::linux_desktop
