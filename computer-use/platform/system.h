#pragma once
// Processes, files, clocks and sleeping: everything of the operating system the core uses
// besides the desktop. Nothing here throws; failures are false or none.

#include <cstdint>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class FileKind { missing, regularFile, directory, link, other };

// What is at a path.
struct FileStatus {
  FileKind kind = FileKind::missing;
  bool ownedByUser = false;  // it belongs to the user running the process
  uint32_t permissions = 0;  // the permission bits of its mode (0777 and the special bits)
  double modifiedSince1970 = 0;
  // Two paths whose statuses have the same identity name the same file (device and file number).
  std::pair<uint64_t, uint64_t> identity;
};

class System {
 public:
  virtual ~System() = default;

  // Wall-clock seconds since 1970-01-01 00:00 UTC.
  virtual double timeSince1970() = 0;
  // Seconds of a clock that never goes back.
  virtual double monotonicSeconds() = 0;
  virtual void sleepMicros(uint64_t micros) = 0;
  // Waits for a signal at most that long; false when it timed out.
  virtual bool wait(std::binary_semaphore& signal, double seconds) = 0;

  // A number no other process can predict (for names of temporary files).
  virtual uint64_t randomNumber() = 0;

  virtual int32_t processId() = 0;
  virtual int32_t parentProcessId() = 0;
  // The parent of any process, or none when it cannot be read.
  virtual std::optional<int32_t> parentPid(int32_t pid) = 0;
  // Whether the process exists and has not ended (one that ended and waits for its parent to
  // collect its status has ended).
  virtual bool processRuns(int32_t pid) = 0;

  // The home directory as the session gives it (which a careless caller may have left empty,
  // relative or another's), and the per-user temporary directory (ends in "/").
  virtual std::string homeDirectory() = 0;
  // The login name of the user running the process, from the account database; none without one.
  virtual std::optional<std::string> userName() = 0;
  // A user's home directory by login name, from the account database; none for no such user.
  virtual std::optional<std::string> homeDirectoryOf(const std::string& user) = 0;
  virtual std::string temporaryDirectory() = 0;
  // The directory relative paths are read against; "/" when it cannot be read.
  virtual std::string currentDirectory() = 0;
  virtual std::optional<std::string> executablePath() = 0;

  // What is at the path: a link there is reported as a link, unless followLinks.
  virtual FileStatus fileStatus(const std::string& path, bool followLinks) = 0;
  // The names in a directory, without "." and ".."; empty when it cannot be read.
  virtual std::vector<std::string> directoryEntries(const std::string& path) = 0;
  // Creates one directory (its parent must exist), private to the user: mode 0700. False when
  // anything is at the path already or it cannot be made.
  virtual bool createDirectory(const std::string& path) = 0;
  // Sets the permission bits of what is at the path itself, never of what a link there points to.
  virtual bool setPermissions(const std::string& path, uint32_t permissions) = 0;
  // Creates a new file with the data, private to the user (mode 0600): it may hold pictures of the
  // user's windows. Fails when anything (a file, a link) is at the path.
  virtual bool writeFile(const std::string& path, std::string_view data) = 0;
  // The content of a regular file (never through a link, never a pipe or a device); none when
  // it is something else, cannot be read or holds more than maxBytes.
  virtual std::optional<std::string> readFile(const std::string& path, size_t maxBytes) = 0;
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool removeFile(const std::string& path) = 0;
  // A file or a directory exists at the path.
  virtual bool fileExists(const std::string& path) = 0;
  // A regular file is at the path itself (a link to one is not).
  virtual bool isRegularFile(const std::string& path) = 0;

  // open(path, O_RDWR | O_CREAT, 0644), never through a link; none on failure.
  virtual std::optional<int> openLockFile(const std::string& path) = 0;
  // flock(LOCK_EX | LOCK_NB).
  virtual bool tryLock(int fd) = 0;
  virtual void unlock(int fd) = 0;
  virtual void close(int fd) = 0;

  // Starts a program in a new session with its standard streams on /dev/null and the
  // current environment; it is not waited for.
  virtual void spawnDetached(const std::string& program, const std::vector<std::string>& args) = 0;

  // False when not all of the text could be written (output closed, full, or a pipe nobody reads).
  virtual bool writeStandardOutput(std::string_view text) = 0;
  [[noreturn]] virtual void exit(int status) = 0;
  // Ends the process at once, from any thread, without exit handlers; what the run borrowed
  // from the desktop (keys of the keyboard map) is given back first.
  [[noreturn]] virtual void exitNow(int status) = 0;
};

}  // namespace platform
