#pragma once
// Acting on what went away: an element or a window that its application dropped since the
// screenshot listed it, or while the run acts on it, ends the run rather than letting it act at
// the old place, where it would reach nothing or what took its place.

#include <cstdint>
#include <string>

#include "platform/accessibility.h"

namespace dorv {

// How a run names element n of the window's list in what it answers: [3] AXButton "Close".
std::string listedName(int64_t n, const std::string& role, const std::string& label);

// Ends the run, naming what ("[3] AXButton \"Close\"", "Window 7"), when the application says
// it no longer has the element.
void failIfGone(const platform::AXUIElement& element, const std::string& what);
// The same for the answer of an action or a write on it.
void failIfGone(platform::AXError error, const std::string& what);

}  // namespace dorv
