/*
 * Drives full dictations on the scripted platform: starting, listening, stopping, and the run
 * number on each result. Most tests hold one platform step (permission, download, analyser start,
 * chime sleep or engine open) and send a stop while it waits. This checks that an overtaken start
 * gives up without a listening event and closes whatever it opened. Other tests cover start
 * failures, microphone loss, and the order in which chime candidates are tried.
 */
#include "session/session_fixture.h"

namespace dictate::testing {
namespace {

using Events = std::vector<json>;

// Shows the whole path: the tap meters and converts a buffer, results become events, and the stop
// finalises and collects the last results.
TEST_F(SessionTest, DictationFromStartToLastFinalAfterIdle) {
  platform.resultsAtFinalize = {{"and the rest", true}};
  listen();
  platform.engine().deliver(constant(0.1f));
  // The empty partial is dropped while the empty final is kept. The level of 78 comes from the 0.1
  // constant samples.
  results({{"hello", false}, {"", false}, {"hello world", true}, {"", true}});
  EXPECT_EQ(events(), (Events{level(78), partial("hello", 0), final("hello world", 0), final("", 0)}));

  send("stop");
  // Idle comes first because stop emits it before awaiting finalisation; the tail keeps run 0
  // because the collector was released, not cancelled.
  EXPECT_EQ(events(), (Events{state("idle"), final("and the rest", 0)}));
  EXPECT_TRUE(called("removeTap"));
  EXPECT_TRUE(called("engine.stop"));
  EXPECT_TRUE(called("finalize"));
  // The converted audio reached the analyser and its input was finished at the stop.
  auto& input = *platform.analyzerInputs.at(0);
  // 1366 is the frame count the scripted converter produces from the 4096 captured frames.
  EXPECT_EQ(input.pop()->frameLength(), 1366u);
  EXPECT_FALSE(input.pop());
}

// Idle is answered at once. A late grant stays silent because the generation moved on, while a
// denial is still reported because start checks it before the generation.
TEST_F(SessionTest, StopDuringPermissionPrompt) {
  for (bool granted : {true, false}) {
    SCOPED_TRACE(granted);
    platform.permission.reset();
    commands = makeStream<std::string>();
    begin();
    events();
    send("start");
    send("stop");
    EXPECT_EQ(events(), (Events{state("idle")}));
    platform.answerPermission(granted);
    settle();
    EXPECT_EQ(events(), granted ? Events{} : Events{error("microphone access denied")});
    EXPECT_FALSE(called("analyzer.start"));
    endInput();
    events();
  }
}

// The prewarm started inside the overtaken start runs to completion and still reports ready. The
// start then gives up before opening the analyser.
TEST_F(SessionTest, StopDuringDownloadLetsTheDownloadReport) {
  platform.installed.clear();
  platform.download.hold();
  begin();
  send("start");
  send("stop");
  EXPECT_EQ(events(), (Events{readyEvent(false), state("preparing"), state("idle")}));
  platform.download.release();
  settle();
  EXPECT_EQ(events(), (Events{state("ready")}));
  EXPECT_FALSE(called("analyzer.start"));
}

// The analyser start completes after the stop, so openAnalyzer stores it and spawns a collector.
// The start then sees the new generation and calls teardown, which cancels that collector and
// drops the input.
TEST_F(SessionTest, StopDuringAnalyzerStartTearsDownWhatItOpened) {
  platform.analyzerStart.hold();
  begin();
  send("start");
  send("stop");
  EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), state("idle")}));
  platform.analyzerStart.release();
  settle();
  results({{"too late", true}});  // the cancelled collector reports nothing
  EXPECT_EQ(events(), Events{});
  EXPECT_FALSE(called("installTap 4096"));
  EXPECT_FALSE(platform.analyzerInputs.at(0)->yield(constant(0)));
}

// With a 0.5 s chime and an analyser start taking 0.2 s, the remaining 0.3 s becomes a sleep of
// 3e8 ns. The engine starts only once that time has been advanced.
TEST_F(SessionTest, MicrophoneOpensOnceTheBeginChimeIsOver) {
  platform.soundFiles[paths(Chime::begin)[0]] = 0.5;
  platform.analyzerStartSeconds = 0.2;
  begin();
  send("start");
  EXPECT_TRUE(called(played(Chime::begin)));
  ASSERT_EQ(platform.sleeps.size(), 1u);
  EXPECT_NEAR(double(platform.sleeps[0]), 0.3e9, 1);
  EXPECT_FALSE(called("engine.start"));
  advance(0.3);
  EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), state("listening")}));
}

// The stop lands during the chime sleep; afterwards the start sees the new generation and tears
// down. No end chime plays because the session never listened.
TEST_F(SessionTest, StopDuringBeginChimeNeverListens) {
  platform.soundFiles[paths(Chime::begin)[0]] = 0.5;
  begin();
  send("start");
  send("stop");
  advance(0.5);
  results({{"never", true}});
  EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), state("idle")}));
  EXPECT_FALSE(called("engine.start"));
  EXPECT_FALSE(called(played(Chime::end)));
}

