#include "platform/linux/atspi/bus.h"

#include <cstdlib>
#include <memory>
#include <semaphore>
#include <set>
#include <thread>

namespace platform::linux_desktop {
namespace {

// Applications that let a call run into the time limit, by bus name.
std::set<std::string>& hungApplications() {
  static std::set<std::string> names;
  return names;
}

enum class BusState { ready, absent, silent };

BusState busState() {
  static const BusState state = [] {
    // libdbus's own variable: without it a connection attempt would autolaunch a bus.
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (session == nullptr || *session == '\0') return BusState::absent;
    // libatspi connects without a time limit (the address lookup and the bus registration wait
    // for answers), so it connects on a thread of its own; one that is still waiting at the
    // limit is left behind, and nothing of libatspi is used again in this run.
    struct Setup {
      std::binary_semaphore done{0};
      bool connected = false;
    };
    auto setup = std::make_shared<Setup>();
    std::thread([setup] {
      if (atspi_init() <= 1) {
        atspi_set_timeout(atspiCallLimitMs, atspiCallLimitMs);
        DBusConnection* bus = atspi_get_a11y_bus();
        setup->connected = bus != nullptr && dbus_connection_get_is_connected(bus);
      }
      setup->done.release();
    }).detach();
    if (!setup->done.try_acquire_for(std::chrono::duration<double>(atspiSetupLimitSeconds))) return BusState::silent;
    return setup->connected ? BusState::ready : BusState::absent;
  }();
  return state;
}

}  // namespace

bool atspiReady() { return busState() == BusState::ready; }
bool atspiAnswers() { return busState() != BusState::silent; }

const char* busName(AtspiAccessible* accessible) {
  AtspiApplication* app = ATSPI_OBJECT(accessible)->app;
  return app != nullptr && app->bus_name != nullptr ? app->bus_name : "";
}

DBusMessagePtr callApplication(AtspiAccessible* accessible, DBusMessagePtr call, const char* signature) {
  AtspiApplication* app = ATSPI_OBJECT(accessible)->app;
  DBusMessagePtr reply;
  // Why no reply came makes no difference: the error is not asked for.
  if (call && app != nullptr && app->bus != nullptr)
    ask(accessible, [&](GError**) {
      reply.reset(dbus_connection_send_with_reply_and_block(app->bus, call.get(), atspiCallLimitMs, nullptr));
      return reply != nullptr;
    });
  if (reply && !dbus_message_has_signature(reply.get(), signature)) reply.reset();
  return reply;
}

bool answering(AtspiAccessible* accessible) { return hungApplications().count(busName(accessible)) == 0; }

void noteCallTime(AtspiAccessible* accessible, std::chrono::steady_clock::duration spent) {
  // A call that used up (nearly) the whole limit was cut off by it.
  if (spent >= std::chrono::milliseconds(atspiCallLimitMs * 9 / 10)) hungApplications().insert(busName(accessible));
}

}  // namespace platform::linux_desktop
