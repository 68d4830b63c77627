#include "platform/linux/x11/keymap.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "platform/linux/x11/connection.h"

namespace platform::linux_desktop {
namespace {

Atom lockProperty() { return atom("_DORV_KEYMAP_LOCK"); }
Atom borrowedProperty() { return atom("_DORV_BORROWED_KEYS"); }
Atom tokenProperty() { return atom("_DORV_KEYMAP_TOKEN"); }

// The window that stands for this run in the lock: the server destroys it with the connection,
// so a holder that was killed leaves a lock that names no window. The server hands a dead
// client's window ids to later clients (this run included), so the lock names a token beside
// the window, which the holder's window carries.
std::atomic<Window> lockOwner{None};

long lockToken() {
  static const long token =
      static_cast<long>((static_cast<unsigned long>(getpid()) << 12 ^ std::random_device{}()) & 0x7fffffffUL);
  return token;
}

Window ownerWindow(Display* d) {
  if (lockOwner == None) {
    const Window w =
        XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    long token = lockToken();
    XChangeProperty(d, w, tokenProperty(), XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&token),
                    1);
    lockOwner = w;
  }
  return lockOwner;
}

int keysymsPerKeycode(Display* d) {
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(d, &min, &max);
  KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(min), 1, &per);
  if (syms != nullptr) XFree(syms);
  return per;
}

void mapKeycode(Display* d, KeyCode code, KeySym sym, int perCode) {
  std::vector<KeySym> syms(static_cast<size_t>(std::max(perCode, 1)), sym);
  XChangeKeyboardMapping(d, code, static_cast<int>(syms.size()), syms.data(), 1);
}

// Gives keycodes their empty mapping back, a run of neighbouring codes with one change of the
// map (the codes are borrowed from the top down, so they mostly neighbour each other).
void unmapKeycodes(Display* d, std::vector<unsigned long> codes) {
  std::erase_if(codes, [](unsigned long code) { return code < 8 || code > 255; });
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  const size_t perCode = static_cast<size_t>(std::max(keysymsPerKeycode(d), 1));
  for (size_t first = 0, last = 0; first < codes.size(); first = last) {
    while (last < codes.size() && codes[last] == codes[first] + (last - first)) ++last;
    std::vector<KeySym> none((last - first) * perCode, NoSymbol);
    XChangeKeyboardMapping(d, static_cast<int>(codes[first]), static_cast<int>(perCode), none.data(),
                           static_cast<int>(last - first));
  }
}

// Gives the keycodes recorded on the root window their empty mapping back.
void restoreRecorded(Display* d, Window root, bool forget) {
  auto codes = readCardinals(root, borrowedProperty(), XA_CARDINAL);
  if (!codes || codes->empty()) return;
  unmapKeycodes(d, *codes);
  if (forget) XDeleteProperty(d, root, borrowedProperty());
}

// Whether the lock's holder is alive: its window exists and carries the lock's token.
bool holderAlive(const std::vector<unsigned long>& lock) {
  if (lock.size() < 2) return false;
  auto token = readCardinals(static_cast<Window>(lock[0]), tokenProperty(), XA_CARDINAL);
  return token && !token->empty() && (*token)[0] == lock[1];
}

