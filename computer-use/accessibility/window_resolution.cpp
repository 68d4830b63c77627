/*
 * Finds the accessibility element of one of an application's windows and pairs it with the window
 * server's entry for that window. axWindow gathers candidates from the application's main, focused
 * and listed windows and matches them by window number against the server's list. When no
 * candidate fits, it looks on other Spaces: first through elements created from remote tokens for
 * rising element numbers until a deadline, then by quietly making the window key and reading the
 * focused window back. The private functions this needs are looked up once per Function type; when
 * one is absent, the paths needing it give up or treat the window as on a Space.
 */
#include "accessibility/window_resolution.h"

#include <algorithm>

#include "accessibility/attributes.h"
#include "accessibility/focus.h"
#include "apps/running.h"

#include "core/result.h"
#include "input/key_window.h"
#include "input/private_symbol.h"
#include "platform/ax_constants.h"

namespace dorv {
namespace {

using namespace platform;
using namespace ax;

// An application's windows as the accessibility interface and the window server see them.
struct Search {
  // A reference, so a Search must not outlive the application passed to axWindow.
  const RunningApplication& app;
  AXUIElement application;
  // The window server's windows of the application; axWindow fills it after reading the candidates
  // and before any lookup.
  std::vector<WindowInfo> list;

  const WindowInfo* entry(uint32_t id) const {
    auto it = std::find_if(list.begin(), list.end(), [&](const WindowInfo& w) { return w.id == id; });
    return it == list.end() ? nullptr : &*it;
  }

  std::optional<WindowInfo> info(const AXUIElement& window) const {
    auto w = windowServerId(window);
    if (!w) return std::nullopt;
    const WindowInfo* listed = entry(*w);
    if (!listed) return std::nullopt;
    WindowInfo result = *listed;
    // The server's entry is copied and its frame replaced by the accessibility frame when that
    // reads; otherwise the server's frame stands.
    if (auto f = frame(window)) result.frame = *f;
    return result;
  }

  std::optional<ResolvedWindow> resolved(const AXUIElement& window) const {
    if (!window) return std::nullopt;
    auto i = info(window);
    if (!i) return std::nullopt;
    return ResolvedWindow{window, *i};
  }

