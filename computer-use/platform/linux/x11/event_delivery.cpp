#include "platform/linux/x11/event_delivery.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/keymap.h"
#include "platform/linux/x11/toplevels.h"
#include "platform/linux/x11/window_manager.h"

namespace platform::linux_desktop {
namespace {

// The server's clock: read once through a property change on a window of our own, then
// advanced with the local monotonic clock, so stamps never run ahead of the server.
Time serverTime() {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point base;
  static Time baseTime = [] {
    Display* d = display();
    Time t = CurrentTime;
    if (d != nullptr) {
      XSetWindowAttributes attributes{};
      attributes.event_mask = PropertyChangeMask;
      Window w = XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                               &attributes);
      unsigned char nothing = 0;
      XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &nothing, 0);
      XSync(d, False);
      XEvent event;
      if (XCheckTypedWindowEvent(d, w, PropertyNotify, &event)) t = event.xproperty.time;
      XDestroyWindow(d, w);
      XSync(d, False);
      takeError();
    }
    base = Clock::now();
    return t;
  }();
  if (baseTime == CurrentTime) return CurrentTime;
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - base);
  return baseTime + static_cast<Time>(elapsed.count());
}

// GTK counts two presses less than its double-click time (400 ms by default) apart as a double
// click; the off-screen primer does not break the count, since GTK drops events outside its
// windows. So a new gesture waits, when it has to, until that time has passed since the last
// press any run sent, kept on the root window for the runs that follow: the stamps stay the
// server's real time, never ahead of it.
constexpr Time gestureGapMs = 500;

Atom lastPressProperty() { return atom("_DORV_LAST_GESTURE_PRESS"); }

// How far ahead a recorded turn may lie: queued runs reserve a gap each; anything further is
// left over from another server clock and ignored.
constexpr Time reservedAheadMs = 10'000;

// Replaces the recorded press time by next(recorded time, or none when absent or not believable)
// with the server grabbed: two runs reading and writing it at once would press together.
Time updateLastPress(Display* d, Time now, const std::function<Time(std::optional<Time>)>& next) {
  XGrabServer(d);
  auto last = readCardinals(DefaultRootWindow(d), lastPressProperty(), XA_CARDINAL);
  std::optional<Time> recorded;
  if (last && !last->empty() && static_cast<Time>((*last)[0]) <= now + reservedAheadMs)
    recorded = static_cast<Time>((*last)[0]);
  const Time value = next(recorded);
  long stamp = static_cast<long>(value);
  XChangeProperty(d, DefaultRootWindow(d), lastPressProperty(), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&stamp), 1);
  XUngrabServer(d);
  XSync(d, False);
  return value;
}

// Reserves this gesture's turn, a gap after the last press or turn, before waiting for it, so
// that a run starting meanwhile waits a gap after this one.
void separateFromLastPress(Display* d) {
  const Time now = serverTime();
  if (now == CurrentTime) return;
  const Time turn = updateLastPress(
      d, now, [&](std::optional<Time> last) { return last ? std::max(now, *last + gestureGapMs) : now; });
  if (turn > now) std::this_thread::sleep_for(std::chrono::milliseconds(turn - now));
}

// Records a press, never lowering a turn another run reserved since.
void rememberPress(Display* d, Time time) {
  updateLastPress(d, time, [&](std::optional<Time> last) { return last ? std::max(*last, time) : time; });
}

void send(Display* d, Window window, XEvent& event) { XSendEvent(d, window, False, 0, &event); }

// Real input reaches whatever is active: the target's window is made active first, and
// nothing is sent unless it became so. The core gives the user's window back after the action.
bool madeActive(Window target) {
  if (readActiveWindow() == target) return true;
  if (!activateWindow(target)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < deadline) {
    if (readActiveWindow() == target) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Whether the target's window is the topmost one under the screen point.
bool onTop(Window target, int x, int y) {
  auto desktop = readToplevels(ToplevelDetail::placement);
  if (!desktop) return false;
  for (const Toplevel& t : desktop->windows) {
    if (!t.shown || !t.placement) continue;
    if (contains(t.placement->frame, Point{double(x), double(y)})) return t.id == target;
  }
  return false;
}

// Where the user's pointer was before our real input moved it, to be put back afterwards.
std::optional<std::pair<int, int>> userPointer(Display* d) {
  Window root = None, child = None;
  int x = 0, y = 0, winX = 0, winY = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &winX, &winY, &mask)) return std::nullopt;
  return std::pair{x, y};
}

void fakePointer(Display* d, Window target, PointerAction action, int rootX, int rootY) {
  static bool held = false;
  static std::optional<std::pair<int, int>> pointerBefore;
  const bool up = action == PointerAction::release;
  // A release always follows a press of ours; nothing else goes where the target is not on top
  // (the gestures' off-screen primer, say).
  if (!(up && held) && (!madeActive(target) || !onTop(target, rootX, rootY))) return;
  if (!held && !pointerBefore) pointerBefore = userPointer(d);
  XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
  if (action == PointerAction::press || up) {
    XTestFakeButtonEvent(d, Button1, !up, CurrentTime);
    held = !up;
  }
  // The gesture is over with its release: the pointer goes back to where the user left it.
  if (up && pointerBefore) {
    XTestFakeMotionEvent(d, -1, pointerBefore->first, pointerBefore->second, CurrentTime);
    pointerBefore.reset();
  }
  XSync(d, False);
}

