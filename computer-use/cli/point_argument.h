#pragma once
// The x,y values of "--at", "--from" and "--to", offsets from the window's top-left corner.

#include <optional>
#include <string>

#include "platform/value.h"

namespace dorv {

// Splits at every comma, drops empty pieces and pieces that are not a whole decimal number;
// a point when exactly two numbers remain. Infinite and NaN values are no coordinates.
std::optional<platform::Point> pointArgument(const std::string& value);

// Why a point given as `option value` cannot be acted on: it is off the window of that size,
// where a background event reaches no part of it (a point read off another window's screenshot,
// or with a sign lost); none for a point on the window.
std::optional<std::string> offWindow(const std::string& option, const std::string& value, platform::Point offset,
                                     platform::Size size);

}  // namespace dorv
