/*
 * Builds and answers a window list that a test sets. addWindow turns its arguments into one window
 * dictionary and passes it to addEntry, which appends it to whatever array windowList holds.
 * copyWindowInfo logs each query and returns that list, narrowed to the entries marked on screen
 * when onScreenOnly is asked.
 */
#include "platform/scripted/window_server.h"

namespace platform::scripted {

void ScriptedWindowServer::addWindow(int32_t pid, uint32_t id, Rect frame, std::string title, bool onScreen) {
  Dictionary entry{
      {WindowKey::ownerPid, Value(pid)},
      {WindowKey::layer, Value(0)},
      {WindowKey::number, Value(id)},
      {WindowKey::bounds, Value(Dictionary{{BoundsKey::x, frame.origin.x},
                                           {BoundsKey::y, frame.origin.y},
                                           {BoundsKey::width, frame.size.width},
                                           {BoundsKey::height, frame.size.height}})},
      {WindowKey::isOnscreen, Value(onScreen)},
  };
  // An empty title leaves the name key out altogether rather than storing an empty string.
  if (!title.empty()) entry[WindowKey::name] = Value(std::move(title));
  addEntry(Value(std::move(entry)));
}

void ScriptedWindowServer::addEntry(Value entry) {
  Array array;
  // When windowList is none or holds something other than an array, the entry starts a fresh
  // one-element array and the previous value is dropped.
  if (windowList && windowList->get<Array>()) array = *windowList->get<Array>();
  array.push_back(std::move(entry));
  windowList = Value(std::move(array));
}

std::optional<Value> ScriptedWindowServer::copyWindowInfo(uint32_t options, uint32_t relativeToWindow) {
  log_.add("copyWindowInfo " + std::to_string(options) + " " + std::to_string(relativeToWindow));
  // Without onScreenOnly, or when the server cannot be asked, the list goes back unchanged,
  // malformed entries included.
  if (!windowList || !(options & WindowListOption::onScreenOnly)) return windowList;
  const Array* all = windowList->get<Array>();
  if (!all) return windowList;
  Array visible;
  for (const auto& entry : *all) {
    const Dictionary* d = entry.get<Dictionary>();
    if (!d) continue;
    auto it = d->find(WindowKey::isOnscreen);
    // An entry is kept only when its on-screen value is the boolean true. An entry that is not a
    // dictionary, has no such key, or holds another type there (for example the integer 1) is
    // dropped.
    if (it != d->end() && it->second.get<bool>() && *it->second.get<bool>()) visible.push_back(entry);
  }
  return Value(visible);
}

}  // namespace platform::scripted