  std::optional<ResolvedWindow> onOtherSpace(const std::vector<uint32_t>& ids) const {
    const int32_t pid = app.processIdentifier;
    // The remote-token search comes first; makeKeyQuietly is tried only when it finds nothing.
    if (auto r = resolved(windowOnOtherSpaces(pid, {ids.begin(), ids.end()}))) return r;
    if (ids.empty()) return std::nullopt;
    // An application with a focused window keeps it: the search must not change the user's state.
    auto focused = attr(application, AXAttribute::focusedWindow);
    if (focused && !focused->isNone()) return std::nullopt;
    // Only the first id is tried, and it is accepted only when it comes back as the focused
    // window.
    makeKeyQuietly(pid, ids.front());
    auto r = resolved(element(attr(application, AXAttribute::focusedWindow)));
    if (!r || r->info.id != ids.front()) return std::nullopt;
    return r;
  }
};

template <class Function>
const std::optional<Function>& resolvedOnce(const char* name) {
  // Each Function type has its own static, so each symbol is looked up once and an absent one
  // stays nullopt.
  static OncePerInstallation<std::optional<Function>> function;
  return function.get([name] { return privateSymbol<Function>(name); });
}

bool isWindow(const AXUIElement& e) { return ax::text(e, AXAttribute::role) == AXRole::window; }

// The windows of an application that quit went with it: that, not the window, is the cause then.
[[noreturn]] void noSuchWindow(const RunningApplication& app, const std::string& message) {
  failIfQuit(app);
  fail(message);
}

}  // namespace

std::vector<uint8_t> remoteToken(int32_t pid, uint64_t elementId) {
  // A zeroed buffer of RemoteToken::size bytes with the pid, the marker and the element number
  // written little-endian into their ranges; all other bytes stay zero.
  std::vector<uint8_t> token(RemoteToken::size, 0);
  writeLittleEndian(token, RemoteToken::pidRange, static_cast<uint32_t>(pid));
  writeLittleEndian(token, RemoteToken::markerRange, RemoteToken::marker);
  writeLittleEndian(token, RemoteToken::elementIdRange, elementId);
  return token;
}

const std::optional<PrivateFunction::CreateWithRemoteToken>& OtherSpaceCalls::createWithRemoteToken() {
  return resolvedOnce<PrivateFunction::CreateWithRemoteToken>("_AXUIElementCreateWithRemoteToken");
}

const std::optional<PrivateFunction::MainConnectionID>& OtherSpaceCalls::mainConnectionID() {
  return resolvedOnce<PrivateFunction::MainConnectionID>("CGSMainConnectionID");
}

const std::optional<PrivateFunction::CopySpacesForWindows>& OtherSpaceCalls::copySpacesForWindows() {
  return resolvedOnce<PrivateFunction::CopySpacesForWindows>("CGSCopySpacesForWindows");
}

bool isOnASpace(uint32_t windowId) {
  const auto& connection = OtherSpaceCalls::mainConnectionID();
  const auto& spacesFor = OtherSpaceCalls::copySpacesForWindows();
  // Without the private calls every window counts as on a Space, so callers keep searching; a
  // failed copy instead counts as on none.
  if (!connection || !spacesFor) return true;
  auto spaces = (*spacesFor)((*connection)(), allSpacesMask, Value(Array{Value(windowId)}));
  const Array* list = spaces ? spaces->get<Array>() : nullptr;
  if (!list) return false;
  // Every entry must be an integer, and an empty list means the window is on no Space.
  return !list->empty() &&
         std::all_of(list->begin(), list->end(), [](const Value& v) { return v.get<int64_t>() != nullptr; });
}

AXUIElement windowOnOtherSpaces(int32_t pid, const std::set<uint32_t>& ids) {
  const auto& create = OtherSpaceCalls::createWithRemoteToken();
  if (ids.empty() || !create) return {};
  // A clock that never goes back, so that setting the wall clock cannot prolong the search.
  auto& system = platform::system();
  const double deadline = system.monotonicSeconds() + otherSpaceSearchSeconds;
  // k has no upper bound; only the deadline ends the loop, and it is checked after each try, so at
  // least one token is always tried.
  for (uint64_t k = 0;; ++k) {
    AXUIElement found = (*create)(remoteToken(pid, k));
    auto w = found ? windowServerId(found) : std::nullopt;
    if (w && ids.count(*w)) {
      // A matching element may lie inside the window, so its AXWindow is taken and must carry the
      // same number and the window role.
      AXUIElement window = isWindow(found) ? found : element(attr(found, AXAttribute::window));
      if (window && windowServerId(window) == w && isWindow(window)) return window;
    }
    if (!(system.monotonicSeconds() < deadline)) return {};
  }
}

ResolvedWindow axWindow(const RunningApplication& app, std::optional<uint32_t> windowId) {
  auto& ax = accessibility();
  Search search{app, ax.createApplication(app.processIdentifier), {}};
  // An application that joined the accessibility bus just now has a new element.
  if (enableWebAccessibility(search.application)) search.application = ax.createApplication(app.processIdentifier);
  std::vector<AXUIElement> candidates;
  // Main comes before focused, and both before the AXWindows list, so without a number the main
  // window wins; duplicates do no harm because the first match returns.
  for (const std::string* attribute : {&AXAttribute::mainWindow, &AXAttribute::focusedWindow})
    if (AXUIElement w = element(attr(search.application, *attribute))) candidates.push_back(w);
  for (AXUIElement& w : elements(attr(search.application, AXAttribute::windows))) candidates.push_back(std::move(w));
  search.list = windows(app.processIdentifier);

  if (!windowId) {
    for (const AXUIElement& candidate : candidates)
      if (auto r = search.resolved(candidate)) return *r;
    std::vector<uint32_t> elsewhere;
    for (const WindowInfo& w : search.list)
      if (!w.onScreen && isOnASpace(w.id)) elsewhere.push_back(w.id);
    if (auto r = search.onOtherSpace(elsewhere)) return *r;
    // A stalled application is reported as such before the generic no-window message.
    failUnlessAnswering(search.application, app);
    fail(app.localizedName.value_or("App") + " has no accessible window.");
  }

  const uint32_t n = *windowId;
  const std::string message =
      "Window " + std::to_string(n) + " isn't one of this app's accessible windows. Run `windows` for ids.";
  const WindowInfo* listed = search.entry(n);
  // An id that the server does not list for this application fails before any accessibility
  // search.
  if (!listed) noSuchWindow(app, message);
  for (const AXUIElement& candidate : candidates)
    if (windowServerId(candidate) == n) return *search.resolved(candidate);
  // A window on screen that no candidate matched, or one on no Space, is not sought on other
  // Spaces.
  if (listed->onScreen || !isOnASpace(n)) noSuchWindow(app, message);
  if (auto r = search.onOtherSpace({n})) return *r;
  noSuchWindow(app, message);
}

}  // namespace dorv
