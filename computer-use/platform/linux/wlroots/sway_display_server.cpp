#include "platform/linux/wlroots/sway_display_server.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/linux/wayland/session.h"
#include "platform/linux/wlroots/screencopy.h"
#include "platform/linux/sway/sway_ipc.h"
#include "platform/linux/wlroots/sway_tree.h"
#include "platform/linux/wlroots/virtual_input.h"

namespace platform::linux_desktop {
namespace {

using wayland::Clock;
using wayland::deadlineIn;

// How long sway and the Wayland display may take to answer when the run connects, and sway a
// request after that.
constexpr double connectLimitSeconds = 3.0;
constexpr double requestLimitSeconds = 2.0;
// How long an activation asked of sway may take to move the focus.
constexpr double focusLimitSeconds = 1.0;
// A seat without a pointer of its own (no mouse) gains one only when the virtual one appears,
// and a client makes its pointer only when it has handled the news: a press before that is lost.
// Right after the device was made (and moved, with a round trip) it was lost once in three, 50 ms
// and later never on an idle machine; 100 ms lost 2 presses in 8 on a loaded one, where GTK 3
// handled the news up to 600 ms late (GTK 3 on sway 1.7). A seat with a mouse needs no wait.
constexpr auto pointerSettle = std::chrono::milliseconds(250);
// A client given a new keyboard's map dropped a key that came with it or 0 ms after it (GTK 3 on
// sway 1.7, 2 times in 3); 5 ms and later never on an idle machine, but 100 ms once in four full
// test runs on a loaded one, where the client takes longer to compile the map.
constexpr auto keyboardSettle = std::chrono::milliseconds(250);
// GTK counts two presses less than 400 ms apart as a double click: a new gesture waits it out.
constexpr auto gestureGap = std::chrono::milliseconds(500);

// What the connecting thread finds, shared with it: a thread stuck on a compositor that does not
// answer outlives the wait for it.
struct Connection {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::optional<std::string> socket;
  std::unique_ptr<wayland::Session> session;
};

class SwayDisplayServer : public DisplayServer {
 public:
  explicit SwayDisplayServer(std::unique_ptr<DisplayServer> xwayland) : x_(std::move(xwayland)) {}

  ~SwayDisplayServer() override {
    // The devices go before the session they were made on.
    pointer_.reset();
    keyboard_.reset();
    screencopy_.reset();
  }

  void startConnecting() override {
    std::call_once(started_, [this] { connect(); });
  }

  bool answers() override { return socket().has_value(); }

  std::optional<Toplevels> toplevels(unsigned detail) override {
    auto tree = readTree();
    if (!tree) return std::nullopt;
    std::optional<Toplevels> xToplevels;
    const bool xIdentity =
        (detail & ToplevelDetail::identity) && x_ &&
        std::any_of(tree->views.begin(), tree->views.end(), [](const auto& v) { return v.xwayland; });
    if (xIdentity) xToplevels = x_->toplevels(ToplevelDetail::identity);
    Toplevels list;
    for (const sway::View& view : tree->views) {
      Toplevel t = describe(view, detail);
      if (xToplevels && view.xwayland)
        for (const Toplevel& x : xToplevels->windows)
          if (x.id == view.id) t.identity = x.identity;
      list.windows.push_back(std::move(t));
    }
    if (const sway::View* focused = tree->focused()) list.active = focused->id;
    return list;
  }

  std::optional<Toplevel> toplevel(uint32_t id) override {
    auto tree = readTree();
    const sway::View* view = tree ? tree->find(id) : nullptr;
    if (view == nullptr) return std::nullopt;
    return describe(*view, ToplevelDetail::placement | ToplevelDetail::identity);
  }

  std::optional<uint32_t> activeWindow() override {
    auto tree = readTree();
    const sway::View* focused = tree ? tree->focused() : nullptr;
    return focused ? std::optional(focused->id) : std::nullopt;
  }

  HiddenReason hiddenReason(uint32_t id) override {
    auto tree = readTree();
    const sway::View* view = tree ? tree->find(id) : nullptr;
    if (view == nullptr) return HiddenReason::unknown;
    // The scratchpad is where sway puts windows away, as others minimise them.
    if (view->scratchpad) return HiddenReason::minimised;
    if (!view->workspaceVisible) return HiddenReason::otherDesktop;
    // The outputs show what is on top, and nothing else keeps a native window's pixels.
    if (tree->covered(*view)) return HiddenReason::covered;
    return HiddenReason::unknown;
  }

