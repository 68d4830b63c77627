#pragma once
// Toplevels whose application has no accessible counterpart (xterm, Tk, SDL, Java, a Qt program
// started without accessibility), presented as window elements: the role "AXWindow", the
// display server's title and frame, no children. Screenshots then still give the image and
// pointer and key events still find their window.

#include <cstdint>
#include <string>

#include "platform/accessibility.h"
#include "platform/value.h"

namespace platform::linux_desktop {

class PlainWindow : public ElementObject {
 public:
  PlainWindow(uint32_t id, int32_t pid) : id_(id), pid_(pid) {}
  uint32_t id() const { return id_; }
  int32_t pid() const { return pid_; }

 private:
  uint32_t id_;
  int32_t pid_;
};

// The backend's plain window behind a handle; null for any other handle.
const PlainWindow* plainWindow(const AXUIElement& element);

// The handle of a toplevel; the same window gives the same handle while one is alive.
AXUIElement plainWindowHandle(uint32_t id, int32_t pid);

// Attributes: AXRole "AXWindow", AXSubrole "AXStandardWindow", AXTitle (the display server's
// title), AXDescription "", AXChildren (none), AXPosition, AXSize, AXFrame (the frame with the
// window manager's decorations), AXFocused and AXMain (whether it is the active window),
// AXMinimized (not shown). Setting AXMain true activates it. Action: AXRaise.
AXError copyPlainAttribute(const PlainWindow& window, const std::string& attribute, Value* out);
AXError setPlainAttribute(const PlainWindow& window, const std::string& attribute, const Value& value);
bool plainAttributeSettable(const std::string& attribute);
AXError performPlainAction(const PlainWindow& window, const std::string& action);

}  // namespace platform::linux_desktop
