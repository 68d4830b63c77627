/*
 * Implements the platform's System on Linux with POSIX calls, /proc, glib and the password
 * database; LinuxSystem keeps no state of its own. Files are opened without following a final link
 * and created with owner-only modes. Reads are capped and limited to regular files. Both exits
 * flush standard output and give the display server's borrowed keys back before ending without
 * exit handlers.
 */
#include "platform/linux/system/system.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/linux/display/display_server.h"

// The process's environment, handed unchanged to children started by spawnDetached.
extern char** environ;

namespace platform::linux_desktop {
namespace {

class LinuxSystem : public System {
 public:
  double timeSince1970() override {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
  }

  double monotonicSeconds() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }

  void sleepMicros(uint64_t micros) override { usleep(static_cast<useconds_t>(micros)); }

  bool wait(std::binary_semaphore& signal, double seconds) override {
    // True when the signal is taken within the seconds, which consumes it; false on timeout.
    return signal.try_acquire_for(std::chrono::duration<double>(seconds));
  }

  uint64_t randomNumber() override {
    uint64_t number = 0;
    // Retries only on interruption; any other failure returns the number still at zero.
    while (getrandom(&number, sizeof number, 0) < 0 && errno == EINTR) {
    }
    return number;
  }

  int32_t processId() override { return getpid(); }
  int32_t parentProcessId() override { return getppid(); }

  std::optional<int32_t> parentPid(int32_t pid) override {
    // Field 4 of /proc/<pid>/stat, after the parenthesised command name (which may hold spaces).
    auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat) return std::nullopt;
    // The last ')' ends the command name, since the name may itself contain ')': for "42 (a) b) S
    // 7 ..." the fields read are S and 7.
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::string state;
    long parent = -1;
    if (!(fields >> state >> parent)) return std::nullopt;
    return static_cast<int32_t>(parent);
  }

  bool processRuns(int32_t pid) override {
    // Fields 3 and 9 of /proc/<pid>/stat, after the parenthesised command name: the state (Z and X
    // are a process that has ended) and the flags. A killed process closes its connections (the
    // accessibility bus sees it leave) before it is a zombie, but is marked exiting first.
    constexpr unsigned long exiting = 0x4;  // PF_EXITING
    // A pid of zero or less never reads /proc and counts as not running.
    auto stat = pid > 0 ? readFile("/proc/" + std::to_string(pid) + "/stat", 4096) : std::nullopt;
    auto close = stat ? stat->rfind(") ") : std::string::npos;
    if (close == std::string::npos) return false;
    std::istringstream fields(stat->substr(close + 2));
    std::string state, skipped;
    unsigned long flags = 0;
    // The five skipped fields are 4 to 8, so flags lands on field 9.
    if (!(fields >> state >> skipped >> skipped >> skipped >> skipped >> skipped >> flags)) return false;
    return state != "Z" && state != "X" && !(flags & exiting);
  }

  std::string homeDirectory() override { return g_get_home_dir(); }
  std::optional<std::string> userName() override {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // None also when the buffer is too small or the effective user has no entry.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
      return std::nullopt;
    return std::string(found->pw_name);
  }
  std::optional<std::string> homeDirectoryOf(const std::string& user) override {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
      return std::nullopt;
    return std::string(found->pw_dir);
  }

  std::string temporaryDirectory() override {
    std::string dir = g_get_tmp_dir();
    // Adds the trailing slash that callers join names onto: /tmp becomes /tmp/, and an empty
    // result stays empty.
    return dir.empty() || dir.back() == '/' ? dir : dir + "/";
  }

  std::string currentDirectory() override {
    gchar* dir = g_get_current_dir();
    std::string path = dir;
    // g_get_current_dir returns a newly allocated string, freed here once copied.
    g_free(dir);
    return path;
  }

  std::optional<std::string> executablePath() override {
    char buffer[4096];
    // readlink does not NUL-terminate, so the length it returns bounds the copy.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
  }

