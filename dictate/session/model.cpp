/*
 * Prepares the speech model for the session's locale and opens the analyser that transcribes
 * dictation. prewarm reports whether the model is ready, installing it first when it is missing.
 * openAnalyzer builds a transcriber and an analyser and keeps them only once both the start and
 * the format lookup succeed. It then spawns collect, which turns recogniser results into events
 * tagged with the generation current at opening. That task runs on the session executor, and
 * teardown can cancel it through the CollectorTask signal.
 */
#include "session/session.h"

#include "protocol/emitter.h"
#include "session/dictate_error.h"

namespace dictate {

asio::awaitable<void> Session::prewarm() {
  // Without a supported locale nothing is emitted at all, not even an error; start reports that
  // case itself.
  if (!locale) co_return;
  // Every step below works with this one copy of the locale.
  const std::string target = *locale;
  if (co_await isInstalled(target)) {
    emit({{"type", "state"}, {"state", "ready"}});
    co_return;
  }
  emit({{"type", "state"}, {"state", "preparing"}});
  auto answer = co_await platform.assetInstallationRequest(platform.makeTranscriber(target));
  Failure failure = answer.failure;
  // A request that is absent without a failure means nothing needs installing, and it counts as
  // success.
  if (!failure && answer.request) failure = co_await answer.request->downloadAndInstall();
  // Only an error is emitted here; a start awaiting prewarm carries on regardless.
  if (failure) {
    emit({{"type", "error"}, {"message", "model download failed: " + *failure}});
    co_return;
  }
  emit({{"type", "state"}, {"state", "ready"}});
}

asio::awaitable<Failure> Session::openAnalyzer(std::string locale) {
  auto transcriber = platform.makeTranscriber(locale);
  auto input = makeStream<AudioBuffer>();
  auto opened = platform.makeAnalyzer(transcriber);
  // When the analyser fails to start, nothing has been stored yet, so the session keeps its
  // previous members.
  if (auto failure = co_await opened->start(input)) co_return failure;
  auto format = co_await platform.bestAvailableAudioFormat(transcriber);
  if (!format) {
    // The started analyser's input is ended here because nothing of this attempt is kept.
    input->finish();
    co_return description(DictateError::noAudioFormat);
  }
  analyzer = opened;
  analyzerFormat = format;
  inputContinuation = input;
  // Captured now so every result carries the run it was opened in; each stop increments
  // generation, so after one stop the run is 1.
  const int64_t run = generation;
  auto task = std::make_shared<CollectorTask>();
  // The completion handler runs however collect ends, including cancellation. It marks the task
  // finished so teardown does not signal it again, and it finishes `ended`.
  asio::co_spawn(executor, collect(transcriber, run),
                 asio::bind_cancellation_slot(task->signal.slot(), [task](std::exception_ptr) {
                   task->finished = true;
                   task->ended->finish();
                 }));
  collector = task;
  co_return std::nullopt;
}

asio::awaitable<void> Session::collect(std::shared_ptr<Transcriber> transcriber, int64_t run) {
  auto results = transcriber->results();
  while (auto result = co_await results->next()) {
    // Empty partials are dropped, but an empty final is still forwarded.
    if (result->text.empty() && !result->isFinal) continue;
    emit({{"type", result->isFinal ? "final" : "partial"}, {"text", result->text}, {"run", run}});
  }
  auto cancellation = co_await asio::this_coro::cancellation_state;
  // A collector cancelled by teardown ends silently rather than reporting a failure.
  if (cancellation.cancelled() != asio::cancellation_type::none) co_return;
  // A failure in the result stream is reported, but listening is left as it was.
  if (auto failure = results->failure()) emit({{"type", "error"}, {"message", "transcription stopped: " + *failure}});
}

}  // namespace dictate
