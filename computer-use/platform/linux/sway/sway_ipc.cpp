/*
 * Talks to sway over its i3-style IPC unix socket. socketPath finds the socket from SWAYSOCK, or
 * by scanning the runtime directory for a live sway's socket. request sends one framed message and
 * reads one framed reply on a fresh non-blocking socket. Every send and receive first waits in
 * poll against one deadline fixed at the start.
 */
#include "platform/linux/sway/sway_ipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform::linux_desktop::sway {
namespace {

constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
// Six magic bytes, then a 32-bit payload length and a 32-bit type: 14 bytes in all.
constexpr size_t headerSize = sizeof(magic) + 8;

using Clock = std::chrono::steady_clock;

int remainingMillis(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped at zero, since a negative timeout would make poll wait forever; 1.5 seconds left gives
  // 1500.
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the socket to be ready for `events` until the deadline.
bool ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int n = poll(&p, 1, remainingMillis(deadline));
    // A hang-up counts as ready, so the next send or recv reports the closed peer at once instead
    // of waiting out the deadline.
    if (n > 0) return (p.revents & (events | POLLHUP)) != 0;
    // Interrupted polls go round again, with the time recomputed from the deadline.
    if (n == 0 || errno != EINTR) return false;
  }
}

bool sendAll(int fd, const char* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!ready(fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL: a peer that closed gives an error here instead of a SIGPIPE ending the
    // process.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool receiveAll(int fd, char* data, size_t size, Clock::time_point deadline) {
  while (size > 0) {
    if (!ready(fd, POLLIN, deadline)) return false;
    ssize_t n = recv(fd, data, size, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// sway names its socket sway-ipc.UID.PID.sock; one whose sway is gone may be left behind.
std::optional<std::string> runtimeDirSocket() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return std::nullopt;
  DIR* dir = opendir(runtime);
  if (dir == nullptr) return std::nullopt;
  const std::string prefix = "sway-ipc." + std::to_string(getuid()) + ".";
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Requires at least one character between the prefix and the five-character .sock: for uid
    // 1000, sway-ipc.1000.4242.sock yields pid 4242.
    if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 6 || !name.ends_with(".sock")) continue;
    char* end = nullptr;
    long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    // Only digits may lie between prefix and .sock. kill with signal 0 just tests the pid, and
    // EPERM still means a process exists. The first live match in readdir's order wins.
    if (pid <= 0 || std::strcmp(end, ".sock") != 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
      continue;
    found = std::string(runtime) + "/" + name;
    break;
  }
  closedir(dir);
  return found;
}

}  // namespace

std::optional<std::string> socketPath() {
  if (const char* swaysock = std::getenv("SWAYSOCK"); swaysock != nullptr && *swaysock != '\0') return swaysock;
  return runtimeDirSocket();
}

std::optional<std::string> request(const std::string& socket, uint32_t type, const std::string& payload,
                                   double seconds) {
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Leaves room for the terminating NUL, which the copy below includes.
  if (socket.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> reply;
  // A unix socket connects at once or not at all; a full backlog of a stalled compositor says
  // EAGAIN, which is not waited for.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
    std::string message(magic, sizeof(magic));
    // Length and type go in host byte order; a 10-byte payload with type getTree makes a 24-byte
    // message.
    const uint32_t header[2] = {static_cast<uint32_t>(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof(header));
    message += payload;
    char answerHeader[headerSize];
    if (sendAll(fd, message.data(), message.size(), deadline) && receiveAll(fd, answerHeader, headerSize, deadline) &&
        std::memcmp(answerHeader, magic, sizeof(magic)) == 0) {
      uint32_t size = 0, answerType = 0;
      std::memcpy(&size, answerHeader + sizeof(magic), 4);
      std::memcpy(&answerType, answerHeader + sizeof(magic) + 4, 4);
      std::string body(size, '\0');
      // A reply of another type gives none; a zero size gives an empty reply.
      if (answerType == type && receiveAll(fd, body.data(), size, deadline)) reply = std::move(body);
    }
  }
  close(fd);
  return reply;
}

}  // namespace platform::linux_desktop::sway
