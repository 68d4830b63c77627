/*
 * Gives test programs a shared Emitter whose writer keeps each line in memory. takeEvents()
 * flushes that writer, then parses and clears what it kept.
 */
#include "protocol/captured_output.h"

#include "protocol/emitter.h"

#include <mutex>
#include <string>

namespace dictate {

namespace {

std::mutex capturedMutex;
std::vector<std::string> captured;

}  // namespace

Emitter& Emitter::shared() {
  static Emitter* instance = new Emitter([](const std::string& line) {
    // The writer runs on the emitter's thread, so access is guarded by the mutex that takeEvents()
    // also takes.
    std::lock_guard lock(capturedMutex);
    captured.push_back(line);
  });
  return *instance;
}

std::vector<nlohmann::json> testing::takeEvents() {
  Emitter::shared().flush();
  std::lock_guard lock(capturedMutex);
  std::vector<nlohmann::json> events;
  for (const auto& line : captured) events.push_back(nlohmann::json::parse(line));
  captured.clear();
  return events;
}

}  // namespace dictate
