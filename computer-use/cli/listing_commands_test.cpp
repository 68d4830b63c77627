/*
 * Checks the apps and windows listings against a scripted desktop. Each test fills the desktop's
 * workspace and window server, runs the program through runProgram with an argument list, and
 * compares the parsed JSON output, and sometimes the exit status, with whole expected objects.
 */
#include <gtest/gtest.h>

#include "cli/run_for_test.h"
#include "core/result.h"

namespace dorv {
namespace {

using platform::ActivationPolicy;
using platform::scripted::ScriptedDesktop;

// The argument is quoted into the message as given, inner quotes included. With no frontmost
// application set, the frontmost field reads "?".
TEST(AppResolution, NoMatchFailsNamingTheArgumentExactly) {
  ScriptedDesktop desktop;
  auto result = runProgram(desktop, {"windows", "Safar \"x\""});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Json::parse(result.output),
            (Json{{"ok", false},
                  {"frontmost", "?"},
                  {"error", "No running app matches \"Safar \"x\"\". Run `apps` to list them."}}));
  // A windows command with no application word fails with its own message rather than the no-match
  // one.
  result = runProgram(desktop, {"windows"});
  EXPECT_EQ(Json::parse(result.output)["error"], "windows needs an app");
}

TEST(Listing, AppsShowsRegularApplicationsWithTheirWindowCounts) {
  ScriptedDesktop desktop;
  // add returns a reference, so the application can be edited after it is registered.
  auto& notes = desktop.workspace.add(7, "Notes", "org.notes");
  notes.bundlePath = "/usr/share/applications/org.notes.desktop";
  // An accessory-policy application is left out of the apps list even though it owns window 80;
  // only pids 7 and 9 are expected.
  desktop.workspace.add(8, "Agent", "org.agent", ActivationPolicy::accessory);
  auto& bare = desktop.workspace.add(9, "Bare");
  // With no bundle identifier and no bundle path, both fields come out as empty strings.
  bare.bundleIdentifier.reset();
  // The fractional origin is cut toward zero in the windows output: -100.5 becomes -100 and 99.9
  // becomes 99.
  desktop.windowServer.addWindow(7, 70, {{-100.5, 99.9}, {640, 480}}, "Note \"1\"", true);
  // This untitled window that is not on screen is neither counted nor listed, so Notes shows 1
  // window out of 2.
  desktop.windowServer.addWindow(7, 71, {{0, 0}, {40, 40}});
  desktop.windowServer.addWindow(8, 80, {{0, 0}, {300, 300}});
  desktop.workspace.frontmostPid = 7;

  // A word after "apps" is ignored.
  auto apps = Json::parse(runProgram(desktop, {"apps", "ignored"}).output);
  EXPECT_EQ(apps, (Json{{"ok", true},
                        {"frontmost", "Notes"},
                        {"apps",
                         {{{"pid", 7},
                           {"name", "Notes"},
                           {"bundleId", "org.notes"},
                           {"path", "/usr/share/applications/org.notes.desktop"},
                           {"windows", 1}},
                          {{"pid", 9}, {"name", "Bare"}, {"bundleId", ""}, {"path", ""}, {"windows", 0}}}}}));

  // The lower-case "notes" still resolves to Notes, and the extra word changes nothing.
  auto windows = Json::parse(runProgram(desktop, {"windows", "notes", "extra"}).output);
  EXPECT_EQ(windows,
            (Json{{"ok", true},
                  {"frontmost", "Notes"},
                  {"app", "Notes"},
                  {"windows",
                   {{{"id", 70}, {"title", "Note \"1\""}, {"onScreen", true}, {"frame", {-100, 99, 640, 480}}}}}}));
  // A pid given as a number resolves even to the accessory application that apps leaves out.
  EXPECT_EQ(Json::parse(runProgram(desktop, {"windows", "8"}).output)["windows"].size(), 1u);
  // An application without windows gives an empty array, not a failure.
  EXPECT_EQ(Json::parse(runProgram(desktop, {"windows", "9"}).output)["windows"], Json::array());
}

}  // namespace
}  // namespace dorv
