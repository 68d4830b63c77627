#pragma once
// Text from other processes (window titles, bus names, command lines), made safe to print.

#include <string>

namespace platform::linux_desktop {

// The text as valid UTF-8, invalid sequences replaced.
std::string validUtf8(const std::string& text);

}  // namespace platform::linux_desktop
