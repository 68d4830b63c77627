/*
 * Copies text into valid UTF-8 through GLib, then frees GLib's copy.
 */
#include "platform/linux/common/utf8.h"

#include <glib.h>

namespace platform::linux_desktop {

std::string validUtf8(const std::string& text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  // Copied into the result before g_free releases GLib's string.
  std::string result = valid;
  g_free(valid);
  return result;
}

}  // namespace platform::linux_desktop
