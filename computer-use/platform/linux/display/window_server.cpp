#include "platform/linux/display/window_server.h"

#include <utility>

#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {
namespace {

class SessionWindowServer : public WindowServer {
 public:
  explicit SessionWindowServer(std::function<void()> whileConnecting) : whileConnecting_(std::move(whileConnecting)) {}

  // The reference window is not used: every caller asks for the whole list.
  std::optional<Value> copyWindowInfo(uint32_t options, uint32_t) override {
    auto desktop = displayServer().toplevels(ToplevelDetail::placement);
    if (!desktop) return std::nullopt;
    Array list;
    for (const Toplevel& window : desktop->windows) {
      // A window that is gone has no placement and is left out.
      if (!window.placement) continue;
      if ((options & WindowListOption::onScreenOnly) && !window.shown) continue;
      if ((options & WindowListOption::excludeDesktopElements) && window.layer == WindowLayer::desktop) continue;
      const Rect& f = window.placement->frame;
      Dictionary entry{
          {WindowKey::layer, window.layer},
          {WindowKey::number, window.id},
          {WindowKey::bounds, Dictionary{{BoundsKey::x, f.origin.x},
                                         {BoundsKey::y, f.origin.y},
                                         {BoundsKey::width, f.size.width},
                                         {BoundsKey::height, f.size.height}}},
          {WindowKey::isOnscreen, window.shown},
          {WindowKey::name, window.title},
      };
      if (window.pid) entry.emplace(WindowKey::ownerPid, *window.pid);
      list.emplace_back(std::move(entry));
    }
    return Value(std::move(list));
  }

  HiddenReason hiddenReason(uint32_t windowId) override { return displayServer().hiddenReason(windowId); }

  MissingPermissions missingPermissions(unsigned wanted) override { return displayServer().missingPermissions(wanted); }

  bool answers() override {
    displayServer().startConnecting();
    if (whileConnecting_) std::exchange(whileConnecting_, nullptr)();
    return displayServer().answers();
  }

 private:
  std::function<void()> whileConnecting_;
};

}  // namespace

std::unique_ptr<WindowServer> makeWindowServer(std::function<void()> whileConnecting) {
  return std::make_unique<SessionWindowServer>(std::move(whileConnecting));
}

}  // namespace platform::linux_desktop
