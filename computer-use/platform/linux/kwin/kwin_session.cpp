#include "platform/linux/kwin/kwin_session.h"

#include "platform/linux/kwin/session_bus.h"

namespace platform::linux_desktop::kwin {

bool runsTheSession(double seconds) {
  const auto deadline = deadlineIn(seconds);
  auto bus = SessionBus::connect(seconds);
  Message request = methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
  if (!bus || !request) return false;
  const char* name = "org.kde.KWin";
  dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  Message reply = bus->call(request.get(), deadline);
  dbus_bool_t owned = false;
  return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
         dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID) && owned;
}

}  // namespace platform::linux_desktop::kwin
