#include "platform/linux/kwin/kwin_display_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/linux/compositor/frame_pixels.h"
#include "platform/linux/compositor/key_codes.h"
#include "platform/linux/compositor/seat_keymap.h"
#include "platform/linux/compositor/session_bus.h"
#include "platform/linux/kwin/clipboard.h"
#include "platform/linux/kwin/fake_input.h"
#include "platform/linux/kwin/kwin_windows.h"
#include "platform/linux/kwin/screenshot.h"
#include "platform/linux/kwin/scripting.h"

namespace platform::linux_desktop {
namespace {

using compositor::Clock;
using compositor::deadlineIn;

// How long the session bus and KWin may take to answer when the run connects, and KWin a
// script or a request after that.
constexpr double connectLimitSeconds = 3.0;
constexpr double requestLimitSeconds = 2.0;
// How long an activation may take to give the target the keyboard focus.
constexpr double focusLimitSeconds = 1.0;
// GTK counts two presses less than 400 ms apart as a double click: a new gesture waits it out.
constexpr auto gestureGap = std::chrono::milliseconds(500);
// How long a target may take to ask for a character pasted to it.
constexpr double pasteLimitSeconds = 1.0;

// What the connecting thread finds, shared with it.
struct Connection {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::unique_ptr<compositor::SessionBus> bus;
};

class KWinServer : public DisplayServer {
 public:
  explicit KWinServer(std::unique_ptr<DisplayServer> xwayland) : x_(std::move(xwayland)) {}

  ~KWinServer() override {
    // The devices go before the connection they were made on.
    clipboard_.reset();
    fakeInput_.reset();
  }

  void startConnecting() override {
    std::call_once(started_, [this] { connect(); });
  }

  bool answers() override { return bus() != nullptr; }

  std::optional<Toplevels> toplevels(unsigned detail) override {
    auto windows = list();
    if (!windows) return std::nullopt;
    std::optional<Toplevels> xToplevels;
    const bool xIdentity =
        (detail & ToplevelDetail::identity) && x_ &&
        std::any_of(windows->windows.begin(), windows->windows.end(), [](const kwin::Window& w) { return w.xwayland; });
    if (xIdentity) xToplevels = x_->toplevels(ToplevelDetail::identity);
    Toplevels result;
    for (const kwin::Window& window : windows->windows) {
      Toplevel t = describe(window, detail);
      if (xToplevels && window.xwayland)
        for (const Toplevel& x : xToplevels->windows)
          if (x.id == window.id) t.identity = x.identity;
      result.windows.push_back(std::move(t));
    }
    result.active = windows->active;
    return result;
  }

  std::optional<Toplevel> toplevel(uint32_t id) override {
    auto windows = list();
    const kwin::Window* window = windows ? windows->find(id) : nullptr;
    if (window == nullptr) return std::nullopt;
    return describe(*window, ToplevelDetail::placement | ToplevelDetail::identity);
  }

  std::optional<uint32_t> activeWindow() override {
    auto windows = list();
    return windows ? windows->active : std::nullopt;
  }

  HiddenReason hiddenReason(uint32_t id) override {
    auto windows = list();
    const kwin::Window* window = windows ? windows->find(id) : nullptr;
    if (window == nullptr) return HiddenReason::unknown;
    if (window->minimised) return HiddenReason::minimised;
    if (!window->onCurrentDesktop) return HiddenReason::otherDesktop;
    return HiddenReason::unknown;
  }

  bool activate(uint32_t id) override {
    auto answer = script(kwin::activationScript(id, false), deadlineIn(requestLimitSeconds));
    return answer && *answer != kwin::Activation::gone;
  }

  // KWin's scripts raise a window only by activating it.
  bool raise(uint32_t) override { return false; }

