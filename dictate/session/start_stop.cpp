#include "session/session.h"

#include "protocol/emitter.h"

namespace dictate {

namespace {

void emitState(const char* state) { emit({{"type", "state"}, {"state", state}}); }

void emitError(const std::string& message) { emit({{"type", "error"}, {"message", message}}); }

}  // namespace

asio::awaitable<void> Session::start() {
  if (listening) co_return;
  if (starting) {
    // A second start while the first is live is ignored. A start that a stop overtook is only
    // unwinding: the host's latest start follows it once it has given up.
    if (startGeneration != generation) followingStart = generation;
    co_return;
  }
  starting = true;
  if (!locale) {
    emitError("no supported locale");
    endStart();
    co_return;
  }
  // Every stop increments generation: each resumption below compares it with this copy.
  const int64_t gen = generation;
  startGeneration = gen;

  if (!co_await platform.requestMicrophoneAccess()) {
    emitError("microphone access denied");
    endStart();
    co_return;
  }
  if (generation != gen) {
    endStart();
    co_return;
  }

  co_await prewarm();
  if (generation != gen) {
    endStart();
    co_return;
  }

  const double t0 = platform.now();
  const double chimeDuration = playChime(Chime::begin);
  if (auto failure = co_await openAnalyzer(*locale)) {
    emitError("could not start: " + *failure);
    teardown();
    endStart();
    co_return;
  }

  // The microphone opens only once the chime is over, so the chime is not dictated.
  const double remaining = chimeDuration - (platform.now() - t0);
  if (remaining > 0) co_await platform.sleep(int64_t(remaining * 1e9));
  if (generation != gen) {
    teardown();
    endStart();
    co_return;
  }

  auto failure = co_await startMicrophone();
  // A stop while the device was opening has been answered already: no error, no "listening".
  if (generation != gen) {
    teardown();
    endStart();
    co_return;
  }
  if (failure) {
    emitError("could not start: " + *failure);
    teardown();
    endStart();
    co_return;
  }
  listening = true;
  emitState("listening");
  endStart();
}

void Session::endStart() {
  starting = false;
  // No stop came after the start that waited for this one: the host still wants to listen.
  if (followingStart == generation) asio::co_spawn(executor, start(), asio::detached);
  followingStart.reset();
}

asio::awaitable<void> Session::stop(bool endChime) {
  ++generation;
  if (!listening) {
    teardown();
    emitState("idle");
    co_return;
  }
  listening = false;
  auto finishing = analyzer;
  closeMicrophone();
  analyzer.reset();
  analyzerFormat.reset();
  inputContinuation.reset();
  collector.reset();  // released, not cancelled: the last results are still to come
  if (endChime) playChime(Chime::end);
  emitState("idle");
  // A failed finalisation only loses the last results; the collector ends either way.
  if (finishing) co_await finishing->finalizeAndFinishThroughEndOfInput();
}

void Session::teardown() {
  closeMicrophone();
  if (collector && !collector->finished) collector->signal.emit(asio::cancellation_type::terminal);
  collector.reset();
  analyzer.reset();
  analyzerFormat.reset();
  inputContinuation.reset();
}

}  // namespace dictate
