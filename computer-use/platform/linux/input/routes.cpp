#include "platform/linux/input/routes.h"

#include <glib.h>

#include <map>

#include "platform/linux/atspi/toolkits.h"

namespace platform::linux_desktop {
namespace {

struct Accepted {
  bool syntheticKeys = false;
  bool syntheticPointer = false;
};

Accepted acceptedBy(int32_t pid) {
  static std::map<int32_t, Accepted> byProcess;
  if (auto it = byProcess.find(pid); it != byProcess.end()) return it->second;
  Accepted accepted;
  if (auto toolkit = toolkitOf(pid)) {
    const char* name = toolkit->name.c_str();
    if ((g_ascii_strcasecmp(name, "gtk") == 0 && !isGtk4(*toolkit)) || g_ascii_strcasecmp(name, "gail") == 0)
      accepted = {true, true};
    else if (g_ascii_strcasecmp(name, "qt") == 0)
      accepted = {true, false};
  }
  byProcess[pid] = accepted;
  return accepted;
}

}  // namespace

InputTarget inputTarget(int32_t pid, uint32_t window) {
  const Accepted accepted = acceptedBy(pid);
  return InputTarget{pid, window, accepted.syntheticKeys, accepted.syntheticPointer};
}

}  // namespace platform::linux_desktop
