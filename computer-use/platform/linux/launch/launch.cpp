/*
 * Launches a desktop entry through GIO. refusal first checks whether the entry would drop any of
 * the given URIs. The child starts in its own session with /dev/null as its standard streams, and
 * the first process spawned is reported. Every path hands exactly one OpenOutcome to completion
 * before returning.
 */
#include "platform/linux/launch/launch.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <unistd.h>

#include <optional>

namespace platform::linux_desktop {
namespace {

// Runs in the forked child before exec, detaching it into a new session.
void newSession(gpointer) { setsid(); }

void rememberPid(GDesktopAppInfo*, GPid pid, gpointer data) {
  // With several processes (one per file for %f entries) the first one is the application.
  auto* launched = static_cast<GPid*>(data);
  if (*launched == 0) *launched = pid;
}

// Why the entry would drop one of the URIs, or none when it takes them all. GIO hands a file
// URI to a file-only entry as its path.
std::optional<std::string> refusal(GAppInfo* app, const std::vector<std::string>& uris) {
  // An entry that takes URIs takes everything, and an empty list has nothing to drop.
  if (uris.empty() || g_app_info_supports_uris(app)) return std::nullopt;
  const std::string name = g_app_info_get_name(app) ? g_app_info_get_name(app) : "The application";
  if (!g_app_info_supports_files(app)) return name + " takes no files or web addresses.";
  for (const std::string& uri : uris) {
    gchar* scheme = g_uri_parse_scheme(uri.c_str());
    // A URI with no parsable scheme yields null and counts as not a file, so it is refused.
    const bool file = scheme && g_ascii_strcasecmp(scheme, "file") == 0;
    g_free(scheme);
    if (!file) return name + " opens only files, not web addresses like " + uri + ".";
  }
  return std::nullopt;
}

}  // namespace

void launchDesktopEntry(const std::string& path, const std::vector<std::string>& uris,
                        const std::function<RunningApplication(int32_t pid)>& launched,
                        const OpenCompletion& completion) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
  if (!info) {
    completion(OpenOutcome{std::nullopt, "The application entry " + path + " can't be read."});
    return;
  }
  if (auto reason = refusal(G_APP_INFO(info), uris)) {
    g_object_unref(info);
    completion(OpenOutcome{std::nullopt, *reason});
    return;
  }
  GList* list = nullptr;
  // Prepending in reverse keeps the caller's order. The list points into uris without copying, so
  // only the list itself is freed.
  for (auto it = uris.rbegin(); it != uris.rend(); ++it) list = g_list_prepend(list, const_cast<char*>(it->c_str()));
  // If /dev/null can't be opened, -1 is passed, which GIO takes as leaving that stream as it is.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  GAppLaunchContext* context = g_app_launch_context_new();
  GPid pid = 0;
  GError* error = nullptr;
  const gboolean spawned = g_desktop_app_info_launch_uris_as_manager_with_fds(
      info, list, context, G_SPAWN_SEARCH_PATH, newSession, nullptr, rememberPid, &pid, null, null, null, &error);
  // The child has its own copies of the streams, so the parent's descriptor is closed straight
  // away.
  if (null >= 0) ::close(null);
  g_object_unref(context);
  g_list_free(list);
  g_object_unref(info);
  OpenOutcome outcome;
  if (!spawned) {
    outcome.error = error && error->message ? error->message : "The application didn't start.";
  } else if (pid > 0) {
    outcome.application = launched(pid);
  }
  if (error) g_error_free(error);
  completion(std::move(outcome));
}

}  // namespace platform::linux_desktop
