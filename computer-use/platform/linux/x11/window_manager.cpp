#include "platform/linux/x11/window_manager.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "platform/linux/x11/connection.h"
#include "platform/linux/x11/toplevels.h"

namespace platform::linux_desktop {
namespace {

// Whether the window manager says it handles the request (_NET_SUPPORTED, read once a run):
// without one, or with one of the old kind, the server is asked directly.
bool supports(const char* request) {
  static const auto supported = readCardinals(DefaultRootWindow(display()), atom("_NET_SUPPORTED"), XA_ATOM);
  return supported && std::find(supported->begin(), supported->end(), atom(request)) != supported->end();
}

// The window manager's name, as its check window gives it; none without one.
std::optional<std::string> windowManagerName() {
  auto check = readCardinals(DefaultRootWindow(display()), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW);
  if (!check || check->empty()) return std::nullopt;
  auto name =
      propertyReply(requestProperty(static_cast<Window>(check->front()), atom("_NET_WM_NAME"), atom("UTF8_STRING")));
  return name ? std::optional(name->bytes) : std::nullopt;
}

// A window that is never mapped, watched for the property the window manager sets on it.
Window askingWindow(Display* d) {
  static const Window window = [d] {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    return XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                         CWEventMask, &attributes);
  }();
  return window;
}

bool sendToWindowManager(Window window, Atom type, const long (&data)[5]) {
  return checked([&](Display* d) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  });
}

}  // namespace

bool activateWindow(Window window) {
  if (display() == nullptr) return false;
  // A window on another desktop is not activated there: the user is taken to its desktop, as
  // activating it would on a system of Spaces.
  if (auto desktop = otherDesktop(window))
    sendToWindowManager(DefaultRootWindow(display()), atom("_NET_CURRENT_DESKTOP"),
                        {static_cast<long>(*desktop), CurrentTime, 0, 0, 0});
  // Source 2: a pager acting for the user, which window managers obey without focus
  // stealing prevention.
  if (supports("_NET_ACTIVE_WINDOW"))
    return sendToWindowManager(window, atom("_NET_ACTIVE_WINDOW"), {2, CurrentTime, 0, 0, 0});
  // An old manager is asked by the raise (a configure request it is sent); the focus is the
  // server's.
  return checked([&](Display* d) {
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToPointerRoot, CurrentTime);
  });
}

bool raiseWindow(Window window) {
  if (display() == nullptr) return false;
  if (supports("_NET_RESTACK_WINDOW"))
    return sendToWindowManager(window, atom("_NET_RESTACK_WINDOW"), {2, None, Above, 0, 0});
  return checked([&](Display* d) { XRaiseWindow(d, window); });
}

bool windowManagerRoundTrip(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  Display* d = display();
  if (d == nullptr) return false;
  // Some managers list the request and never answer it: one that let a short wait pass
  // unanswered is not waited for again in the run, and the server's own round trip is all the
  // proof there is, as without a manager. Fluxbox (1.3) is known not to answer: waiting for it
  // cost each of its acting runs a quarter of a second.
  constexpr double answerSeconds = 0.25;
  static bool answers = supports("_NET_REQUEST_FRAME_EXTENTS") && windowManagerName() != "Fluxbox";
  if (!answers) {
    XSync(d, False);
    return false;
  }
  const Window window = askingWindow(d);
  const Atom extents = atom("_NET_FRAME_EXTENTS");
  XEvent event{};
  while (XCheckTypedWindowEvent(d, window, PropertyNotify, &event)) {
  }
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = atom("_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(d);
  const auto asked = Clock::now();
  for (;;) {
    while (XCheckTypedWindowEvent(d, window, PropertyNotify, &event))
      if (event.xproperty.atom == extents) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    if (Clock::now() - asked > std::chrono::duration<double>(answerSeconds)) {
      answers = false;
      return false;
    }
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(std::min<long long>(left, 50)));
    // Reads what arrived into Xlib's queue (and notices a lost connection).
    XEventsQueued(d, QueuedAfterReading);
  }
}

}  // namespace platform::linux_desktop