unsigned stateOf(unsigned modifiers) {
  unsigned state = 0;
  if (modifiers & Modifier::shift) state |= ShiftMask;
  if (modifiers & Modifier::control) state |= ControlMask;
  if (modifiers & Modifier::alt) state |= Mod1Mask;
  if (modifiers & Modifier::super) state |= Mod4Mask;
  return state;
}

// The modifier keys of a state, pressed before a key and released after it.
void fakeModifiers(Display* d, unsigned state, bool press) {
  static const std::pair<unsigned, KeySym> modifiers[] = {
      {ShiftMask, XK_Shift_L}, {ControlMask, XK_Control_L}, {Mod1Mask, XK_Alt_L}, {Mod4Mask, XK_Super_L}};
  for (const auto& [mask, sym] : modifiers)
    if (state & mask)
      if (KeyCode code = XKeysymToKeycode(d, sym)) XTestFakeKeyEvent(d, code, press, CurrentTime);
}

void sendKey(Display* d, const InputTarget& target, bool press, const KeyStroke& stroke, unsigned extraState) {
  const Window window = target.window;
  if (!target.syntheticKeys) {
    if (!madeActive(window)) return;
    const unsigned state = stroke.state | extraState;
    if (press) fakeModifiers(d, state, true);
    XTestFakeKeyEvent(d, stroke.code, press, CurrentTime);
    if (!press) fakeModifiers(d, state, false);
    XSync(d, False);
    return;
  }
  XEvent e{};
  e.xkey = XKeyEvent{
      press ? KeyPress : KeyRelease, 0,           True, d, window, DefaultRootWindow(d), None, serverTime(), 1, 1, 1, 1,
      stroke.state | extraState,     stroke.code, True};
  send(d, window, e);
}

}  // namespace

void deliverPointer(const PointerInput& input) {
  Display* d = display();
  if (d == nullptr) return;
  auto target = readToplevel(input.target.window);
  if (!target || !target->placement) return;
  const Placement& placement = *target->placement;
  // Frame-relative → client-relative.
  const Point inClient{input.inFrame.x - (placement.client.origin.x - placement.frame.origin.x),
                       input.inFrame.y - (placement.client.origin.y - placement.frame.origin.y)};
  // X events carry 16-bit coordinates: a point beyond them lies outside every window, and cutting
  // it down to fit would press somewhere else.
  auto carried = [](double v) { return std::isfinite(v) && v >= -32768 && v <= 32767; };
  if (!carried(inClient.x) || !carried(inClient.y) || !carried(input.location.x) || !carried(input.location.y)) return;
  const int x = static_cast<int>(inClient.x), y = static_cast<int>(inClient.y);
  const int rootX = static_cast<int>(input.location.x), rootY = static_cast<int>(input.location.y);
  const Window window = target->id, root = DefaultRootWindow(d);
  static std::optional<int64_t> lastGesture;
  if (input.gesture != lastGesture) {
    lastGesture = input.gesture;
    separateFromLastPress(d);
  }
  if (!input.target.syntheticPointer) {
    fakePointer(d, window, input.action, rootX, rootY);
    return;
  }
  const Time time = serverTime();
  XEvent e{};
  switch (input.action) {
    case PointerAction::move:
      e.xcrossing =
          XCrossingEvent{EnterNotify,     0,    True,  d, window, root, None, time, x, y, rootX, rootY, NotifyNormal,
                         NotifyNonlinear, True, False, 0};
      send(d, window, e);
      [[fallthrough]];
    case PointerAction::drag: {
      const unsigned held = input.action == PointerAction::drag ? Button1Mask : 0;
      e.xmotion = XMotionEvent{MotionNotify, 0,    True,         d,   window, root, None, time, x, y, rootX,
                               rootY,        held, NotifyNormal, True};
      send(d, window, e);
      break;
    }
    case PointerAction::press:
    case PointerAction::release: {
      const bool down = input.action == PointerAction::press;
      e.xbutton = XButtonEvent{down ? ButtonPress : ButtonRelease,
                               0,
                               True,
                               d,
                               window,
                               root,
                               None,
                               time,
                               x,
                               y,
                               rootX,
                               rootY,
                               down ? 0u : Button1Mask,
                               Button1,
                               True};
      send(d, window, e);
      if (down) rememberPress(d, time);
      break;
    }
  }
  XFlush(d);
}

bool deliverKey(const InputTarget& target, uint32_t keysym, unsigned modifiers, bool down) {
  Display* d = display();
  if (d == nullptr) return true;
  return withKeyFor(keysym, target.window, [&](const KeyStroke& stroke) {
    sendKey(d, target, down, stroke, stateOf(modifiers));
    XFlush(d);
  });
}

bool deliverCharacter(const InputTarget& target, uint32_t keysym) {
  Display* d = display();
  if (d == nullptr) return true;
  return withKeyFor(keysym, target.window, [&](const KeyStroke& stroke) {
    sendKey(d, target, true, stroke, 0);
    sendKey(d, target, false, stroke, 0);
    XFlush(d);
  });
}

bool sendFocusChange(Window window, bool gained) {
  Display* d = display();
  if (d == nullptr) return false;
  XEvent e{};
  e.xfocus = XFocusChangeEvent{gained ? FocusIn : FocusOut, 0, True, d, window, NotifyNormal, NotifyNonlinear};
  send(d, window, e);
  XFlush(d);
  return true;
}

}  // namespace platform::linux_desktop
