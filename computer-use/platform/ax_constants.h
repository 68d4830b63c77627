#pragma once
// The accessibility vocabulary: the names of attributes, actions, roles and subroles that the
// accessibility interface (platform/accessibility.h) takes and gives, written once. The original
// platform's kAX<Name>Attribute, kAX<Name>Action, kAX<Name>Role and kAX<Name>Subrole are
// AXAttribute::<name>, AXAction::<name>, AXRole::<name> and AXSubrole::<name> here (kAXErrorSuccess
// is AXErrorCode::success the same way); the names its headers do not declare (AXFrame,
// AXManualAccessibility, AXWebArea, AXTab...) are named by the same rule.

#include <string>

namespace platform {

namespace AXAttribute {
inline const std::string role = "AXRole";
inline const std::string subrole = "AXSubrole";
inline const std::string roleDescription = "AXRoleDescription";
inline const std::string title = "AXTitle";
inline const std::string description = "AXDescription";
inline const std::string placeholderValue = "AXPlaceholderValue";
inline const std::string help = "AXHelp";
inline const std::string identifier = "AXIdentifier";
inline const std::string value = "AXValue";
inline const std::string children = "AXChildren";
inline const std::string parent = "AXParent";
inline const std::string window = "AXWindow";
inline const std::string topLevelUIElement = "AXTopLevelUIElement";
inline const std::string position = "AXPosition";
inline const std::string size = "AXSize";
inline const std::string frame = "AXFrame";
inline const std::string enabled = "AXEnabled";
inline const std::string focused = "AXFocused";
inline const std::string selected = "AXSelected";
inline const std::string selectedText = "AXSelectedText";
// Windows.
inline const std::string main = "AXMain";
inline const std::string minimized = "AXMinimized";
// Applications.
inline const std::string windows = "AXWindows";
inline const std::string mainWindow = "AXMainWindow";
inline const std::string focusedWindow = "AXFocusedWindow";
inline const std::string focusedUIElement = "AXFocusedUIElement";
inline const std::string frontmost = "AXFrontmost";
inline const std::string manualAccessibility = "AXManualAccessibility";
}  // namespace AXAttribute

namespace AXAction {
inline const std::string press = "AXPress";
inline const std::string raise = "AXRaise";
inline const std::string showMenu = "AXShowMenu";
inline const std::string increment = "AXIncrement";
inline const std::string decrement = "AXDecrement";
}  // namespace AXAction

namespace AXRole {
inline const std::string application = "AXApplication";
inline const std::string window = "AXWindow";
inline const std::string button = "AXButton";
inline const std::string menuButton = "AXMenuButton";
inline const std::string checkBox = "AXCheckBox";
inline const std::string radioButton = "AXRadioButton";
inline const std::string textField = "AXTextField";
inline const std::string textArea = "AXTextArea";
inline const std::string searchField = "AXSearchField";
inline const std::string comboBox = "AXComboBox";
inline const std::string popUpButton = "AXPopUpButton";
inline const std::string menuBar = "AXMenuBar";
inline const std::string menu = "AXMenu";
inline const std::string menuItem = "AXMenuItem";
inline const std::string link = "AXLink";
inline const std::string slider = "AXSlider";
inline const std::string incrementor = "AXIncrementor";
inline const std::string disclosureTriangle = "AXDisclosureTriangle";
inline const std::string segmentedControl = "AXSegmentedControl";
inline const std::string tab = "AXTab";
inline const std::string tabGroup = "AXTabGroup";
inline const std::string cell = "AXCell";
inline const std::string row = "AXRow";
inline const std::string staticText = "AXStaticText";
inline const std::string group = "AXGroup";
inline const std::string webArea = "AXWebArea";
inline const std::string image = "AXImage";
}  // namespace AXRole

namespace AXSubrole {
inline const std::string standardWindow = "AXStandardWindow";
inline const std::string floatingWindow = "AXFloatingWindow";
inline const std::string dialog = "AXDialog";
inline const std::string secureTextField = "AXSecureTextField";
inline const std::string toggle = "AXToggle";
}  // namespace AXSubrole

}  // namespace platform
