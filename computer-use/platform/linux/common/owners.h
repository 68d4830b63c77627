#pragma once
// Owners of GLib, GObject and libdbus objects: each releases what it holds with the call its
// library pairs with the one that made it, on whatever path the owner goes out of scope.

#include <dbus/dbus.h>
#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <optional>
#include <string>

namespace platform::linux_desktop {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GArrayFree {
  void operator()(GArray* array) const { g_array_free(array, TRUE); }
};
struct GHashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct DBusMessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
struct DBusPendingCallUnref {
  void operator()(DBusPendingCall* call) const { dbus_pending_call_unref(call); }
};
// libdbus requires a private connection to be closed before its last reference goes.
struct DBusPrivateConnectionClose {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};

// A reference to a GObject: an AT-SPI proxy or one of its interfaces, a state set, a match rule.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
// Memory a GLib call hands over to be freed with g_free: a string, an AtspiRect, an AtspiRange.
template <class T>
using GFreePtr = std::unique_ptr<T, GFree>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
// The array's own storage: references it holds stay the holder's to release.
using GArrayPtr = std::unique_ptr<GArray, GArrayFree>;
using GHashTablePtr = std::unique_ptr<GHashTable, GHashTableUnref>;
using DBusMessagePtr = std::unique_ptr<DBusMessage, DBusMessageUnref>;
using DBusPendingCallPtr = std::unique_ptr<DBusPendingCall, DBusPendingCallUnref>;
using DBusPrivateConnectionPtr = std::unique_ptr<DBusConnection, DBusPrivateConnectionClose>;

// A reference of one's own to a GObject one borrows; null stays null.
template <class T>
GObjectPtr<T> newRef(T* borrowed) {
  return GObjectPtr<T>(borrowed != nullptr ? static_cast<T*>(g_object_ref(borrowed)) : nullptr);
}

// A string GLib hands over, as a copy; none for null.
inline std::optional<std::string> takeString(gchar* text) {
  const GFreePtr<gchar> owned(text);
  if (!owned) return std::nullopt;
  return std::string(owned.get());
}

}  // namespace platform::linux_desktop
