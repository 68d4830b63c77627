#pragma once
// Acting on what went away: an element or a window that its application dropped since the
// screenshot listed it, or while the run acts on it, ends the run rather than letting it act at
// the old place, where it would reach nothing or what took its place.

#include <string>

#include "platform/accessibility.h"

namespace dorv {

// Ends the run, naming what ("[3] AXButton \"Close\"", "Window 7"), when the application says
// it no longer has the element.
void failIfGone(const platform::AXUIElement& element, const std::string& what);
// The same for the answer of an action or a write on it.
void failIfGone(platform::AXError error, const std::string& what);

}  // namespace dorv
