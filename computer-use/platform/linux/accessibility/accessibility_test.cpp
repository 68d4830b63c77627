// The AT-SPI backend against real GTK applications on the headless desktop.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <thread>
#include <tuple>

#include "platform/linux/accessibility/test_app.h"
#include "platform/linux/atspi/call_batch.h"
#include "platform/linux/atspi/roles.h"
#include "platform/linux/atspi/tree.h"
#include "platform/linux/atspi/tree_reading.h"
#include "platform/window_server.h"

#include <X11/Xutil.h>

namespace platform::linux_desktop {
namespace {

using testing::attr;
using testing::eventually;
using testing::find;
using testing::frameOf;
using testing::stringAttr;
using testing::TestApp;

// Each test gets a fresh backend and a freshly started sample application; SetUp stops at once
// when the accessibility bus cannot be reached, since no other check could pass.
class SampleApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ax->isProcessTrusted());
    app = TestApp::start(*ax, {testing::sampleApp});
    ASSERT_NE(app, nullptr);
  }
  AXUIElement element(const std::string& role, const std::string& title = "") {
    return find(*ax, app->window, role, title);
  }
  // Position and size must both be present; an element that is not laid out has neither.
  Rect frame(const AXUIElement& e) {
    return Rect{*attr(*ax, e, "AXPosition").get<Point>(), *attr(*ax, e, "AXSize").get<Size>()};
  }
  std::unique_ptr<Accessibility> ax = makeAccessibility();
  std::unique_ptr<TestApp> app;
};

TEST_F(SampleApp, MapsRolesTitlesAndValues) {
  EXPECT_EQ(stringAttr(*ax, app->root, "AXRole"), "AXApplication");
  EXPECT_EQ(stringAttr(*ax, app->window, "AXRole"), "AXWindow");
  EXPECT_EQ(stringAttr(*ax, app->window, "AXTitle"), "Dorv Sample");
  EXPECT_TRUE(element("AXButton", "Press me"));
  EXPECT_TRUE(element("AXMenuBar"));
  EXPECT_TRUE(element("AXTabGroup"));
  EXPECT_TRUE(element("AXTab", "Second"));
  EXPECT_TRUE(element("AXStaticText", "Ready"));
  EXPECT_TRUE(element("AXTextArea"));
  EXPECT_TRUE(element("AXPopUpButton"));

  auto check = element("AXCheckBox", "Enable feature");
  ASSERT_TRUE(check);
  // A toggle's value is its checked state as the integer 0 or 1; here it is unchecked.
  EXPECT_EQ(*attr(*ax, check, "AXValue").get<int64_t>(), 0);
  auto entry = element("AXTextField");
  ASSERT_TRUE(entry);
  EXPECT_EQ(stringAttr(*ax, entry, "AXValue"), "");  // empty, but a value
  EXPECT_EQ(stringAttr(*ax, entry, "AXPlaceholderValue"), "Type here");
  auto slider = element("AXSlider");
  ASSERT_TRUE(slider);
  // The slider's value comes through the Value interface as a double.
  EXPECT_EQ(*attr(*ax, slider, "AXValue").get<double>(), 50);
  EXPECT_EQ(stringAttr(*ax, element("AXStaticText", "Ready"), "AXValue"), "Ready");

  // Unsupported on Linux, so the core takes no pause for it.
  Value v;
  // The sample is on the bus, so the write does not take the off-bus path, which is kept for an
  // application without an accessible object.
  EXPECT_NE(ax->copyAttributeValue(app->root, "AXManualAccessibility", &v), 0);
  EXPECT_NE(ax->setAttributeValue(app->root, "AXManualAccessibility", true), 0);
}

