#include "platform/linux/display/display_server.h"

namespace platform::linux_desktop {
namespace {

std::unique_ptr<DisplayServer>& owned() {
  static std::unique_ptr<DisplayServer> server;
  return server;
}

DisplayServer*& current() {
  static DisplayServer* server = nullptr;
  return server;
}

}  // namespace

void installDisplayServer(std::unique_ptr<DisplayServer> server) {
  owned() = std::move(server);
  current() = owned().get();
}

void shareDisplayServer(DisplayServer& server) { current() = &server; }

DisplayServer& displayServer() { return *current(); }

}  // namespace platform::linux_desktop
