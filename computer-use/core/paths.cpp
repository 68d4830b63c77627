#include "core/paths.h"

#include "platform/platform.h"

namespace dorv {

std::string activityDir;
std::string activityPath;
std::string windowsPath;
std::string liveLockPath;

namespace {

using platform::FileKind;

bool usersDirectory(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  const auto status = platform::system().fileStatus(path, true);
  return status.kind == FileKind::directory && status.ownedByUser;
}

// A directory of the user that only the user can read, at the path itself.
bool privateDirectory(const std::string& path, bool replaceLink) {
  auto& system = platform::system();
  auto status = system.fileStatus(path, false);
  if (status.kind == FileKind::link && replaceLink && system.removeFile(path)) status = {};
  if (status.kind == FileKind::missing) {
    if (system.createDirectory(path)) return true;
    status = system.fileStatus(path, false);  // another run may have made it meanwhile
  }
  if (status.kind != FileKind::directory || !status.ownedByUser) return false;
  return (status.permissions & 077) == 0 || system.setPermissions(path, status.permissions & 0700);
}

}  // namespace

std::string userHome() {
  auto& system = platform::system();
  const std::string session = system.homeDirectory();
  if (usersDirectory(session)) return session;
  const auto name = system.userName();
  const auto account = name ? system.homeDirectoryOf(*name) : std::nullopt;
  return account && usersDirectory(*account) ? *account : "";
}

void setPaths(const std::string& homeDirectory) {
  if (homeDirectory.empty()) {
    activityDir = activityPath = windowsPath = liveLockPath = "";
    return;
  }
  activityDir = homeDirectory + "/.dorv/computer-use";
  activityPath = activityDir + "/activity.json";
  windowsPath = activityDir + "/windows.json";
  liveLockPath = activityDir + "/live.lock";
}

bool prepareActivityDir() {
  if (activityDir.empty()) return false;
  return privateDirectory(activityDir.substr(0, activityDir.rfind('/')), false) && privateDirectory(activityDir, true);
}

}  // namespace dorv
