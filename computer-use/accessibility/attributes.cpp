/*
 * Thin readers over the installed platform accessibility interface that turn a failed or mistyped
 * read into an empty result instead of an error. attr is the base copy that text, element,
 * elements, children, frame and stringValue build on. label tries one attribute after another
 * through text. inWindow falls back from the element's own window number to its AXWindow's. gone
 * and failUnlessAnswering tell a dropped element or a stalled application apart from a plain
 * missing value. Every call goes through platform::accessibility(), so a platform must be
 * installed before any of them runs.
 */
#include "accessibility/attributes.h"

#include "apps/running.h"
#include "core/result.h"
#include "platform/ax_constants.h"
#include "platform/platform.h"
#include "text/unicode.h"

namespace dorv::ax {
namespace {

namespace AXAttribute = platform::AXAttribute;
using platform::AXErrorCode::success;
// Cap in user-perceived characters, applied through text::prefix to every label.
constexpr size_t labelLength = 80;

// The part of a value when it holds a T, else a default T; frame relies on this so that a position
// or size of another type counts as zero.
template <class T>
T partOf(const Value& value) {
  const T* part = value.get<T>();
  return part ? *part : T{};
}

}  // namespace

std::optional<Value> attr(const AXUIElement& element, const std::string& attribute) {
  Value value;
  // Any non-success code, whatever its cause, becomes nullopt; a successful copy whose value is
  // none still returns that value.
  if (platform::accessibility().copyAttributeValue(element, attribute, &value) != success) return std::nullopt;
  return value;
}

AXUIElement element(const std::optional<Value>& value) {
  const AXUIElement* e = value ? value->get<AXUIElement>() : nullptr;
  return e ? *e : AXUIElement();
}

std::optional<std::string> text(const AXUIElement& element, const std::string& attribute) {
  auto value = attr(element, attribute);
  const std::string* s = value ? value->get<std::string>() : nullptr;
  // An empty string is treated like a missing one, so label moves on to the next attribute instead
  // of stopping at a blank title.
  if (!s || s->empty()) return std::nullopt;
  return *s;
}

std::string label(const AXUIElement& element) {
  // The order sets priority: with a title "OK" and a description "Confirm", the label is "OK".
  for (const std::string* attribute : {&AXAttribute::title, &AXAttribute::description, &AXAttribute::placeholderValue,
                                       &AXAttribute::help, &AXAttribute::identifier, &AXAttribute::value}) {
    if (auto s = text(element, *attribute)) return dorv::text::prefix(*s, labelLength);
  }
  return "";
}

std::vector<std::string> actions(const AXUIElement& element) {
  Value names;
  // The return code is not checked; a failed copy shows only through names not holding an array,
  // which gives an empty result.
  platform::accessibility().copyActionNames(element, &names);
  std::vector<std::string> result;
  const platform::Array* array = names.get<platform::Array>();
  if (!array) return result;
  for (const Value& name : *array) {
    const std::string* s = name.get<std::string>();
    // One non-string name voids the whole list rather than leaving a partial one, so isActionable
    // in collect.cpp then finds no AXPress.
    if (!s) return {};
    result.push_back(*s);
  }
  return result;
}

bool settable(const AXUIElement& element, const std::string& attribute) {
  bool flag = false;
  // The flag counts only when the call succeeds; a failed query reads as not settable.
  return platform::accessibility().isAttributeSettable(element, attribute, &flag) == success && flag;
}

std::optional<uint32_t> windowServerId(const AXUIElement& element) {
  uint32_t id = 0;
  if (platform::accessibility().getWindow(element, &id) != success) return std::nullopt;
  return id;
}

std::vector<AXUIElement> elements(const std::optional<Value>& value) {
  std::vector<AXUIElement> result;
  const platform::Array* array = value ? value->get<platform::Array>() : nullptr;
  if (!array) return result;
  for (const Value& child : *array) {
    const AXUIElement* e = child.get<AXUIElement>();
    // A single non-element or empty handle empties the whole result, so callers never get a list
    // with holes.
    if (!e || !*e) return {};
    result.push_back(*e);
  }
  return result;
}

std::vector<AXUIElement> children(const AXUIElement& element) { return elements(attr(element, AXAttribute::children)); }

std::optional<Rect> frame(const AXUIElement& element) {
  auto position = attr(element, AXAttribute::position);
  // Both parts must be readable and not none; a present value of the wrong type still passes here
  // and becomes zero through partOf.
  if (!position || position->isNone()) return std::nullopt;
  auto size = attr(element, AXAttribute::size);
  if (!size || size->isNone()) return std::nullopt;
  return Rect{partOf<platform::Point>(*position), partOf<platform::Size>(*size)};
}

AXUIElement inWindow(const AXUIElement& element, uint32_t windowId) {
  auto w = windowServerId(element);
  if (!w) {
    // When the element gives no window number of its own, its AXWindow's number is used instead.
    AXUIElement window = ax::element(attr(element, AXAttribute::window));
    if (!window) return {};
    w = windowServerId(window);
    if (!w) return {};
  }
  return *w == windowId ? element : AXUIElement();
}

bool gone(const AXUIElement& element) {
  // A state read: every element has states, so only an element its application dropped fails it.
  Value ignored;
  // Only invalidElement counts as gone; a timeout or any other error reads as still present.
  return platform::accessibility().copyAttributeValue(element, AXAttribute::enabled, &ignored) ==
         platform::AXErrorCode::invalidElement;
}

std::optional<std::string> stringValue(const AXUIElement& element) {
  auto value = attr(element, AXAttribute::value);
  const std::string* s = value ? value->get<std::string>() : nullptr;
  // Unlike text, an empty string is kept here, so a cleared field reports a value of "".
  if (!s) return std::nullopt;
  return *s;
}

void failUnlessAnswering(const AXUIElement& element, const platform::RunningApplication& app) {
  failIfQuit(app);
  if (platform::accessibility().applicationAnswers(element)) return;
  fail(
      "The app is too slow to answer accessibility requests (it is busy, or its window holds very many "
      "objects), so its window can't be read now. Try again in a moment.");
}

}  // namespace dorv::ax