  FileStatus fileStatus(const std::string& path, bool followLinks) override {
    struct stat st;
    // Any stat failure gives a default status. With followLinks false, a link is reported as a
    // link, not as its target.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {};
    const FileKind kind = S_ISREG(st.st_mode)   ? FileKind::regularFile
                          : S_ISDIR(st.st_mode) ? FileKind::directory
                          : S_ISLNK(st.st_mode) ? FileKind::link
                                                : FileKind::other;
    return {kind,
            st.st_uid == geteuid(),
            static_cast<uint32_t>(st.st_mode & 07777),
            static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9,
            {st.st_dev, st.st_ino}};
  }

  std::vector<std::string> directoryEntries(const std::string& path) override {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    closedir(dir);
    return names;
  }

  bool createDirectory(const std::string& path) override { return ::mkdir(path.c_str(), 0700) == 0; }

  bool setPermissions(const std::string& path, uint32_t permissions) override {
    return fchmodat(AT_FDCWD, path.c_str(), permissions, AT_SYMLINK_NOFOLLOW) == 0;
  }

  bool writeFile(const std::string& path, std::string_view data) override {
    // O_EXCL makes this create-only: an existing file or link at the path fails rather than being
    // overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      // A zero-byte write counts as failure, so the loop cannot spin.
      if (n <= 0) {
        ::close(fd);
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    // The close result counts, as a write error may surface only at close.
    return ::close(fd) == 0;
  }

  std::optional<std::string> readFile(const std::string& path, size_t maxBytes) override {
    // Non-blocking: a pipe put in a file's place must not hold the run.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::optional<std::string> content;
    // Anything but a regular file, such as a directory or a FIFO, gives none.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      content.emplace();
      char buffer[65536];
      for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The cap is checked before appending: with maxBytes 4096, a 5000-byte first read drops
        // everything. An empty file gives an empty string, not none.
        if (n < 0 || content->size() + static_cast<size_t>(std::max<ssize_t>(n, 0)) > maxBytes) {
          content.reset();
          break;
        }
        if (n == 0) break;
        content->append(buffer, static_cast<size_t>(n));
      }
    }
    ::close(fd);
    return content;
  }

  bool rename(const std::string& from, const std::string& to) override {
    return std::rename(from.c_str(), to.c_str()) == 0;
  }

  bool removeFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  bool fileExists(const std::string& path) override {
    struct stat st;
    // Follows links, so a dangling link counts as absent; isRegularFile uses lstat, so a link to a
    // file does not count there.
    return ::stat(path.c_str(), &st) == 0;
  }

  bool isRegularFile(const std::string& path) override {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

  std::optional<int> openLockFile(const std::string& path) override {
    // The descriptor belongs to the caller and is released through close below, which also drops
    // any flock held on it.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    return fd;
  }

  // Exclusive and non-blocking: false at once when another open of the file holds the lock.
  bool tryLock(int fd) override { return flock(fd, LOCK_EX | LOCK_NB) == 0; }
  void unlock(int fd) override { flock(fd, LOCK_UN); }
  void close(int fd) override { ::close(fd); }

  void spawnDetached(const std::string& program, const std::vector<std::string>& args) override {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    // A new session detaches the child from this process group and terminal; its standard streams
    // go to /dev/null.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // args become argv unchanged, so the first is the child's argv[0]; program is a path and is
    // not searched in PATH.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child;
    // The child is neither waited for nor checked, so a failed spawn goes unreported.
    posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }

  bool writeStandardOutput(std::string_view text) override {
    const bool written = fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // True only when every byte was written and the flush succeeded.
    return fflush(stdout) == 0 && written;
  }

  // Without exit handlers: a connection attempt left waiting on a thread (a display or bus that
  // never answered) holds locks that the libraries' exit handlers would wait for.
  [[noreturn]] void exit(int status) override {
    fflush(stdout);
    displayServer().giveBackBorrowedKeys();
    _exit(status);
  }

  [[noreturn]] void exitNow(int status) override {
    fflush(stdout);
    displayServer().giveBackBorrowedKeys();
    // _exit runs no handlers and leaves stdio buffers unwritten, so the flush and the key
    // hand-back must come first.
    _exit(status);
  }
};

}  // namespace

std::unique_ptr<System> makeSystem() { return std::make_unique<LinuxSystem>(); }

}  // namespace platform::linux_desktop