  // sway offers screencopy and the virtual devices to every client.
  MissingPermissions missingPermissions(unsigned) override { return {}; }

  // Focusing a window shows its workspace, its tab, or takes it out of the scratchpad.
  bool activate(uint32_t id) override {
    auto tree = readTree();
    const sway::View* view = tree ? tree->find(id) : nullptr;
    return view != nullptr && command("[con_id=" + std::to_string(view->conId) + "] focus");
  }

  // sway raises a floating window only by focusing it.
  bool raise(uint32_t) override { return false; }

  // sway handles requests in order: any answer comes after what was asked before. The virtual
  // devices' events are asked after through their own connection.
  bool awaitSettled(double seconds) override {
    const auto deadline = deadlineIn(seconds);
    auto s = socket();
    if (!s || !sway::request(*s, sway::MessageType::getVersion, "", seconds)) return false;
    wayland::Session* session = inputSession();
    return session == nullptr || session->roundTrip(deadline);
  }

  bool sendFocusChange(uint32_t id, bool gained) override {
    return x_ && !sway::isNativeWindowId(id) && x_->sendFocusChange(id, gained);
  }

  void prepareCapture() override {
    if (x_) x_->prepareCapture();
    std::lock_guard lock(capturing_);
    screencopy(deadlineIn(connectLimitSeconds));
  }

  std::optional<Pixels> windowPixels(uint32_t id, double timeoutSeconds) override {
    const auto deadline = deadlineIn(timeoutSeconds);
    auto tree = readTree();
    const sway::View* view = tree ? tree->find(id) : nullptr;
    if (view == nullptr) return std::nullopt;
    // X keeps an Xwayland window's own pixels, also where it is covered or not shown.
    if (view->xwayland && x_) {
      auto seconds = std::chrono::duration<double>(deadline - Clock::now()).count();
      if (auto pixels = x_->windowPixels(id, std::max(0.0, seconds))) return pixels;
    }
    // The outputs show what is on top: a window not shown or covered is not captured. Bringing
    // it into view would move the keyboard focus for the moment, which sway ties to the shown
    // workspace, and send the user's keys to it meanwhile.
    if (!view->visible || tree->covered(*view)) return std::nullopt;
    const Rect area = view->area;
    std::optional<Pixels> pixels;
    {
      std::lock_guard lock(capturing_);
      wayland::Screencopy* copier = screencopy(deadline);
      if (copier == nullptr) return std::nullopt;
      pixels = copier->copyLayoutRect(area, deadline);
    }
    // A window moved, hidden or covered while it was copied has someone else's pixels.
    auto after = readTree();
    const sway::View* still = after ? after->find(id) : nullptr;
    if (still == nullptr || !still->visible || still->area != area || after->covered(*still)) return std::nullopt;
    return pixels;
  }

  void pointer(const PointerInput& input) override {
    auto tree = readTree();
    const sway::View* view = tree ? targetView(*tree, input.target) : nullptr;
    // Xwayland's windows too: X's real pointer waits for _NET_ACTIVE_WINDOW, which sway does not
    // keep, and a gesture's every motion waited its whole limit for it.
    if (view == nullptr) return;
    const auto deadline = deadlineIn(requestLimitSeconds);
    // A release ends a press of ours: the surface pressed on has the pointer until then.
    if (input.action == PointerAction::release) {
      if (buttonHeld_ && pointer_ && pointer_->moveTo(input.location, deadline)) pointer_->button(false, deadline);
      buttonHeld_ = false;
      return;
    }
    if (!buttonHeld_) {
      if (!focus(*view)) return;
      auto now = readTree();
      const sway::View* target = now ? now->find(view->id) : nullptr;
      if (target == nullptr || !onTop(*now, *target, input.location)) return;
    }
    wayland::VirtualPointer* device = virtualPointer();
    if (device == nullptr) return;
    if (input.action == PointerAction::press) {
      if (device->firstOfItsSeat()) std::this_thread::sleep_until(device->created() + pointerSettle);
      if (input.gesture != lastGesture_ && lastPress_) std::this_thread::sleep_until(*lastPress_ + gestureGap);
    }
    if (!device->moveTo(input.location, deadline) || input.action != PointerAction::press) return;
    buttonHeld_ = device->button(true, deadline);
    lastPress_ = Clock::now();
    lastGesture_ = input.gesture;
  }

