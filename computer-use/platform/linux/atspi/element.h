#pragma once
// Element handles on AT-SPI: one per accessible object of another process, with what does not
// change during a run read once. Their reads take what a reading of the application's tree
// (atspi/tree_reading.h) holds before asking the application.

#include <atspi/atspi.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/linux/atspi/bus.h"
#include "platform/value.h"

namespace platform::linux_desktop {

// One accessible object of another process. Holds a reference to the AT-SPI proxy, released
// with the last handle; values that cannot change during a run are read once.
class AtspiElement : public ElementObject {
 public:
  // Adopts one reference to the accessible (may be null: an application that is not on the
  // accessibility bus); pid is the process it belongs to.
  AtspiElement(AtspiAccessible* accessible, int32_t pid);
  ~AtspiElement() override;
  AtspiElement(const AtspiElement&) = delete;
  AtspiElement& operator=(const AtspiElement&) = delete;

  AtspiAccessible* accessible() const { return accessible_.get(); }
  int32_t pid() const { return pid_; }

  // Cached per element, for the life of the handle.
  std::optional<AtspiRole> role() const;
  // The toolkit's object attributes ("placeholder-text", ...).
  const std::map<std::string, std::string>& objectAttributes() const;

  // Screen extents (through the window's mapping, see setWindowMapping); a size read right after
  // a position (how frames are read) reuses the answer of the position instead of asking again.
  std::optional<AtspiRect> extents(bool reuseLast) const;
  // The extents as the toolkit reports them, not through the window's mapping.
  std::optional<AtspiRect> reportedExtents() const { return readExtents(); }

 private:
  GObjectPtr<AtspiAccessible> accessible_;
  int32_t pid_;
  mutable std::optional<AtspiRole> role_;
  mutable std::optional<std::map<std::string, std::string>> attributes_;
  mutable std::optional<AtspiRect> lastExtents_;
  std::optional<AtspiRect> readExtents() const;
};

// How a window's coordinates become screen pixels: origin + scale × coordinate. The origin is
// the toolkit's (0,0) on the screen, for a toolkit that reports coordinates relative to the
// window; the scale is the toolkit's own (GDK_SCALE, QT_SCALE_FACTOR), whose points cover
// several pixels while it reports them as points. The extents of everything in that window go
// through it; without one they are the screen's.
struct WindowMapping {
  Point origin;
  double scale = 1;
  bool operator==(const WindowMapping&) const = default;
};
void setWindowMapping(AtspiAccessible* window, std::optional<WindowMapping> mapping);
// A pane inside a window that counts its positions from another origin than the window's
// (LibreOffice's, from the window's content above its native menu bar): its mapping, which
// everything in the pane goes through instead of the window's.
void setPaneMapping(AtspiAccessible* pane, std::optional<WindowMapping> mapping);
// The mapping of the nearest pane or window the accessible is in, as set; none for screen
// positions.
std::optional<WindowMapping> windowMapping(AtspiAccessible* accessible);
// The mapping set on the accessible itself, as a window or a pane.
std::optional<WindowMapping> ownMapping(AtspiAccessible* accessible);

// The backend's object behind a handle; null for an empty handle or another backend's.
const AtspiElement* atspiElement(const AXUIElement& element);

// A handle for an accessible whose reference the caller hands over (null gives an empty
// handle). The same object always gives the same handle while one is alive.
AXUIElement wrap(AtspiAccessible* adopted, int32_t pid);

}  // namespace platform::linux_desktop