TEST_F(SampleApp, ActionsAreNamedInTheCoreVocabulary) {
  Value names;
  ax->copyActionNames(element("AXButton", "Press me"), &names);
  ASSERT_NE(names.get<Array>(), nullptr);
  // The button's first AT-SPI action maps to AXPress.
  EXPECT_EQ(*names.get<Array>()->at(0).get<std::string>(), "AXPress");
  // An entry's activate is Enter, not a press.
  ax->copyActionNames(element("AXTextField"), &names);
  for (const auto& n : *names.get<Array>()) EXPECT_NE(*n.get<std::string>(), "AXPress");
  ax->copyActionNames(app->window, &names);
  // AXRaise is appended after a window's own actions.
  EXPECT_EQ(*names.get<Array>()->back().get<std::string>(), "AXRaise");
}

TEST_F(SampleApp, WindowsMatchTheirClientWindowsAndFrames) {
  auto toplevel = displayServer().toplevel(app->windowId);
  // The display server's view of the same window must name the same process and frame as the
  // accessibility tree.
  ASSERT_TRUE(toplevel && toplevel->placement);
  EXPECT_EQ(toplevel->pid, app->pid);
  EXPECT_EQ(frame(app->window), toplevel->placement->frame);
  Value windows = attr(*ax, app->root, "AXWindows");
  ASSERT_NE(windows.get<Array>(), nullptr);
  EXPECT_EQ(*windows.get<Array>()->at(0).get<AXUIElement>(), app->window);

  // Elements inside the window have no number of their own but know their window.
  auto button = element("AXButton", "Press me");
  uint32_t id = 0;
  // Only window-role elements have a window number, so getWindow on a button fails.
  EXPECT_NE(ax->getWindow(button, &id), 0);
  EXPECT_EQ(*attr(*ax, button, "AXWindow").get<AXUIElement>(), app->window);
  EXPECT_EQ(*attr(*ax, app->window, "AXParent").get<AXUIElement>(), app->root);
}

TEST_F(SampleApp, AMinimisedWindowIsStillListedAndMatched) {
  // Minimises through Xlib directly. The display server and AT-SPI each learn of it in their own
  // time, hence the two waits.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XIconifyWindow(d, app->windowId, DefaultScreen(d));
  XCloseDisplay(d);
  ASSERT_TRUE(eventually([&] {
    auto toplevel = displayServer().toplevel(app->windowId);
    return toplevel && !toplevel->shown;
  }));
  ASSERT_TRUE(eventually([&] {
    auto bits = states(*atspiElement(app->window));
    return bits && hasState(*bits, ATSPI_STATE_ICONIFIED);
  }));
  EXPECT_EQ(*attr(*ax, app->window, "AXMinimized").get<bool>(), true);
  uint32_t id = 0;
  // A minimised window stays paired with its toplevel and stays the application's one listed
  // window.
  ASSERT_EQ(ax->getWindow(app->window, &id), 0);
  EXPECT_EQ(id, app->windowId);
  Value windows = attr(*ax, app->root, "AXWindows");
  ASSERT_EQ(windows.get<Array>()->size(), 1u);
}

TEST_F(SampleApp, HitTestingFindsTheDeepestElementOfTheTopWindow) {
  auto button = element("AXButton", "Press me");
  Rect f = frame(button);
  // Aims at the middle of the button, so the hit falls inside it wherever its label lies.
  float x = float(f.origin.x + f.size.width / 2), y = float(f.origin.y + f.size.height / 2);
  AXUIElement hit;
  // The window manager may still be placing the window when the test begins.
  ASSERT_TRUE(eventually([&] { return ax->copyElementAtPosition(app->root, x, y, &hit) == 0; }));
  // The button or the label inside it.
  AXUIElement pressable = hit;
  // When the hit is the label, its parent must be the button.
  if (stringAttr(*ax, hit, "AXRole") != "AXButton") pressable = *attr(*ax, hit, "AXParent").get<AXUIElement>();
  EXPECT_EQ(pressable, button);

  // Another application's window on top hides this one from the hit test.
  auto cover = TestApp::start(*ax, {testing::sampleApp, "--title", "Cover"});
  ASSERT_NE(cover, nullptr);
  auto coverFrame = frameOf(cover->windowId);
  ASSERT_TRUE(eventually([&] {
    // Waits until the cover is first in the desktop's stacking list, that is, on top.
    auto desktop = displayServer().toplevels(0);
    return desktop && !desktop->windows.empty() && desktop->windows.front().id == cover->windowId;
  }));
  // Picks a point inside the cover's frame; once the cover is on top, the sample's application
  // must find nothing there.
  float cx = float(coverFrame.origin.x + 40), cy = float(coverFrame.origin.y + 60);
  ASSERT_TRUE(eventually([&] {
    AXUIElement underCover;
    return ax->copyElementAtPosition(app->root, cx, cy, &underCover) != 0;
  }));
}