  bool key(const InputTarget& target, uint32_t keysym, unsigned modifiers, bool down) override {
    auto tree = readTree();
    const sway::View* view = tree ? targetView(*tree, target) : nullptr;
    if (view != nullptr && view->xwayland && x_ && target.syntheticKeys)
      return x_->key(target, keysym, modifiers, down);
    // A release always goes: the target would repeat a key held for it.
    if (down && (view == nullptr || !focus(*view))) return true;
    wayland::VirtualKeyboard* keyboard = virtualKeyboard();
    return keyboard == nullptr || keyboard->key(keysym, modifierMask(modifiers), down, deadlineIn(requestLimitSeconds));
  }

  bool typeCharacter(const InputTarget& target, uint32_t keysym) override {
    auto tree = readTree();
    const sway::View* view = tree ? targetView(*tree, target) : nullptr;
    if (view != nullptr && view->xwayland && x_ && target.syntheticKeys) return x_->typeCharacter(target, keysym);
    if (view == nullptr || !focus(*view)) return true;
    wayland::VirtualKeyboard* keyboard = virtualKeyboard();
    if (keyboard == nullptr) return true;
    const auto deadline = deadlineIn(requestLimitSeconds);
    const bool pressed = keyboard->key(keysym, 0, true, deadline);
    keyboard->key(keysym, 0, false, deadline);
    return pressed;
  }

  // The virtual keyboard's map is its own: nothing of the user's was borrowed.
  void giveBackBorrowedKeys() override {
    if (x_) x_->giveBackBorrowedKeys();
  }

 private:
  void connect() {
    connection_ = std::make_shared<Connection>();
    connectDeadline_ = deadlineIn(connectLimitSeconds);
    std::thread([c = connection_] {
      auto socket = sway::socketPath();
      if (socket && !sway::request(*socket, sway::MessageType::getVersion, "", connectLimitSeconds)) socket.reset();
      auto session = socket ? wayland::Session::connect(connectLimitSeconds) : nullptr;
      std::lock_guard lock(c->mutex);
      c->socket = std::move(socket);
      c->session = std::move(session);
      c->finished = true;
      c->done.notify_all();
    }).detach();
    if (x_) x_->startConnecting();
  }

  std::optional<std::string> socket() {
    startConnecting();
    std::unique_lock lock(connection_->mutex);
    connection_->done.wait_until(lock, connectDeadline_, [&] { return connection_->finished; });
    return connection_->finished ? connection_->socket : std::nullopt;
  }

  wayland::Session* inputSession() {
    if (!socket()) return nullptr;
    std::lock_guard lock(connection_->mutex);
    return connection_->session.get();
  }

  // On a connection of its own, so that it can run beside input on the run's one.
  wayland::Screencopy* screencopy(Clock::time_point deadline) {
    if (!captureSession_ && !captureTried_) {
      captureTried_ = true;
      if (socket())
        captureSession_ = wayland::Session::connect(std::chrono::duration<double>(deadline - Clock::now()).count());
      if (captureSession_) screencopy_ = wayland::Screencopy::create(*captureSession_);
    }
    return screencopy_.get();
  }

  std::optional<sway::Tree> readTree() {
    auto s = socket();
    auto json = s ? sway::request(*s, sway::MessageType::getTree, "", requestLimitSeconds) : std::nullopt;
    return json ? sway::parseTree(*json) : std::nullopt;
  }

  bool command(const std::string& text) {
    auto s = socket();
    auto reply = s ? sway::request(*s, sway::MessageType::runCommand, text, requestLimitSeconds) : std::nullopt;
    return reply && sway::commandsSucceeded(*reply);
  }

  std::optional<int64_t> focusedContainer() {
    auto s = socket();
    auto json = s ? sway::request(*s, sway::MessageType::getSeats, "", requestLimitSeconds) : std::nullopt;
    return json ? sway::focusedContainer(*json) : std::nullopt;
  }