// Takes the display-wide lock, testing and setting it with the server grabbed; a lock whose
// holder is gone is taken over after giving back what the holder borrowed.
bool takeKeymapLock(Display* d) {
  const Window root = DefaultRootWindow(d), me = ownerWindow(d);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(keymapLockLimitSeconds);
  for (;;) {
    XGrabServer(d);
    auto holder = readCardinals(root, lockProperty(), XA_WINDOW);
    const bool free = !holder || !holderAlive(*holder);
    if (free) {
      restoreRecorded(d, root, true);
      long value[2] = {static_cast<long>(me), lockToken()};
      XChangeProperty(d, root, lockProperty(), XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value),
                      2);
    }
    XUngrabServer(d);
    XSync(d, False);
    if (free) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void releaseKeymapLock(Display* d) {
  XDeleteProperty(d, DefaultRootWindow(d), lockProperty());
  XSync(d, False);
}

Bool isPingAnswer(Display*, XEvent* event, XPointer stamp) {
  return event->type == ClientMessage && event->xclient.message_type == atom("WM_PROTOCOLS") &&
         static_cast<Atom>(event->xclient.data.l[0]) == atom("_NET_WM_PING") &&
         event->xclient.data.l[1] == *reinterpret_cast<long*>(stamp);
}

// Waits until the owner of the window has read the events sent to it so far: a _NET_WM_PING
// sent after them comes back once the owner has read them, in order. Owners that do not answer
// pings get a fixed pause.
void waitUntilHandled(Display* d, Window window) {
  constexpr auto unansweredPause = std::chrono::milliseconds(150);
  constexpr auto pingLimit = std::chrono::milliseconds(1000);
  Atom* protocols = nullptr;
  int count = 0;
  bool pings = false;
  if (XGetWMProtocols(d, window, &protocols, &count)) {
    for (int i = 0; i < count; ++i) pings = pings || protocols[i] == atom("_NET_WM_PING");
    XFree(protocols);
  }
  takeError();
  const Window root = DefaultRootWindow(d);
  XWindowAttributes rootAttributes{};
  if (!pings || !XGetWindowAttributes(d, root, &rootAttributes)) {
    XSync(d, False);
    std::this_thread::sleep_for(unansweredPause);
    return;
  }
  // Answers go to the root window, to the clients that select its substructure.
  XSelectInput(d, root, rootAttributes.your_event_mask | SubstructureNotifyMask);
  static long counter = 0;
  long stamp = (static_cast<long>(getpid()) << 16) + ++counter;
  XEvent ping{};
  ping.xclient.type = ClientMessage;
  ping.xclient.window = window;
  ping.xclient.message_type = atom("WM_PROTOCOLS");
  ping.xclient.format = 32;
  ping.xclient.data.l[0] = static_cast<long>(atom("_NET_WM_PING"));
  ping.xclient.data.l[1] = stamp;
  ping.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(d, window, False, NoEventMask, &ping);
  XFlush(d);
  const auto deadline = std::chrono::steady_clock::now() + pingLimit;
  XEvent answer;
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    answered = XCheckIfEvent(d, &answer, isPingAnswer, reinterpret_cast<XPointer>(&stamp));
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XSelectInput(d, root, rootAttributes.your_event_mask);
  XSync(d, False);
  // The substructure events that came meanwhile are nobody's.
  while (XCheckMaskEvent(d, SubstructureNotifyMask, &answer)) {
  }
  if (!answered) std::this_thread::sleep_for(unansweredPause);
}

// The keyboard map as this run found it, with whatever a killed run had borrowed given back.
// It is read under the lock: read after, it could hold the codes another run had just borrowed,
// which this run would then type on as if they were the user's keys while that run remaps them.
const std::optional<KeyboardMap>& currentMap() {
  static const std::optional<KeyboardMap> map = []() -> std::optional<KeyboardMap> {
    Display* d = display();
    if (d == nullptr) return std::nullopt;
    const bool locked = takeKeymapLock(d);
    auto read = KeyboardMap::read(d);
    if (locked) releaseKeymapLock(d);
    return read;
  }();
  return map;
}

// Held while this run has codes borrowed. A run ended from another thread stops further
// borrowing and waits for the borrowing in progress to be given back.
std::timed_mutex borrowing;
std::atomic<bool> stopping{false};

// Every change of the keyboard map makes every client of the display read its map again, the
// window manager first, which also grabs its shortcut keys anew: borrowed and given back
// character by character, 80 characters kept openbox from answering anything for up to 9 s.
// So the codes borrowed for a text stay mapped, each keysym on its own code, while the text is
// typed, and are given back together: after at most burstLimit (others wait for the lock that
// long), when the keys go to another window, and before the run does anything else with the
// display or ends.
constexpr auto burstLimit = std::chrono::milliseconds(1000);

struct Borrowed {
  std::unique_lock<std::timed_mutex> section;
  std::chrono::steady_clock::time_point since;
  Window handledBy = None;
  int perCode = 0;
  std::vector<KeyCode> spare;
  std::vector<std::pair<KeySym, KeyCode>> codes;
};
// Touched by the borrowing thread alone; the others see whether it is theirs.
std::optional<Borrowed> borrowed;
std::atomic<std::thread::id> borrower{};

// Takes the lock and reads what is spare; false when neither can be had.
bool startBorrowing(Display* d, Window handledBy) {
  std::unique_lock section(borrowing);
  if (stopping || !takeKeymapLock(d)) return false;
  // Read under the lock: keycodes other programs took since the run began are not spare.
  auto map = KeyboardMap::read(d);
  auto spare = map ? map->spareKeycodes() : std::vector<KeyCode>{};
  if (spare.empty()) {
    releaseKeymapLock(d);
    return false;
  }
  borrowed.emplace(Borrowed{
      std::move(section), std::chrono::steady_clock::now(), handledBy, map->keysymsPerKeycode(), std::move(spare), {}});
  borrower = std::this_thread::get_id();
  return true;
}

// A code mapped to the keysym for this borrowing, or none when every spare code is taken.
std::optional<KeyCode> borrowedCode(Display* d, KeySym sym) {
  for (const auto& [s, code] : borrowed->codes)
    if (s == sym) return code;
  if (borrowed->spare.empty()) return std::nullopt;
  const KeyCode code = borrowed->spare.front();
  borrowed->spare.erase(borrowed->spare.begin());
  borrowed->codes.emplace_back(sym, code);
  std::vector<long> recorded;
  for (const auto& [s, c] : borrowed->codes) recorded.push_back(c);
  XChangeProperty(d, DefaultRootWindow(d), borrowedProperty(), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(recorded.data()), static_cast<int>(recorded.size()));
  mapKeycode(d, code, sym, borrowed->perCode);
  XSync(d, False);
  return code;
}

bool typeWithBorrowedKey(Display* d, KeySym sym, Window handledBy, const std::function<void(const KeyStroke&)>& body) {
  const bool overdue = borrowed && std::chrono::steady_clock::now() - borrowed->since > burstLimit;
  if (borrowed && (overdue || stopping || borrowed->handledBy != handledBy)) finishBorrowing();
  if (!borrowed && !startBorrowing(d, handledBy)) return false;
  auto code = borrowedCode(d, sym);
  if (!code) {
    finishBorrowing();
    if (!startBorrowing(d, handledBy)) return false;
    code = borrowedCode(d, sym);
  }
  body(KeyStroke{*code, 0});
  return true;
}

}  // namespace