// The second start is ignored while the first is still starting, so permission is asked only once.
// A third start while listening makes no platform call at all.
TEST_F(SessionTest, StartWhileStartingOrListeningIsIgnored) {
  platform.permission.reset();
  begin();
  send("start");
  send("start");
  platform.answerPermission(true);
  settle();
  EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), state("listening")}));
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "requestMicrophoneAccess"), 1);

  const auto calls = platform.calls;
  send("start");
  EXPECT_EQ(events(), Events{});
  EXPECT_EQ(platform.calls, calls);
}

TEST_F(SessionTest, AStartAfterAStopBeginsOnceTheOvertakenStartHasGivenUp) {
  // The stop overtakes the first start while it waits for the permission; whatever comes after
  // it, the host's last word counts.
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    bool listens;
  };
  // A thousand alternating commands, ending on a stop.
  std::vector<std::string> pairs;
  for (int i = 0; i < 500; ++i) pairs.insert(pairs.end(), {"start", "stop"});
  std::vector<std::string> pairsThenStart = pairs;
  pairsThenStart.push_back("start");
  const std::vector<Case> cases{
      {"start stop start", {"start", "stop", "start"}, true},
      {"start stop start start", {"start", "stop", "start", "start"}, true},
      {"start stop start stop", {"start", "stop", "start", "stop"}, false},
      {"500 pairs", pairs, false},
      {"500 pairs then start", pairsThenStart, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool held : {false, true}) {
      // When held, the permission stays unanswered so the stop overtakes the start; otherwise it
      // is answered at once.
      platform.permission = held ? std::nullopt : std::optional(true);
      commands = makeStream<std::string>();
      begin();
      events();
      // For start, stop, start: the stop raises generation to 1 and the second start records
      // followingStart 1. When the first start gives up, endStart finds followingStart equal to
      // generation and spawns a new start. A further stop would raise generation to 2 and leave
      // that start unspawned.
      for (const auto& cmd : c.commands) commands->yield(R"({"cmd":")" + cmd + R"("})");
      settle();
      if (held) {
        platform.permission = true;  // the start that follows asks again
        platform.answerPermission(true);
        settle();
      }
      auto seen = events();
      // Exactly one listening event appears when the last command is a start, and the final event
      // always reflects the last command.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), state("listening")), c.listens ? 1 : 0);
      EXPECT_EQ(seen.back(), c.listens ? state("listening") : state("idle"));
      endInput();
      events();
    }
  }
}

// Every stop increments generation, even without listening. So the first dictation is run 1 and
// the second is run 2, and the finalised tail keeps run 1.
TEST_F(SessionTest, EveryStopNumbersTheNextDictation) {
  begin();
  send("stop");
  send("start");
  results({{"first", true}});
  platform.resultsAtFinalize = {{"first tail", true}};
  send("stop");
  send("start");
  results({{"second", false}});
  EXPECT_EQ(events(),
            (Events{readyEvent(true), state("idle"), state("ready"), state("listening"), final("first", 1),
                    state("idle"), final("first tail", 1), state("ready"), state("listening"), partial("second", 2)}));
}

TEST_F(SessionTest, FailedStartKeepsTheRunNumberAndCanBeRetried) {
  // A zero-rate microphone format is reported as no microphone. No tap is installed and no end
  // chime plays.
  platform.microphone = {0, 1};
  begin();
  send("start");
  EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), error("could not start: no microphone is available")}));
  EXPECT_FALSE(called("installTap 4096"));
  EXPECT_FALSE(called(played(Chime::end)));

  // A failed start leaves generation unchanged, so the retry still numbers its results run 0.
  platform.microphone = {48000, 1};
  send("start");
  results({{"again", true}});
  EXPECT_EQ(events(), (Events{state("ready"), state("listening"), final("again", 0)}));
}

TEST_F(SessionTest, StartFailuresAreReportedAndTornDown) {
  struct Case {
    const char* name;
    std::function<void(scripted::ScriptedPlatform&)> arrange;
    std::string message;
  };
  // Covers a failure at each stage of opening, from analyser start to engine start. A missing
  // format and a missing converter share one message.
  const std::vector<Case> cases{
      {"analyser", [](auto& p) { p.analyzerStartError = "model corrupt"; }, "could not start: model corrupt"},
      {"format", [](auto& p) { p.analyzerFormat.reset(); }, "could not start: no usable audio format"},
      {"converter", [](auto& p) { p.converterAvailable = false; }, "could not start: no usable audio format"},
      {"engine", [](auto& p) { p.engineStartError = "device busy"; }, "could not start: device busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate platform and context per case let run go to its end inside the block, so the
    // session is destroyed before the events are compared.
    scripted::ScriptedPlatform fresh;
    c.arrange(fresh);
    asio::io_context context;
    auto lines = makeStream<std::string>();
    {
      Session s(fresh, context.get_executor());
      asio::co_spawn(context, s.run(lines), asio::detached);
      lines->yield(R"({"cmd":"start"})");
      while (context.poll() > 0) context.restart();
      // Ending input makes the session stop, which answers the idle expected at the end.
      lines->finish();
      context.restart();
      context.run();
      EXPECT_FALSE(fresh.engine().tapInstalled());
    }
    EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), error(c.message), state("idle")}));
  }
}

