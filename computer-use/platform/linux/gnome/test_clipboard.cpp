#include "platform/linux/gnome/test_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/wayland/test_support.h"

namespace platform::linux_desktop::testing {

struct XClipboard::Connection {
  Display* display = nullptr;
  Window window = 0;
};

XClipboard::XClipboard(std::map<std::string, std::string> types) : types_(std::move(types)) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || pipe(stop_) != 0) return;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  connection_ = new Connection{display, window};
  const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  owned_ = XGetSelectionOwner(display, clipboard) == window;
  thread_ = std::thread([this] { serve(); });
}

XClipboard::~XClipboard() {
  if (thread_.joinable()) {
    (void)!write(stop_[1], "x", 1);
    thread_.join();
  }
  for (int fd : stop_)
    if (fd >= 0) close(fd);
  if (connection_ != nullptr) XCloseDisplay(connection_->display);
  delete connection_;
}

void XClipboard::serve() {
  Display* display = connection_->display;
  const Atom targets = XInternAtom(display, "TARGETS", False);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionClear) owned_ = false;
      if (event.type != SelectionRequest) continue;
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XSelectionEvent reply{SelectionNotify, 0,    True,        display, request.requestor, request.selection,
                            request.target,  None, request.time};
      char* name = XGetAtomName(display, request.target);
      auto type = name != nullptr ? types_.find(name) : types_.end();
      if (name != nullptr) XFree(name);
      if (request.target == targets) {
        std::vector<Atom> atoms{targets};
        for (const auto& [t, bytes] : types_) atoms.push_back(XInternAtom(display, t.c_str(), False));
        XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
        reply.property = request.property;
      } else if (type != types_.end()) {
        XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(type->second.data()),
                        static_cast<int>(type->second.size()));
        reply.property = request.property;
      }
      XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XFlush(display);
    }
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[1].revents != 0) return;
  }
}

std::optional<std::string> readXClipboard(const std::string& target) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(display, "DORV_TEST_READ", False);
  XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, target.c_str(), False),
                    property, window, CurrentTime);
  XFlush(display);
  std::optional<std::string> result;
  eventually(
      [&] {
        XEvent event;
        if (!XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (event.xselection.property != None &&
            XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                               &left, &data) == Success &&
            data != nullptr) {
          if (type == XA_ATOM) {
            result.emplace();
            for (unsigned long i = 0; i < count; ++i) {
              char* name = XGetAtomName(display, reinterpret_cast<Atom*>(data)[i]);
              *result += std::string(name) + "\n";
              XFree(name);
            }
          } else {
            result = std::string(reinterpret_cast<char*>(data), count);
          }
        }
        if (data != nullptr) XFree(data);
        return true;
      },
      3);
  XCloseDisplay(display);
  return result;
}

}  // namespace platform::linux_desktop::testing
