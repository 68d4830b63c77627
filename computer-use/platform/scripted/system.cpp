/*
 * Implements an in-memory operating system: files, links, directories and their metadata live in
 * maps guarded by the recursive filesGuard, so a locking method may call another (createDirectory
 * calls fileStatus). The clocks move only through sleepMicros, a wait that sees no signal, and
 * what other objects add to them. Writes, renames, removals, lock calls and spawns log themselves.
 * exit and exitNow throw ExitCalled so a test can catch the status.
 */
#include "platform/scripted/system.h"

#include <cstdio>
#include <functional>

namespace platform::scripted {

void ScriptedSystem::sleepMicros(uint64_t micros) {
  log_.add("sleep " + std::to_string(micros));
  // 1500 microseconds moves both clocks by 0.0015 seconds.
  now += micros / 1e6;
  monotonic += micros / 1e6;
}

bool ScriptedSystem::wait(std::binary_semaphore& signal, double seconds) {
  log_.add("wait " + std::to_string(seconds));
  // With signalArrives false the semaphore is not taken, so a released signal stays released.
  if (signalArrives && signal.try_acquire()) return true;
  // A timeout moves both clocks by the whole wait, so no real time passes.
  now += seconds;
  monotonic += seconds;
  return false;
}

std::optional<std::string> ScriptedSystem::homeDirectoryOf(const std::string& name) {
  // The current user answers accountHome rather than home; without a user name this comparison is
  // false.
  if (name == user) return accountHome;
  auto it = otherHomes.find(name);
  if (it == otherHomes.end()) return std::nullopt;
  return it->second;
}

std::optional<int32_t> ScriptedSystem::parentPid(int32_t p) {
  auto it = parents.find(p);
  if (it == parents.end()) return std::nullopt;
  return it->second;
}

FileStatus ScriptedSystem::fileStatus(const std::string& path, bool followLinks) {
  std::lock_guard hold(filesGuard);
  std::string at = path;
  // At most 40 hops, so a cycle of links ends; a path still on a link afterwards reports link, as
  // does any link when links are not followed.
  for (int hops = 0; followLinks && links.count(at) && hops < 40; ++hops) at = links[at];
  FileKind kind = links.count(at)         ? FileKind::link
                  : files.count(at)       ? FileKind::regularFile
                  : directories.count(at) ? FileKind::directory
                                          : FileKind::missing;
  // A link whose target exists nowhere also ends here as missing.
  if (kind == FileKind::missing) return {};
  auto mode = permissions.find(at);
  auto time = modified.find(at);
  // A path is owned unless foreign; modes default to 0700 or 0600 and time to 0; the last pair
  // comes from 1 and the resolved path's hash, so two links to one target give equal pairs.
  return {kind,
          foreign.count(at) == 0,
          mode != permissions.end()     ? mode->second
          : kind == FileKind::directory ? 0700u
                                        : 0600u,
          time != modified.end() ? time->second : 0,
          {1, std::hash<std::string>{}(at)}};
}

std::vector<std::string> ScriptedSystem::directoryEntries(const std::string& path) {
  std::lock_guard hold(filesGuard);
  std::vector<std::string> names;
  auto add = [&](const std::string& entry) {
    // Only direct children count: for "/a", "/a/b" gives "b" but "/a/b/c" is skipped; a path in
    // several maps is listed once per map.
    if (entry.size() > path.size() + 1 && entry.compare(0, path.size() + 1, path + "/") == 0 &&
        entry.find('/', path.size() + 1) == std::string::npos)
      names.push_back(entry.substr(path.size() + 1));
  };
  for (const auto& [entry, data] : files) add(entry);
  for (const auto& entry : directories) add(entry);
  for (const auto& [entry, target] : links) add(entry);
  return names;
}

bool ScriptedSystem::createDirectory(const std::string& path) {
  std::lock_guard hold(filesGuard);
  log_.add("mkdir " + path);
  // The parent is the text before the last slash, "/home/user" for "/home/user/a", and it must be
  // a directory after following links.
  const std::string parent = path.substr(0, path.rfind('/'));
  if (fileStatus(path, false).kind != FileKind::missing || fileStatus(parent, true).kind != FileKind::directory ||
      unwritable.count(path))
    return false;
  directories.insert(path);
  permissions[path] = 0700;
  return true;
}

bool ScriptedSystem::setPermissions(const std::string& path, uint32_t mode) {
  std::lock_guard hold(filesGuard);
  char octal[8];
  std::snprintf(octal, sizeof octal, "%o", mode);
  log_.add("chmod " + std::string(octal) + " " + path);
  const FileKind kind = fileStatus(path, false).kind;
  // Looks at the path itself, so links are refused, as are paths of another user.
  if (kind == FileKind::missing || kind == FileKind::link || foreign.count(path)) return false;
  permissions[path] = mode;
  return true;
}

// Counts the bytes after the last slash; with no slash, npos + 1 wraps to 0 and the whole path
// counts, so 255 bytes pass and 256 fail.
bool ScriptedSystem::takesName(const std::string& path) { return path.size() - (path.rfind('/') + 1) <= 255; }

bool ScriptedSystem::writeFile(const std::string& path, std::string_view data) {
  std::lock_guard hold(filesGuard);
  log_.add("write " + path);
  // Only new files are made: an existing target, even through a link, or a link path refuses; the
  // write time is now.
  if (unwritable.count(path) || fileExists(path) || links.count(path) || !takesName(path)) return false;
  files[path] = std::string(data);
  modified[path] = now;
  return true;
}

std::optional<std::string> ScriptedSystem::readFile(const std::string& path, size_t maxBytes) {
  std::lock_guard hold(filesGuard);
  auto it = files.find(path);
  // A file larger than maxBytes answers none rather than a truncated text.
  if (it == files.end() || it->second.size() > maxBytes) return std::nullopt;
  return it->second;
}

bool ScriptedSystem::rename(const std::string& from, const std::string& to) {
  std::lock_guard hold(filesGuard);
  log_.add("rename " + from + " " + to);
  auto it = files.find(from);
  // Only regular files move; a file at the target is overwritten and a link there is removed.
  if (it == files.end() || directories.count(to) || to.empty() || !takesName(to)) return false;
  files[to] = it->second;
  files.erase(from);
  links.erase(to);
  // A source without a recorded time gives the target time 0.
  modified[to] = modified[from];
  modified.erase(from);
  return true;
}

bool ScriptedSystem::removeFile(const std::string& path) {
  std::lock_guard hold(filesGuard);
  log_.add("remove " + path);
  // True when a file or a link went; directories are never removed.
  return files.erase(path) + links.erase(path) > 0;
}

bool ScriptedSystem::isRegularFile(const std::string& path) {
  std::lock_guard hold(filesGuard);
  return files.count(path) > 0;
}

// A directory counts as existing; a path that still ends on a link after following does not.
bool ScriptedSystem::fileExists(const std::string& path) {
  const FileKind kind = fileStatus(path, true).kind;
  return kind != FileKind::missing && kind != FileKind::link;
}

std::optional<int> ScriptedSystem::openLockFile(const std::string& path) {
  std::lock_guard hold(filesGuard);
  log_.add("open-lock " + path);
  if (unwritable.count(path) || links.count(path)) return std::nullopt;
  // An existing file keeps its content; an absent one is created empty.
  files.try_emplace(path, "");
  // Descriptors count up from 10 and are never reused.
  int fd = nextFd_++;
  if (lockHeldElsewhere) lockedElsewhere.insert(fd);
  return fd;
}

bool ScriptedSystem::tryLock(int fd) {
  log_.add("flock " + std::to_string(fd));
  // Takes no lock; every descriptor not in lockedElsewhere, even one never opened, locks.
  return lockedElsewhere.count(fd) == 0;
}

// Unlocking and closing only log; lockedElsewhere keeps the descriptor.
void ScriptedSystem::unlock(int fd) { log_.add("unlock " + std::to_string(fd)); }

void ScriptedSystem::close(int fd) { log_.add("close " + std::to_string(fd)); }

void ScriptedSystem::spawnDetached(const std::string& program, const std::vector<std::string>& args) {
  std::string call = "spawn " + program;
  for (const auto& a : args) call += " " + a;
  // Only logged; nothing runs.
  log_.add(call);
}

bool ScriptedSystem::writeStandardOutput(std::string_view text) {
  // With outputWritable false, the text is dropped and the write fails.
  if (!outputWritable) return false;
  standardOutput += text;
  return true;
}

void ScriptedSystem::exit(int status) {
  log_.add("exit " + std::to_string(status));
  // Throwing is what makes [[noreturn]] hold; the test catches the status instead of the process
  // ending.
  throw ExitCalled{status};
}

void ScriptedSystem::exitNow(int status) {
  log_.add("exitNow " + std::to_string(status));
  // Throws like exit, told apart only by its log line.
  throw ExitCalled{status};
}

}  // namespace platform::scripted
