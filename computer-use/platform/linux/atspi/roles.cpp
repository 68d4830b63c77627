/*
 * Translates AT-SPI roles and action names into the AX names of ax_constants. axRole first settles
 * the roles whose name depends on RoleDetails the caller has gathered (text, combo box, text
 * runs), then looks the role up in a fixed table, and otherwise builds a name from libatspi's role
 * name. roleNeedsStates and roleNeedsChildren tell a caller which details to gather before it
 * calls axRole. axAction matches action names in lower case, but an unmatched name comes back as
 * it was given.
 */
#include "platform/linux/atspi/roles.h"

#include <cctype>
#include <map>

#include "platform/ax_constants.h"
#include "platform/linux/common/owners.h"

namespace platform::linux_desktop {
namespace {

// Built on the first call and shared after that. Roles missing from the table fall through to
// upperCamel in axRole. Frame, window, dialog and alert all give AXRole::window here, and
// axSubrole tells them apart.
const std::map<AtspiRole, std::string>& fixedRoles() {
  static const std::map<AtspiRole, std::string> roles = {
      {ATSPI_ROLE_APPLICATION, AXRole::application},
      {ATSPI_ROLE_PUSH_BUTTON, AXRole::button},
      {ATSPI_ROLE_PUSH_BUTTON_MENU, AXRole::menuButton},
      {ATSPI_ROLE_TOGGLE_BUTTON, AXRole::checkBox},
      {ATSPI_ROLE_CHECK_BOX, AXRole::checkBox},
      {ATSPI_ROLE_RADIO_BUTTON, AXRole::radioButton},
      {ATSPI_ROLE_ENTRY, AXRole::textField},
      {ATSPI_ROLE_TERMINAL, AXRole::textArea},
      {ATSPI_ROLE_DOCUMENT_TEXT, AXRole::textArea},
      {ATSPI_ROLE_PASSWORD_TEXT, AXRole::textField},
      {ATSPI_ROLE_MENU_ITEM, AXRole::menuItem},
      {ATSPI_ROLE_CHECK_MENU_ITEM, AXRole::menuItem},
      {ATSPI_ROLE_RADIO_MENU_ITEM, AXRole::menuItem},
      {ATSPI_ROLE_TEAROFF_MENU_ITEM, AXRole::menuItem},
      {ATSPI_ROLE_MENU, AXRole::menu},
      {ATSPI_ROLE_MENU_BAR, AXRole::menuBar},
      {ATSPI_ROLE_LINK, AXRole::link},
      {ATSPI_ROLE_SLIDER, AXRole::slider},
      {ATSPI_ROLE_SPIN_BUTTON, AXRole::incrementor},
      {ATSPI_ROLE_PAGE_TAB, AXRole::tab},
      {ATSPI_ROLE_PAGE_TAB_LIST, AXRole::tabGroup},
      {ATSPI_ROLE_TABLE_CELL, AXRole::cell},
      {ATSPI_ROLE_TABLE_ROW, AXRole::row},
      {ATSPI_ROLE_LIST_ITEM, AXRole::row},
      {ATSPI_ROLE_FRAME, AXRole::window},
      {ATSPI_ROLE_WINDOW, AXRole::window},
      {ATSPI_ROLE_DIALOG, AXRole::window},
      {ATSPI_ROLE_ALERT, AXRole::window},
      {ATSPI_ROLE_DOCUMENT_WEB, AXRole::webArea},
      {ATSPI_ROLE_PANEL, AXRole::group},
      {ATSPI_ROLE_FILLER, AXRole::group},
      {ATSPI_ROLE_IMAGE, AXRole::image},
      {ATSPI_ROLE_ICON, AXRole::image},
  };
  return roles;
}

// "scroll bar" → "AXScrollBar".
std::string upperCamel(const std::string& name) {
  // Each run of characters that are not letters or digits ends a word and is dropped. Only the
  // first letter of each word is raised; the others keep their case. Example: "scroll bar": 's'
  // becomes 'S', "croll" is copied, the space starts a new word, 'b' becomes 'B', giving
  // "AXScrollBar". An empty name gives plain "AX".
  std::string out = "AX";
  bool startOfWord = true;
  for (char c : name) {
    // The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative values,
    // which is undefined.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      startOfWord = true;
      continue;
    }
    out += startOfWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    startOfWord = false;
  }
  return out;
}

}  // namespace

