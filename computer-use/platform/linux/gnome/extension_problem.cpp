#include "platform/linux/gnome/extension_problem.h"

#include <glib.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

namespace platform::linux_desktop::gnome {
namespace {

// The shell's states of an extension (ExtensionUtils.ExtensionState of GNOME Shell 43).
namespace ExtensionState {
inline constexpr int enabled = 1;
inline constexpr int disabled = 2;
inline constexpr int error = 3;
inline constexpr int outOfDate = 4;
inline constexpr int downloading = 5;
inline constexpr int initialized = 6;
inline constexpr int uninstalled = 99;
}  // namespace ExtensionState

bool screenLocked(SessionBus& bus, Clock::time_point deadline) {
  compositor::Message call =
      compositor::methodCall("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "GetActive");
  compositor::Message reply = call ? bus.call(call.get(), deadline) : nullptr;
  dbus_bool_t active = FALSE;
  return compositor::isReturn(reply) &&
         dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &active, DBUS_TYPE_INVALID) && active;
}

// The state the shell records for the extension; none when it knows no such extension (it
// found none when it started) or did not answer.
std::optional<int> shellState(SessionBus& bus, Clock::time_point deadline) {
  compositor::Message call =
      compositor::methodCall("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo");
  const char* uuid = extensionUuid();
  if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &uuid, DBUS_TYPE_INVALID)) return std::nullopt;
  compositor::Message reply = bus.call(call.get(), deadline);
  DBusMessageIter top, entries;
  if (!compositor::isReturn(reply) || !dbus_message_iter_init(reply.get(), &top) ||
      dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY)
    return std::nullopt;
  for (dbus_message_iter_recurse(&top, &entries); dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entries)) {
    DBusMessageIter entry, value;
    dbus_message_iter_recurse(&entries, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    dbus_message_iter_next(&entry);
    if (std::strcmp(key, "state") != 0 || dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) continue;
    dbus_message_iter_recurse(&entry, &value);
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_DOUBLE) return std::nullopt;
    double state = 0;
    dbus_message_iter_get_basic(&value, &state);
    return static_cast<int>(state);
  }
  return std::nullopt;
}

// Whether the extension lies where the shell looks for extensions: the user's data folder, then
// the system's.
bool installed() {
  const std::string folder = std::string("gnome-shell/extensions/") + extensionUuid() + "/metadata.json";
  if (access((std::string(g_get_user_data_dir()) + "/" + folder).c_str(), R_OK) == 0) return true;
  for (const char* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir)
    if (access((std::string(*dir) + "/" + folder).c_str(), R_OK) == 0) return true;
  return false;
}

}  // namespace

const char* extensionUuid() { return GNOME_EXTENSION_UUID; }

ExtensionProblem diagnose(SessionBus& bus, Greeting greeting, Clock::time_point deadline) {
  switch (greeting) {
    case Greeting::served:
    case Greeting::silent: return ExtensionProblem::none;
    case Greeting::refused: return ExtensionProblem::refused;
    case Greeting::otherVersion: return ExtensionProblem::outdated;
    case Greeting::absent: break;
  }
  if (screenLocked(bus, deadline)) return ExtensionProblem::locked;
  switch (shellState(bus, deadline).value_or(ExtensionState::uninstalled)) {
    case ExtensionState::disabled:
    case ExtensionState::initialized: return ExtensionProblem::disabled;
    case ExtensionState::error:
    case ExtensionState::outOfDate: return ExtensionProblem::failed;
    case ExtensionState::enabled:
    case ExtensionState::downloading: return ExtensionProblem::notLoaded;
    default: return installed() ? ExtensionProblem::notLoaded : ExtensionProblem::notInstalled;
  }
}

}  // namespace platform::linux_desktop::gnome