  // KWin handles D-Bus calls and Wayland requests in order on its one thread: an answer to
  // either comes after what was asked before. An X client's side is asked through X.
  bool awaitSettled(double seconds) override {
    const auto deadline = deadlineIn(seconds);
    compositor::SessionBus* b = bus();
    if (b == nullptr || !kwin::scriptingAnswers(*b, deadline)) return false;
    if (inputSession_ && !inputSession_->roundTrip(deadline)) return false;
    if (x_) x_->awaitSettled(std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count()));
    return true;
  }

  bool sendFocusChange(uint32_t id, bool gained) override {
    return x_ && !kwin::isNativeWindowId(id) && x_->sendFocusChange(id, gained);
  }

  void prepareCapture() override {
    if (x_) x_->prepareCapture();
    std::lock_guard lock(capturing_);
    captureBus(deadlineIn(connectLimitSeconds));
  }

  std::optional<Pixels> windowPixels(uint32_t id, double timeoutSeconds) override {
    const auto deadline = deadlineIn(timeoutSeconds);
    std::unique_lock lock(capturing_);
    compositor::SessionBus* b = bus() ? captureBus(deadline) : nullptr;
    if (b == nullptr) return std::nullopt;
    auto answer = kwin::runScript(*b, kwin::listingScript(), deadline);
    auto windows = answer ? kwin::parseWindows(*answer) : std::nullopt;
    const kwin::Window* window = windows ? windows->find(id) : nullptr;
    if (window == nullptr) return std::nullopt;
    const kwin::Window shown = *window;
    kwin::Screenshot shot = kwin::captureWindow(*b, shown.handle, deadline);
    lock.unlock();
    if (shot.refused) refused_ |= Permission::screenCapture;
    if (shot.pixels) return compositor::framePixels(*shot.pixels, shown.buffer, shown.frame);
    // X draws an Xwayland window's own pixels too: its client window, shadow included.
    if (shown.xwayland && x_) {
      auto pixels = x_->windowPixels(id, std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count()));
      if (pixels) return compositor::framePixels(*pixels, shown.buffer, shown.frame);
    }
    return std::nullopt;
  }

  void pointer(const PointerInput& input) override {
    auto windows = list();
    const kwin::Window* window = windows ? target(*windows, input.target) : nullptr;
    if (window == nullptr) return;
    if (window->xwayland && x_) {
      x_->pointer(input);
      return;
    }
    const auto deadline = deadlineIn(requestLimitSeconds);
    // A release ends a press of ours: the surface pressed on has the pointer until then.
    if (input.action == PointerAction::release) {
      if (buttonHeld_ && fakeInput() != nullptr && fakeInput_->moveTo(input.location, deadline))
        fakeInput_->button(false, deadline);
      buttonHeld_ = false;
      return;
    }
    if (!buttonHeld_) {
      if (!focus(*window, windows->active)) return;
      auto now = list();
      if (!now || !onTop(*now, window->id, input.location)) return;
    }
    kwin::FakeInput* device = fakeInput();
    if (device == nullptr) return;
    if (input.action == PointerAction::press && input.gesture != lastGesture_ && lastPress_)
      std::this_thread::sleep_until(*lastPress_ + gestureGap);
    // A press sent right behind the motion went to where the pointer had been, or nowhere, for 2
    // clicks in 4 (GTK 3, KWin 5.27); once KWin has answered for the motion, 9 in 9.
    if (!device->moveTo(input.location, deadline) || input.action != PointerAction::press) return;
    buttonHeld_ = device->button(true, deadline);
    lastPress_ = Clock::now();
    lastGesture_ = input.gesture;
  }

