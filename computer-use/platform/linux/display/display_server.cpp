#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {
namespace {

std::unique_ptr<DisplayServer>& installed() {
  static std::unique_ptr<DisplayServer> server;
  return server;
}

}  // namespace

void installDisplayServer(std::unique_ptr<DisplayServer> server) { installed() = std::move(server); }

DisplayServer& displayServer() { return *installed(); }

}  // namespace platform::linux_desktop
