#include "platform/linux/atspi/tree_reading.h"

#include <dbus/dbus.h>
#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/linux/atspi/bus.h"
#include "platform/linux/atspi/call_batch.h"
#include "platform/linux/atspi/gtk4.h"
#include "platform/linux/atspi/roles.h"
#include "platform/linux/atspi/toolkits.h"

namespace platform::linux_desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Calls sent together at most: an application with more objects than a walk visits has the
// rest of them read when asked for.
constexpr size_t maxBatchedCalls = 4000;
constexpr auto lazyFramesLimit = std::chrono::milliseconds(2000);
constexpr auto lazyFramesInterval = std::chrono::milliseconds(50);

struct Node : ReadObject {
  int childCount = 0;  // -1 where the toolkit does not say
  // In the order the application gives them one by one, which the index each object reports in
  // its parent does not always follow (GTK's title bars).
  std::vector<AtspiAccessible*> children;
  bool childrenKnown = false;  // else read call by call
  int indexInParent = -1;  // as the cache gives it
};

struct Reading {
  Clock::time_point taken;
  std::unordered_map<std::string, Node> nodes;
  // The root, then every descendant in canonical order (depth first, each node's children as the
  // application lists them one by one), then proxies found later.
  std::vector<GObjectPtr<AtspiAccessible>> inOrder;
  std::unordered_map<std::string, AtspiAccessible*> proxies;  // the same, by path
  // The match stopped at its limit: what it did not reach is read call by call, since matching
  // again would have the toolkit create yet more objects.
  bool cut = false;
  // The proxies of the children it finds are made from their paths: the toolkit offers no match
  // or no cache (GTK 4, Qt 5) and the reading starts at the root, or its cache lists the whole
  // tree (Chromium) and the reading took no match.
  bool makesProxies = false;
};

// By bus name.
std::map<std::string, std::unique_ptr<Reading>>& readings() {
  static std::map<std::string, std::unique_ptr<Reading>> byApplication;
  return byApplication;
}

uint64_t& forgottenCount() {
  static uint64_t count = 0;
  return count;
}

// Applications whose toolkit offers no cache in the expected form: a toolkit does not gain one
// while it runs, so they are not asked again.
std::set<std::string>& unreadable() {
  static std::set<std::string> names;
  return names;
}

const char* pathOf(AtspiAccessible* accessible) { return ATSPI_OBJECT(accessible)->path; }

std::string basicString(DBusMessageIter* field) {
  const char* text = "";
  int type = dbus_message_iter_get_arg_type(field);
  if (type == DBUS_TYPE_STRING || type == DBUS_TYPE_OBJECT_PATH) dbus_message_iter_get_basic(field, &text);
  return text;
}

// The path of an object reference (bus name, path).
std::string referencePath(DBusMessageIter* reference) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(reference, &fields);
  dbus_message_iter_next(&fields);
  return basicString(&fields);
}

// The bus name of an object reference.
std::string referenceBus(DBusMessageIter* reference) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(reference, &fields);
  return basicString(&fields);
}