  bool key(const InputTarget& target, uint32_t keysym, unsigned modifiers, bool down) override {
    auto windows = list();
    const kwin::Window* window = windows ? this->target(*windows, target) : nullptr;
    if (window != nullptr && window->xwayland && x_ && target.syntheticKeys)
      return x_->key(target, keysym, modifiers, down);
    compositor::KeyCodes* codes = keyCodes();
    auto stroke = codes ? codes->stroke(keysym) : std::nullopt;
    if (codes == nullptr) return true;
    if (!stroke) return false;
    for (unsigned modifier : {Modifier::shift, Modifier::control, Modifier::alt, Modifier::super}) {
      auto code = (modifiers & modifier) ? codes->modifierKey(modifier) : std::nullopt;
      if (code && std::find(stroke->held.begin(), stroke->held.end(), *code) == stroke->held.end())
        stroke->held.push_back(*code);
    }
    // A release always goes: the target would repeat a key held for it.
    if (down && (window == nullptr || !focus(*window, windows->active))) return true;
    press(*stroke, down, !down);
    return true;
  }

  bool typeCharacter(const InputTarget& target, uint32_t keysym) override {
    auto windows = list();
    const kwin::Window* window = windows ? this->target(*windows, target) : nullptr;
    if (window != nullptr && window->xwayland && x_ && target.syntheticKeys) return x_->typeCharacter(target, keysym);
    compositor::KeyCodes* codes = keyCodes();
    if (codes == nullptr) return true;
    auto stroke = codes->stroke(keysym);
    if (!stroke) return paste(window, windows ? windows->active : std::nullopt, keysym);
    if (window == nullptr || !focus(*window, windows->active)) return true;
    press(*stroke, true, true);
    return true;
  }

  // A run stopped while it pastes has the user's clipboard given back all the same.
  void giveBackBorrowedKeys() override {
    if (x_) x_->giveBackBorrowedKeys();
    std::lock_guard lock(clipboardLock_);
    if (userClipboard_ && !userClipboard_->types.empty())
      kwin::keepClipboard(*userClipboard_, deadlineIn(requestLimitSeconds));
    userClipboard_.reset();
  }

  // Asks KWin (a capture of no window, the Wayland globals) for what the run has not been
  // refused yet; KWin that does not answer withholds nothing it can tell.
  MissingPermissions missingPermissions(unsigned wanted) override {
    compositor::SessionBus* b = bus();
    if (b == nullptr) return {refused_ & wanted, PermissionSetup::kdeDesktopFile};
    if ((wanted & Permission::screenCapture) && !(refused_ & Permission::screenCapture)) {
      // KWin checks the caller before the window: a handle of no window tells which it is.
      if (kwin::captureWindow(*b, "dorv-no-window", deadlineIn(requestLimitSeconds)).refused)
        refused_ |= Permission::screenCapture;
    }
    if ((wanted & Permission::input) && !(refused_ & Permission::input) && inputSessionFor() != nullptr &&
        fakeInput() == nullptr)
      refused_ |= Permission::input;
    return {refused_ & wanted, PermissionSetup::kdeDesktopFile};
  }

 private:
  void connect() {
    connection_ = std::make_shared<Connection>();
    connectDeadline_ = deadlineIn(connectLimitSeconds);
    std::thread([c = connection_, deadline = connectDeadline_] {
      auto bus = compositor::SessionBus::connect(connectLimitSeconds);
      if (bus && !kwin::scriptingAnswers(*bus, deadline)) bus.reset();
      std::lock_guard lock(c->mutex);
      c->bus = std::move(bus);
      c->finished = true;
      c->done.notify_all();
    }).detach();
    if (x_) x_->startConnecting();
  }

  // The run's connection, on which KWin answered; none without.
  compositor::SessionBus* bus() {
    startConnecting();
    std::unique_lock lock(connection_->mutex);
    connection_->done.wait_until(lock, connectDeadline_, [&] { return connection_->finished; });
    return connection_->finished ? connection_->bus.get() : nullptr;
  }

  // Captures run on a connection of their own, beside the run's other calls.
  compositor::SessionBus* captureBus(Clock::time_point deadline) {
    if (!captureBus_ && !captureTried_) {
      captureTried_ = true;
      if (bus() != nullptr)
        captureBus_ = compositor::SessionBus::connect(std::chrono::duration<double>(deadline - Clock::now()).count());
    }
    return captureBus_.get();
  }

