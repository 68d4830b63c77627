// The GNOME display server against a real headless GNOME Shell (scripts/with-gnome.sh) with the
// project's extension serving the test program, with native Wayland and Xwayland windows of the
// sample application and a native window of the test's own; the GnomeWithoutExtension tests run
// with the extension installed but not enabled.

#include "platform/linux/gnome/gnome_display_server.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/linux/gnome/gnome_windows.h"
#include "platform/linux/gnome/shell_extension.h"
#include "platform/linux/gnome/test_clipboard.h"
#include "platform/linux/wayland/test_support.h"

namespace platform::linux_desktop {
namespace {

using testing::eventually;
using testing::PatternWindow;
using testing::Process;
using testing::readXClipboard;
using testing::XClipboard;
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

// Once it has its size and has drawn itself: the shell lists a window before either, and maps it
// on top of the others only then.
Toplevel awaitWindow(DisplayServer& server, const std::string& title) {
  // The shell may map a window at the origin and place it a frame later: a window is in its
  // place once two reads agree.
  std::optional<Toplevel> found;
  std::optional<Rect> lastFrame;
  EXPECT_TRUE(eventually([&] {
    found = windowTitled(server, title);
    if (!found || !found->shown || found->placement->frame.size.width <= 0) return false;
    const bool placed = lastFrame == found->placement->frame;
    lastFrame = found->placement->frame;
    return placed && server.windowPixels(found->id, 1).has_value();
  })) << title;
  return found.value_or(Toplevel{});
}

// What a user does to an X window through the window manager, by xdotool.
bool xdotool(const std::string& arguments) {
  return std::system(("xdotool " + arguments + " 2>/dev/null").c_str()) == 0;
}

uint32_t pixelAt(const Pixels& pixels, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(pixels.data + y * pixels.stride + x * 4);
}

class GnomeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    server = makeGnomeDisplayServer(nullptr);
    server->startConnecting();
    ASSERT_TRUE(server->answers());
    EXPECT_EQ(server->extensionProblem(), ExtensionProblem::none);
    EXPECT_EQ(server->missingPermissions(Permission::windowList | Permission::input).permissions, 0u);
  }
  std::unique_ptr<GnomeDisplayServer> server;
};

TEST_F(GnomeSession, ListsNativeAndXwaylandWindowsWithTheirPlaceAndActivatesEach) {
  auto native = startSample("Native Sample", true);
  auto x = startSample("X Sample", false);
  const Toplevel n = awaitWindow(*server, "Native Sample");
  const Toplevel xw = awaitWindow(*server, "X Sample");

  EXPECT_EQ(n.pid, native->pid);
  EXPECT_EQ(xw.pid, x->pid);
  // The kinds' numbers cannot meet: X ids have their top three bits clear.
  EXPECT_TRUE(gnome::isNativeWindowId(n.id));
  EXPECT_LT(xw.id, 1u << 29);
  EXPECT_EQ(n.identity.className, "dorv-sample-app");
  EXPECT_EQ(n.identity.applicationId, "dorv-sample-app");
  EXPECT_EQ(xw.identity.className, "Dorv-sample-app");
  EXPECT_EQ(xw.identity.instance, "dorv-sample-app");
  for (const Toplevel& t : {n, xw}) {
    EXPECT_EQ(t.layer, WindowLayer::normal);
    EXPECT_GT(t.placement->frame.size.height, 50);
    EXPECT_EQ(server->toplevel(t.id)->placement->frame, t.placement->frame);
  }
  // On Wayland GTK draws the decoration and a shadow around it: its buffer holds the frame.
  const Placement& np = *n.placement;
  EXPECT_GT(np.client.size.width, np.frame.size.width);
  EXPECT_EQ(np.content, np.frame);
  // On X the shell decorates a window without a header bar: the client's window is inside.
  const Placement& xp = *xw.placement;
  EXPECT_EQ(xp.client, xp.content);
  EXPECT_GT(xp.content.origin.y, xp.frame.origin.y);
  EXPECT_LT(xp.content.size.height, xp.frame.size.height);

  // Activating one moves the focus to it, and to the other and back.
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(server->activate(xw.id));
  ASSERT_TRUE(eventually([&] { return server->activeWindow() == xw.id; }, 2));
  std::cout << "activation until active: " << millisSince(started) << " ms\n";
  started = std::chrono::steady_clock::now();
  const auto list = server->toplevels(ToplevelDetail::placement | ToplevelDetail::identity);
  std::cout << "window list: " << millisSince(started) << " ms\n";
  ASSERT_TRUE(list);
  EXPECT_EQ(list->windows.front().id, xw.id) << "the active window is in front";
  ASSERT_TRUE(server->activate(n.id));
  EXPECT_TRUE(server->awaitSettled(2));
  EXPECT_EQ(server->activeWindow(), n.id);
  EXPECT_EQ(server->toplevels(0)->windows.front().id, n.id);

  // Minimised: not shown, with its reason; activation brings it back.
  ASSERT_TRUE(xdotool("windowminimize --sync " + std::to_string(xw.id)));
  EXPECT_TRUE(eventually([&] { return !server->toplevel(xw.id)->shown; }, 2));
  EXPECT_EQ(server->hiddenReason(xw.id), HiddenReason::minimised);
  ASSERT_TRUE(server->activate(xw.id));
  EXPECT_TRUE(eventually([&] { return server->toplevel(xw.id)->shown && server->activeWindow() == xw.id; }, 2));
  EXPECT_EQ(server->hiddenReason(xw.id), HiddenReason::unknown);
}

