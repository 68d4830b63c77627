#pragma once
// A private connection to the session bus (libdbus, as the accessibility code uses) on which
// the run calls the compositor (KWin, GNOME Shell) and the compositor calls back: method calls
// with a time limit, and calls to the run's object handled while it waits. Used by one thread at
// a time.

#include <dbus/dbus.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/wayland/deadline.h"

namespace platform::linux_desktop::compositor {

using wayland::Clock;
using wayland::deadlineIn;
using wayland::remainingMillis;

struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A method call; null when one cannot be made (a name that is not valid on the bus).
Message methodCall(const char* service, const char* path, const char* interface, const char* method);
// Whether there is a reply and it is a method's return, not an error.
bool isReturn(const Message& reply);

class SessionBus {
 public:
  // Connects and says hello; none without a session bus, or one that did not answer in the
  // seconds (a thread stuck on it is left behind).
  static std::unique_ptr<SessionBus> connect(double seconds);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // The answer to the call, a reply or an error; none when there was none by the deadline or
  // the connection is lost. Calls made to the run's object meanwhile are handled.
  Message call(DBusMessage* request, Clock::time_point deadline);
  // Handles calls to the run's object until `done` holds; false past the deadline or when the
  // connection is lost.
  bool dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline);

  // The connection's unique name, which callers address the run's object through.
  const std::string& name() const { return name_; }
  // Calls to `objectPath` go to the handler; those it takes (returning true) are answered with
  // an empty reply, the others with the bus's error.
  void handle(const std::function<bool(DBusMessage*)>& handler) { handler_ = handler; }
  static constexpr const char* objectPath = "/org/dorv/ComputerUse";

 private:
  explicit SessionBus(DBusConnection* connection);
  static DBusHandlerResult incoming(DBusConnection* connection, DBusMessage* message, void* data);

  DBusConnection* connection_;
  std::string name_;
  std::function<bool(DBusMessage*)> handler_;
};

// Whether a name on the session bus has an owner, as the desktop's own programs find which
// compositor runs the session; false without a session bus, or one that did not answer within
// the seconds.
bool nameHasOwner(const char* name, double seconds);

}  // namespace platform::linux_desktop::compositor