  std::optional<std::string> script(const std::string& body, Clock::time_point deadline) {
    compositor::SessionBus* b = bus();
    return b ? kwin::runScript(*b, body, deadline) : std::nullopt;
  }

  std::optional<kwin::Windows> list() {
    auto answer = script(kwin::listingScript(), deadlineIn(requestLimitSeconds));
    return answer ? kwin::parseWindows(*answer) : std::nullopt;
  }

  // Real input reaches whatever has the focus: the target is given it first, and nothing is
  // sent unless it got it. The core gives the user's window back after the action.
  bool focus(const kwin::Window& window, std::optional<uint32_t> active) {
    if (active == window.id) return true;
    auto answer = script(kwin::activationScript(window.id, true), deadlineIn(focusLimitSeconds));
    return answer == kwin::Activation::active;
  }

  // The target's window, else the front one of its process.
  static const kwin::Window* target(const kwin::Windows& windows, const InputTarget& target) {
    if (const kwin::Window* window = windows.find(target.window)) return window;
    for (const kwin::Window& window : windows.windows)
      if (window.pid == target.pid) return &window;
    return nullptr;
  }

  // Whether the point is in the window's frame and no window in front of it is shown there.
  static bool onTop(const kwin::Windows& windows, uint32_t id, Point p) {
    for (const kwin::Window& window : windows.windows) {
      if (window.id == id) return window.shown && contains(window.frame, p);
      if (window.shown && contains(window.frame, p)) return false;
    }
    return false;
  }

  // A character no key types goes by the clipboard and ctrl+v, the user's clipboard read whole
  // before and given back after; not typed when the clipboard cannot be read.
  bool paste(const kwin::Window* window, std::optional<uint32_t> active, uint32_t keysym) {
    const std::string text = compositor::KeyCodes::character(keysym);
    compositor::KeyCodes* codes = keyCodes();
    kwin::Clipboard* board = clipboard();
    auto pasteKey = codes ? codes->stroke('v') : std::nullopt;
    auto control = codes ? codes->modifierKey(Modifier::control) : std::nullopt;
    if (text.empty() || board == nullptr || !pasteKey || !control) return false;
    pasteKey->held.push_back(*control);
    if (window == nullptr || !focus(*window, active)) return true;
    const auto deadline = deadlineIn(requestLimitSeconds);
    auto user = board->read(deadline);
    if (!user) return false;
    board->prepareRestore(*user);
    {
      std::lock_guard lock(clipboardLock_);
      userClipboard_ = user;
    }
    if (board->offer(text, deadline)) {
      press(*pasteKey, true, true);
      board->awaitTaken(deadlineIn(pasteLimitSeconds));
    }
    board->restore(*user, deadlineIn(requestLimitSeconds));
    std::lock_guard lock(clipboardLock_);
    userClipboard_.reset();
    return true;
  }

  // Presses the modifiers and then the key, or releases the key and then the modifiers.
  void press(const compositor::KeyCodes::Stroke& stroke, bool down, bool up) {
    kwin::FakeInput* device = fakeInput();
    if (device == nullptr) return;
    const auto deadline = deadlineIn(requestLimitSeconds);
    if (down) {
      for (uint32_t held : stroke.held) device->key(held, true, deadline);
      device->key(stroke.key, true, deadline);
    }
    if (up) {
      device->key(stroke.key, false, deadline);
      for (auto held = stroke.held.rbegin(); held != stroke.held.rend(); ++held) device->key(*held, false, deadline);
    }
  }

