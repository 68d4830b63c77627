/*
 * Turns SIGTERM, SIGHUP and SIGINT into a readable pipe, so a reader such as commandStream's
 * stopFd can poll for a stop.
 */
#include "protocol/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace dictate {

namespace {

int signalPipe[2] = {-1, -1};

void forward(int) {
  // The handler may interrupt code that is about to read errno, so errno is restored.
  const int saved = errno;
  const char byte = 0;
  (void)!write(signalPipe[1], &byte, 1);  // a full pipe has a byte to read already
  errno = saved;
}

}  // namespace

int stopSignalDescriptor() {
  // Later calls return the same descriptor, so the handlers are installed once.
  if (signalPipe[0] >= 0) return signalPipe[0];
  // Non-blocking, so the handler's write never waits on a full pipe.
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = forward;
  for (int s : {SIGTERM, SIGHUP, SIGINT}) sigaction(s, &action, nullptr);
  return signalPipe[0];
}

}  // namespace dictate
