#include "platform/linux/plugins/loading.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace platform::linux_desktop {
namespace {

// The install step's plugin folder relative to its program folder (CMakeLists.txt): the same
// from any prefix.
constexpr const char* installedPluginFolder = DORV_PLUGIN_FOLDER_FROM_PROGRAM;

std::string programDirectory() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return "";
  std::string p(path, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/') + 1);
}

}  // namespace

void* pluginEntry(const char* fileName, const char* entryName) {
  const std::string program = programDirectory();
  if (program.empty()) return nullptr;
  for (const std::string& folder : {program, program + installedPluginFolder + "/"}) {
    if (void* handle = dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) return dlsym(handle, entryName);
  }
  return nullptr;
}

}  // namespace platform::linux_desktop