  Toplevel describe(const kwin::Window& window, unsigned detail) const {
    Toplevel t;
    t.id = window.id;
    t.pid = window.pid;
    t.layer = window.layer;
    t.shown = window.shown;
    t.nativeWayland = !window.xwayland;
    if (detail & ToplevelDetail::placement) {
      t.title = window.title;
      // Where KWin decorates a window, its content is taken for the frame: KWin 5.27 does not
      // tell scripts the decoration's size.
      t.placement = Placement{window.frame, window.buffer, window.frame};
    }
    if (detail & ToplevelDetail::identity) {
      t.identity = WindowIdentity{window.resourceName, window.resourceClass,
                                  window.xwayland ? "" : window.resourceClass, window.desktopFile};
    }
    return t;
  }

  // The Wayland connection of the run's input; none without a Wayland display.
  wayland::Session* inputSessionFor() {
    if (!inputSession_ && !inputTried_) {
      inputTried_ = true;
      if (bus() != nullptr) inputSession_ = wayland::Session::connect(connectLimitSeconds);
    }
    return inputSession_.get();
  }

  kwin::FakeInput* fakeInput() {
    if (!fakeInput_ && !fakeInputTried_) {
      fakeInputTried_ = true;
      if (wayland::Session* session = inputSessionFor()) fakeInput_ = kwin::FakeInput::create(*session);
      if (inputSession_ && !fakeInput_) refused_ |= Permission::input;
    }
    return fakeInput_.get();
  }

  kwin::Clipboard* clipboard() {
    if (!clipboard_ && !clipboardTried_) {
      clipboardTried_ = true;
      if (wayland::Session* session = inputSessionFor()) clipboard_ = kwin::Clipboard::create(*session);
    }
    return clipboard_.get();
  }

  // The session's map, in the layout KWin has active: KWin tells it on the bus when the user
  // has several, and has no such service with one.
  compositor::KeyCodes* keyCodes() {
    if (!keyCodes_ && !keyCodesTried_) {
      keyCodesTried_ = true;
      wayland::Session* session = inputSessionFor();
      const std::string keymap = session ? compositor::seatKeymap(*session, deadlineIn(requestLimitSeconds)) : "";
      if (!keymap.empty()) keyCodes_ = compositor::KeyCodes::fromText(keymap, activeLayout());
    }
    return keyCodes_.get();
  }

  uint32_t activeLayout() {
    compositor::SessionBus* b = bus();
    compositor::Message request =
        compositor::methodCall("org.kde.keyboard", "/Layouts", "org.kde.KeyboardLayouts", "getLayout");
    compositor::Message reply = b ? b->call(request.get(), deadlineIn(requestLimitSeconds)) : nullptr;
    dbus_uint32_t layout = 0;
    if (reply && dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN)
      dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_UINT32, &layout, DBUS_TYPE_INVALID);
    return layout;
  }

  std::unique_ptr<DisplayServer> x_;
  std::once_flag started_;
  std::shared_ptr<Connection> connection_;
  Clock::time_point connectDeadline_;

  std::mutex capturing_;
  std::unique_ptr<compositor::SessionBus> captureBus_;
  bool captureTried_ = false;

  std::unique_ptr<wayland::Session> inputSession_;
  bool inputTried_ = false;
  std::unique_ptr<kwin::FakeInput> fakeInput_;
  bool fakeInputTried_ = false;
  std::unique_ptr<compositor::KeyCodes> keyCodes_;
  bool keyCodesTried_ = false;
  std::unique_ptr<kwin::Clipboard> clipboard_;
  bool clipboardTried_ = false;
  // The user's clipboard while a paste holds it; read by a stop from another thread.
  std::mutex clipboardLock_;
  std::optional<kwin::ClipboardContent> userClipboard_;
  bool buttonHeld_ = false;
  std::optional<Clock::time_point> lastPress_;
  std::optional<int64_t> lastGesture_;
  // Written from capture threads too.
  std::atomic<unsigned> refused_{0};
};

}  // namespace

std::unique_ptr<DisplayServer> makeKWinDisplayServer(std::unique_ptr<DisplayServer> xwayland) {
  return std::make_unique<KWinServer>(std::move(xwayland));
}

}  // namespace platform::linux_desktop