// The tap goes in before the engine starts; teardown removes it and then stops the engine.
TEST_F(SessionTest, EngineFailureClosesTapAndDeviceAtTeardown) {
  platform.engineStartError = "device busy";
  begin();
  send("start");
  auto tap = std::find(platform.calls.begin(), platform.calls.end(), "installTap 4096");
  ASSERT_NE(tap, platform.calls.end());
  EXPECT_EQ(std::vector<std::string>(tap, platform.calls.end()),
            (std::vector<std::string>{"installTap 4096", "engine.start", "removeTap", "engine.stop"}));
}

// The engine open is released after the stop, and the overtaken start gives up without an error or
// a listening event. A fresh start afterwards reaches listening normally.
TEST_F(SessionTest, StopWhileTheMicrophoneOpensNeverListens) {
  platform.engineOpen.hold();
  begin();
  send("start");
  send("stop");
  EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), state("idle")}));
  platform.engineOpen.release();
  settle();
  EXPECT_EQ(events(), Events{});
  EXPECT_FALSE(called("engine.start"));
  platform.engineOpen.release();
  send("start");
  EXPECT_EQ(events(), (Events{state("ready"), state("listening")}));
}

// The buffer delivered before the loss can still be taken. Then the input ends, carrying the loss
// handler's reason as its failure.
TEST_F(SessionTest, LostMicrophoneEndsTheAnalyserInputWithTheReason) {
  listen();
  platform.engine().deliver(constant(0));
  platform.engine().lose("connection terminated");
  auto& input = *platform.analyzerInputs.at(0);
  EXPECT_TRUE(input.pop());
  EXPECT_FALSE(input.pop());
  EXPECT_EQ(input.failure(), "the microphone was lost: connection terminated");
}

// The transcription error is reported, yet the tap keeps metering, so the session is still
// listening.
TEST_F(SessionTest, TranscriptionFailureKeepsListening) {
  listen();
  platform.transcribers.back()->results()->fail("decoder crashed");
  settle();
  platform.engine().deliver(constant(0));
  EXPECT_EQ(events(), (Events{error("transcription stopped: decoder crashed"), level(0)}));
}

// End of input stops without the end chime but still waits for finalisation, and run completes.
TEST_F(SessionTest, EndOfInputWhileListeningFinalises) {
  platform.resultsAtFinalize = {{"last words", true}};
  platform.soundFiles[paths(Chime::end)[0]] = 0.2;
  listen();
  endInput();
  EXPECT_EQ(events(), (Events{state("idle"), final("last words", 0)}));
  EXPECT_FALSE(called(played(Chime::end)));  // the exit would cut it short
  EXPECT_TRUE(finished);
}

TEST_F(SessionTest, ChimeCandidatesAreTriedInOrder) {
  const auto first = paths(Chime::begin)[0];
  const auto second = paths(Chime::begin)[1];
  struct Case {
    std::map<std::string, double> files;
    std::set<std::string> undecodable;
    std::vector<int64_t> sleeps;
  };
  // Each case sets which chime files exist and which cannot be decoded. A missing or undecodable
  // first candidate falls to the second, whose 0.25 s becomes a sleep of 250000000 ns; with
  // neither file playable there is no sleep.
  const std::vector<Case> cases{
      {{{second, 0.25}}, {}, {250000000}},
      {{{second, 0.25}}, {first}, {250000000}},
      {{}, {first}, {}},
  };
  for (const auto& c : cases) {
    scripted::ScriptedPlatform fresh;
    fresh.soundFiles = c.files;
    fresh.undecodable = c.undecodable;
    asio::io_context context;
    auto lines = makeStream<std::string>();
    {
      Session s(fresh, context.get_executor());
      asio::co_spawn(context, s.run(lines), asio::detached);
      lines->yield(R"({"cmd":"start"})");
      while (context.poll() > 0) context.restart();
      // Advancing past every chime length lets the pending sleep finish before input ends.
      fresh.advance(1);
      lines->finish();
      context.restart();
      context.run();
    }
    events();
    const bool playsSecond = c.files.contains(second);
    EXPECT_EQ(std::count(fresh.calls.begin(), fresh.calls.end(), "play " + second), playsSecond ? 1 : 0);
    EXPECT_EQ(std::count(fresh.calls.begin(), fresh.calls.end(), "play " + first), 0);
    EXPECT_EQ(fresh.sleeps, c.sleeps);
  }
}

}  // namespace
}  // namespace dictate::testing