// The roles that depend on their details are tested before the table, which has no entries for
// them. Example: a combo box with holdsEntry gives AXComboBox, and one without gives
// AXPopUpButton.
std::string axRole(AtspiRole role, const RoleDetails& details) {
  if (role == ATSPI_ROLE_TEXT) return details.multiLine ? AXRole::textArea : AXRole::textField;
  if (role == ATSPI_ROLE_COMBO_BOX) return details.holdsEntry ? AXRole::comboBox : AXRole::popUpButton;
  if (isTextRunRole(role)) return details.holdsText ? AXRole::group : AXRole::staticText;
  auto it = fixedRoles().find(role);
  if (it != fixedRoles().end()) return it->second;
  // When libatspi gives no name, value_or("") hands upperCamel an empty string, so the role comes
  // out as "AX".
  return upperCamel(takeString(atspi_role_get_name(role)).value_or(""));
}

// Only the four window roles, password text and toggle button have a subrole. Their AXRole still
// comes from the table.
std::optional<std::string> axSubrole(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_FRAME: return AXSubrole::standardWindow;
    case ATSPI_ROLE_WINDOW: return AXSubrole::floatingWindow;
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT: return AXSubrole::dialog;
    case ATSPI_ROLE_PASSWORD_TEXT: return AXSubrole::secureTextField;
    case ATSPI_ROLE_TOGGLE_BUTTON: return AXSubrole::toggle;
    default: return std::nullopt;
  }
}

// These two match the branches at the top of axRole: multi-line is a state of text, while
// holdsEntry and holdsText depend on the children.
bool roleNeedsStates(AtspiRole role) { return role == ATSPI_ROLE_TEXT; }
bool roleNeedsChildren(AtspiRole role) { return role == ATSPI_ROLE_COMBO_BOX || isTextRunRole(role); }

bool isTextRunRole(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_BLOCK_QUOTE:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_PAGE: return true;
    default: return false;
  }
}

// These are the same four roles that the table maps to AXRole::window.
bool isWindowRole(AtspiRole role) {
  return role == ATSPI_ROLE_FRAME || role == ATSPI_ROLE_WINDOW || role == ATSPI_ROLE_DIALOG || role == ATSPI_ROLE_ALERT;
}

bool isToggleRole(AtspiRole role) {
  return role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_TOGGLE_BUTTON || role == ATSPI_ROLE_RADIO_BUTTON ||
         role == ATSPI_ROLE_CHECK_MENU_ITEM || role == ATSPI_ROLE_RADIO_MENU_ITEM;
}

// The text run roles count as well, through the default branch.
bool isTextRole(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_TABLE_CELL: return true;
    default: return isTextRunRole(role);
  }
}

// The lookup uses a lowercased copy, so "Press" matches "press" and gives AXPress. "activate" is
// checked after the table because its meaning depends on textRole: on a text role it keeps its
// name.
std::string axAction(const std::string& atspiName, bool textRole) {
  std::string name = atspiName;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::map<std::string, std::string> named = {
      {"click", AXAction::press},        {"press", AXAction::press},        {"toggle", AXAction::press},
      {"jump", AXAction::press},         {"check", AXAction::press},        {"uncheck", AXAction::press},
      {"switch", AXAction::press},       {"showmenu", AXAction::showMenu},  {"show menu", AXAction::showMenu},
      {"increase", AXAction::increment}, {"decrease", AXAction::decrement},
  };
  if (auto it = named.find(name); it != named.end()) return it->second;
  if (name == "activate" && !textRole) return AXAction::press;
  // An unmatched action returns the original spelling, so "SetFocus" keeps its capitals.
  return atspiName;
}

}  // namespace platform::linux_desktop
