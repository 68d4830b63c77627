/*
 * Answers accessibility calls from a tree of nodes that a test builds in memory. make creates each
 * node, keeps it in nodes_, registers it in owned_, and hands out a handle that points at it; find
 * turns a handle back into a node only when owned_ holds it. The element calls go through enter,
 * which logs the call and fails with illegalArgument for a handle it does not know, or with the
 * node's gone code. Only after enter has passed a node do the node's scripted errors, results and
 * values answer.
 */
#include "platform/scripted/accessibility.h"

#include <algorithm>
#include <cstdio>

#include "platform/ax_constants.h"

namespace platform::scripted {
namespace {

// The handle's object: which node it stands for.
struct NodeHandle : ElementObject {
  explicit NodeHandle(ScriptedNode* n) : node(n) {}
  // The raw pointer stays valid for the owner's life: nodes_ keeps each node behind a unique_ptr
  // and never erases one, so growing the vector does not move any node.
  ScriptedNode* node;
};

// %g keeps log arguments short: 10.0 prints as "10" and 12.5 as "12.5".
std::string number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// Gives T{} when the attribute is absent or holds another type, so a node without AXChildren reads
// as an empty Array and has no children for append and hit.
template <class T>
T member(const ScriptedNode& n, const std::string& attribute) {
  auto it = n.attributes.find(attribute);
  const T* v = it == n.attributes.end() ? nullptr : it->second.get<T>();
  return v ? *v : T{};
}

}  // namespace

AXUIElement ScriptedAccessibility::make(std::string name, std::map<std::string, Value> attributes) {
  nodes_.push_back(std::make_unique<ScriptedNode>());
  ScriptedNode& n = *nodes_.back();
  // Registering in owned_ is what lets find accept this node's handles later.
  owned_.insert(&n);
  n.name = std::move(name);
  n.attributes = std::move(attributes);
  return AXUIElement(std::make_shared<NodeHandle>(&n));
}

AXUIElement ScriptedAccessibility::make(std::string name, const std::string& role, Rect frame,
                                        std::vector<std::string> actionNames) {
  // The title repeats the node name, and the frame's origin and size become AXPosition and AXSize,
  // which hit uses to test points.
  AXUIElement e = make(name, {{AXAttribute::role, Value(role)},
                              {AXAttribute::title, Value(name)},
                              {AXAttribute::position, Value(frame.origin)},
                              {AXAttribute::size, Value(frame.size)}});
  Array names;
  for (auto& a : actionNames) names.push_back(Value(std::move(a)));
  // performAction compares an action against these string values when no actionResults entry
  // answers it.
  node(e).actions = Value(std::move(names));
  return e;
}

ScriptedNode* ScriptedAccessibility::find(const AXUIElement& element) {
  // A null or differently typed handle object gives nullptr here.
  auto* handle = dynamic_cast<const NodeHandle*>(element.get());
  if (!handle) return nullptr;
  // Only nodes of this object: a handle from another desktop is no element here.
  return owned_.count(handle->node) ? handle->node : nullptr;
}

// Precondition: the handle was made by this object, because find's result is dereferenced
// unchecked.
ScriptedNode& ScriptedAccessibility::node(const AXUIElement& element) { return *find(element); }

// The children array is copied, extended and written back whole, so appending the same child twice
// lists it twice.
void ScriptedAccessibility::append(const AXUIElement& parent, const AXUIElement& child) {
  ScriptedNode& p = node(parent);
  Array kids = member<Array>(p, AXAttribute::children);
  kids.emplace_back(child);
  p.attributes[AXAttribute::children] = Value(std::move(kids));
  node(child).attributes[AXAttribute::parent] = Value(parent);
}

// Cached by pid, so repeated calls answer the same handle and node, named for example "app7" for
// pid 7.
AXUIElement ScriptedAccessibility::application(int32_t pid) {
  auto it = applications_.find(pid);
  if (it != applications_.end()) return it->second;
  AXUIElement app = make("app" + std::to_string(pid), {{AXAttribute::role, Value(AXRole::application)}});
  applications_[pid] = app;
  return app;
}

AXUIElement ScriptedAccessibility::createApplication(int32_t pid) {
  // Logged even when the application comes from the cache.
  log_.add("createApplication " + std::to_string(pid));
  auto it = applications_.find(pid);
  if (it != applications_.end()) return it->second;
  // An unknown pid gets a fresh node on every call and is not stored in applications_, so a later
  // application(pid) makes a different node; gone makes every enter-based call on this node fail
  // with invalidElement.
  AXUIElement missing = make("no-app" + std::to_string(pid));
  node(missing).gone = AXErrorCode::invalidElement;
  return missing;
}

ScriptedNode* ScriptedAccessibility::enter(const std::string& call, const AXUIElement& element,
                                           const std::string& argument, AXError* error) {
  ScriptedNode* n = find(element);
  // For example "get button AXRole"; an unknown handle logs "?", and an empty argument drops its
  // space, as in "actions button".
  log_.add(call + " " + (n ? n->name : "?") + (argument.empty() ? "" : " " + argument));
  // *error is written only on failure, so callers start it at success.
  if (!n)
    *error = AXErrorCode::illegalArgument;
  else if (n->gone)
    *error = *n->gone;
  else
    return n;
  return nullptr;
}

AXError ScriptedAccessibility::copyAttributeValue(const AXUIElement& element, const std::string& attribute,
                                                  Value* value) {
  AXError error = AXErrorCode::success;
  ScriptedNode* n = enter("get", element, attribute, &error);
  if (!n) return error;
  // A scripted read error wins even over an attribute that is present.
  if (auto e = n->readErrors.find(attribute); e != n->readErrors.end()) return e->second;
  auto it = n->attributes.find(attribute);
  // A missing attribute leaves *value untouched.
  if (it == n->attributes.end()) return AXErrorCode::attributeUnsupported;
  *value = it->second;
  return AXErrorCode::success;
}

AXError ScriptedAccessibility::setAttributeValue(const AXUIElement& element, const std::string& attribute,
                                                 const Value& value) {
  AXError error = AXErrorCode::success;
  ScriptedNode* n = enter("set", element, attribute, &error);
  if (!n) return error;
  auto it = n->setResults.find(attribute);
  // A setResults entry overrides settable, so a scripted success stores the value even for an
  // attribute not listed as settable.
  AXError result = it != n->setResults.end()      ? it->second
                   : n->settable.count(attribute) ? AXErrorCode::success
                                                  : AXErrorCode::attributeUnsupported;
  if (result == AXErrorCode::success) n->attributes[attribute] = value;
  return result;
}

AXError ScriptedAccessibility::isAttributeSettable(const AXUIElement& element, const std::string& attribute,
                                                   bool* settable) {
  AXError error = AXErrorCode::success;
  ScriptedNode* n = enter("settable", element, attribute, &error);
  if (!n) return error;
  *settable = n->settable.count(attribute) > 0;
  return AXErrorCode::success;
}

AXError ScriptedAccessibility::copyActionNames(const AXUIElement& element, Value* names) {
  AXError error = AXErrorCode::success;
  ScriptedNode* n = enter("actions", element, "", &error);
  if (!n) return error;
  *names = n->actions;
  return n->actionsError;
}

AXError ScriptedAccessibility::performAction(const AXUIElement& element, const std::string& action) {
  AXError error = AXErrorCode::success;
  ScriptedNode* n = enter("perform", element, action, &error);
  if (!n) return error;
  if (auto it = n->actionResults.find(action); it != n->actionResults.end()) return it->second;
  // When actions holds anything but an Array, every action without a scripted result is
  // unsupported.
  const Array* names = n->actions.get<Array>();
  bool listed = names && std::any_of(names->begin(), names->end(), [&](const Value& v) {
                  return v.get<std::string>() && *v.get<std::string>() == action;
                });
  return listed ? AXErrorCode::success : AXErrorCode::actionUnsupported;
}

// Depth-first over children in order; frames are half-open, so a child at x 10 with width 20 holds
// x 29 but not x 30. Children that are not this object's handles are skipped, and a child without
// position or size has an empty frame that never matches.
AXUIElement ScriptedAccessibility::hit(const AXUIElement& element, Point p) {
  ScriptedNode& n = node(element);
  for (const Value& child : member<Array>(n, AXAttribute::children)) {
    const AXUIElement* c = child.get<AXUIElement>();
    ScriptedNode* cn = c ? find(*c) : nullptr;
    if (!cn) continue;
    Point o = member<Point>(*cn, AXAttribute::position);
    Size s = member<Size>(*cn, AXAttribute::size);
    if (p.x >= o.x && p.x < o.x + s.width && p.y >= o.y && p.y < o.y + s.height) return hit(*c, p);
  }
  return element;
}

AXError ScriptedAccessibility::copyElementAtPosition(const AXUIElement& application, float x, float y,
                                                     AXUIElement* element) {
  AXError error = AXErrorCode::success;
  ScriptedNode* n = enter("hit", application, number(x) + "," + number(y), &error);
  if (!n) return error;
  // Only the application's own node passes enter; the descent does not log.
  AXUIElement found = hit(application, Point{x, y});
  // No descendant holding the point answers noValue instead of the application itself.
  if (found == application) return AXErrorCode::noValue;
  *element = found;
  return AXErrorCode::success;
}

AXError ScriptedAccessibility::getWindow(const AXUIElement& element, uint32_t* windowId) {
  AXError error = AXErrorCode::success;
  ScriptedNode* n = enter("window", element, "", &error);
  if (!n) return error;
  // A node without a window number answers failure and leaves *windowId untouched.
  if (!n->windowNumber) return AXErrorCode::failure;
  *windowId = *n->windowNumber;
  return AXErrorCode::success;
}

}  // namespace platform::scripted
