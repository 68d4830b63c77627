/*
 * Drives run through runProgram on a scripted desktop to check the usage text, the accessibility
 * and session-permission gate and the request file it writes, option extraction, the choice of
 * home directory, and the state a run leaves in shared globals. Several tests read globals such as
 * windowOption, sayOption, args, previousFront and activityDir after a run, which each run sets
 * anew.
 */
#include "cli/startup.h"

#include <gtest/gtest.h>

#include "cli/run_for_test.h"
#include "core/paths.h"
#include "core/result.h"
#include "core/run_state.h"

namespace dorv {
namespace {

using platform::scripted::ScriptedDesktop;

// A literal copy of usageText, so any change to the usage lines must be made here too.
const std::string usage =
    "dorv-computer-use apps | windows <app> | screenshot <app> [--window id] [--out png]\n"
    "                  | click <app> (--index n | --at x,y) | type <app> --text s [--index n] [--keys]\n"
    "                  | key <app> <chord> | drag <app> --from x,y --to x,y | open <app> [url]\n"
    "                  | focus <app> [--window id]\n"
    "screenshot, click, type, key and drag take --say \"text\": a subtitle on Dorv's live preview\n";

// The request file under the scripted account's home. It must exist exactly when the gate asks the
// host for setup.
const std::string permissionFile = "/home/user/.dorv/computer-use/needs-permission";

// Help and an empty command line skip the accessibility check, so they print usage even untrusted
// and write no request. The word after "help" is never dispatched.
TEST(Usage, PrintedForHelpNothingAndUnknownWordsEvenWithoutPermission) {
  ScriptedDesktop desktop;
  for (bool trusted : {true, false}) {
    desktop.accessibility.trusted = trusted;
    for (auto words : std::vector<std::vector<std::string>>{{}, {"help"}, {"help", "apps"}}) {
      auto result = runProgram(desktop, words);
      EXPECT_EQ(result.output, usage);
      EXPECT_EQ(result.status, 0);
    }
  }
  EXPECT_FALSE(desktop.system.fileExists(permissionFile));

  desktop.accessibility.trusted = true;
  // Command words are case-sensitive. In "--say hi apps" the first word itself becomes the
  // command, so no "--say" is left for option to take and usage is printed.
  for (auto words : std::vector<std::vector<std::string>>{{"HELP"}, {"Apps"}, {"--say", "hi", "apps"}, {"live2"}}) {
    auto result = runProgram(desktop, words);
    EXPECT_EQ(result.output, usage) << words[0];
    EXPECT_EQ(result.status, 0);
  }
}

// The gate reads the raw first word before any option is taken. So "HELP" and a leading "--say"
// are gated like screenshot, while only apps and windows pass untrusted.
TEST(PermissionGate, RefusesEveryWordButTheListingsAndAsksTheHost) {
  ScriptedDesktop desktop;
  desktop.accessibility.trusted = false;
  desktop.system.now = 1'700'000'000.25;

  for (auto words : std::vector<std::vector<std::string>>{{"HELP"}, {"screenshot", "x"}, {"--say", "hi", "apps"}}) {
    desktop.system.files.clear();
    auto result = runProgram(desktop, words);
    EXPECT_EQ(result.status, 1);
    auto object = Json::parse(result.output);
    EXPECT_EQ(object, (Json{{"ok", false},
                            {"frontmost", "?"},
                            {"error",
                             "Accessibility isn't granted to Dorv, the app that launched this helper. Dorv is "
                             "opening its setup panel; tell the user to grant Accessibility and Screen Recording "
                             "there."}}));
    ASSERT_TRUE(desktop.system.fileExists(permissionFile));
    // The body is the scripted clock in milliseconds: 1'700'000'000.25 s times 1000 gives
    // 1700000000250.0.
    EXPECT_EQ(*desktop.system.readFile(permissionFile, 1024), "{\"at\":1700000000250.0}");
    // The request is staged and renamed into place, so no temporary name may be left behind.
    for (const auto& [path, body] : desktop.system.files) EXPECT_FALSE(path.ends_with(".tmp")) << path;
  }

  desktop.system.files.clear();
  EXPECT_EQ(runProgram(desktop, {"apps"}).status, 0);
  // windows passes the gate and then fails on the unknown name, still writing no request.
  EXPECT_EQ(runProgram(desktop, {"windows", "nothing"}).status, 1);  // fails on the name, not the gate
  EXPECT_FALSE(desktop.system.fileExists(permissionFile));
}

// The staged name is made unwritable, so the replacement fails. No request appears, and the run
// still fails with status 1.
TEST(PermissionGate, AFailedWriteLeavesNoRequestAndStillFails) {
  ScriptedDesktop desktop;
  desktop.accessibility.trusted = false;
  desktop.system.unwritable.insert(permissionFile + ".4242-5eed.tmp");
  EXPECT_EQ(runProgram(desktop, {"click", "x"}).status, 1);
  EXPECT_FALSE(desktop.system.fileExists(permissionFile));
}

TEST(PermissionGate, WhatTheSessionWithholdsStopsTheCommandsThatNeedItAndNamesTheStep) {
  using platform::Permission::input;
  using platform::Permission::screenCapture;
  using platform::Permission::windowList;
  using Setup = platform::PermissionSetup;
  // The grant set every GNOME row withholds; the KDE rows withhold only part of it.
  const unsigned all = windowList | screenCapture | input;
  const std::string capture =
      "KDE Plasma lets Dorv capture windows only once Dorv's desktop file is installed. Dorv is opening its setup "
      "panel; tell the user to run Dorv's install step there, which puts that file in place, then try again.";
  const std::string keys =
      "KDE Plasma lets Dorv send keys and clicks only once Dorv's desktop file is installed. Dorv is opening its "
      "setup panel; tell the user to run Dorv's install step there, which puts that file in place, then try again.";
  const std::string noApp = "No running app matches \"x\". Run `apps` to list them.";
  const std::string extension =
      "GNOME Shell lets Dorv see or operate any window only through Dorv's GNOME Shell extension, ";
  const std::string turnedOff = extension +
                                "which is turned off. Dorv is opening its setup panel; tell the user to enable \"Dorv "
                                "computer use\" in GNOME's Extensions app, then try again.";
  const std::string logIn =
      extension +
      "which GNOME Shell loads only when the user logs in: it was installed or updated since. "
      "Dorv is opening its setup panel; tell the user to log out and log in again, then try again.";
  const std::string missing = extension +
                              "which is not installed for this copy of Dorv or failed to load. Dorv is opening its "
                              "setup panel; tell the user to run Dorv's install step there, then log out and log in "
                              "again, then try again.";
  const std::string locked =
      "GNOME Shell turns Dorv's extension off while the screen is locked, so Dorv can't see or operate any window "
      "now. Tell the user to unlock the screen, then try again.";
  // setup defaults to the KDE desktop-file case, so only the GNOME rows name theirs.
  struct Row {
    unsigned withheld;
    std::vector<std::string> words;
    std::string error;
    Setup setup = Setup::kdeDesktopFile;
  };
  // The open row checks no error, since open needs only the window list and goes on to its own
  // work. The row with nothing withheld reaches the name lookup.
  const Row rows[] = {
      {screenCapture | input, {"screenshot", "x"}, capture},
      {screenCapture | input, {"click", "x", "--index", "0"}, keys},
      {screenCapture | input, {"type", "x", "--text", "a"}, keys},
      {screenCapture | input, {"key", "x", "a"}, keys},
      {screenCapture | input, {"drag", "x", "--from", "1,1", "--to", "2,2"}, keys},
      // What a command does not need is not asked for; the listings, focus and open need nothing.
      {screenCapture, {"click", "x", "--index", "0"}, noApp},
      {input, {"screenshot", "x"}, noApp},
      {screenCapture | input, {"windows", "x"}, noApp},
      {screenCapture | input, {"focus", "x"}, noApp},
      {screenCapture | input, {"open", "x"}, ""},
      {0, {"screenshot", "x"}, noApp},
      // Without GNOME Shell's extension every command stops, the listings too: an empty
      // list would pass for the truth. A locked screen asks for no setup.
      {all, {"windows", "x"}, turnedOff, Setup::gnomeExtensionOff},
      {all, {"apps"}, logIn, Setup::gnomeLogInAgain},
      {all, {"open", "x"}, missing, Setup::gnomeExtensionMissing},
      {all, {"screenshot", "x"}, locked, Setup::gnomeScreenLocked},
  };
  for (const Row& row : rows) {
    ScriptedDesktop desktop;
    desktop.windowServer.withheld = {row.withheld, row.setup};
    auto result = runProgram(desktop, row.words);
    const Json object = Json::parse(result.output);
    if (!row.error.empty()) {
      EXPECT_EQ(object["error"], row.error) << row.words[0] << " " << row.withheld;
    }
    // A request is expected for every gate message except the locked screen, and never for rows
    // that got past the gate.
    const bool asked = row.error == capture || row.error == keys || row.error == turnedOff || row.error == logIn ||
                       row.error == missing;
    EXPECT_EQ(desktop.system.fileExists(permissionFile), asked) << row.words[0] << " " << row.withheld;
  }
}

// option takes the first occurrence of the flag and whatever word follows it. From
// {"a","--index","--at","b","--index","7"} the first call takes "--at" and leaves
// {"a","b","--index","7"}.
TEST(Options, TakeTheFirstPairAndLeaveLoneFlags) {
  ScriptedDesktop desktop;
  args = {"a", "--index", "--at", "b", "--index", "7"};
  EXPECT_EQ(option("--index"), "--at");  // a value is taken even when it looks like a flag
  EXPECT_EQ(args, (std::vector<std::string>{"a", "b", "--index", "7"}));
  EXPECT_EQ(option("--index"), "7");
  EXPECT_EQ(option("--index"), std::nullopt);
  args = {"a", "--out"};
  // A flag in last place has no value, so it is neither taken nor removed.
  EXPECT_EQ(option("--out"), std::nullopt);
  EXPECT_EQ(args, (std::vector<std::string>{"a", "--out"}));
}

// run takes --window and --say before dispatch, wherever they stand, so a listing that ignores
// them still succeeds.
TEST(Options, WindowAndSayAreTakenBeforeDispatchWhereverTheyStand) {
  ScriptedDesktop desktop;
  desktop.workspace.add(7, "Notes");

  // A value that is not a number leaves no window option, but the pair is removed, so "Notes" is
  // still found.
  auto result = runProgram(desktop, {"windows", "--window", "abc", "Notes"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(windowOption, std::nullopt);

  // "+12" parses to 12. Only the first --say pair is taken; the second stays in args.
  runProgram(desktop, {"windows", "Notes", "--window", "+12", "--say", "first", "--say", "second"});
  EXPECT_EQ(windowOption, 12u);
  EXPECT_EQ(sayOption, "first");
  EXPECT_EQ(args, (std::vector<std::string>{"Notes", "--say", "second"}));

  // These fail the parse: one above the uint32 maximum, a negative value, a leading space,
  // trailing text, and an empty value.
  for (auto value : {"4294967296", "-1", " 3", "3x", ""}) {
    runProgram(desktop, {"windows", "Notes", "--window", value});
    EXPECT_EQ(windowOption, std::nullopt) << value;
  }
  // The upper bound is inclusive.
  runProgram(desktop, {"windows", "Notes", "--window", "4294967295"});
  EXPECT_EQ(windowOption, 4294967295u);

  // A lone trailing flag stays behind as a positional argument.
  runProgram(desktop, {"windows", "Notes", "--window"});
  EXPECT_EQ(windowOption, std::nullopt);
  EXPECT_EQ(args, (std::vector<std::string>{"Notes", "--window"}));

  EXPECT_EQ(runProgram(desktop, {"apps", "--window", "3"}).status, 0);
}

// Each key run is untrusted and writes one request under the home run chose. The session's home is
// kept when it is an absolute directory of this user, even reached through a link. An empty,
// relative, foreign or missing one falls back to the account's home.
TEST(Startup, TheHomeIsTheAccountsWhenTheSessionsIsEmptyRelativeOrAnothers) {
  ScriptedDesktop desktop;
  desktop.accessibility.trusted = false;  // every run writes the permission request
  desktop.system.directories.insert({"/srv/me", "/home/other", "/home/user/work"});
  desktop.system.foreign.insert("/home/other");
  desktop.system.links["/home/me"] = "/srv/me";
  const std::pair<std::string, std::string> cases[] = {
      {"/srv/me", "/srv/me"}, {"/home/me", "/home/me"},  // the session's own choice, also through a link
      {"", "/home/user"},     {"work", "/home/user"},   {"/home/other", "/home/user"}, {"/nowhere", "/home/user"},
  };
  for (const auto& [session, home] : cases) {
    desktop.system.home = session;
    desktop.system.files.clear();
    EXPECT_EQ(runProgram(desktop, {"key", "Notes", "escape"}).status, 1) << session;
    EXPECT_TRUE(desktop.system.files.count(home + "/.dorv/computer-use/needs-permission")) << session;
    // Exactly one file is written, so nothing else is created along the way.
    EXPECT_EQ(desktop.system.files.size(), 1u) << session;
  }
  // Without any home directory the run still answers, and nothing lands at the root.
  desktop.system.home = "";
  desktop.system.user.reset();
  desktop.system.files.clear();
  EXPECT_EQ(runProgram(desktop, {"key", "Notes", "escape"}).status, 1);
  EXPECT_EQ(activityDir, "");
  EXPECT_TRUE(desktop.system.files.empty());
  EXPECT_TRUE(desktop.log.starting("mkdir /.dorv").empty());
}

// An acting command records the front application before dispatch, and stoleFocus is cleared even
// when a previous run left it set.
TEST(Startup, RemembersTheFrontApplicationAndStartsWithoutStolenFocus) {
  ScriptedDesktop desktop;
  desktop.workspace.add(7, "Notes");
  desktop.workspace.frontmostPid = 7;
  stoleFocus = true;
  runProgram(desktop, {"key", "Notes", "escape"});
  ASSERT_TRUE(previousFront.has_value());
  EXPECT_EQ(previousFront->processIdentifier, 7);
  EXPECT_FALSE(stoleFocus);
  EXPECT_EQ(command, "key");
  // setPaths derives the activity folder and the windows file from the account home.
  EXPECT_EQ(activityDir, "/home/user/.dorv/computer-use");
  EXPECT_EQ(windowsPath, "/home/user/.dorv/computer-use/windows.json");
}

}  // namespace
}  // namespace dorv