TEST_F(SampleApp, PressAndSetsTakeEffectInTheBackground) {
  // Kept so that the end of the test can show that pressing and setting left the active window
  // alone.
  auto active = displayServer().activeWindow();
  ASSERT_EQ(ax->performAction(element("AXButton", "Press me"), "AXPress"), 0);
  // The label changes some time after the press.
  EXPECT_TRUE(eventually([&] { return bool(element("AXStaticText", "Pressed 1")); }));

  auto check = element("AXCheckBox", "Enable feature");
  ASSERT_EQ(ax->performAction(check, "AXPress"), 0);
  EXPECT_TRUE(eventually([&] { return *attr(*ax, check, "AXValue").get<int64_t>() == 1; }));

  auto slider = element("AXSlider");
  bool settable = false;
  ax->isAttributeSettable(slider, "AXValue", &settable);
  EXPECT_TRUE(settable);
  ASSERT_EQ(ax->setAttributeValue(slider, "AXValue", 80.0), 0);
  // The write dropped the cached readings, so this read asks the application and sees 80 at once.
  EXPECT_EQ(*attr(*ax, slider, "AXValue").get<double>(), 80);

  auto entry = element("AXTextField");
  ax->isAttributeSettable(entry, "AXSelectedText", &settable);
  EXPECT_TRUE(settable);
  // The second write goes in at the caret left by the first, so the text ends with "!". The first
  // write holds characters outside ASCII, one of them outside the Basic Multilingual Plane.
  ASSERT_EQ(ax->setAttributeValue(entry, "AXSelectedText", "héllo 😀"), 0);
  ASSERT_EQ(ax->setAttributeValue(entry, "AXSelectedText", "!"), 0);
  EXPECT_EQ(stringAttr(*ax, entry, "AXValue"), "héllo 😀!");
  EXPECT_EQ(displayServer().activeWindow(), active);
}

TEST_F(SampleApp, AnElementWhoseWindowClosedAnswersAsGoneAndLiveOnesDoNot) {
  // A second sample process showing an extra window, whose Close button closes it.
  auto closing = TestApp::start(*ax, {testing::sampleApp, "--second-window"}, "Dorv Sample 2");
  ASSERT_NE(closing, nullptr);
  auto close = find(*ax, closing->window, "AXButton", "Close");
  ASSERT_TRUE(close);
  Value enabled;
  ASSERT_EQ(ax->copyAttributeValue(close, "AXEnabled", &enabled), 0);
  ASSERT_EQ(ax->performAction(close, "AXPress"), 0);
  // After the window closes, the application drops the element's object, so a read fails as
  // invalidElement rather than cannotComplete.
  EXPECT_TRUE(
      eventually([&] { return ax->copyAttributeValue(close, "AXEnabled", &enabled) == AXErrorCode::invalidElement; }));
  EXPECT_EQ(ax->performAction(close, "AXPress"), AXErrorCode::invalidElement);
  EXPECT_EQ(ax->setAttributeValue(close, "AXFocused", true), AXErrorCode::invalidElement);
  // The closed window itself answers the same way.
  EXPECT_EQ(ax->copyAttributeValue(closing->window, "AXEnabled", &enabled), AXErrorCode::invalidElement);
  // A write an element refuses is no loss of it.
  EXPECT_EQ(ax->copyAttributeValue(element("AXButton", "Press me"), "AXEnabled", &enabled), 0);
  EXPECT_EQ(ax->setAttributeValue(element("AXButton", "Press me"), "AXSelectedText", "x"),
            AXErrorCode::attributeUnsupported);
}

