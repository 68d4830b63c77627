/*
 * Tests how input lines are read as commands: lines without a string `cmd` are ignored, unknown
 * words are echoed back in an error, extra keys are disregarded, and commands written before
 * readiness are queued. Also covers what the readiness event reports about locale and model.
 */
#include "session/session_fixture.h"

namespace dictate::testing {
namespace {

using Events = std::vector<json>;

TEST_F(SessionTest, LinesThatAreNotCommandsGetNoAnswer) {
  begin();
  events();
  // Covers a non-string `cmd`, non-object JSON, an empty line, bare words, a wrong key, a null
  // `cmd`, and truncated JSON; none of them gets an answer.
  for (const char* text : {R"({"cmd":5})", R"(["start"])", R"("start")", "", "start", R"({"command":"start"})",
                           R"({"cmd":null})", "{\"cmd\":\"st"})
    line(text);
  EXPECT_EQ(events(), Events{});
  EXPECT_FALSE(called("requestMicrophoneAccess"));
}

TEST_F(SessionTest, UnknownWordsAreAnsweredAsReceived) {
  begin();
  events();
  // The word is matched case-sensitively and echoed exactly as received, including when it is
  // empty.
  for (const char* word : {"START", "", "Stop", "pause"}) send(word);
  EXPECT_EQ(events(), (Events{error("unknown command: START"), error("unknown command: "),
                              error("unknown command: Stop"), error("unknown command: pause")}));
}

TEST_F(SessionTest, FurtherKeysAreIgnored) {
  begin();
  // The `locale` key has no effect; the readiness event still names en-US.
  line(R"({"cmd":"start","locale":"fr-FR","cmd2":1})");
  EXPECT_EQ(events(), (Events{readyEvent(true), state("ready"), state("listening")}));
}

TEST_F(SessionTest, CommandsWrittenBeforeReadyRunAfterItInOrder) {
  // Both lines are queued before run starts, and they are served only after the ready event.
  commands->yield(R"({"cmd":"stop"})");
  commands->yield(R"({"cmd":"prewarm"})");
  begin();
  EXPECT_EQ(events(), (Events{readyEvent(true), state("idle"), state("ready")}));
}

// The stop overtakes the start before the analyser is opened, so the only answer after ready is a
// single idle.
TEST_F(SessionTest, StartImmediatelyFollowedByStopGivesOneIdle) {
  commands->yield(R"({"cmd":"start"})");
  commands->yield(R"({"cmd":"stop"})");
  begin();
  EXPECT_EQ(events(), (Events{readyEvent(true), state("idle")}));
  EXPECT_FALSE(called("analyzer.start"));
}

// Input that has already ended is treated as a stop, and run then completes.
TEST_F(SessionTest, InputClosedAtOnce) {
  commands->finish();
  begin();
  EXPECT_EQ(events(), (Events{readyEvent(true), state("idle")}));
  EXPECT_TRUE(finished);
}

TEST_F(SessionTest, ReadinessTellsWhetherTheModelIsInstalled) {
  // Other installed locales do not make the en-US model count as installed.
  platform.installed = {"fr-FR", "en-GB"};
  begin();
  EXPECT_EQ(events(), Events{readyEvent(false)});
}

TEST_F(SessionTest, UnsupportedLocale) {
  // Without a supported locale, ready carries ok false and a reason. A prewarm is then silent, a
  // start reports an error, and a stop still answers idle.
  platform.supported.reset();
  begin();
  send("prewarm");
  send("start");
  send("stop");
  EXPECT_EQ(events(), (Events{{{"type", "ready"}, {"ok", false}, {"reason", "locale en-US is not supported"}},
                              error("no supported locale"),
                              state("idle")}));
}

}  // namespace
}  // namespace dictate::testing
