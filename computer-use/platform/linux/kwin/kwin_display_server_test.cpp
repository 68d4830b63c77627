// The KWin display server against a real headless KWin (scripts/with-kwin.sh), with native
// Wayland and Xwayland windows of the sample application and a native window of the test's own.
// The program is authorised by its desktop file, installed by the harness, except in the
// KWinUnauthorised tests, which run without it.

#include "platform/linux/kwin/kwin_display_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/linux/kwin/kwin_windows.h"
#include "platform/linux/kwin/scripting.h"
#include "platform/linux/wayland/test_support.h"

namespace platform::linux_desktop {
namespace {

using testing::eventually;
using testing::PatternWindow;
using testing::Process;
using testing::atspi::buttonPlace;
using testing::atspi::entryText;
using testing::atspi::focusEntry;
using testing::atspi::labelShown;

// A command's standard output.
std::string output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Native Wayland, or X through Xwayland.
std::unique_ptr<Process> startSample(const std::string& title, bool native) {
  return std::make_unique<Process>(std::vector<std::string>{testing::fixtures().sampleApp, "--title", title},
                                   std::map<std::string, std::string>{{"GDK_BACKEND", native ? "wayland" : "x11"}});
}

std::optional<Toplevel> windowTitled(DisplayServer& server, const std::string& title) {
  auto list = server.toplevels(ToplevelDetail::placement | ToplevelDetail::identity);
  if (list)
    for (const Toplevel& t : list->windows)
      if (t.title == title && t.placement) return t;
  return std::nullopt;
}

Toplevel awaitWindow(DisplayServer& server, const std::string& title) {
  std::optional<Toplevel> found;
  EXPECT_TRUE(eventually([&] { return (found = windowTitled(server, title)).has_value(); })) << title;
  return found.value_or(Toplevel{});
}

// Does to the window with the title what a user would with KWin: `change` is a statement on `w`.
bool changeWindow(const std::string& title, const std::string& change) {
  auto bus = compositor::SessionBus::connect(2);
  if (!bus) return false;
  const std::string body =
      "var all = workspace.clientList();\n"
      "for (var i = 0; i < all.length; ++i) {\n"
      "  var w = all[i];\n"
      "  if (w.caption == \"" +
      title + "\") { " + change +
      "; answer(\"done\"); }\n"
      "}\n"
      "answer(\"none\");\n";
  return kwin::runScript(*bus, body, compositor::deadlineIn(2)) == "done";
}

class KWinSession : public ::testing::Test {
 protected:
  void SetUp() override {
    server = makeKWinDisplayServer(nullptr);
    server->startConnecting();
    ASSERT_TRUE(server->answers());
  }
  std::unique_ptr<DisplayServer> server;
};

TEST_F(KWinSession, ListsNativeAndXwaylandWindowsWithTheirPlaceAndActivatesEach) {
  auto native = startSample("Native Sample", true);
  auto x = startSample("X Sample", false);
  const Toplevel n = awaitWindow(*server, "Native Sample");
  const Toplevel xw = awaitWindow(*server, "X Sample");

  EXPECT_EQ(n.pid, native->pid);
  EXPECT_EQ(xw.pid, x->pid);
  // The kinds' numbers cannot meet: X ids have their top three bits clear.
  EXPECT_TRUE(kwin::isNativeWindowId(n.id));
  EXPECT_LT(xw.id, 1u << 29);
  EXPECT_EQ(n.identity.className, "dorv-sample-app");
  EXPECT_EQ(n.identity.applicationId, "dorv-sample-app");
  // KWin lowercases WM_CLASS (the X side, when there is one, tells it as it is).
  EXPECT_EQ(xw.identity.className, "dorv-sample-app");
  EXPECT_EQ(xw.identity.instance, "dorv-sample-app");
  for (const Toplevel& t : {n, xw}) {
    EXPECT_TRUE(t.shown);
    EXPECT_EQ(t.layer, WindowLayer::normal);
    const Placement& p = *t.placement;
    EXPECT_GT(p.frame.size.width, 50);
    EXPECT_GT(p.frame.size.height, 50);
    EXPECT_EQ(p.content, p.frame);
    EXPECT_EQ(server->toplevel(t.id)->title, t.title);
    EXPECT_EQ(server->toplevel(t.id)->placement->frame, p.frame);
  }

  // Activating one moves the focus to it, and to the other and back: an X client takes it a
  // while after KWin gave it.
  ASSERT_TRUE(server->activate(xw.id));
  ASSERT_TRUE(eventually([&] { return server->activeWindow() == xw.id; }, 2));
  const auto started = std::chrono::steady_clock::now();
  const auto list = server->toplevels(ToplevelDetail::placement | ToplevelDetail::identity);
  std::cout << "window list: " << millisSince(started) << " ms\n";
  ASSERT_TRUE(list);
  EXPECT_EQ(list->windows.front().id, xw.id) << "the active window is in front";
  ASSERT_TRUE(server->activate(n.id));
  EXPECT_TRUE(server->awaitSettled(2));
  EXPECT_EQ(server->activeWindow(), n.id);
  EXPECT_EQ(server->toplevels(0)->windows.front().id, n.id);
  ASSERT_TRUE(server->activate(xw.id));
  EXPECT_TRUE(eventually([&] { return server->activeWindow() == xw.id; }, 2));

  // Minimised: not shown, with its reason; activation brings it back.
  ASSERT_TRUE(changeWindow("Native Sample", "w.minimized = true"));
  EXPECT_FALSE(server->toplevel(n.id)->shown);
  EXPECT_EQ(server->hiddenReason(n.id), HiddenReason::minimised);
  ASSERT_TRUE(server->activate(n.id));
  EXPECT_TRUE(eventually([&] { return server->toplevel(n.id)->shown && server->activeWindow() == n.id; }, 2));
  EXPECT_EQ(server->hiddenReason(n.id), HiddenReason::unknown);
}

// The capture is compared with what the window draws: red left half, blue right half.
TEST_F(KWinSession, CapturesANativeWindowAtOnePixelPerPointAlsoWhenAnotherCoversIt) {
  PatternWindow pattern("Pattern");
  const Toplevel p = awaitWindow(*server, "Pattern");
  ASSERT_TRUE(eventually([&] { return pattern.shown(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its last configure drawn
  server->prepareCapture();
  const Rect frame = server->toplevel(p.id)->placement->frame;

  auto check = [&](const char* when) {
    const auto started = std::chrono::steady_clock::now();
    auto pixels = server->windowPixels(p.id, 5);
    std::cout << "capture " << when << ": " << millisSince(started) << " ms\n";
    ASSERT_TRUE(pixels) << when;
    EXPECT_EQ(pixels->width, std::lround(frame.size.width)) << when;
    EXPECT_EQ(pixels->height, std::lround(frame.size.height)) << when;
    auto at = [&](int x, int y) {
      return *reinterpret_cast<const uint32_t*>(pixels->data + y * pixels->stride + x * 4) & 0xffffff;
    };
    const int w = pixels->width, h = pixels->height, middle = w / 2;
    for (int y : {1, h / 2, h - 2}) {
      for (int x : {1, middle / 2, middle - 3}) EXPECT_EQ(at(x, y), PatternWindow::left & 0xffffff) << when;
      for (int x : {middle + 2, middle + middle / 2, w - 2})
        EXPECT_EQ(at(x, y), PatternWindow::right & 0xffffff) << when;
    }
  };
  check("shown");

  // Another window over the whole of it: still its own pixels.
  auto cover = startSample("Cover", true);
  const Toplevel c = awaitWindow(*server, "Cover");
  ASSERT_TRUE(changeWindow("Cover", "w.frameGeometry = {x: " + std::to_string(frame.origin.x - 20) +
                                        ", y: " + std::to_string(frame.origin.y - 20) +
                                        ", width: " + std::to_string(frame.size.width + 40) +
                                        ", height: " + std::to_string(frame.size.height + 40) + "}"));
  ASSERT_TRUE(eventually([&] {
    auto list = server->toplevels(ToplevelDetail::placement);
    return list && list->windows.front().id == c.id &&
           list->windows.front().placement->frame.size.width > frame.size.width;
  }));
  check("covered");

  // An Xwayland window's frame, without the shadow its toolkit draws around it (gtk3-demo's
  // header bar makes GTK draw the window's edges itself).
  Process demo({"/usr/bin/gtk3-demo"}, {{"GDK_BACKEND", "x11"}});
  std::optional<Toplevel> xw;
  ASSERT_TRUE(eventually([&] {
    auto list = server->toplevels(ToplevelDetail::placement);
    if (list)
      for (const Toplevel& t : list->windows)
        if (t.pid == demo.pid && t.placement) xw = t;
    return xw.has_value();
  }));
  EXPECT_GT(xw->placement->client.size.width, xw->placement->frame.size.width);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto pixels = server->windowPixels(xw->id, 5);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, std::lround(xw->placement->frame.size.width));
  EXPECT_EQ(pixels->height, std::lround(xw->placement->frame.size.height));
  // Its corners are rounded, its edges not: the frame's edge is the window's, not its shadow.
  const uint32_t edge = *reinterpret_cast<const uint32_t*>(pixels->data + (pixels->height / 2) * pixels->stride);
  EXPECT_EQ(edge >> 24, 0xffu);
  EXPECT_EQ(server->missingPermissions(Permission::screenCapture | Permission::input).permissions, 0u);
}

TEST_F(KWinSession, TypesUnicodeTextAndAChordIntoANativeEntryAndGivesTheUserTheirClipboardBack) {
  auto sample = startSample("Typing", true);
  const Toplevel target = awaitWindow(*server, "Typing");
  auto other = startSample("Other", true);
  const Toplevel user = awaitWindow(*server, "Other");
  ASSERT_TRUE(eventually([&] { return server->activeWindow() == user.id; }));
  ASSERT_TRUE(eventually([&] { return focusEntry(sample->pid); }));
  // The user's clipboard (wl-copy offers a text as five types), which the characters no key of
  // the layout (US) types pass through.
  ASSERT_EQ(std::system("printf 'user words' | wl-copy"), 0);
  ASSERT_TRUE(eventually([] { return output("wl-paste --no-newline 2>/dev/null") == "user words"; }));
  const std::string userTypes = output("wl-paste --list-types");

  const InputTarget to{sample->pid, target.id, false, false};
  const std::u32string text = U"Héllo wörld ✓ 日本 @ 42";
  const auto started = std::chrono::steady_clock::now();
  for (char32_t c : text) EXPECT_TRUE(server->typeCharacter(to, c < 0x100 ? c : 0x1000000 | c));
  std::cout << "typing " << text.size() << " characters, 6 pasted: " << millisSince(started) << " ms\n";
  // Only the target was given the focus, and it keeps it until the core gives the user's back.
  EXPECT_EQ(server->activeWindow(), target.id);
  EXPECT_TRUE(eventually([&] { return entryText(sample->pid) == "Héllo wörld ✓ 日本 @ 42"; }, 3))
      << *entryText(sample->pid);
  EXPECT_EQ(output("wl-paste --list-types"), userTypes);
  EXPECT_EQ(output("wl-paste --no-newline"), "user words");

  // ctrl+a selects all, which the next character replaces.
  ASSERT_TRUE(server->key(to, 'a', Modifier::control, true));
  ASSERT_TRUE(server->key(to, 'a', Modifier::control, false));
  ASSERT_TRUE(server->typeCharacter(to, 'x'));
  EXPECT_TRUE(eventually([&] { return entryText(sample->pid) == "x"; }, 3)) << *entryText(sample->pid);

  ASSERT_TRUE(server->activate(user.id));
  EXPECT_TRUE(eventually([&] { return server->activeWindow() == user.id; }, 2));
}

TEST_F(KWinSession, PointerPressesAButtonOfANativeWindowThatDidNotHaveTheFocus) {
  auto sample = startSample("Clicking", true);
  const Toplevel target = awaitWindow(*server, "Clicking");
  auto other = startSample("User", true);
  const Toplevel user = awaitWindow(*server, "User");
  ASSERT_TRUE(eventually([&] { return server->activeWindow() == user.id; }));
  std::optional<testing::atspi::ButtonPlace> place;
  ASSERT_TRUE(eventually([&] { return (place = buttonPlace(sample->pid, "Press me")).has_value(); }));

  // A native client's coordinates start at its surface: screen = buffer origin + extents.
  const Placement placement = *server->toplevel(target.id)->placement;
  const Point at{placement.client.origin.x + place->button.origin.x + place->button.size.width / 2,
                 placement.client.origin.y + place->button.origin.y + place->button.size.height / 2};
  const Point inFrame{at.x - placement.frame.origin.x, at.y - placement.frame.origin.y};
  const InputTarget to{sample->pid, target.id, false, false};
  for (int click = 1; click <= 3; ++click) {
    const auto started = std::chrono::steady_clock::now();
    server->pointer(PointerInput{to, PointerAction::move, at, inFrame, click});
    server->pointer(PointerInput{to, PointerAction::press, at, inFrame, click});
    server->pointer(PointerInput{to, PointerAction::release, at, inFrame, click});
    std::cout << "click " << click << ": " << millisSince(started) << " ms\n";
    EXPECT_TRUE(eventually([&] { return labelShown(sample->pid, "Pressed " + std::to_string(click)); }, 3)) << click;
    EXPECT_EQ(server->activeWindow(), target.id);
    ASSERT_TRUE(server->activate(user.id));
    EXPECT_TRUE(eventually([&] { return server->activeWindow() == user.id; }, 2));
  }
}

TEST(KWinFaults, ASilentKWinAMissingWaylandDisplayAndAClosedWindowGiveAbsenceWithinTheLimits) {
  auto timed = [](const std::function<void()>& body) {
    auto started = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  auto server = makeKWinDisplayServer(nullptr);
  ASSERT_TRUE(server->answers());

  // A window that has closed.
  uint32_t gone = 0;
  {
    auto sample = startSample("Closing", true);
    gone = awaitWindow(*server, "Closing").id;
  }
  ASSERT_TRUE(eventually([&] { return !server->toplevel(gone); }));
  EXPECT_FALSE(server->activate(gone));
  EXPECT_FALSE(server->windowPixels(gone, 1));
  EXPECT_EQ(server->hiddenReason(gone), HiddenReason::unknown);
  server->pointer(PointerInput{{0, gone, false, false}, PointerAction::press, {10, 10}, {10, 10}, 1});
  EXPECT_TRUE(server->typeCharacter({0, gone, false, false}, 'a'));

  // No Wayland display: no input, and no wait for it.
  auto sample = startSample("Still", true);
  const Toplevel still = awaitWindow(*server, "Still");
  const std::string display = std::getenv("WAYLAND_DISPLAY");
  setenv("WAYLAND_DISPLAY", "wayland-missing", 1);
  auto blind = makeKWinDisplayServer(nullptr);
  EXPECT_LT(timed([&] {
              EXPECT_TRUE(blind->key({sample->pid, still.id, false, false}, 'a', 0, true));
              EXPECT_TRUE(blind->key({sample->pid, still.id, false, false}, 'a', 0, false));
            }),
            2.0);
  setenv("WAYLAND_DISPLAY", display.c_str(), 1);

  // KWin stopped: nothing answers, and every call gives up within its limit.
  auto bus = compositor::SessionBus::connect(2);
  ASSERT_TRUE(bus);
  compositor::Message owner = compositor::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetConnectionUnixProcessID");
  const char* kwinName = "org.kde.KWin";
  dbus_message_append_args(owner.get(), DBUS_TYPE_STRING, &kwinName, DBUS_TYPE_INVALID);
  compositor::Message reply = bus->call(owner.get(), compositor::deadlineIn(2));
  dbus_uint32_t kwinPid = 0;
  ASSERT_TRUE(reply && dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &kwinPid, DBUS_TYPE_INVALID));
  ASSERT_EQ(kill(static_cast<pid_t>(kwinPid), SIGSTOP), 0);
  auto silent = makeKWinDisplayServer(nullptr);
  const double seconds = timed([&] {
    EXPECT_FALSE(silent->answers());
    EXPECT_FALSE(silent->toplevels(0));
    EXPECT_FALSE(server->toplevels(0));
    EXPECT_FALSE(server->windowPixels(still.id, 1));
  });
  kill(static_cast<pid_t>(kwinPid), SIGCONT);
  // Connecting (3 s), a list (2 s, and half a second to unload), a capture (1 s).
  EXPECT_LT(seconds, 8.0);
  EXPECT_TRUE(eventually([&] { return server->toplevel(still.id).has_value(); }));
}

// Run without the desktop file: KWin lists windows to any script, but refuses capture and input.
TEST(KWinUnauthorised, CaptureAndInputAreRefusedAndToldApart) {
  auto server = makeKWinDisplayServer(nullptr);
  ASSERT_TRUE(server->answers());
  auto sample = startSample("Refused", true);
  const Toplevel window = awaitWindow(*server, "Refused");
  EXPECT_FALSE(server->windowPixels(window.id, 2));
  const MissingPermissions missing = server->missingPermissions(Permission::screenCapture | Permission::input);
  EXPECT_EQ(missing.permissions, Permission::screenCapture | Permission::input);
  EXPECT_EQ(missing.setup, PermissionSetup::kdeDesktopFile);
  EXPECT_EQ(server->missingPermissions(Permission::input).permissions, Permission::input);
  ASSERT_TRUE(eventually([&] { return focusEntry(sample->pid); }));
  server->typeCharacter({sample->pid, window.id, false, false}, 'a');
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(entryText(sample->pid), "");
}

}  // namespace
}  // namespace platform::linux_desktop

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--sample-app") platform::linux_desktop::testing::fixtures().sampleApp = argv[i + 1];
  return RUN_ALL_TESTS();
}
