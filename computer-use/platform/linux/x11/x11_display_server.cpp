#include "platform/linux/x11/x11_display_server.h"

#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/event_delivery.h"
#include "platform/linux/x11/keymap.h"
#include "platform/linux/x11/toplevels.h"
#include "platform/linux/x11/window_manager.h"
#include "platform/linux/x11/window_pixels.h"

namespace platform::linux_desktop {
namespace {

// Keys borrowed for a text are given back before anything else is asked of the display
// (finishBorrowing): the requests that change what the user sees or where input goes.
class X11DisplayServer : public DisplayServer {
 public:
  void startConnecting() override { startOpeningDisplay(); }
  bool answers() override { return display() != nullptr; }

  std::optional<Toplevels> toplevels(unsigned detail) override { return readToplevels(detail); }
  std::optional<Toplevel> toplevel(uint32_t id) override { return readToplevel(id); }
  std::optional<uint32_t> activeWindow() override {
    auto active = readActiveWindow();
    if (!active) return std::nullopt;
    return static_cast<uint32_t>(*active);
  }
  HiddenReason hiddenReason(uint32_t id) override { return hiddenReasonOf(id); }
  // An X server withholds nothing from its clients.
  MissingPermissions missingPermissions(unsigned) override { return {}; }

  bool activate(uint32_t id) override {
    finishBorrowing();
    return activateWindow(id);
  }
  bool raise(uint32_t id) override {
    finishBorrowing();
    return raiseWindow(id);
  }
  bool awaitSettled(double seconds) override {
    finishBorrowing();
    return windowManagerRoundTrip(seconds);
  }
  bool sendFocusChange(uint32_t id, bool gained) override {
    finishBorrowing();
    return linux_desktop::sendFocusChange(id, gained);
  }

  void prepareCapture() override { prepareGrabbing(); }
  std::optional<Pixels> windowPixels(uint32_t id, double timeoutSeconds) override {
    return grabWindow(id, timeoutSeconds);
  }

  void pointer(const PointerInput& input) override {
    finishBorrowing();
    deliverPointer(input);
  }
  bool key(const InputTarget& target, uint32_t keysym, unsigned modifiers, bool down) override {
    return deliverKey(target, keysym, modifiers, down);
  }
  bool typeCharacter(const InputTarget& target, uint32_t keysym) override { return deliverCharacter(target, keysym); }
  void giveBackBorrowedKeys() override { giveBackBorrowedKeysNow(); }
};

}  // namespace

std::unique_ptr<DisplayServer> makeX11DisplayServer() { return std::make_unique<X11DisplayServer>(); }

}  // namespace platform::linux_desktop