TEST_F(SampleApp, RaiseRestacksWithoutActivating) {
  auto cover = TestApp::start(*ax, {testing::sampleApp, "--title", "Cover"});
  ASSERT_NE(cover, nullptr);
  // The cover takes the activation when it starts; the test waits for that before raising.
  ASSERT_TRUE(eventually([&] { return displayServer().activeWindow() == cover->windowId; }));
  ASSERT_EQ(ax->performAction(app->window, "AXRaise"), 0);
  EXPECT_TRUE(eventually([&] {
    auto desktop = displayServer().toplevels(0);
    return desktop && !desktop->windows.empty() && desktop->windows.front().id == app->windowId;
  }));
  // Raising restacked the sample without activating it. The cover stays active, and the sample is
  // neither frontmost nor has a focused window.
  EXPECT_EQ(displayServer().activeWindow(), cover->windowId);
  EXPECT_EQ(*attr(*ax, app->root, "AXFrontmost").get<bool>(), false);
  EXPECT_FALSE(attr(*ax, app->root, "AXFocusedWindow").get<AXUIElement>());

  // Setting AXFrontmost true activates the sample's main window.
  ASSERT_EQ(ax->setAttributeValue(app->root, "AXFrontmost", true), 0);
  EXPECT_TRUE(eventually([&] { return displayServer().activeWindow() == app->windowId; }));
}

TEST_F(SampleApp, AnApplicationThatStopsAnsweringIsGivenUpOnAfterOneTimeLimit) {
  auto button = element("AXButton", "Press me");
  forgetReadings();  // which would answer without asking
  // The stopped process answers nothing, so the next read runs into the call limit and marks the
  // application as not answering.
  kill(app->pid, SIGSTOP);
  Value v;
  EXPECT_NE(ax->copyAttributeValue(button, "AXEnabled", &v), 0);
  EXPECT_FALSE(answering(atspiElement(button)->accessible()));
  // Every later call is refused at once, also through other elements of the application.
  EXPECT_NE(ax->copyAttributeValue(app->window, "AXChildren", &v), 0);
  Value names;
  // copyActionNames checks the answering record after listing, so it fails too.
  EXPECT_NE(ax->copyActionNames(button, &names), 0);
}

TEST_F(SampleApp, CallsSentTogetherToAnApplicationThatStopsAnsweringWaitOneTimeLimitInAll) {
  AtspiAccessible* root = atspiElement(app->root)->accessible();
  kill(app->pid, SIGSTOP);
  // Twenty property reads of the same object go out together and are awaited as one.
  CallBatch batch(root);
  int answered = 0;
  for (int i = 0; i < 20; ++i)
    batch.getProperty(ATSPI_OBJECT(root)->path, ATSPI_DBUS_INTERFACE_ACCESSIBLE, "ChildCount",
                      [&](DBusMessageIter*) { ++answered; });
  const auto start = std::chrono::steady_clock::now();
  batch.await();
  // Twenty limits one after another would be half a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * atspiCallLimitMs));
  // No handler ran, because no answer came.
  EXPECT_EQ(answered, 0);
  EXPECT_FALSE(answering(root));
}