// libatspi's maker of an object's proxy from its application's bus name and path (a new
// reference, or the proxy it already has): exported but left out of its headers, so looked up;
// without it, a toolkit with neither match nor cache is walked call by call.
using RefAccessible = AtspiAccessible* (*)(const char* busName, const char* path);
RefAccessible refAccessible() {
  static const RefAccessible function = [] {
    void* library = dlopen("libatspi.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return library ? reinterpret_cast<RefAccessible>(dlsym(library, "_atspi_ref_accessible")) : nullptr;
  }();
  return function;
}

std::set<std::string> interfaceNames(DBusMessageIter* list) {
  std::set<std::string> names;
  DBusMessageIter name;
  dbus_message_iter_recurse(list, &name);
  for (; dbus_message_iter_get_arg_type(&name) == DBUS_TYPE_STRING; dbus_message_iter_next(&name))
    names.insert(basicString(&name));
  return names;
}

// A state set as two 32-bit words, the low one first.
uint64_t stateBits(DBusMessageIter* words) {
  DBusMessageIter word;
  dbus_message_iter_recurse(words, &word);
  uint64_t bits = 0;
  for (int shift = 0; shift < 64 && dbus_message_iter_get_arg_type(&word) == DBUS_TYPE_UINT32;
       shift += 32, dbus_message_iter_next(&word)) {
    dbus_uint32_t part = 0;
    dbus_message_iter_get_basic(&word, &part);
    bits |= uint64_t{part} << shift;
  }
  return bits;
}

bool readCache(AtspiAccessible* root, Reading& reading) {
  DBusMessagePtr call(dbus_message_new_method_call(ATSPI_OBJECT(root)->app->bus_name, "/org/a11y/atspi/cache",
                                                   ATSPI_DBUS_INTERFACE_CACHE, "GetItems"));
  const DBusMessagePtr reply = callApplication(root, std::move(call), "a((so)(so)(so)iiassusau)");
  if (!reply) return false;
  DBusMessageIter top, items;
  if (dbus_message_iter_init(reply.get(), &top)) {
    dbus_message_iter_recurse(&top, &items);
    for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&items)) {
      DBusMessageIter field;
      dbus_message_iter_recurse(&items, &field);
      Node& node = reading.nodes[referencePath(&field)];
      node.shown = shownState(root);
      dbus_message_iter_next(&field);
      dbus_message_iter_next(&field);  // the application
      node.parent = referencePath(&field);
      dbus_message_iter_next(&field);
      dbus_message_iter_get_basic(&field, &node.indexInParent);
      dbus_message_iter_next(&field);
      dbus_int32_t count = 0;
      dbus_message_iter_get_basic(&field, &count);
      node.childCount = count;
      dbus_message_iter_next(&field);
      node.interfaces = interfaceNames(&field);
      dbus_message_iter_next(&field);
      node.name = basicString(&field);
      dbus_message_iter_next(&field);
      dbus_uint32_t role = ATSPI_ROLE_INVALID;
      dbus_message_iter_get_basic(&field, &role);
      node.role = static_cast<AtspiRole>(role);
      dbus_message_iter_next(&field);
      node.description = basicString(&field);
      dbus_message_iter_next(&field);
      if (!isWindowRole(node.role)) node.states = stateBits(&field);
    }
  }
  return true;
}

// Proxies of the root and all its descendants, as one collection match gives them, at most
// maxBatchedCalls of them: the match makes the toolkit create every object it passes, and a
// spreadsheet's table would have it create its two billion cells.
bool matchDescendants(AtspiAccessible* root, Reading& reading) {
  const GObjectPtr<AtspiCollection> collection(atspi_accessible_get_collection_iface(root));
  if (!collection) return false;
  const GObjectPtr<AtspiStateSet> anyStates(atspi_state_set_new(nullptr));
  const GObjectPtr<AtspiMatchRule> everything(
      atspi_match_rule_new(anyStates.get(), ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
                           ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, FALSE));
  GArrayPtr matches;
  ask(root, [&](GError** e) {
    matches.reset(atspi_collection_get_matches(collection.get(), everything.get(),
                                               ATSPI_Collection_SORT_ORDER_CANONICAL,
                                               static_cast<gint>(maxBatchedCalls), TRUE, e));
  });
  if (!matches) return false;
  reading.cut = reading.cut || matches->len >= maxBatchedCalls;
  if (reading.proxies.emplace(pathOf(root), root).second) reading.inOrder.push_back(newRef(root));
  for (guint i = 0; i < matches->len; ++i) {
    GObjectPtr<AtspiAccessible> proxy(g_array_index(matches.get(), AtspiAccessible*, i));
    // GTK2's bridge answers with null references for objects it has already dropped.
    if (!proxy || pathOf(proxy.get()) == nullptr) continue;
    if (reading.proxies.emplace(pathOf(proxy.get()), proxy.get()).second) reading.inOrder.push_back(std::move(proxy));
  }
  return true;
}

