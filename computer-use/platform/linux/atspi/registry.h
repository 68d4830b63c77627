#pragma once
// The applications registered on the accessibility bus.

#include <atspi/atspi.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/linux/common/owners.h"

namespace platform::linux_desktop {

// The applications on the accessibility bus by process id with their accessible names, read
// when constructed; none when the bus is not reachable. Every call is time-limited and the
// applications are asked all at once; one that does not answer is left out.
//
// The list is read with plain D-Bus calls: a libatspi proxy of an application has libatspi
// connect to that application and fetch its whole object cache, which every application on the
// desktop would pay for at every listing. Only root() makes a proxy, of one application.
class AccessibleApplications {
 public:
  struct Registered {
    std::string busName;
    std::string path;
    int index = 0;  // among the registry's children
    std::optional<std::string> name;  // none until asked for
  };

  // The applications themselves are asked nothing until their names are wanted.
  AccessibleApplications();

  const std::map<int32_t, Registered>& byPid() const { return apps_; }
  bool contains(int32_t pid) const { return apps_.contains(pid); }
  // The application's accessible name; "" when it has none, is not on the bus or does not answer
  // within a quarter of a second.
  std::string name(int32_t pid);
  // Asks the applications of these processes for their names at once.
  void readNamesOf(const std::set<int32_t>& pids);
  // The application's root accessible, or null.
  GObjectPtr<AtspiAccessible> root(int32_t pid) const;

 private:
  std::map<int32_t, Registered> apps_;
};

// The root accessible of a process's application, or null.
GObjectPtr<AtspiAccessible> findApplication(int32_t pid);

// An application's top objects are its windows, whatever role their toolkit gives them (GTK 4
// gives some dialogs the role filler). They are noted as an application's children are listed,
// which finding a window does before anything in it is read.
void noteTopObject(AtspiAccessible* accessible);
bool isTopObject(AtspiAccessible* accessible, AtspiRole role);

}  // namespace platform::linux_desktop