// The capture is compared with what the window draws: red left half, blue right half.
TEST_F(GnomeSession, CapturesNativeAndXwaylandWindowsAtOnePixelPerPointAlsoWhenCovered) {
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
    const int w = pixels->width, h = pixels->height, middle = w / 2;
    for (int y : {1, h / 2, h - 2}) {
      for (int x : {1, middle / 2, middle - 3}) EXPECT_EQ(pixelAt(*pixels, x, y), PatternWindow::left) << when;
      for (int x : {middle + 2, middle + middle / 2, w - 2})
        EXPECT_EQ(pixelAt(*pixels, x, y), PatternWindow::right) << when;
    }
  };
  check("shown");

  // An Xwayland window's frame: the shell's decoration around it, no shadow.
  auto cover = startSample("Cover", false);
  const Toplevel c = awaitWindow(*server, "Cover");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // drawn at its size
  auto pixels = server->windowPixels(c.id, 5);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, std::lround(c.placement->frame.size.width));
  EXPECT_EQ(pixels->height, std::lround(c.placement->frame.size.height));
  EXPECT_EQ(pixelAt(*pixels, 0, pixels->height / 2) >> 24, 0xffu);

  // The X window over the whole of it, as a user would move it there: still its own pixels.
  ASSERT_TRUE(xdotool("windowsize --sync " + std::to_string(c.id) + " " + std::to_string(frame.size.width + 200) + " " +
                      std::to_string(frame.size.height + 200)));
  ASSERT_TRUE(xdotool("windowmove --sync " + std::to_string(c.id) + " " + std::to_string(frame.origin.x - 100) + " " +
                      std::to_string(frame.origin.y - 100)));
  ASSERT_TRUE(server->activate(c.id));
  ASSERT_TRUE(eventually([&] {
    auto list = server->toplevels(ToplevelDetail::placement);
    if (!list || list->windows.front().id != c.id) return false;
    const Rect& over = list->windows.front().placement->frame;
    return over.origin.x <= frame.origin.x && over.origin.y <= frame.origin.y &&
           over.origin.x + over.size.width >= frame.origin.x + frame.size.width &&
           over.origin.y + over.size.height >= frame.origin.y + frame.size.height;
  }));
  check("covered");
}

