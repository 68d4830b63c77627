#include "platform/linux/atspi/registry.h"

#include <dbus/dbus.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/linux/atspi/bus.h"
#include "platform/linux/atspi/call_batch.h"
#include "platform/linux/atspi/roles.h"
#include "platform/linux/common/utf8.h"

namespace platform::linux_desktop {
namespace {

// Sends every call at once and then collects the answers, so that N calls cost one round trip
// (or one time limit, however many peers hang) instead of N. Null calls are skipped; an answer
// is null when the call failed, timed out or there is no bus.
std::vector<DBusMessagePtr> callAll(DBusConnection* bus, const std::vector<DBusMessagePtr>& calls,
                                    int limitMs = atspiCallLimitMs) {
  std::vector<DBusPendingCallPtr> pending(calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    DBusPendingCall* sent = nullptr;
    if (calls[i] && bus != nullptr) dbus_connection_send_with_reply(bus, calls[i].get(), &sent, limitMs);
    pending[i].reset(sent);
  }
  std::vector<DBusMessagePtr> replies;
  awaitReplies(std::move(pending), replies);
  for (DBusMessagePtr& reply : replies)
    if (reply && dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN) reply.reset();
  return replies;
}

// A method call with string arguments, or null.
DBusMessagePtr methodCall(const char* destination, const char* path, const char* interface, const char* method,
                          std::vector<const char*> arguments) {
  if (destination == nullptr || path == nullptr) return nullptr;
  DBusMessagePtr call(dbus_message_new_method_call(destination, path, interface, method));
  if (!call) return nullptr;
  for (const char*& argument : arguments)
    if (!dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID)) return nullptr;
  return call;
}

uint32_t processIdOf(const DBusMessagePtr& reply) {
  dbus_uint32_t pid = 0;
  if (reply) dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &pid, DBUS_TYPE_INVALID);
  return pid;
}

// The string inside a Properties.Get answer's variant.
std::string variantString(const DBusMessagePtr& reply) {
  DBusMessageIter it, variant;
  if (!reply || !dbus_message_iter_init(reply.get(), &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT)
    return "";
  dbus_message_iter_recurse(&it, &variant);
  if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRING) return "";
  const char* text = nullptr;
  dbus_message_iter_get_basic(&variant, &text);
  return validUtf8(text ? text : "");
}

}  // namespace

// An application busy with something else answers its name late: a listing of every application
// does not wait on it longer than this, and names it otherwise.
constexpr int nameLimitMs = 250;

AccessibleApplications::AccessibleApplications() {
  if (!atspiReady()) return;
  DBusConnection* bus = atspi_get_a11y_bus();
  std::vector<DBusMessagePtr> request;
  request.push_back(methodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                               "org.a11y.atspi.Accessible", "GetChildren", {}));
  const std::vector<DBusMessagePtr> listing = callAll(bus, request);
  // The registry's children: (bus name, path) of each application's root.
  std::vector<std::pair<std::string, std::string>> children;
  DBusMessageIter top, list;
  if (listing[0] && dbus_message_has_signature(listing[0].get(), "a(so)") &&
      dbus_message_iter_init(listing[0].get(), &top)) {
    dbus_message_iter_recurse(&top, &list);
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
      DBusMessageIter field;
      const char* busName = nullptr;
      const char* path = nullptr;
      dbus_message_iter_recurse(&list, &field);
      dbus_message_iter_get_basic(&field, &busName);
      dbus_message_iter_next(&field);
      dbus_message_iter_get_basic(&field, &path);
      children.emplace_back(busName, path);
    }
  }
  // The bus itself answers for the processes; the applications are asked nothing here.
  std::vector<DBusMessagePtr> calls;
  for (const auto& [busName, path] : children)
    calls.push_back(methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetConnectionUnixProcessID", {busName.c_str()}));
  const std::vector<DBusMessagePtr> replies = callAll(bus, calls);
  for (size_t i = 0; i < children.size(); ++i) {
    const uint32_t pid = processIdOf(replies[i]);
    if (pid > 0 && pid <= 0x7fffffff)
      apps_.emplace(static_cast<int32_t>(pid), Registered{children[i].first, children[i].second, static_cast<int>(i), std::nullopt});
  }
}

void AccessibleApplications::readNamesOf(const std::set<int32_t>& pids) {
  std::vector<Registered*> asked;
  std::vector<DBusMessagePtr> calls;
  for (int32_t pid : pids) {
    auto known = apps_.find(pid);
    if (known == apps_.end() || known->second.name) continue;
    asked.push_back(&known->second);
    calls.push_back(methodCall(known->second.busName.c_str(), known->second.path.c_str(),
                               "org.freedesktop.DBus.Properties", "Get", {"org.a11y.atspi.Accessible", "Name"}));
  }
  if (calls.empty()) return;
  const std::vector<DBusMessagePtr> replies = callAll(atspi_get_a11y_bus(), calls, nameLimitMs);
  for (size_t i = 0; i < asked.size(); ++i) asked[i]->name = variantString(replies[i]);
}

std::string AccessibleApplications::name(int32_t pid) {
  auto known = apps_.find(pid);
  if (known == apps_.end()) return "";
  if (!known->second.name) readNamesOf({pid});
  return known->second.name.value_or("");
}

GObjectPtr<AtspiAccessible> AccessibleApplications::root(int32_t pid) const {
  auto known = apps_.find(pid);
  if (known == apps_.end()) return nullptr;
  const GObjectPtr<AtspiAccessible> desktop(atspi_get_desktop(0));
  if (!desktop) return nullptr;
  const Registered& wanted = known->second;
  auto childAt = [&](gint index) -> GObjectPtr<AtspiAccessible> {
    GObjectPtr<AtspiAccessible> app;
    ask(desktop.get(), [&](GError** e) { app.reset(atspi_accessible_get_child_at_index(desktop.get(), index, e)); });
    const AtspiApplication* owner = app ? ATSPI_OBJECT(app.get())->app : nullptr;
    if (owner != nullptr && owner->bus_name != nullptr && wanted.busName == owner->bus_name) return app;
    return nullptr;
  };
  GObjectPtr<AtspiAccessible> found = childAt(wanted.index);
  // An application that came or went since the listing moves the others along.
  gint count = 0;
  if (!found) ask(desktop.get(), [&](GError** e) { count = atspi_accessible_get_child_count(desktop.get(), e); });
  for (gint i = 0; !found && i < count; ++i) found = childAt(i);
  return found;
}

GObjectPtr<AtspiAccessible> findApplication(int32_t pid) { return AccessibleApplications().root(pid); }

namespace {

// By bus name and object path: a proxy may be made anew for the same object.
std::set<std::pair<std::string, std::string>>& topObjects() {
  static std::set<std::pair<std::string, std::string>> objects;
  return objects;
}

std::pair<std::string, std::string> objectKey(AtspiAccessible* accessible) {
  const char* bus = busName(accessible);
  return {bus ? bus : "", ATSPI_OBJECT(accessible)->path ? ATSPI_OBJECT(accessible)->path : ""};
}

}  // namespace

void noteTopObject(AtspiAccessible* accessible) {
  if (accessible != nullptr) topObjects().insert(objectKey(accessible));
}

bool isTopObject(AtspiAccessible* accessible, AtspiRole role) {
  if (isWindowRole(role)) return true;
  return accessible != nullptr && role != ATSPI_ROLE_APPLICATION && topObjects().count(objectKey(accessible)) != 0;
}

}  // namespace platform::linux_desktop
