#pragma once
// The display server of the session, behind one interface: everything of the backend that
// depends on what runs the session (an X server with its window manager, or a Wayland
// compositor) goes through it. One implementation per kind of session, chosen once at
// start-up; the accessibility bus, processes and desktop entries are the same in every session.
//
// Contract of every method: nothing throws, nothing waits beyond a time limit, and a display
// server that cannot be reached, or a window that is gone, gives absence (none, false, empty).
// Threads: the methods are called from one thread at a time, except prepareCapture and
// windowPixels (from any thread, beside any other call) and giveBackBorrowedKeys (from any
// thread, also while another call is in progress).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/display/pixels.h"
#include "platform/value.h"
#include "platform/window_server.h"

namespace platform::linux_desktop {

// Window layers in the numbering the core expects: 0 is the ordinary window layer.
namespace WindowLayer {
inline constexpr int desktop = -2147483623;
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int dock = 20;
inline constexpr int popUpMenu = 101;
inline constexpr int overlay = 102;
}  // namespace WindowLayer

// Where a toplevel is, in global coordinates (the layout's, on Wayland).
struct Placement {
  // With the window manager's (or compositor's) decorations.
  Rect frame;
  // The client's own area: the X client window, a Wayland toplevel's buffer (its surface, the
  // toolkit's shadow included); the content where the compositor does not tell the buffer.
  Rect client;
  // The client without the toolkit's own shadow.
  Rect content;
};

// What names a window's application to desktop shells: WM_CLASS on X11, the app id on Wayland
// (as both halves), and the desktop-file ids the toolkit names ("" when unset).
struct WindowIdentity {
  std::string instance;
  std::string className;
  std::string applicationId;
  std::string kdeDesktopFile;
};

// What toplevels() reads beyond every window's id, owner, layer and visibility.
namespace ToplevelDetail {
inline constexpr unsigned placement = 1;  // title and placement
inline constexpr unsigned identity = 2;   // WindowIdentity
}  // namespace ToplevelDetail

struct Toplevel {
  // Stable for the window's life and unsigned 32-bit (the X window of an X client).
  uint32_t id = 0;
  std::optional<int32_t> pid;
  int layer = WindowLayer::normal;
  // Mapped, on the shown desktop or workspace, not minimised.
  bool shown = false;
  // Valid UTF-8; "" without a title.
  std::string title;
  // None for a window gone while it was read, and when not asked for.
  std::optional<Placement> placement;
  WindowIdentity identity;
  // A native Wayland client does not know where its window is: the positions it reports (its
  // accessible extents) are relative to its surface. An X client's are global.
  bool nativeWayland = false;
};

struct Toplevels {
  // Front to back.
  std::vector<Toplevel> windows;
  // The active window (the one with the keyboard focus); none when no window is.
  std::optional<uint32_t> active;
};

// Where an input event goes, and what the target's toolkit accepts: events sent to its window
// while it does not have the focus (synthetic X events) or only real input.
struct InputTarget {
  int32_t pid = 0;
  uint32_t window = 0;
  bool syntheticKeys = false;
  bool syntheticPointer = false;
};

enum class PointerAction { move, press, release, drag };

// The left button and the pointer: a press and its release are one gesture's.
struct PointerInput {
  InputTarget target;
  PointerAction action = PointerAction::move;
  // Global coordinates.
  Point location;
  // From the top-left corner of the window's frame.
  Point inFrame;
  // Gestures are numbered: a new number starts a new click, never a double click with the last.
  std::optional<int64_t> gesture;
};

// Modifier keys held with a key.
namespace Modifier {
inline constexpr unsigned shift = 1;
inline constexpr unsigned control = 2;
inline constexpr unsigned alt = 4;
inline constexpr unsigned super = 8;
}  // namespace Modifier

class DisplayServer {
 public:
  virtual ~DisplayServer() = default;

  // Starts connecting, for a caller with other work to do meanwhile; the time limit counts from
  // the first call.
  virtual void startConnecting() = 0;
  // Whether the display server answered within its limit; when it did not, every other method
  // gives absence at once.
  virtual bool answers() = 0;

  // The toplevel windows, front to back, with what `detail` (ToplevelDetail bits) asks, and the
  // active window; none without a window manager or compositor.
  virtual std::optional<Toplevels> toplevels(unsigned detail) = 0;
  // One toplevel with its title and placement; quicker than the list.
  virtual std::optional<Toplevel> toplevel(uint32_t id) = 0;
  virtual std::optional<uint32_t> activeWindow() = 0;
  // Why the window is not shown, or not in full, as far as the display server tells.
  virtual HiddenReason hiddenReason(uint32_t id) = 0;
  // Which of the wanted permissions (Permission bits) the display server withholds from this
  // program until a setup step is done; none where it asks for no step.
  virtual MissingPermissions missingPermissions(unsigned wanted) = 0;

  // Asks for the window to be activated (raised and focused, its desktop shown), as a pager
  // does; whether the request could be made (not whether it was granted).
  virtual bool activate(uint32_t id) = 0;
  // Asks for the window to be put on top of the stack without focusing it.
  virtual bool raise(uint32_t id) = 0;
  // Returns once the display server has handled what it was asked before (an activation, a new
  // window's mapping), or after the seconds: false then, and when it cannot be asked this way.
  virtual bool awaitSettled(double seconds) = 0;
  // Tells the window's client that the window gained or lost the keyboard focus without moving
  // the focus; false where the session cannot.
  virtual bool sendFocusChange(uint32_t id, bool gained) = 0;

  // Makes ready what captures need, so that the first one is quicker.
  virtual void prepareCapture() = 0;
  // The window's own pixels, at one pixel per point of its frame, in full: never another
  // window's pixels over it. None when it cannot be captured within the seconds.
  virtual std::optional<Pixels> windowPixels(uint32_t id, double timeoutSeconds) = 0;

  // Delivers pointer input to the target window; whether it arrives is not observed.
  virtual void pointer(const PointerInput& input) = 0;
  // Presses or releases a key (an X keysym) with the modifiers held; false when no key of the
  // keyboard can type it.
  virtual bool key(const InputTarget& target, uint32_t keysym, unsigned modifiers, bool down) = 0;
  // Types one character's keysym, pressed and released; false when it cannot be typed.
  virtual bool typeCharacter(const InputTarget& target, uint32_t keysym) = 0;
  // Gives back what the run borrowed of the user's input set-up (keys of the keyboard map), for
  // a run ended from another thread while it may be typing.
  virtual void giveBackBorrowedKeys() = 0;
};

// The session's display server, installed once at start-up before any use.
void installDisplayServer(std::unique_ptr<DisplayServer> server);
// The same owned by another: a plugin of the program works on the program's.
void shareDisplayServer(DisplayServer& server);
DisplayServer& displayServer();

}  // namespace platform::linux_desktop