TEST_F(GnomeSession, TypesUnicodeTextAndAChordIntoANativeEntryWithoutTheClipboard) {
  auto sample = startSample("Typing", true);
  const Toplevel target = awaitWindow(*server, "Typing");
  XClipboard clipboard(std::map<std::string, std::string>{{"UTF8_STRING", "user words"}});
  ASSERT_TRUE(clipboard.owned());
  auto other = startSample("Other", true);
  const Toplevel user = awaitWindow(*server, "Other");
  ASSERT_TRUE(server->activate(user.id));
  ASSERT_TRUE(eventually([&] { return server->activeWindow() == user.id; }));
  ASSERT_TRUE(eventually([&] { return focusEntry(sample->pid); }));

  const InputTarget to{sample->pid, target.id, false, false};
  const std::u32string text = U"Héllo wörld ✓ 日本 @ 42";
  const auto started = std::chrono::steady_clock::now();
  for (char32_t c : text) EXPECT_TRUE(server->typeCharacter(to, c < 0x100 ? c : 0x1000000 | c));
  std::cout << "typing " << text.size() << " characters, 6 off the layout: " << millisSince(started) << " ms\n";
  // Only the target was given the focus, and it keeps it until the core gives the user's back.
  EXPECT_EQ(server->activeWindow(), target.id);
  EXPECT_TRUE(eventually([&] { return entryText(sample->pid) == "Héllo wörld ✓ 日本 @ 42"; }, 3))
      << *entryText(sample->pid);
  // The input method took the characters off the layout: the user's clipboard was not touched.
  EXPECT_TRUE(clipboard.owned());

  // ctrl+a selects all, which the next character replaces.
  ASSERT_TRUE(server->key(to, 'a', Modifier::control, true));
  ASSERT_TRUE(server->key(to, 'a', Modifier::control, false));
  ASSERT_TRUE(server->typeCharacter(to, 'x'));
  EXPECT_TRUE(eventually([&] { return entryText(sample->pid) == "x"; }, 3)) << *entryText(sample->pid);

  ASSERT_TRUE(server->activate(user.id));
  EXPECT_TRUE(eventually([&] { return server->activeWindow() == user.id; }, 2));
}

// An X client takes no text from the shell's input method: the clipboard carries what no key types.
TEST_F(GnomeSession, PastesCharactersOffTheLayoutIntoAnXwaylandEntryAndGivesTheUserTheirClipboardBack) {
  // The user's clipboard: a text in two forms and bytes that are no text.
  const std::map<std::string, std::string> user{{"UTF8_STRING", "user wörds"},
                                                {"text/html", "<b>user</b> wörds"},
                                                {"application/x-dorv-user", std::string("\0\x01\xff", 3)}};
  XClipboard clipboard(user);
  ASSERT_TRUE(clipboard.owned());
  ASSERT_EQ(readXClipboard("text/html"), user.at("text/html"));
  auto sample = startSample("Pasting", false);
  const Toplevel target = awaitWindow(*server, "Pasting");
  ASSERT_TRUE(eventually([&] { return focusEntry(sample->pid); }));

  const InputTarget to{sample->pid, target.id, false, false};
  const std::u32string text = U"aé日b";
  const auto started = std::chrono::steady_clock::now();
  for (char32_t c : text) EXPECT_TRUE(server->typeCharacter(to, c < 0x100 ? c : 0x1000000 | c));
  std::cout << "typing " << text.size() << " characters, 2 pasted: " << millisSince(started) << " ms\n";
  EXPECT_TRUE(eventually([&] { return entryText(sample->pid) == "aé日b"; }, 3)) << *entryText(sample->pid);
  // Given back whole, served by the extension now that the user's application has lost it.
  EXPECT_FALSE(clipboard.owned());
  const std::string targets = readXClipboard("TARGETS").value_or("");
  for (const auto& [type, bytes] : user) {
    EXPECT_NE(targets.find(type + "\n"), std::string::npos) << type << " in " << targets;
    EXPECT_EQ(readXClipboard(type), bytes) << type;
  }
}

