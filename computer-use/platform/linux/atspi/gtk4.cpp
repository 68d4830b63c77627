#include "platform/linux/atspi/gtk4.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "platform/linux/atspi/toolkits.h"

namespace platform::linux_desktop {
namespace {

// A class name: one word of two or more capitalised parts and nothing else ("GtkMenuButton").
bool looksLikeClassName(const std::string& name) {
  if (name.size() < 4 || !std::isupper(static_cast<unsigned char>(name[0]))) return false;
  int parts = 0;
  bool lowerSeen = false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c)) return false;
    if (std::isupper(c)) {
      if (i > 0 && !lowerSeen) return false;  // "OK", "USB": an abbreviation, not a class
      ++parts;
      lowerSeen = false;
    } else {
      lowerSeen = true;
    }
  }
  return parts >= 2 && lowerSeen;
}

bool isButtonRole(AtspiRole r) {
  return r == ATSPI_ROLE_PUSH_BUTTON || r == ATSPI_ROLE_TOGGLE_BUTTON || r == ATSPI_ROLE_PUSH_BUTTON_MENU;
}

}  // namespace

std::string gtk4Name(const std::string& name, const std::function<std::vector<std::string>()>& labelNames) {
  // The label's text twice, the first time perhaps with its mnemonic's underscore ("_Save Save").
  std::string once;
  for (size_t space = name.find(' '); space != std::string::npos && once.empty(); space = name.find(' ', space + 1)) {
    std::string first = name.substr(0, space);
    first.erase(std::remove(first.begin(), first.end(), '_'), first.end());
    if (first == name.substr(space + 1)) once = first;
  }
  const bool doubled = !once.empty();
  if (!doubled && !looksLikeClassName(name)) return name;
  const auto near = labelNames();
  if (doubled) return std::find(near.begin(), near.end(), once) != near.end() ? once : name;
  // A label that happens to read like a class ("GitHub") is also its label's name.
  return std::find(near.begin(), near.end(), name) != near.end() ? name : std::string();
}

bool gtk4KeepsChild(AtspiRole parentRole, AtspiRole childRole) {
  return !isButtonRole(parentRole) || isButtonRole(childRole) || childRole == ATSPI_ROLE_CHECK_BOX ||
         childRole == ATSPI_ROLE_RADIO_BUTTON || childRole == ATSPI_ROLE_MENU;
}

int wholeTextEnd(AtspiAccessible* accessible) { return drawnByGtk4(accessible) ? std::numeric_limits<int>::max() : -1; }

}  // namespace platform::linux_desktop