std::optional<KeyboardMap> KeyboardMap::read(Display* display) {
  int min = 0, max = 0, per = 0;
  XDisplayKeycodes(display, &min, &max);
  KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &per);
  if (syms == nullptr) return std::nullopt;
  KeyboardMap map;
  map.min_ = min;
  map.perCode_ = per;
  map.syms_.assign(syms, syms + static_cast<size_t>(max - min + 1) * static_cast<size_t>(per));
  XFree(syms);
  return map;
}

std::optional<KeyStroke> KeyboardMap::stroke(KeySym sym) const {
  if (perCode_ <= 0 || sym == NoSymbol) return std::nullopt;
  size_t codes = syms_.size() / static_cast<size_t>(perCode_);
  for (unsigned level = 0; level < 2 && level < static_cast<unsigned>(perCode_); ++level) {
    for (size_t i = 0; i < codes; ++i) {
      KeySym lower = syms_[i * perCode_], here = syms_[i * perCode_ + level];
      // A second level left empty means the first one, upper-cased for letters.
      if (level == 1 && here == NoSymbol && lower != NoSymbol) {
        KeySym low, up;
        XConvertCase(lower, &low, &up);
        here = up != low ? up : NoSymbol;
      }
      if (here == sym) return KeyStroke{static_cast<KeyCode>(min_ + static_cast<int>(i)), level == 1 ? ShiftMask : 0u};
    }
  }
  return std::nullopt;
}

std::vector<KeyCode> KeyboardMap::spareKeycodes() const {
  std::vector<KeyCode> spare;
  if (perCode_ <= 0) return spare;
  size_t codes = syms_.size() / static_cast<size_t>(perCode_);
  for (size_t i = codes; i-- > 0;) {
    bool empty = true;
    for (int j = 0; j < perCode_; ++j) empty = empty && syms_[i * perCode_ + j] == NoSymbol;
    if (empty) spare.push_back(static_cast<KeyCode>(min_ + static_cast<int>(i)));
  }
  return spare;
}

bool withKeyFor(KeySym sym, Window handledBy, const std::function<void(const KeyStroke&)>& body) {
  const auto& map = currentMap();
  Display* d = display();
  if (!map || d == nullptr || sym == NoSymbol) return false;
  if (auto stroke = map->stroke(sym)) {
    body(*stroke);
    return true;
  }
  return typeWithBorrowedKey(d, sym, handledBy, body);
}

void finishBorrowing() {
  Display* d = display();
  if (borrower != std::this_thread::get_id() || !borrowed || d == nullptr) return;
  waitUntilHandled(d, borrowed->handledBy);
  restoreRecorded(d, DefaultRootWindow(d), true);
  releaseKeymapLock(d);
  borrower = std::thread::id();
  borrowed.reset();
}

void giveBackBorrowedKeysNow() {
  if (borrower == std::this_thread::get_id()) {
    finishBorrowing();
    return;
  }
  static std::atomic<bool> given{false};
  const Window me = lockOwner;
  if (me == None || given.exchange(true)) return;
  stopping = true;
  std::unique_lock section(borrowing, std::defer_lock);
  // Longer than a borrowing lasts (the target's answer to a ping, or the pause without one).
  if (section.try_lock_for(std::chrono::milliseconds(1500))) return;
  Display* d = openDisplayWithin(1.0);
  if (d == nullptr) return;
  xcb_connection_t* c = XGetXCBConnection(d);
  const Window root = DefaultRootWindow(d);
  Atom lock = XInternAtom(d, "_DORV_KEYMAP_LOCK", False), borrowed = XInternAtom(d, "_DORV_BORROWED_KEYS", False);
  auto holder = cardinalItems(propertyReply(c, requestProperty(c, root, lock, XA_WINDOW)));
  auto codes = holder && !holder->empty() && (*holder)[0] == me
                   ? cardinalItems(propertyReply(c, requestProperty(c, root, borrowed, XA_CARDINAL)))
                   : std::nullopt;
  if (codes) unmapKeycodes(d, *codes);
  XSync(d, False);
  XCloseDisplay(d);
}

}  // namespace platform::linux_desktop
