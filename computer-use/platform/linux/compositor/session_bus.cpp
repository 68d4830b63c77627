#include "platform/linux/compositor/session_bus.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::linux_desktop::compositor {
namespace {

void close(DBusConnection* connection) {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

// What the connecting thread hands over; a connection made after the caller gave up is closed
// by the thread.
struct Connecting {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  DBusConnection* connection = nullptr;
};

}  // namespace

bool isReturn(const Message& reply) {
  return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
}

Message methodCall(const char* service, const char* path, const char* interface, const char* method) {
  if (!dbus_validate_bus_name(service, nullptr) || !dbus_validate_path(path, nullptr)) return nullptr;
  return Message(dbus_message_new_method_call(service, path, interface, method));
}

std::unique_ptr<SessionBus> SessionBus::connect(double seconds) {
  auto state = std::make_shared<Connecting>();
  std::thread([state] {
    DBusConnection* c = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
    if (c != nullptr) dbus_connection_set_exit_on_disconnect(c, FALSE);
    std::lock_guard lock(state->mutex);
    if (state->abandoned && c != nullptr) close(c);
    state->connection = state->abandoned ? nullptr : c;
    state->finished = true;
    state->done.notify_all();
  }).detach();
  std::unique_lock lock(state->mutex);
  state->done.wait_until(lock, deadlineIn(seconds), [&] { return state->finished; });
  if (!state->finished) {
    state->abandoned = true;
    return nullptr;
  }
  if (state->connection == nullptr) return nullptr;
  std::unique_ptr<SessionBus> bus(new SessionBus(state->connection));
  static const DBusObjectPathVTable table{nullptr, incoming, nullptr, nullptr, nullptr, nullptr};
  if (!dbus_connection_try_register_object_path(bus->connection_, objectPath, &table, bus.get(), nullptr))
    return nullptr;
  return bus;
}

SessionBus::SessionBus(DBusConnection* connection) : connection_(connection) {
  const char* unique = dbus_bus_get_unique_name(connection);
  name_ = unique != nullptr ? unique : "";
}

SessionBus::~SessionBus() { close(connection_); }

DBusHandlerResult SessionBus::incoming(DBusConnection* connection, DBusMessage* message, void* data) {
  auto* bus = static_cast<SessionBus*>(data);
  if (!bus->handler_ || !bus->handler_(message)) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  if (!dbus_message_get_no_reply(message))
    if (Message reply{dbus_message_new_method_return(message)}) dbus_connection_send(connection, reply.get(), nullptr);
  return DBUS_HANDLER_RESULT_HANDLED;
}

bool SessionBus::dispatchUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    // Dispatches what has come before waiting for more.
    if (dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_DATA_REMAINS) {
      dbus_connection_dispatch(connection_);
      continue;
    }
    if (!dbus_connection_read_write_dispatch(connection_, remainingMillis(deadline))) return false;
  }
  return true;
}

Message SessionBus::call(DBusMessage* request, Clock::time_point deadline) {
  if (request == nullptr) return nullptr;
  DBusPendingCall* pending = nullptr;
  if (!dbus_connection_send_with_reply(connection_, request, &pending, remainingMillis(deadline) + 1) ||
      pending == nullptr)
    return nullptr;
  dispatchUntil([&] { return dbus_pending_call_get_completed(pending) != 0; }, deadline);
  Message reply;
  if (dbus_pending_call_get_completed(pending))
    reply = Message(dbus_pending_call_steal_reply(pending));
  else
    dbus_pending_call_cancel(pending);
  dbus_pending_call_unref(pending);
  // libdbus answers a call that timed out with an error of its own: that is no answer.
  if (reply && dbus_message_is_error(reply.get(), DBUS_ERROR_NO_REPLY)) return nullptr;
  return reply;
}

bool nameHasOwner(const char* name, double seconds) {
  const auto deadline = deadlineIn(seconds);
  auto bus = SessionBus::connect(seconds);
  Message request = methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner");
  if (!bus || !request) return false;
  dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
  Message reply = bus->call(request.get(), deadline);
  dbus_bool_t owned = false;
  return reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
         dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID) && owned;
}

}  // namespace platform::linux_desktop::compositor