TEST(WidgetFactory, MapsTheThirdPartyWindow) {
  auto ax = makeAccessibility();
  auto app = TestApp::start(*ax, {"/usr/bin/gtk3-widget-factory"});
  ASSERT_NE(app, nullptr);
  auto window = app->window;
  EXPECT_EQ(stringAttr(*ax, window, "AXSubrole"), "AXStandardWindow");
  EXPECT_TRUE(find(*ax, window, "AXCheckBox", "checkbutton"));
  EXPECT_TRUE(find(*ax, window, "AXRadioButton", "Page 2"));
  EXPECT_TRUE(find(*ax, window, "AXComboBox"));  // the combo boxes with an entry
  EXPECT_TRUE(find(*ax, window, "AXIncrementor"));
  EXPECT_TRUE(find(*ax, window, "AXCell", "Andrea"));
  EXPECT_TRUE(find(*ax, window, "AXTableColumnHeader", "Name"));  // by the general rule
  // Items of closed menus are not laid out and have no frame.
  auto item = find(*ax, window, "AXMenuItem", "Donald Duck");
  ASSERT_TRUE(item);
  Value position;
  // GTK places the items of closed menus at INT_MIN, so the item has no position.
  EXPECT_NE(ax->copyAttributeValue(item, "AXPosition", &position), 0);
  // Its frame is its client window's (client-side decorations: no extents).
  EXPECT_EQ((Rect{*attr(*ax, window, "AXPosition").get<Point>(), *attr(*ax, window, "AXSize").get<Size>()}),
            frameOf(app->windowId));
}

// A node as a reading of the tree gave it.
struct ReadNode {
  // read is a copy of the reading's object when the reading holds one; children come from the bulk
  // read.
  AXUIElement node;
  std::optional<ReadObject> read;
  std::vector<AXUIElement> children;
};

// Builds the same bit set as a reading's states, one bit per AtspiStateType, by asking the
// application directly; the array and the set it got are then freed.
uint64_t askedStates(AtspiAccessible* accessible) {
  AtspiStateSet* set = atspi_accessible_get_state_set(accessible);
  GArray* list = atspi_state_set_get_states(set);
  uint64_t bits = 0;
  for (guint i = 0; i < list->len; ++i) bits |= uint64_t{1} << g_array_index(list, AtspiStateType, i);
  g_array_free(list, TRUE);
  g_object_unref(set);
  return bits;
}

// Walks depth first, each node before its children, taking the children from the bulk read.
void gather(const AXUIElement& node, std::vector<ReadNode>& out) {
  const AtspiElement& e = *atspiElement(node);
  auto bulk = children(e);
  const ReadObject* read = readObject(e.accessible());
  out.push_back({node, read ? std::optional(*read) : std::nullopt, bulk});
  for (const auto& child : bulk) gather(child, out);
}

// What a reading of the window holds: each object's role, name, states (but the focus, which
// may move to another test's application) and extents.
using ReadingSummary = std::vector<std::tuple<AtspiRole, std::string, uint64_t, std::array<int, 4>>>;
// Dropping the readings first makes each call read the tree anew. Objects without a reading are
// left out, and missing extents count as zeros.
ReadingSummary readNow(const AXUIElement& window) {
  forgetReadings();
  std::vector<ReadNode> nodes;
  gather(window, nodes);
  ReadingSummary summary;
  const uint64_t focus = uint64_t{1} << ATSPI_STATE_FOCUSED;
  for (const auto& [node, read, bulk] : nodes) {
    if (!read) continue;
    const AtspiRect x = read->extents.value_or(AtspiRect{});
    summary.emplace_back(read->role, read->name, read->states.value_or(0) & ~focus,
                         std::array{x.x, x.y, x.width, x.height});
  }
  return summary;
}

// An application goes on building what it shows for a while after its window is up (gtk3-demo
// fills its pages): settled once two readings a moment apart agree.
bool settled(const AXUIElement& window) {
  const ReadingSummary first = readNow(window);
  // Waits 100 ms between readings; any change of role, name, states or extents counts as not
  // settled.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return readNow(window) == first;
}

