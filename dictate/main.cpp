#include "platform/linux/linux_platform.h"
#include "protocol/command_stream.h"
#include "protocol/emitter.h"
#include "protocol/stop_signals.h"
#include "session/session.h"

#include <asio.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

using namespace dictate;

namespace {

// From the end of its input the service has this long to stop the dictation and write its last
// events; a reader that stopped reading, or a device that does not answer, must not hold it.
constexpr std::chrono::milliseconds exitBound(1500);

void exitWithinBound() {
  std::thread([] {
    std::this_thread::sleep_for(exitBound);
    std::_Exit(0);
  }).detach();
}

}  // namespace

int main() {
  // A host that closed our output must not kill us: failed writes are dropped instead.
  std::signal(SIGPIPE, SIG_IGN);
  // A stop signal ends the input as closing it does.
  auto lines = commandStream(STDIN_FILENO, stopSignalDescriptor(), exitWithinBound);
  auto platform = makeLinuxPlatform(defaultMaxUtteranceSeconds);
  if (auto reason = platform->unsupportedSystemReason()) {
    emit({{"type", "ready"}, {"ok", false}, {"reason", *reason}});
    while (lines->pop()) {
    }
    Emitter::shared().flush();
    return 0;
  }
  asio::io_context executor(1);
  Session session(*platform, executor.get_executor());
  // Once the session has stopped and written its last results, whatever is left on the
  // executor only undoes an overtaken start: not worth waiting for.
  asio::co_spawn(executor, session.run(lines), [&](std::exception_ptr) { executor.stop(); });
  executor.run();
  Emitter::shared().flush();
  // Device threads abandoned to a device that never answered may still be inside it: leave
  // without the destructors they could race with.
  std::_Exit(0);
}
