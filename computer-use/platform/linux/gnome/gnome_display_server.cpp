#include "platform/linux/gnome/gnome_display_server.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/linux/compositor/frame_pixels.h"
#include "platform/linux/compositor/key_codes.h"
#include "platform/linux/compositor/seat_keymap.h"
#include "platform/linux/gnome/extension_problem.h"
#include "platform/linux/gnome/gnome_windows.h"
#include "platform/linux/gnome/shell_extension.h"
#include "platform/linux/wayland/session.h"

namespace platform::linux_desktop {
namespace {

using gnome::Clock;
using gnome::deadlineIn;

// How long the session bus and the shell may take to answer when the run connects, and the
// extension a request after that.
constexpr double connectLimitSeconds = 3.0;
constexpr double requestLimitSeconds = 2.0;
// How long an activation may take to give the target the keyboard; the shell leaving its
// overview takes a quarter of a second of that.
constexpr uint32_t focusWaitMillis = 1000;
// GTK counts two presses less than 400 ms apart as a double click: a new gesture waits it out.
constexpr auto gestureGap = std::chrono::milliseconds(500);
// How long a target may take to ask for a character pasted to it.
constexpr uint32_t pasteWaitMillis = 1000;

double secondsLeft(Clock::time_point deadline) {
  return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

// What the connecting thread finds, shared with it: a thread stuck on a shell that does not
// answer outlives the wait for it.
struct Connection {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::unique_ptr<gnome::SessionBus> bus;
  gnome::Greeting greeting = gnome::Greeting::silent;
};

class GnomeServer : public GnomeDisplayServer {
 public:
  explicit GnomeServer(std::unique_ptr<DisplayServer> xwayland) : x_(std::move(xwayland)) {}

  void startConnecting() override {
    std::call_once(started_, [this] { connect(); });
  }

  // The shell answers also when the extension does not serve the run: the run then stops at the
  // permission gate, which names the step that makes it serve (missingPermissions).
  bool answers() override { return shellAnswered(); }

  std::optional<Toplevels> toplevels(unsigned detail) override {
    auto windows = list();
    if (!windows) return std::nullopt;
    Toplevels result;
    for (const gnome::Window& window : windows->windows) result.windows.push_back(describe(window, detail));
    result.active = windows->focus;
    return result;
  }

  std::optional<Toplevel> toplevel(uint32_t id) override {
    auto windows = list();
    const gnome::Window* window = windows ? windows->find(id) : nullptr;
    if (window == nullptr) return std::nullopt;
    return describe(*window, ToplevelDetail::placement | ToplevelDetail::identity);
  }

  std::optional<uint32_t> activeWindow() override {
    auto windows = list();
    return windows ? windows->focus : std::nullopt;
  }

  HiddenReason hiddenReason(uint32_t id) override {
    auto windows = list();
    const gnome::Window* window = windows ? windows->find(id) : nullptr;
    if (window == nullptr) return HiddenReason::unknown;
    if (window->minimised) return HiddenReason::minimised;
    if (!window->onActiveWorkspace) return HiddenReason::otherDesktop;
    return HiddenReason::unknown;
  }

  // Without the extension the shell gives the program nothing: every permission is withheld, and
  // the step that gives them is the one the extension's problem calls for.
  MissingPermissions missingPermissions(unsigned wanted) override {
    switch (extensionProblem()) {
      case ExtensionProblem::none: return {};
      case ExtensionProblem::disabled: return {wanted, PermissionSetup::gnomeExtensionOff};
      case ExtensionProblem::notLoaded:
      case ExtensionProblem::outdated: return {wanted, PermissionSetup::gnomeLogInAgain};
      case ExtensionProblem::locked: return {wanted, PermissionSetup::gnomeScreenLocked};
      case ExtensionProblem::notInstalled:
      case ExtensionProblem::failed:
      case ExtensionProblem::refused: break;
    }
    return {wanted, PermissionSetup::gnomeExtensionMissing};
  }

  bool activate(uint32_t id) override {
    gnome::SessionBus* b = bus();
    auto state = b ? gnome::activate(*b, id, 0, deadlineIn(requestLimitSeconds)) : std::nullopt;
    return state && *state != gnome::Activation::gone;
  }

  bool raise(uint32_t id) override {
    gnome::SessionBus* b = bus();
    return b && gnome::raise(*b, id, deadlineIn(requestLimitSeconds));
  }

  // The shell answers calls in order on its one thread: an answer comes after what was asked
  // before. An X client's side is asked through X.
  bool awaitSettled(double seconds) override {
    const auto deadline = deadlineIn(seconds);
    gnome::SessionBus* b = bus();
    if (b == nullptr || gnome::greet(*b, deadline) != gnome::Greeting::served) return false;
    if (x_) x_->awaitSettled(secondsLeft(deadline));
    return true;
  }

  bool sendFocusChange(uint32_t id, bool gained) override {
    return x_ && !gnome::isNativeWindowId(id) && x_->sendFocusChange(id, gained);
  }

  void prepareCapture() override {
    if (x_) x_->prepareCapture();
    std::lock_guard lock(capturing_);
    captureBus(deadlineIn(connectLimitSeconds));
  }

  std::optional<Pixels> windowPixels(uint32_t id, double timeoutSeconds) override {
    const auto deadline = deadlineIn(timeoutSeconds);
    std::unique_lock lock(capturing_);
    gnome::SessionBus* b = bus() ? captureBus(deadline) : nullptr;
    if (b == nullptr) return std::nullopt;
    if (auto pixels = gnome::capture(*b, id, deadline)) return pixels;
    // X draws an Xwayland window's own pixels too: its client window, shadow included.
    if (gnome::isNativeWindowId(id) || !x_) return std::nullopt;
    auto answer = gnome::windowsJson(*b, deadline);
    lock.unlock();
    auto windows = answer ? gnome::parseWindows(*answer) : std::nullopt;
    const gnome::Window* window = windows ? windows->find(id) : nullptr;
    auto pixels = window ? x_->windowPixels(id, secondsLeft(deadline)) : std::nullopt;
    return pixels ? compositor::framePixels(*pixels, window->client, window->frame) : std::nullopt;
  }

  void pointer(const PointerInput& input) override {
    auto windows = list();
    const gnome::Window* window = windows ? target(*windows, input.target) : nullptr;
    if (window == nullptr) return;
    if (window->xwayland && x_) {
      x_->pointer(input);
      return;
    }
    gnome::SessionBus* b = bus();
    const auto deadline = deadlineIn(requestLimitSeconds);
    // A release ends a press of ours: the surface pressed on has the pointer until then.
    if (input.action == PointerAction::release) {
      if (buttonHeld_) gnome::pointer(*b, 0, input.location, gnome::PointerAction::release, deadline);
      buttonHeld_ = false;
      return;
    }
    if (!buttonHeld_) {
      if (!focus(*window, *windows)) return;
      auto now = list();
      if (!now || !onTop(*now, window->id, input.location)) return;
    }
    if (input.action != PointerAction::press) {
      gnome::pointer(*b, 0, input.location, gnome::PointerAction::move, deadline);
      return;
    }
    if (input.gesture != lastGesture_ && lastPress_) std::this_thread::sleep_until(*lastPress_ + gestureGap);
    buttonHeld_ = gnome::pointer(*b, window->id, input.location, gnome::PointerAction::press, deadline);
    lastPress_ = Clock::now();
    lastGesture_ = input.gesture;
  }

  bool key(const InputTarget& target, uint32_t keysym, unsigned modifiers, bool down) override {
    auto windows = list();
    const gnome::Window* window = windows ? this->target(*windows, target) : nullptr;
    if (window != nullptr && window->xwayland && x_ && target.syntheticKeys)
      return x_->key(target, keysym, modifiers, down);
    compositor::KeyCodes* codes = keyCodes();
    if (codes == nullptr) return true;
    auto stroke = codes->stroke(keysym);
    if (!stroke) return false;
    for (unsigned modifier : {Modifier::shift, Modifier::control, Modifier::alt, Modifier::super}) {
      auto code = (modifiers & modifier) ? codes->modifierKey(modifier) : std::nullopt;
      if (code && std::find(stroke->held.begin(), stroke->held.end(), *code) == stroke->held.end())
        stroke->held.push_back(*code);
    }
    // A release always goes, to whichever window has the keyboard: the target would repeat a
    // key held for it.
    if (!down) {
      gnome::keys(*bus(), 0, events(*stroke, false, true), deadlineIn(requestLimitSeconds));
      return true;
    }
    if (window != nullptr && focus(*window, *windows))
      gnome::keys(*bus(), window->id, events(*stroke, true, false), deadlineIn(requestLimitSeconds));
    return true;
  }

  bool typeCharacter(const InputTarget& target, uint32_t keysym) override {
    auto windows = list();
    const gnome::Window* window = windows ? this->target(*windows, target) : nullptr;
    if (window != nullptr && window->xwayland && x_ && target.syntheticKeys) return x_->typeCharacter(target, keysym);
    compositor::KeyCodes* codes = keyCodes();
    if (codes == nullptr) return true;
    auto stroke = codes->stroke(keysym);
    const std::string text = stroke ? "" : compositor::KeyCodes::character(keysym);
    if (!stroke && text.empty()) return false;
    if (window == nullptr || !focus(*window, *windows)) return true;
    gnome::SessionBus* b = bus();
    const auto deadline = deadlineIn(requestLimitSeconds);
    if (stroke) {
      gnome::keys(*b, window->id, events(*stroke, true, true), deadline);
      return true;
    }
    // Off the layout: a native text field takes it from the input method, any window from the
    // clipboard, which the extension gives back to the user.
    if (gnome::commit(*b, window->id, text, deadline)) return true;
    auto pasteKey = codes->stroke('v');
    auto control = codes->modifierKey(Modifier::control);
    if (!pasteKey || !control) return false;
    pasteKey->held.push_back(*control);
    // The extension reads the user's clipboard (a second at most), waits for the target to ask
    // for the character and then for it to stop asking, and gives the clipboard back.
    gnome::paste(*b, window->id, text, events(*pasteKey, true, true), pasteWaitMillis,
                 deadlineIn(requestLimitSeconds + 2 * pasteWaitMillis / 1000.0));
    return true;
  }

  // The extension gives the user's clipboard back by itself, also for a run stopped meanwhile.
  void giveBackBorrowedKeys() override {
    if (x_) x_->giveBackBorrowedKeys();
  }

  ExtensionProblem extensionProblem() override {
    if (!shellAnswered()) return ExtensionProblem::none;
    std::call_once(diagnosed_, [this] {
      problem_ = gnome::diagnose(*connection_->bus, connection_->greeting, deadlineIn(requestLimitSeconds));
    });
    return problem_;
  }

 private:
  void connect() {
    connection_ = std::make_shared<Connection>();
    connectDeadline_ = deadlineIn(connectLimitSeconds);
    std::thread([c = connection_, deadline = connectDeadline_] {
      auto bus = gnome::SessionBus::connect(connectLimitSeconds);
      const gnome::Greeting greeting = bus ? gnome::greet(*bus, deadline) : gnome::Greeting::silent;
      std::lock_guard lock(c->mutex);
      c->bus = std::move(bus);
      c->greeting = greeting;
      c->finished = true;
      c->done.notify_all();
    }).detach();
    if (x_) x_->startConnecting();
  }

  // Waits for the connecting thread, within the connection's limit; whether it finished.
  bool connected(std::unique_lock<std::mutex>& lock) {
    startConnecting();
    lock = std::unique_lock(connection_->mutex);
    connection_->done.wait_until(lock, connectDeadline_, [&] { return connection_->finished; });
    return connection_->finished;
  }

  // The run's connection, on which the extension serves the run; none without.
  gnome::SessionBus* bus() {
    std::unique_lock<std::mutex> lock;
    return connected(lock) && connection_->greeting == gnome::Greeting::served ? connection_->bus.get() : nullptr;
  }

  bool shellAnswered() {
    std::unique_lock<std::mutex> lock;
    return connected(lock) && connection_->bus && connection_->greeting != gnome::Greeting::silent;
  }

  // Captures run on a connection of their own, beside the run's other calls.
  gnome::SessionBus* captureBus(Clock::time_point deadline) {
    if (!captureBus_ && !captureTried_) {
      captureTried_ = true;
      if (bus() != nullptr) captureBus_ = gnome::SessionBus::connect(secondsLeft(deadline));
    }
    return captureBus_.get();
  }

  std::optional<gnome::Windows> list() {
    gnome::SessionBus* b = bus();
    auto answer = b ? gnome::windowsJson(*b, deadlineIn(requestLimitSeconds)) : std::nullopt;
    return answer ? gnome::parseWindows(*answer) : std::nullopt;
  }

  // Real input reaches whatever has the focus: the target is given it first, and nothing is
  // sent unless it got it. The core gives the user's window back after the action.
  bool focus(const gnome::Window& window, const gnome::Windows& windows) {
    if (windows.focus == window.id && windows.focusTakesInput) return true;
    auto state =
        gnome::activate(*bus(), window.id, focusWaitMillis, deadlineIn(requestLimitSeconds + focusWaitMillis / 1000.0));
    return state == gnome::Activation::active;
  }

  // The target's window, else the front one of its process.
  static const gnome::Window* target(const gnome::Windows& windows, const InputTarget& target) {
    if (const gnome::Window* window = windows.find(target.window)) return window;
    for (const gnome::Window& window : windows.windows)
      if (window.pid == target.pid) return &window;
    return nullptr;
  }

  // Whether the point is in the window's frame and no window in front of it is shown there.
  static bool onTop(const gnome::Windows& windows, uint32_t id, Point p) {
    for (const gnome::Window& window : windows.windows) {
      if (window.id == id) return window.shown && contains(window.frame, p);
      if (window.shown && contains(window.frame, p)) return false;
    }
    return false;
  }

  // The modifiers and then the key pressed, the key and then the modifiers released.
  static std::vector<gnome::KeyEvent> events(const compositor::KeyCodes::Stroke& stroke, bool down, bool up) {
    std::vector<gnome::KeyEvent> result;
    if (down) {
      for (uint32_t held : stroke.held) result.emplace_back(held, true);
      result.emplace_back(stroke.key, true);
    }
    if (up) {
      result.emplace_back(stroke.key, false);
      for (auto held = stroke.held.rbegin(); held != stroke.held.rend(); ++held) result.emplace_back(*held, false);
    }
    return result;
  }

  Toplevel describe(const gnome::Window& window, unsigned detail) const {
    Toplevel t;
    t.id = window.id;
    t.pid = window.pid;
    t.layer = window.layer;
    t.shown = window.shown;
    if (detail & ToplevelDetail::placement) {
      t.title = window.title;
      t.placement = Placement{window.frame, window.client, window.content};
    }
    if (detail & ToplevelDetail::identity) {
      // A native window's app id is both halves of its class; GTK names its application's id.
      const std::string& applicationId =
          window.gtkApplicationId.empty() && !window.xwayland ? window.wmClass : window.gtkApplicationId;
      t.identity = WindowIdentity{window.wmInstance, window.wmClass, applicationId, window.desktopId};
    }
    return t;
  }

  // The session's keyboard map, as the shell gives it to Wayland clients, in the layout the
  // shell has active; the shell's virtual keyboard types with the same map. The Wayland
  // connection serves that only: a client that reads nothing more is not left to the shell.
  compositor::KeyCodes* keyCodes() {
    if (!keyCodes_ && !keyCodesTried_) {
      keyCodesTried_ = true;
      gnome::SessionBus* b = bus();
      auto session = b ? wayland::Session::connect(connectLimitSeconds) : nullptr;
      const auto deadline = deadlineIn(requestLimitSeconds);
      const std::string keymap = session ? compositor::seatKeymap(*session, deadline) : "";
      if (!keymap.empty()) keyCodes_ = compositor::KeyCodes::fromText(keymap, gnome::layoutGroup(*b, deadline));
    }
    return keyCodes_.get();
  }

  std::unique_ptr<DisplayServer> x_;
  std::once_flag started_;
  std::shared_ptr<Connection> connection_;
  Clock::time_point connectDeadline_;
  std::once_flag diagnosed_;
  ExtensionProblem problem_ = ExtensionProblem::none;

  std::mutex capturing_;
  std::unique_ptr<gnome::SessionBus> captureBus_;
  bool captureTried_ = false;

  std::unique_ptr<compositor::KeyCodes> keyCodes_;
  bool keyCodesTried_ = false;
  bool buttonHeld_ = false;
  std::optional<Clock::time_point> lastPress_;
  std::optional<int64_t> lastGesture_;
};

}  // namespace

std::unique_ptr<GnomeDisplayServer> makeGnomeDisplayServer(std::unique_ptr<DisplayServer> xwayland) {
  return std::make_unique<GnomeServer>(std::move(xwayland));
}

}  // namespace platform::linux_desktop