// The icon browser's title bar is the window's first child but reports another index.
// gtk3-demo is mostly tree views, whose cells the toolkit's cache leaves out.
class ThirdParty : public ::testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Gtk3, ThirdParty,
                         ::testing::Values("/usr/bin/gtk3-widget-factory", "/usr/bin/gtk3-icon-browser",
                                           "/usr/bin/gtk3-demo"),
                         [](const ::testing::TestParamInfo<std::string>& program) {
                           // gtest names take letters, digits and underscores only, so
                           // /usr/bin/gtk3-widget-factory becomes gtk3_widget_factory.
                           std::string name = program.param.substr(program.param.rfind('/') + 1);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_P(ThirdParty, TheTreeReadInBulkIsTheTreeTheApplicationAnswersCallByCall) {
  auto ax = makeAccessibility();
  auto app = TestApp::start(*ax, {GetParam()});
  ASSERT_NE(app, nullptr);
  // Waiting for a settled tree keeps the two ways of reading from seeing different trees.
  ASSERT_TRUE(eventually([&] { return settled(app->window); }));
  forgetReadings();
  std::vector<ReadNode> nodes;
  gather(app->window, nodes);  // well within one reading's lifetime
  int fromReading = 0;
  for (const auto& [node, read, bulk] : nodes) {
    const AtspiElement& e = *atspiElement(node);
    auto calls = childrenCallByCall(e);
    // The bulk children must equal the ones asked for one by one, in count and in order.
    ASSERT_EQ(bulk.size(), calls.size());
    for (size_t i = 0; i < bulk.size(); ++i) EXPECT_TRUE(bulk[i] == calls[i]);
    if (!read) continue;
    ++fromReading;
    // One error slot serves every direct call for this node and is checked once at the end.
    GError* error = nullptr;
    EXPECT_EQ(read->role, atspi_accessible_get_role(e.accessible(), &error));
    gchar* name = atspi_accessible_get_name(e.accessible(), &error);
    EXPECT_EQ(read->name, name ? name : "");
    g_free(name);
    AtspiComponent* component = atspi_accessible_get_component_iface(e.accessible());
    ASSERT_EQ(read->offers(ATSPI_DBUS_INTERFACE_COMPONENT), component != nullptr);
    // A window's frame is its client window's, as the WidgetFactory test checks, so window extents
    // are not compared.
    if (component != nullptr && !isWindowRole(read->role)) {
      AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
      ASSERT_TRUE(rect);
      // A hidden object has no extents in the reading, while the direct call still returns GTK's
      // off-screen place.
      if (read->hidden()) {
        EXPECT_FALSE(read->extents);
        EXPECT_EQ(rect->x, INT_MIN);  // how GTK places what it does not draw
      } else {
        ASSERT_TRUE(read->extents);
        EXPECT_EQ((std::array{rect->x, rect->y, rect->width, rect->height}),
                  (std::array{read->extents->x, read->extents->y, read->extents->width, read->extents->height}));
      }
      g_free(rect);
    }
    if (component != nullptr) g_object_unref(component);
    if (read->states) {
      // Focus may move to another test's application meanwhile.
      const uint64_t focus = uint64_t{1} << ATSPI_STATE_FOCUSED;
      EXPECT_EQ(*read->states & ~focus, askedStates(e.accessible()) & ~focus);
    }
    // Text, current value and id appear in a reading only for objects that have them; each one
    // present must equal the direct call.
    if (read->text) {
      gchar* text = atspi_text_get_text(ATSPI_TEXT(e.accessible()), 0, -1, &error);
      EXPECT_EQ(*read->text, text ? text : "");
      g_free(text);
    }
    if (read->currentValue) {
      EXPECT_EQ(*read->currentValue, atspi_value_get_current_value(ATSPI_VALUE(e.accessible()), &error));
    }
    if (read->accessibleId) {
      gchar* id = atspi_accessible_get_accessible_id(e.accessible(), &error);
      EXPECT_EQ(*read->accessibleId, id ? id : "");
      g_free(id);
    }
    ASSERT_EQ(error, nullptr);
  }
  // Also what the toolkit's cache leaves out is added to the reading.
  EXPECT_EQ(fromReading, static_cast<int>(nodes.size()));
}

}  // namespace
}  // namespace platform::linux_desktop
