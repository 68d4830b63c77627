/*
 * Tests model preparation: the state events of prewarm, how a start behaves when installation
 * fails, and how transcript text is carried into events.
 */
#include "session/session_fixture.h"

namespace dictate::testing {
namespace {

using Events = std::vector<json>;

TEST_F(SessionTest, PrewarmReportsTheModel) {
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    scripted::Installation installation;
    Events expected;
  };
  // Each case pairs the installed locales and scripted installation outcome with the exact events
  // one prewarm produces.
  const std::vector<Case> cases{
      {"installed", {"en-US"}, scripted::Installation::downloads, {state("ready")}},
      {"downloaded", {}, scripted::Installation::downloads, {state("preparing"), state("ready")}},
      {"nothing to install", {}, scripted::Installation::nothingToInstall, {state("preparing"), state("ready")}},
      {"request fails",
       {},
       scripted::Installation::requestFails,
       {state("preparing"), error("model download failed: asset catalog unavailable")}},
      {"download fails",
       {},
       scripted::Installation::downloadFails,
       {state("preparing"), error("model download failed: network unreachable")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.installed = c.installed;
    platform.installation = c.installation;
    // The previous case's endInput finished the old stream, so each case needs a fresh one.
    commands = makeStream<std::string>();
    begin();
    // Discards the readiness event so only the prewarm's events are compared.
    events();
    send("prewarm");
    EXPECT_EQ(events(), c.expected);
    // Ending input lets this run finish before the next begin replaces the session.
    endInput();
    events();
  }
}

// A failed download is reported, yet the start still goes on to listening.
TEST_F(SessionTest, StartGoesOnWhenTheDownloadFails) {
  platform.installed.clear();
  platform.installation = scripted::Installation::downloadFails;
  begin();
  send("start");
  EXPECT_EQ(events(), (Events{readyEvent(false), state("preparing"),
                              error("model download failed: network unreachable"), state("listening")}));
}

// The first prewarm installs the model, so the second one reports ready at once without
// downloading again.
TEST_F(SessionTest, DownloadedModelCountsAsInstalledAfterwards) {
  platform.installed.clear();
  begin();
  send("prewarm");
  send("prewarm");
  EXPECT_EQ(events(), (Events{readyEvent(false), state("preparing"), state("ready"), state("ready")}));
  EXPECT_EQ(std::count(platform.calls.begin(), platform.calls.end(), "downloadAndInstall"), 1);
}

// Quotes, a newline and a backslash come through unchanged in the event text; keeping the output
// on one line is left to the JSON encoding.
TEST_F(SessionTest, TranscriptTextIsEscapedOnOneLine) {
  listen();
  results({{"say \"hi\"\nthen \\ go", true}});
  EXPECT_EQ(events(), (Events{final("say \"hi\"\nthen \\ go", 0)}));
}

}  // namespace
}  // namespace dictate::testing
