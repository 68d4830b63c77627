// The sway display server against a real headless sway (scripts/with-sway.sh), with native
// Wayland and Xwayland windows of the sample application and a native window of the test's own.

#include "platform/linux/wlroots/sway_display_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "platform/linux/wayland/session.h"
#include "platform/linux/wayland/test_support.h"
#include "platform/linux/sway/sway_ipc.h"
#include "platform/linux/wlroots/sway_tree.h"
#include "platform/linux/wlroots/virtual_input.h"

namespace platform::linux_desktop {
namespace {

using testing::eventually;
using testing::PatternWindow;
using testing::Process;
using testing::atspi::buttonPlace;
using testing::atspi::entryText;
using testing::atspi::focusEntry;
using testing::atspi::labelShown;

// A sway command; whether every part of it succeeded.
bool swayCommand(const std::string& command) {
  auto socket = sway::socketPath();
  auto reply = socket ? sway::request(*socket, sway::MessageType::runCommand, command, 2) : std::nullopt;
  return reply && sway::commandsSucceeded(*reply);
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

class SwaySession : public ::testing::Test {
 protected:
  void SetUp() override {
    server = makeSwayDisplayServer(nullptr);
    server->startConnecting();
    ASSERT_TRUE(server->answers());
  }
  void TearDown() override {
    // Every test starts on the first workspace with nothing floating or put away.
    swayCommand("workspace 1");
  }
  std::unique_ptr<DisplayServer> server;
};

TEST_F(SwaySession, ListsNativeAndXwaylandWindowsWithTheirPlaceAndTellsWhyOneIsHidden) {
  auto native = startSample("Native Sample", true);
  auto x = startSample("X Sample", false);
  awaitWindow(*server, "Native Sample");
  awaitWindow(*server, "X Sample");
  // Both are laid out side by side once the second has mapped.
  ASSERT_TRUE(eventually([&] {
    auto a = windowTitled(*server, "Native Sample"), b = windowTitled(*server, "X Sample");
    return a && b && a->placement->frame.size.width < 1000 && b->placement->frame.size.width < 1000;
  }));
  const Toplevel n = *windowTitled(*server, "Native Sample");
  const Toplevel xw = *windowTitled(*server, "X Sample");

  EXPECT_EQ(n.pid, native->pid);
  EXPECT_EQ(xw.pid, x->pid);
  // The kinds' numbers cannot meet: X ids have their top three bits clear.
  EXPECT_TRUE(sway::isNativeWindowId(n.id));
  EXPECT_LT(xw.id, 1u << 29);
  EXPECT_EQ(n.identity.applicationId, n.identity.className);
  EXPECT_EQ(xw.identity.className, "Dorv-sample-app");
  for (const Toplevel& t : {n, xw}) {
    EXPECT_TRUE(t.shown);
    const Rect& f = t.placement->frame;
    EXPECT_GT(f.size.width, 50);
    EXPECT_GT(f.size.height, 50);
    EXPECT_GE(f.origin.x, 0);
    EXPECT_LE(f.origin.x + f.size.width, 1280 * 2);
    EXPECT_EQ(server->toplevel(t.id)->title, t.title);
  }
  // Side by side, tiled: the frames do not meet.
  const Rect a = n.placement->frame, b = xw.placement->frame;
  EXPECT_TRUE(a.origin.x + a.size.width <= b.origin.x || b.origin.x + b.size.width <= a.origin.x);

  // The one that mapped last has the focus; activating the other moves it, and back.
  ASSERT_TRUE(server->activate(n.id));
  EXPECT_TRUE(eventually([&] { return server->activeWindow() == n.id; }, 2));
  EXPECT_EQ(server->toplevels(0)->active, n.id);
  EXPECT_EQ(server->toplevels(0)->windows.front().id, n.id) << "focus order is the stacking";
  ASSERT_TRUE(server->activate(xw.id));
  EXPECT_TRUE(eventually([&] { return server->activeWindow() == xw.id; }, 2));

  // Another workspace, the scratchpad: not shown, each with its reason; activation brings them.
  ASSERT_TRUE(swayCommand("[con_id=" + std::to_string(n.id & ~sway::nativeWindowBit) + "] move workspace 2"));
  ASSERT_TRUE(swayCommand("[con_id=" + std::to_string(n.id & ~sway::nativeWindowBit) + "] focus"));
  ASSERT_TRUE(swayCommand("[title=\"X Sample\"] move scratchpad"));
  EXPECT_FALSE(server->toplevel(xw.id)->shown);
  EXPECT_EQ(server->hiddenReason(xw.id), HiddenReason::minimised);
  ASSERT_TRUE(swayCommand("workspace 1"));
  EXPECT_FALSE(server->toplevel(n.id)->shown);
  EXPECT_EQ(server->hiddenReason(n.id), HiddenReason::otherDesktop);
  ASSERT_TRUE(server->activate(n.id));
  EXPECT_TRUE(eventually([&] { return server->toplevel(n.id)->shown && server->activeWindow() == n.id; }, 2));
  ASSERT_TRUE(server->activate(xw.id));
  EXPECT_TRUE(eventually([&] { return server->toplevel(xw.id)->shown; }, 2));
  EXPECT_EQ(server->hiddenReason(xw.id), HiddenReason::unknown);
}

// The capture is compared with what the window draws: red left half, blue right half.
TEST_F(SwaySession, CapturesAShownWindowAtOnePixelPerPointAndNeverAnotherWindowOverIt) {
  PatternWindow pattern("Pattern");
  const Toplevel p = awaitWindow(*server, "Pattern");
  ASSERT_TRUE(eventually([&] { return pattern.shown(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its last configure drawn

  const auto started = std::chrono::steady_clock::now();
  auto pixels = server->windowPixels(p.id, 5);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  ASSERT_TRUE(pixels);
  const Rect frame = server->toplevel(p.id)->placement->frame;
  EXPECT_EQ(pixels->width, std::lround(frame.size.width));
  EXPECT_EQ(pixels->height, std::lround(frame.size.height));
  auto at = [&](int x, int y) {
    return *reinterpret_cast<const uint32_t*>(pixels->data + y * pixels->stride + x * 4) & 0xffffff;
  };
  // Away from the edge between the halves and the window's own edges: at scale 1.5 a window
  // at an odd layout position starts in the middle of a device pixel, shared with its neighbour.
  const int w = pixels->width, h = pixels->height, middle = w / 2;
  for (int y : {1, h / 2, h - 2}) {
    for (int x : {1, middle / 2, middle - 3}) EXPECT_EQ(at(x, y), PatternWindow::left & 0xffffff) << x << "," << y;
    for (int x : {middle + 2, middle + middle / 2, w - 2})
      EXPECT_EQ(at(x, y), PatternWindow::right & 0xffffff) << x << "," << y;
  }
  std::cout << "capture of " << w << "x" << h << ": " << ms << " ms\n";

  // A floating window over it: covered, not captured, and said to be so.
  auto cover = startSample("Cover", true);
  const Toplevel c = awaitWindow(*server, "Cover");
  ASSERT_TRUE(swayCommand("[con_id=" + std::to_string(c.id & ~sway::nativeWindowBit) + "] floating enable"));
  ASSERT_TRUE(eventually([&] {
    auto f = server->toplevel(c.id)->placement->frame;
    return f.origin.x < frame.origin.x + frame.size.width && frame.origin.x < f.origin.x + f.size.width;
  }));
  EXPECT_FALSE(server->windowPixels(p.id, 5));
  EXPECT_EQ(server->hiddenReason(p.id), HiddenReason::covered);
  EXPECT_EQ(server->hiddenReason(c.id), HiddenReason::unknown);
  // On another workspace, not shown: not captured either.
  ASSERT_TRUE(swayCommand("[con_id=" + std::to_string(c.id & ~sway::nativeWindowBit) + "] floating disable"));
  ASSERT_TRUE(swayCommand("[con_id=" + std::to_string(p.id & ~sway::nativeWindowBit) + "] move workspace 2"));
  EXPECT_FALSE(server->windowPixels(p.id, 5));
}

TEST_F(SwaySession, TypesUnicodeTextAndChordsIntoANativeEntryWithTheFocusGivenToIt) {
  auto sample = startSample("Typing", true);
  const Toplevel target = awaitWindow(*server, "Typing");
  auto other = startSample("Other", true);
  const Toplevel user = awaitWindow(*server, "Other");
  ASSERT_TRUE(eventually([&] { return server->activeWindow() == user.id; }));
  ASSERT_TRUE(eventually([&] { return focusEntry(sample->pid); }));

  const InputTarget to{sample->pid, target.id, false, false};
  const std::u32string text = U"Héllo wörld ✓ 日本";
  const auto started = std::chrono::steady_clock::now();
  for (char32_t c : text) EXPECT_TRUE(server->typeCharacter(to, c < 0x100 ? c : 0x1000000 | c));
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::cout << "typing " << text.size() << " characters: " << ms << " ms\n";
  // Only the target was given the focus, and it keeps it until the core gives the user's back.
  EXPECT_EQ(server->activeWindow(), target.id);
  EXPECT_TRUE(eventually([&] { return entryText(sample->pid) == "Héllo wörld ✓ 日本"; }, 3)) << *entryText(sample->pid);

  // ctrl+a selects all, which the next character replaces.
  ASSERT_TRUE(server->key(to, 'a', Modifier::control, true));
  ASSERT_TRUE(server->key(to, 'a', Modifier::control, false));
  ASSERT_TRUE(server->typeCharacter(to, 'x'));
  EXPECT_TRUE(eventually([&] { return entryText(sample->pid) == "x"; }, 3)) << *entryText(sample->pid);

  ASSERT_TRUE(server->activate(user.id));
  EXPECT_TRUE(eventually([&] { return server->activeWindow() == user.id; }, 2));
}

TEST_F(SwaySession, PointerPressesAButtonOfANativeWindowThatDidNotHaveTheFocus) {
  auto sample = startSample("Clicking", true);
  const Toplevel target = awaitWindow(*server, "Clicking");
  auto other = startSample("User", true);
  const Toplevel user = awaitWindow(*server, "User");
  ASSERT_TRUE(eventually([&] { return server->activeWindow() == user.id; }));
  std::optional<testing::atspi::ButtonPlace> place;
  ASSERT_TRUE(eventually([&] { return (place = buttonPlace(sample->pid, "Press me")).has_value(); }));

  // The toolkit's window coordinates start at its shadow; the frame at its content.
  const Rect frame = server->toplevel(target.id)->placement->frame;
  const Point inFrame{place->button.origin.x - place->content.x + place->button.size.width / 2,
                      place->button.origin.y - place->content.y + place->button.size.height / 2};
  const Point at{frame.origin.x + inFrame.x, frame.origin.y + inFrame.y};
  const InputTarget to{sample->pid, target.id, false, false};
  const auto started = std::chrono::steady_clock::now();
  server->pointer(PointerInput{to, PointerAction::move, at, inFrame, 1});
  server->pointer(PointerInput{to, PointerAction::press, at, inFrame, 1});
  server->pointer(PointerInput{to, PointerAction::release, at, inFrame, 1});
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::cout << "first click: " << ms << " ms\n";
  EXPECT_TRUE(eventually([&] { return labelShown(sample->pid, "Pressed 1"); }, 3));
  EXPECT_EQ(server->activeWindow(), target.id);
  ASSERT_TRUE(server->activate(user.id));
  EXPECT_TRUE(eventually([&] { return server->activeWindow() == user.id; }, 2));
}

TEST(SwayFaults, AMissingOrSilentCompositorAndAWindowThatIsGoneGiveAbsenceWithinTheLimits) {
  const std::string real = std::getenv("SWAYSOCK");
  auto timed = [](const std::function<void()>& body) {
    auto started = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };

  // No socket where it is said to be.
  setenv("SWAYSOCK", "/nonexistent/sway-ipc.sock", 1);
  auto missing = makeSwayDisplayServer(nullptr);
  EXPECT_LT(timed([&] {
              EXPECT_FALSE(missing->answers());
              EXPECT_FALSE(missing->toplevels(ToplevelDetail::placement));
              EXPECT_FALSE(missing->windowPixels(1, 1));
            }),
            2.0);

  // A socket that takes connections and never answers.
  const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/silent.sock";
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  unlink(path.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 16), 0);
  setenv("SWAYSOCK", path.c_str(), 1);
  auto silent = makeSwayDisplayServer(nullptr);
  EXPECT_LT(timed([&] {
              EXPECT_FALSE(silent->answers());
              EXPECT_FALSE(silent->activeWindow());
            }),
            2 * 3.0);  // within twice the limit of connecting
  close(listener);
  unlink(path.c_str());
  setenv("SWAYSOCK", real.c_str(), 1);

  // A window that has closed.
  auto server = makeSwayDisplayServer(nullptr);
  ASSERT_TRUE(server->answers());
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
}

}  // namespace
}  // namespace platform::linux_desktop

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--sample-app") platform::linux_desktop::testing::fixtures().sampleApp = argv[i + 1];
  return RUN_ALL_TESTS();
}
