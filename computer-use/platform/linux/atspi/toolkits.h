#pragma once
// The toolkit an application names on the accessibility bus, and what its answers mean because
// of it: GTK 4 draws without SHOWING states and reports window-relative positions, Gecko answers
// a page's frames with nothing until it has fetched them.

#include <atspi/atspi.h>

#include <cstdint>
#include <optional>
#include <string>

namespace platform::linux_desktop {

struct Toolkit {
  std::string name;
  std::string version;
};
// The toolkit of a process's application; none for a process that is not on the bus.
std::optional<Toolkit> toolkitOf(int32_t pid);
// The same of an application's root accessible.
Toolkit toolkitOf(AtspiAccessible* application);
// GTK 4 draws without SHOWING states, reports window-relative positions and ignores
// synthetic input.
bool isGtk4(const Toolkit& toolkit);

// What follows asks each application for its toolkit once.

// Whether the accessible's application is drawn by GTK 4 (atspi/gtk4.h).
bool drawnByGtk4(AtspiAccessible* accessible);

// The state that tells whether the application draws an object: SHOWING, except for GTK 4,
// which never sets it and sets VISIBLE on what it draws.
AtspiStateType shownState(AtspiAccessible* accessible);

// Whether the application answers frames with nothing until it has fetched them (Gecko, for a
// page, from the page's process).
bool fetchesFramesLazily(AtspiAccessible* accessible);

// Whether the application's object cache lists its whole tree once it has built it (Chromium),
// so that a reading need not have it create its objects by a match first.
bool cachesWholeTree(AtspiAccessible* accessible);

}  // namespace platform::linux_desktop