TEST_F(GnomeSession, PointerPressesAButtonOfANativeWindowThatDidNotHaveTheFocus) {
  auto sample = startSample("Clicking", true);
  const Toplevel target = awaitWindow(*server, "Clicking");
  auto other = startSample("User", true);
  const Toplevel user = awaitWindow(*server, "User");
  std::optional<testing::atspi::ButtonPlace> place;
  ASSERT_TRUE(eventually([&] { return (place = buttonPlace(sample->pid, "Press me")).has_value(); }));

  const InputTarget to{sample->pid, target.id, false, false};
  for (int click = 1; click <= 3; ++click) {
    ASSERT_TRUE(server->activate(user.id));
    ASSERT_TRUE(eventually([&] { return server->activeWindow() == user.id; }, 2));
    // A native client's coordinates start at its buffer: screen = buffer origin + extents. The
    // window moves when the user's window covers it and the shell places it again.
    const Placement placement = *server->toplevel(target.id)->placement;
    const Point at{placement.client.origin.x + place->button.origin.x + place->button.size.width / 2,
                   placement.client.origin.y + place->button.origin.y + place->button.size.height / 2};
    const Point inFrame{at.x - placement.frame.origin.x, at.y - placement.frame.origin.y};
    const auto started = std::chrono::steady_clock::now();
    server->pointer(PointerInput{to, PointerAction::move, at, inFrame, click});
    server->pointer(PointerInput{to, PointerAction::press, at, inFrame, click});
    server->pointer(PointerInput{to, PointerAction::release, at, inFrame, click});
    std::cout << "click " << click << ": " << millisSince(started) << " ms\n";
    EXPECT_TRUE(eventually([&] { return labelShown(sample->pid, "Pressed " + std::to_string(click)); }, 3)) << click;
    EXPECT_EQ(server->activeWindow(), target.id);
  }
}

TEST(GnomeFaults, AStoppedShellAClosedWindowAndAnotherProgramGetAbsenceOrRefusal) {
  auto timed = [](const std::function<void()>& body) {
    auto started = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  auto server = makeGnomeDisplayServer(nullptr);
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

  // Any program but the one installed beside the extension is refused.
  EXPECT_NE(output("gdbus call --session --dest org.gnome.Shell --object-path /org/dorv/ComputerUse --method "
                   "org.dorv.ComputerUse.Shell.Windows 2>&1")
                .find("AccessDenied"),
            std::string::npos);

  // The shell stopped: nothing answers, and every call gives up within its limit.
  auto bus = gnome::SessionBus::connect(2);
  ASSERT_TRUE(bus);
  compositor::Message owner = compositor::methodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetConnectionUnixProcessID");
  const char* shellName = "org.gnome.Shell";
  dbus_message_append_args(owner.get(), DBUS_TYPE_STRING, &shellName, DBUS_TYPE_INVALID);
  compositor::Message reply = bus->call(owner.get(), gnome::deadlineIn(2));
  dbus_uint32_t shellPid = 0;
  ASSERT_TRUE(reply && dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &shellPid, DBUS_TYPE_INVALID));
  auto still = startSample("Still", true);
  const Toplevel window = awaitWindow(*server, "Still");
  ASSERT_EQ(kill(static_cast<pid_t>(shellPid), SIGSTOP), 0);
  auto silent = makeGnomeDisplayServer(nullptr);
  const double seconds = timed([&] {
    EXPECT_FALSE(silent->answers());
    EXPECT_EQ(silent->extensionProblem(), ExtensionProblem::none);
    EXPECT_FALSE(server->toplevels(0));
    EXPECT_FALSE(server->windowPixels(window.id, 1));
  });
  kill(static_cast<pid_t>(shellPid), SIGCONT);
  // Connecting (3 s), a list (2 s), a capture (1 s).
  EXPECT_LT(seconds, 7.0);
  EXPECT_TRUE(eventually([&] { return server->toplevel(window.id).has_value(); }));
}

// Run with the extension installed but not enabled: the shell runs, nothing serves the run, and
// the run tells why.
// The shell answers, so the run reaches the permission gate, which every permission stops at.
TEST(GnomeWithoutExtension, NothingIsServedAndTheRunTellsTheExtensionIsNotEnabled) {
  auto server = makeGnomeDisplayServer(nullptr);
  auto sample = startSample("Unserved", true);
  EXPECT_TRUE(server->answers());
  EXPECT_FALSE(server->toplevels(ToplevelDetail::placement));
  EXPECT_FALSE(server->activeWindow());
  EXPECT_EQ(server->extensionProblem(), ExtensionProblem::disabled);
  const unsigned all = Permission::windowList | Permission::screenCapture | Permission::input;
  const MissingPermissions missing = server->missingPermissions(all);
  EXPECT_EQ(missing.permissions, all);
  EXPECT_EQ(missing.setup, PermissionSetup::gnomeExtensionOff);
}

}  // namespace
}  // namespace platform::linux_desktop

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--sample-app") platform::linux_desktop::testing::fixtures().sampleApp = argv[i + 1];
  return RUN_ALL_TESTS();
}