// The proxies of the root and every object of a cache that lists the whole tree, made from their
// paths, in canonical order (each object's children by the indexes the cache gives); what lies in
// a crowd the walk reads by what shows is left out, and children the cache does not list are
// read level by level with the rest (completeChildren). False when the cache contradicts itself.
bool proxiesFromCache(AtspiAccessible* root, Reading& reading) {
  if (refAccessible() == nullptr) return false;
  const std::string rootPath = pathOf(root);
  std::unordered_map<std::string, std::vector<const std::string*>> byParent;
  for (const auto& [path, node] : reading.nodes) {
    if (path == rootPath) continue;  // Chromium lists it as its own parent: it has its place
    auto parent = reading.nodes.find(node.parent);
    const bool underRoot = parent == reading.nodes.end() && node.parent == rootPath;
    if (parent == reading.nodes.end() && !underRoot) continue;
    const int count = underRoot ? node.indexInParent + 1 : parent->second.childCount;
    if (count > seenChildrenLimit) continue;
    if (node.indexInParent < 0 || node.indexInParent >= count) return false;
    auto& children = byParent[node.parent];
    if (children.size() < static_cast<size_t>(count)) children.resize(static_cast<size_t>(count));
    auto& place = children[static_cast<size_t>(node.indexInParent)];
    if (place != nullptr) return false;
    place = &path;
  }
  reading.makesProxies = true;
  reading.proxies.emplace(rootPath, root);
  reading.inOrder.push_back(newRef(root));
  std::vector<const std::string*> pending;
  auto pushChildren = [&](const std::string& parent) {
    auto children = byParent.find(parent);
    if (children == byParent.end()) return;
    for (auto child = children->second.rbegin(); child != children->second.rend(); ++child)
      if (*child != nullptr) pending.push_back(*child);
  };
  pushChildren(rootPath);
  while (!pending.empty()) {
    const std::string& path = *pending.back();
    pending.pop_back();
    AtspiAccessible* made = refAccessible()(ATSPI_OBJECT(root)->app->bus_name, path.c_str());
    if (made == nullptr) return false;
    reading.inOrder.emplace_back(made);
    reading.proxies.emplace(path, made);
    pushChildren(path);
  }
  return true;
}

// Each object under its parent, in the order the application lists them. What lies under an
// object with more children than anyone could look through is left out, down to the leaves (a
// page's thousand links and their texts): the walk takes the visible ones, and the reading
// would otherwise ask for the frames of all of them.
void linkChildren(Reading& reading) {
  std::unordered_map<std::string, bool> crowded;  // by path: lies under such an object
  auto underCrowd = [&](const std::string& path, auto& self) -> bool {
    auto known = crowded.find(path);
    if (known != crowded.end()) return known->second;
    crowded[path] = false;  // an object its application lists among its own ancestors ends the climb
    auto node = reading.nodes.find(path);
    if (node == reading.nodes.end()) return false;
    auto parent = reading.nodes.find(node->second.parent);
    const bool under = parent != reading.nodes.end() &&
                       (parent->second.childCount > seenChildrenLimit || self(parent->first, self));
    return crowded[path] = under;
  };
  for (const auto& [path, node] : reading.nodes) underCrowd(path, underCrowd);
  std::erase_if(reading.nodes, [&](const auto& entry) { return crowded.at(entry.first); });
  for (const auto& proxy : reading.inOrder) {
    auto node = reading.nodes.find(pathOf(proxy.get()));
    // Chromium lists its application as the application's parent.
    if (node == reading.nodes.end() || node->first == node->second.parent) continue;
    auto parent = reading.nodes.find(node->second.parent);
    if (parent != reading.nodes.end()) parent->second.children.push_back(proxy.get());
  }
  for (auto& [path, node] : reading.nodes)
    node.childrenKnown = node.children.size() == static_cast<size_t>(node.childCount);
}

void sendExtents(CallBatch& batch, const std::string& path, Node& node) {
  dbus_uint32_t screen = ATSPI_COORD_TYPE_SCREEN;
  auto call =
      batch.message(path, ATSPI_DBUS_INTERFACE_COMPONENT, "GetExtents", DBUS_TYPE_UINT32, &screen, DBUS_TYPE_INVALID);
  batch.send(std::move(call), "(iiii)", [&node](DBusMessageIter* arguments) {
    DBusMessageIter field;
    dbus_message_iter_recurse(arguments, &field);
    dbus_int32_t v[4];
    for (auto& value : v) {
      dbus_message_iter_get_basic(&field, &value);
      dbus_message_iter_next(&field);
    }
    node.extents = AtspiRect{v[0], v[1], v[2], v[3]};
  });
}

