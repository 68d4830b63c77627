#include "protocol/command_stream.h"

#include <poll.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace dictate {

namespace {

// Whether input can be read from fd before stopFd becomes readable; false at a stop.
bool waitForInput(int fd, int stopFd) {
  if (stopFd < 0) return true;
  pollfd watched[] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  for (;;) {
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return true;  // the read reports what is wrong
    }
    if (watched[1].revents != 0) return false;
    if (watched[0].revents != 0) return true;
  }
}

void readLines(int fd, int stopFd, const StreamPtr<std::string>& lines) {
  std::string pending;
  char chunk[65536];
  for (;;) {
    if (!waitForInput(fd, stopFd)) {
      pending.clear();  // a stop ends the input where it is: no half line is taken for a command
      break;
    }
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Only the new bytes are searched, so that a long line costs time in proportion to its length.
    const char* at = chunk;
    const char* const end = chunk + n;
    while (auto feed = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)))) {
      pending.append(at, feed);
      lines->yield(std::exchange(pending, {}));
      at = feed + 1;
    }
    pending.append(at, end);
  }
  if (!pending.empty()) lines->yield(std::move(pending));
}

}  // namespace

StreamPtr<std::string> commandStream(int fd, int stopFd, std::function<void()> ended) {
  auto lines = makeStream<std::string>();
  std::thread([fd, stopFd, lines, ended = std::move(ended)] {
    readLines(fd, stopFd, lines);
    // Before the consumer learns of the end, so that what ended sets up holds for its stop.
    if (ended) ended();
    lines->finish();
  }).detach();
  return lines;
}

}  // namespace dictate