  // Real input reaches whatever has the focus: the target is given it first, and nothing is
  // sent unless it got it. The core gives the user's window back after the action.
  bool focus(const sway::View& view) {
    if (focusedContainer() == view.conId) return true;
    if (!command("[con_id=" + std::to_string(view.conId) + "] focus")) return false;
    const auto deadline = deadlineIn(focusLimitSeconds);
    while (Clock::now() < deadline) {
      if (focusedContainer() == view.conId) {
        focusMoved_ = Clock::now();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The target's window, else the front one of its process.
  static const sway::View* targetView(const sway::Tree& tree, const InputTarget& target) {
    if (const sway::View* view = tree.find(target.window)) return view;
    for (const sway::View& view : tree.views)
      if (view.pid == target.pid) return &view;
    return nullptr;
  }

  // Whether the point is in the view and no other view is drawn over it there.
  static bool onTop(const sway::Tree& tree, const sway::View& view, Point p) {
    if (!view.visible || !contains(view.area, p)) return false;
    sway::View spot = view;
    spot.area = Rect{p, {1, 1}};
    return !tree.covered(spot);
  }

  static uint32_t modifierMask(unsigned modifiers) {
    uint32_t mask = 0;
    if (modifiers & Modifier::shift) mask |= wayland::ModifierMask::shift;
    if (modifiers & Modifier::control) mask |= wayland::ModifierMask::control;
    if (modifiers & Modifier::alt) mask |= wayland::ModifierMask::alt;
    if (modifiers & Modifier::super) mask |= wayland::ModifierMask::super;
    return mask;
  }

  Toplevel describe(const sway::View& view, unsigned detail) const {
    Toplevel t;
    t.id = view.id;
    t.pid = view.pid;
    t.shown = view.visible;
    t.nativeWayland = !view.xwayland;
    if (detail & ToplevelDetail::placement) {
      t.title = view.title;
      // sway's border and title bar are not the window's: its frame is what the client draws,
      // which for an Xwayland window is the X window's own rectangle. sway does not tell where a
      // native client's surface is, past its shadow.
      t.placement = Placement{view.area, view.area, view.area};
    }
    if (detail & ToplevelDetail::identity) {
      if (view.xwayland)
        t.identity = WindowIdentity{view.instance, view.className, "", ""};
      else
        t.identity = WindowIdentity{view.appId, view.appId, view.appId, ""};
    }
    return t;
  }

  wayland::VirtualPointer* virtualPointer() {
    if (!pointer_)
      if (wayland::Session* session = inputSession())
        pointer_ = wayland::VirtualPointer::create(*session, deadlineIn(requestLimitSeconds));
    return pointer_.get();
  }

  wayland::VirtualKeyboard* virtualKeyboard() {
    if (!keyboard_)
      if (wayland::Session* session = inputSession())
        keyboard_ = wayland::VirtualKeyboard::create(*session, deadlineIn(requestLimitSeconds));
    // A client the focus just moved to is sent the keyboard's map again with it: the same
    // settling as for a new keyboard.
    if (keyboard_) std::this_thread::sleep_until(std::max(keyboard_->created(), focusMoved_) + keyboardSettle);
    return keyboard_.get();
  }

  std::unique_ptr<DisplayServer> x_;
  std::once_flag started_;
  std::shared_ptr<Connection> connection_;
  Clock::time_point connectDeadline_;

  std::mutex capturing_;
  std::unique_ptr<wayland::Session> captureSession_;
  std::unique_ptr<wayland::Screencopy> screencopy_;
  bool captureTried_ = false;

  std::unique_ptr<wayland::VirtualPointer> pointer_;
  std::unique_ptr<wayland::VirtualKeyboard> keyboard_;
  Clock::time_point focusMoved_{};
  bool buttonHeld_ = false;
  std::optional<Clock::time_point> lastPress_;
  std::optional<int64_t> lastGesture_;
};

}  // namespace

std::unique_ptr<DisplayServer> makeSwayDisplayServer(std::unique_ptr<DisplayServer> xwayland) {
  return std::make_unique<SwayDisplayServer>(std::move(xwayland));
}

}  // namespace platform::linux_desktop