// What a walk reads of a visible object beside its frame: the text of a text object, the value
// of a value object, and for an object without a name or description the attributes and the
// identifier it may be labelled by. What is not asked for, or not answered, is read when asked
// for. The number of calls sent.
int sendContents(CallBatch& batch, const std::string& path, Node& node, dbus_int32_t textEnd, bool text, bool value,
                 bool labels) {
  int sent = 0;
  if (text) {
    dbus_int32_t start = 0, end = textEnd;
    batch.send(batch.message(path, ATSPI_DBUS_INTERFACE_TEXT, "GetText", DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                             DBUS_TYPE_INVALID),
               "s", [&node](DBusMessageIter* arguments) { node.text = basicString(arguments); });
    ++sent;
  }
  if (value) {
    auto number = [&](const char* property, std::optional<double>& field) {
      batch.getProperty(path, ATSPI_DBUS_INTERFACE_VALUE, property, [&field](DBusMessageIter* content) {
        if (dbus_message_iter_get_arg_type(content) != DBUS_TYPE_DOUBLE) return;
        double read = 0;
        dbus_message_iter_get_basic(content, &read);
        field = read;
      });
      ++sent;
    };
    number("CurrentValue", node.currentValue);
    if (node.role == ATSPI_ROLE_SLIDER) {
      number("MinimumValue", node.minimumValue);
      number("MaximumValue", node.maximumValue);
    }
  }
  if (labels) {
    batch.send(batch.message(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetAttributes", DBUS_TYPE_INVALID), "a{ss}",
               [&node](DBusMessageIter* arguments) {
                 auto& attributes = node.attributes.emplace();
                 DBusMessageIter entry;
                 dbus_message_iter_recurse(arguments, &entry);
                 for (; dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
                      dbus_message_iter_next(&entry)) {
                   DBusMessageIter field;
                   dbus_message_iter_recurse(&entry, &field);
                   std::string key = basicString(&field);
                   dbus_message_iter_next(&field);
                   attributes[key] = basicString(&field);
                 }
               });
    batch.getProperty(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "AccessibleId", [&node](DBusMessageIter* content) {
      if (dbus_message_iter_get_arg_type(content) == DBUS_TYPE_STRING) node.accessibleId = basicString(content);
    });
    sent += 2;
  }
  return sent;
}

// Asks for an object's frame and, where a walk reads them, its contents; the number of calls
// sent. A window's frame is left to be read when asked for: it is matched against the X frame
// of the moment, and windows move, shrink to icons and come back. Labels are asked for of what
// can be operated (an action, a value, editable text), where a walk looks for them.
size_t sendFrame(CallBatch& batch, const std::string& path, Node& node, dbus_int32_t textEnd) {
  if (!node.offers(ATSPI_DBUS_INTERFACE_COMPONENT) || isWindowRole(node.role) || node.hidden()) return 0;
  sendExtents(batch, path, node);
  const bool value = node.offers(ATSPI_DBUS_INTERFACE_VALUE);
  const bool control =
      value || node.offers(ATSPI_DBUS_INTERFACE_ACTION) || node.offers(ATSPI_DBUS_INTERFACE_EDITABLE_TEXT);
  return 1 + sendContents(batch, path, node, textEnd, node.offers(ATSPI_DBUS_INTERFACE_TEXT), value,
                          control && node.name.empty() && node.description.empty());
}

bool unframed(const std::optional<AtspiRect>& r) {
  return r && r->x == -1 && r->y == -1 && r->width == -1 && r->height == -1;
}

void readFrames(AtspiAccessible* root, Reading& reading) {
  {
    CallBatch batch(root);
    size_t sent = 0;
    for (auto& [path, node] : reading.nodes)
      if (sent < maxBatchedCalls) sent += sendFrame(batch, path, node, wholeTextEnd(root));
    batch.await();
  }
  if (!fetchesFramesLazily(root)) return;
  // Gecko answers a page's frames with nothing until it has them from the page's process, which
  // the first question starts: while a drawn page has no frame, its frameless objects are asked
  // again.
  const auto until = Clock::now() + lazyFramesLimit;
  while (Clock::now() < until) {
    std::vector<std::pair<const std::string*, Node*>> again;
    bool pageUnframed = false;
    for (auto& [path, node] : reading.nodes) {
      if (!unframed(node.extents)) continue;
      again.emplace_back(&path, &node);
      pageUnframed = pageUnframed || node.role == ATSPI_ROLE_DOCUMENT_WEB;
    }
    if (!pageUnframed) return;
    std::this_thread::sleep_for(lazyFramesInterval);
    CallBatch batch(root);
    for (auto& [path, node] : again) sendExtents(batch, *path, *node);
    batch.await();
  }
}

// What the cache gives of an object it does not hold; each answer that comes counts one in
// `answered`. The properties are asked for one by one: Qt 5 takes a GetAll for a Get and reads an
// argument it was not given, which brings the application down.
constexpr int askedFields = 6;
void askFields(CallBatch& batch, const std::string& path, Node& node, int& answered) {
  batch.send(batch.message(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetRole", DBUS_TYPE_INVALID), "u",
             [&](DBusMessageIter* arguments) {
               dbus_uint32_t role = ATSPI_ROLE_INVALID;
               dbus_message_iter_get_basic(arguments, &role);
               node.role = static_cast<AtspiRole>(role);
               ++answered;
             });
  auto text = [&](const char* property, std::string& field) {
    batch.getProperty(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, property, [&answered, &field](DBusMessageIter* content) {
      if (dbus_message_iter_get_arg_type(content) != DBUS_TYPE_STRING) return;
      field = basicString(content);
      ++answered;
    });
  };
  text("Name", node.name);
  text("Description", node.description);
  batch.getProperty(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "ChildCount", [&](DBusMessageIter* content) {
    if (dbus_message_iter_get_arg_type(content) != DBUS_TYPE_INT32) return;
    dbus_message_iter_get_basic(content, &node.childCount);
    ++answered;
  });
  batch.send(batch.message(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetInterfaces", DBUS_TYPE_INVALID), "as",
             [&](DBusMessageIter* arguments) {
               node.interfaces = interfaceNames(arguments);
               ++answered;
             });
  batch.send(batch.message(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetState", DBUS_TYPE_INVALID), "au",
             [&](DBusMessageIter* arguments) {
               node.states = stateBits(arguments);
               ++answered;
             });
}

// The proxies of children by path. A view that manages its descendants keeps them out of the
// application's match, so then the parent's own match is asked for, once; a reading from the
// root, or of children the match was not asked for, makes them from their paths. None when a
// child stays unknown.
std::optional<std::vector<AtspiAccessible*>> proxiesOf(AtspiAccessible* root, Reading& reading,
                                                       const std::string& parent,
                                                       const std::vector<std::string>& paths, bool make) {
  std::vector<AtspiAccessible*> children;
  bool matched = false;
  for (const std::string& path : paths) {
    auto proxy = reading.proxies.find(path);
    if (proxy == reading.proxies.end() && make && !path.empty()) {
      if (AtspiAccessible* made = refAccessible()(ATSPI_OBJECT(root)->app->bus_name, path.c_str())) {
        reading.inOrder.emplace_back(made);
        proxy = reading.proxies.emplace(path, made).first;
      }
    } else if (proxy == reading.proxies.end() && !reading.cut && !std::exchange(matched, true)) {
      auto own = reading.proxies.find(parent);
      if (own != reading.proxies.end() && matchDescendants(own->second, reading)) proxy = reading.proxies.find(path);
    }
    if (path.empty() || proxy == reading.proxies.end()) return std::nullopt;
    children.push_back(proxy->second);
  }
  return children;
}

// Asks for the paths of the parent's children from index first on, count of them, into paths.
void sendChildPaths(CallBatch& batch, AtspiAccessible* root, const std::string& parent, int first, int count,
                    std::vector<std::string>& paths) {
  paths.assign(static_cast<size_t>(count), "");
  for (dbus_int32_t i = 0; i < count; ++i) {
    const dbus_int32_t index = first + i;
    auto call = batch.message(parent, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "GetChildAtIndex", DBUS_TYPE_INT32, &index,
                              DBUS_TYPE_INVALID);
    // A child served by another application (an embedded one) is left to the walk.
    batch.send(std::move(call), "(so)", [&paths, i, root](DBusMessageIter* arguments) {
      if (referenceBus(arguments) == ATSPI_OBJECT(root)->app->bus_name) paths[i] = referencePath(arguments);
    });
  }
}

// Children added to a reading whose fields are being asked for; the answers count into it, so it
// never grows past what it was made for.
struct Added {
  std::string path;
  Node* node;
  int answered = 0;
};
struct AddedChildren : std::vector<Added> {
  AddedChildren() { reserve(maxBatchedCalls / askedFields); }
};

// Adds the children the reading lacks under the parent and asks for their fields in the batch.
void adopt(AtspiAccessible* root, Reading& reading, CallBatch& batch, const std::string& parent,
           const std::vector<AtspiAccessible*>& children, AddedChildren& added) {
  for (AtspiAccessible* child : children) {
    if (reading.nodes.count(pathOf(child)) || added.size() == added.capacity()) continue;
    auto it = reading.nodes.try_emplace(pathOf(child)).first;
    it->second.parent = parent;
    it->second.shown = shownState(root);
    added.push_back({it->first, &it->second});
    askFields(batch, it->first, it->second, added.back().answered);
  }
}

// Once the fields have come: what did not all come is read call by call, and so are the states
// and frame of a window, which change under a walk; the rest have their frames asked for in the
// batch. The paths of those with children still to read.
std::vector<std::string> settle(AtspiAccessible* root, Reading& reading, CallBatch& batch,
                                const AddedChildren& added) {
  std::vector<std::string> open;
  for (const Added& child : added) {
    Node& node = *child.node;
    if (child.answered != askedFields) {
      reading.nodes.erase(child.path);
      continue;
    }
    if (isWindowRole(node.role)) node.states.reset();
    sendFrame(batch, child.path, node, wholeTextEnd(root));
    node.childrenKnown = node.childCount == 0;
    if (!node.childrenKnown) open.push_back(child.path);
  }
  return open;
}

// Completes the children of the open objects that the reading does not list in full (an
// application's windows, menus, the cells of a view that manages its descendants), level by
// level, each level in rounds of calls sent together: the child counts the cache does not give,
// every child's reference with the frames of the level above, and what the cache would have
// said of the children the reading lacks. A walk visits them all, so nothing is read that it
// would not ask for. Children that cannot be told this way are left to be read call by call.
// Calls already in the batch are awaited with the first round.
void completeChildren(AtspiAccessible* root, Reading& reading, CallBatch& batch, std::vector<std::string> open) {
  // Deep enough for a whole window read from the root (GTK 4's buttons sit 14 levels down).
  constexpr int maxLevels = 24;
  for (int level = 0; level < maxLevels && !open.empty(); ++level) {
    bool counting = false;
    for (const std::string& path : open) {
      Node& node = reading.nodes.at(path);
      if (node.childCount >= 0) continue;
      counting = true;
      batch.getProperty(path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "ChildCount", [&node](DBusMessageIter* content) {
        if (dbus_message_iter_get_arg_type(content) == DBUS_TYPE_INT32)
          dbus_message_iter_get_basic(content, &node.childCount);
      });
    }
    if (counting) batch.await();

    std::vector<std::vector<std::string>> paths(open.size());
    size_t sent = 0;
    for (size_t k = 0; k < open.size(); ++k) {
      const int count = reading.nodes.at(open[k]).childCount;
      // More children than fit on a screen are found by where they show.
      if (count < 0 || count > seenChildrenLimit || sent + count > maxBatchedCalls) continue;
      sendChildPaths(batch, root, open[k], 0, count, paths[k]);
      sent += count;
    }
    batch.await();

    AddedChildren added;
    for (size_t k = 0; k < open.size(); ++k) {
      Node& node = reading.nodes.at(open[k]);
      if (node.childCount < 0 || paths[k].size() != static_cast<size_t>(node.childCount)) continue;
      auto children = proxiesOf(root, reading, open[k], paths[k], reading.makesProxies);
      if (!children) continue;
      adopt(root, reading, batch, open[k], *children, added);
      node.children = std::move(*children);
      node.childrenKnown = true;
    }
    batch.await();
    // Their frames go out with the next level's references.
    open = settle(root, reading, batch, added);
  }
  batch.await();
}

// A reading of nothing but the root, which completeChildren then reads down level by level;
// false when the toolkit does not answer what it takes.
bool startFromRoot(AtspiAccessible* root, Reading& reading) {
  if (refAccessible() == nullptr) return false;
  reading = Reading{};
  reading.makesProxies = true;
  const std::string path = pathOf(root);
  Node& node = reading.nodes[path];
  node.shown = shownState(root);
  int answered = 0;
  {
    CallBatch batch(root);
    askFields(batch, path, node, answered);
    batch.await();
  }
  if (answered != askedFields) return false;
  // An application's states are its toolkit's to say, not the reading's: read when asked for.
  node.states.reset();
  reading.proxies.emplace(path, root);
  reading.inOrder.push_back(newRef(root));
  return true;
}

Reading* current(AtspiAccessible* accessible, bool takeIfNone) {
  if (accessible == nullptr) return nullptr;
  AtspiApplication* app = ATSPI_OBJECT(accessible)->app;
  if (app == nullptr || app->bus_name == nullptr || !answering(accessible)) return nullptr;
  std::unique_ptr<Reading>& slot = readings()[app->bus_name];
  const auto now = Clock::now();
  if (slot && now - slot->taken < readingLifetime) return slot.get();
  slot.reset();
  if (!takeIfNone || app->bus == nullptr || app->root == nullptr || unreadable().count(app->bus_name)) return nullptr;
  auto reading = std::make_unique<Reading>();
  // A toolkit that lists its whole tree in its cache is read from the cache alone, which it
  // answers far sooner than a match. The match otherwise comes first: it has the toolkit create
  // the accessibles of everything, which the cache lists only once they exist.
  const bool cached =
      cachesWholeTree(app->root) && readCache(app->root, *reading) && proxiesFromCache(app->root, *reading);
  if (!cached) *reading = Reading{};
  if (cached || (matchDescendants(app->root, *reading) && readCache(app->root, *reading))) {
    linkChildren(*reading);
    readFrames(app->root, *reading);
  } else if (!startFromRoot(app->root, *reading)) {
    if (answering(accessible)) unreadable().insert(app->bus_name);
    return nullptr;
  }
  std::vector<std::string> open;
  for (const auto& [path, node] : reading->nodes)
    if (!node.childrenKnown) open.push_back(path);
  CallBatch batch(app->root);
  completeChildren(app->root, *reading, batch, std::move(open));
  // Its lifetime starts once it is complete: a large tree takes longer to read than to walk.
  reading->taken = Clock::now();
  slot = std::move(reading);
  return slot.get();
}

}  // namespace

std::optional<std::vector<AtspiAccessible*>> readChildren(AtspiAccessible* accessible, bool takeIfNone) {
  Reading* reading = current(accessible, takeIfNone);
  if (reading == nullptr) return std::nullopt;
  auto it = reading->nodes.find(pathOf(accessible));
  if (it == reading->nodes.end() || !it->second.childrenKnown) return std::nullopt;
  return it->second.children;
}

std::optional<std::vector<AtspiAccessible*>> readChildRange(AtspiAccessible* parent, int first, int count) {
  Reading* reading = current(parent, true);
  if (reading == nullptr || refAccessible() == nullptr || count <= 0) return std::nullopt;
  AtspiAccessible* root = ATSPI_OBJECT(parent)->app->root;
  const std::string parentPath = pathOf(parent);
  CallBatch batch(root);
  std::vector<std::string> paths;
  sendChildPaths(batch, root, parentPath, first, count, paths);
  batch.await();
  auto children = proxiesOf(root, *reading, parentPath, paths, true);
  if (!children) return std::nullopt;
  AddedChildren added;
  adopt(root, *reading, batch, parentPath, *children, added);
  batch.await();
  completeChildren(root, *reading, batch, settle(root, *reading, batch, added));
  return children;
}

const ReadObject* readObject(AtspiAccessible* ofApplication, const std::string& path) {
  Reading* reading = current(ofApplication, false);
  if (reading == nullptr) return nullptr;
  auto it = reading->nodes.find(path);
  return it == reading->nodes.end() ? nullptr : &it->second;
}

const ReadObject* readObject(AtspiAccessible* accessible) { return readObject(accessible, pathOf(accessible)); }

void forgetReadings() {
  readings().clear();
  ++forgottenCount();
}

uint64_t readingsForgotten() { return forgottenCount(); }

}  // namespace platform::linux_desktop
