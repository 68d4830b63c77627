/*
 * Reads what the display server and /proc tell about running processes, for matching them to
 * desktop entries and for waiting on launches. windowOwnersWithActive groups toplevel windows by
 * pid into WindowOwner records, picks a front window and collects the other distinct WM_CLASS
 * pairs. processNames reads a process's program names, arguments and launched-from desktop file
 * from /proc. waitUntilLaunched polls hasExited and windowOwners until the process either exits or
 * owns a window.
 */
#include "platform/linux/workspace/processes.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/common/utf8.h"
#include "platform/linux/workspace/desktop_entries.h"

namespace platform::linux_desktop {
namespace {

// An unreadable file gives "", so callers treat a vanished process like one with empty names.
std::string readSmallFile(const std::string& path) { return fileText(path).value_or(""); }

// The value of a variable in a /proc environ block, or none.
std::optional<std::string> environValue(const std::string& environ, const std::string& name) {
  const std::string prefix = name + "=";
  // The block is NUL-separated; the first variable with the name wins, e.g. "A=1\0B=2" with B
  // gives "2".
  for (size_t at = 0; at < environ.size();) {
    size_t end = environ.find('\0', at);
    if (end == std::string::npos) end = environ.size();
    if (environ.compare(at, prefix.size(), prefix) == 0)
      return environ.substr(at + prefix.size(), end - at - prefix.size());
    at = end + 1;
  }
  return std::nullopt;
}

// Children inherit the launcher's variables, so the file counts only with this process's pid.
std::string launchedDesktopFile(int32_t pid, const std::string& environ) {
  auto launchedPid = environValue(environ, "GIO_LAUNCHED_DESKTOP_FILE_PID");
  // Example: pid 42 counts only when GIO_LAUNCHED_DESKTOP_FILE_PID is exactly "42".
  if (!launchedPid || *launchedPid != std::to_string(pid)) return "";
  return environValue(environ, "GIO_LAUNCHED_DESKTOP_FILE").value_or("");
}

// GIO starts a program as a grandchild, which ends as a zombie until the reaper of orphans gets
// to it; signals still reach a zombie.
bool hasExited(int32_t pid) {
  // Any other failure, such as EPERM, means the pid still exists.
  if (kill(pid, 0) != 0) return errno == ESRCH;
  const std::string fields = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
  // The state follows the parenthesised command name, which may itself hold ") ".
  const size_t close = fields.rfind(") ");
  // An unreadable stat gives no ") " and so counts as still running.
  return close != std::string::npos && close + 2 < fields.size() && fields[close + 2] == 'Z';
}

}  // namespace

WindowOwners windowOwnersWithActive() {
  WindowOwners desktop;
  auto toplevels = displayServer().toplevels(ToplevelDetail::identity);
  if (!toplevels) return desktop;
  desktop.active = toplevels->active;
  for (const Toplevel& window : toplevels->windows) {
    if (!window.pid) continue;
    // Windows without a pid belong to no owner; every pid with a window gets an entry.
    WindowOwner& owner = desktop.owners[*window.pid];
    owner.windows.push_back(window.id);
    // Each toolkit id comes from the first window in list order that carries one.
    if (owner.identity.applicationId.empty()) owner.identity.applicationId = window.identity.applicationId;
    if (owner.identity.kdeDesktopFile.empty()) owner.identity.kdeDesktopFile = window.identity.kdeDesktopFile;
    if (owner.ownsNormalWindow) continue;
    // The first normal-layer window becomes the front window; until one appears, the first window
    // of any layer holds the place.
    if (window.layer == WindowLayer::normal || owner.frontWindow == 0) {
      owner.ownsNormalWindow = window.layer == WindowLayer::normal;
      owner.frontWindow = window.id;
      owner.identity.instance = window.identity.instance;
      owner.identity.className = window.identity.className;
    }
  }
  // This second pass runs after every front window is settled, so a pair counts as "other" only
  // against the final choice.
  for (const Toplevel& window : toplevels->windows) {
    if (!window.pid) continue;
    WindowOwner& owner = desktop.owners[*window.pid];
    const std::pair<std::string, std::string> names{window.identity.instance, window.identity.className};
    // Pairs equal to the front window's, fully empty pairs and repeats are skipped, keeping list
    // order.
    if (names == std::pair{owner.identity.instance, owner.identity.className} || (names.first + names.second).empty() ||
        std::find(owner.otherClasses.begin(), owner.otherClasses.end(), names) != owner.otherClasses.end())
      continue;
    owner.otherClasses.push_back(names);
  }
  return desktop;
}

std::map<int32_t, WindowOwner> windowOwners() { return windowOwnersWithActive().owners; }

std::optional<int32_t> activeWindowOwner() {
  auto active = displayServer().activeWindow();
  auto toplevel = active ? displayServer().toplevel(*active) : std::nullopt;
  return toplevel ? toplevel->pid : std::nullopt;
}

// True only when the process exits before owning a window; with a window or after about five
// seconds (250 polls of 20 ms) it is false.
bool waitUntilLaunched(int32_t pid) {
  constexpr int pollMicros = 20'000;
  constexpr int boundMicros = 5'000'000;
  for (int waited = 0; waited < boundMicros; waited += pollMicros) {
    if (hasExited(pid)) return true;
    if (windowOwners().count(pid)) {
      // Pausing lets focus settle on the new window before the caller acts.
      usleep(focusSettleMicros);
      return false;
    }
    usleep(pollMicros);
  }
  return false;
}

ProcessNames processNames(int32_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/";
  ProcessNames names;
  char target[4096];
  // One byte of the buffer stays unused; the link text is not NUL-terminated, so n sets its
  // length.
  const ssize_t n = readlink((dir + "exe").c_str(), target, sizeof target - 1);
  if (n > 0) names.executable = programName(std::string(target, static_cast<size_t>(n)));
  const std::string cmdline = readSmallFile(dir + "cmdline");
  // Without any NUL byte, find gives npos and the whole file is the first word.
  names.command = programName(cmdline.substr(0, cmdline.find('\0')));
  // Each word ends with a zero byte; the first is the program.
  for (size_t at = cmdline.find('\0'); at != std::string::npos && at + 1 < cmdline.size();) {
    const size_t end = cmdline.find('\0', at + 1);
    names.arguments.push_back(validUtf8(cmdline.substr(at + 1, end - at - 1)));
    at = end;
  }
  names.shortName = readSmallFile(dir + "comm");
  // comm ends with a newline.
  if (!names.shortName.empty() && names.shortName.back() == '\n') names.shortName.pop_back();
  names.launchedDesktopFile = launchedDesktopFile(pid, readSmallFile(dir + "environ"));
  names.executable = validUtf8(names.executable);
  names.command = validUtf8(names.command);
  names.shortName = validUtf8(names.shortName);
  return names;
}

}  // namespace platform::linux_desktop
