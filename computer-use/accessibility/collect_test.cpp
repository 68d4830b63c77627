/*
 * Tests for collect and describe, run against a scripted desktop. The fixture builds an 800 by 600
 * window and a running application, and add hangs an element with a name, role, frame and actions
 * under a parent; the name serves as its AXTitle, which staticText removes. Each collect test
 * builds a small tree, collects it and compares labels, values, texts or described lines. Together
 * they trace the order of the walk, the pruning of unnamed cells, the limits, frame filtering,
 * value cutting, line splitting and an unreadable root. The describe tests build elements directly
 * and check the formatting and the coordinates that cannot be printed.
 */
#include "accessibility/collect.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/scripted/desktop.h"

namespace dorv {
namespace {

using namespace platform;

class Collect : public ::testing::Test {
 protected:
  scripted::ScriptedDesktop desktop;
  scripted::ScriptedAccessibility& ax = desktop.accessibility;
  AXUIElement window = ax.make("window", "AXWindow", {{0, 0}, {800, 600}});
  RunningApplication app = desktop.workspace.add(30, "Notes");

  AXUIElement add(const AXUIElement& parent, const std::string& name, const std::string& role,
                  Rect frame = {{10, 10}, {20, 20}}, std::vector<std::string> actions = {}) {
    auto e = ax.make(name, role, frame, std::move(actions));
    ax.append(parent, e);
    return e;
  }
  AXUIElement staticText(const AXUIElement& parent, const std::string& name, Value value) {
    auto e = add(parent, name, "AXStaticText");
    // The name would otherwise be read as the text whenever AXValue is not a string.
    ax.node(e).attributes.erase("AXTitle");
    // A none value leaves AXValue unset, so the element has no value at all.
    if (!value.isNone()) ax.node(e).attributes["AXValue"] = value;
    return e;
  }
  static std::vector<std::string> labels(const Collection& c) {
    std::vector<std::string> out;
    for (const auto& e : c.interactive) out.push_back(e.label);
    return out;
  }
};

TEST_F(Collect, PreOrderWithActionableParentsAndChildren) {
  auto row = add(window, "row", "AXRow");
  add(row, "cell", "AXCell");
  // AXPress on a group is ignored, but its button child is still collected.
  auto group = add(window, "group", "AXGroup", {{0, 0}, {100, 100}}, {"AXPress"});
  add(group, "inGroup", "AXButton");
  add(window, "web", "AXWebArea", {{0, 0}, {100, 100}}, {"AXPress"});
  add(window, "image", "AXImage", {{0, 0}, {30, 30}}, {"AXPress"});
  // Its AXPress is found though it is not the first action; with AXRole erased, its role reads as
  // "".
  auto roleless = add(window, "roleless", "", {{0, 0}, {30, 30}}, {"AXShowMenu", "AXPress"});
  ax.node(roleless).attributes.erase("AXRole");
  add(window, "plainImage", "AXImage");

  auto c = collect(window, app);
  // Pre-order: the row comes before its cell, and the list follows the order in which the children
  // were appended.
  EXPECT_EQ(labels(c), (std::vector<std::string>{"row", "cell", "inGroup", "image", "roleless"}));
  EXPECT_EQ(c.interactive[3].role, "AXImage");
  EXPECT_EQ(c.interactive[4].role, "");
  // The stored handle is the same one that appears in the row's AXChildren.
  EXPECT_EQ(c.interactive[1].ref, ax.node(row).attributes["AXChildren"].get<Array>()->at(0).get<AXUIElement>()[0]);
  auto lines = describe(c.interactive, {0, 0});
  // An empty role leaves two spaces between the number and the label; a 30 by 30 frame at the
  // origin is centred at 15,15.
  EXPECT_EQ(lines[4], "[4]  \"roleless\" @15,15");
  EXPECT_EQ(lines[3], "[3] Image \"image\" @15,15");
}

TEST_F(Collect, UnnamedCellsOfAListedRowAreLeftOutTheirChildrenNot) {
  // A tree view of rows (GTK 2) and one of bare cells (GTK 3: a named cell, an icon cell).
  auto row = add(window, "row", "AXRow", {{0, 0}, {300, 20}});
  // Its centre (10,10) lies inside the row, so it is dropped while its checkbox child is still
  // listed.
  auto icon = add(row, "", "AXCell", {{0, 0}, {20, 20}});
  add(icon, "toggle", "AXCheckBox", {{2, 2}, {16, 16}});
  // No row covers its centre, but the named report.txt cell shares its line, both centres being at
  // y 30, so it is dropped.
  add(window, "", "AXCell", {{0, 20}, {20, 20}});
  add(window, "report.txt", "AXCell", {{20, 20}, {200, 20}});
  // Kept: a cell with a value, one on a line of no listed row, one beside an unnamed cell only.
  auto valued = add(window, "", "AXCell", {{220, 20}, {80, 20}});
  // A value makes the cell named, and label falls back to AXValue, so the cell is labelled "2 KB".
  ax.node(valued).attributes["AXValue"] = Value("2 KB");
  // This cell and the next see only each other on their line, and neither is named, so both are
  // kept.
  add(window, "", "AXCell", {{0, 40}, {20, 20}});
  add(window, "", "AXCell", {{20, 40}, {20, 20}});
  auto c = collect(window, app);
  // The value labels the cell it is in.
  EXPECT_EQ(labels(c), (std::vector<std::string>{"row", "toggle", "report.txt", "2 KB", "", ""}));
  // Index 4 is the cell at y 40, which fixes the order of the two kept unnamed cells.
  EXPECT_EQ(c.interactive[4].frame.origin, (Point{0, 40}));
}

TEST_F(Collect, StopsAtThreeHundredElementsAndFourThousandVisits) {
  for (int i = 0; i < 500; ++i) add(window, "b" + std::to_string(i), "AXButton");
  auto c = collect(window, app);
  ASSERT_EQ(c.interactive.size(), 300u);
  EXPECT_EQ(c.interactive.front().label, "b0");
  EXPECT_EQ(c.interactive.back().label, "b299");
  // Once full, the rest are visited only to stop at once: no more reads than for the first 300.
  EXPECT_TRUE(desktop.log.starting("get b300").empty());

  // The root and 3998 groups take 3999 visits: the first button is visit 4000, the second 4001.
  auto wide = ax.make("wide", "AXWindow", {{0, 0}, {800, 600}});
  // Groups are read but never listed, so only the visit count can stop this walk.
  for (int i = 0; i < 3998; ++i) add(wide, "g" + std::to_string(i), "AXGroup");
  add(wide, "visit4000", "AXButton");
  add(wide, "visit4001", "AXButton");
  EXPECT_EQ(labels(collect(wide, app)), (std::vector<std::string>{"visit4000"}));
}

TEST_F(Collect, DepthSixtyIsTheDeepestLevel) {
  AXUIElement parent = window;
  // Fifty-nine groups under the root put the next child at depth 60, the deepest level visited.
  for (int level = 1; level <= 59; ++level) parent = add(parent, "g" + std::to_string(level), "AXGroup");
  auto at60 = add(parent, "level60", "AXButton");
  // At depth 61 the visit returns before reading anything.
  add(at60, "level61", "AXButton");
  EXPECT_EQ(labels(collect(window, app)), (std::vector<std::string>{"level60"}));
}

TEST_F(Collect, SmallOrFramelessElementsAreSkippedButTheirChildrenVisited) {
  // A width of 1 fails the strict > 1 test, so thin is skipped, but its field child with the
  // default frame is listed.
  auto thin = add(window, "thin", "AXButton", {{0, 0}, {1, 50}});
  add(thin, "field", "AXTextField");
  // Negative extents pass through abs, so this one is listed; its centre is 100 + (-20)/2 = 90
  // each way.
  auto negative = add(window, "negative", "AXButton", {{100, 100}, {-20, -20}});
  // A NaN width fails the comparison; tiny below is a child of nan, so it is still reached and
  // then skipped for its 1 by 1 size.
  auto nan = add(window, "nan", "AXButton", {{0, 0}, {std::nan(""), 20}});
  auto frameless = add(window, "frameless", "AXButton");
  // Without AXSize, frame gives nothing and the element is skipped.
  ax.node(frameless).attributes.erase("AXSize");
  auto tiny = staticText(nan, "tiny", Value("unread"));
  ax.node(tiny).attributes["AXSize"] = Value(Size{1, 1});
  (void)negative;
  auto c = collect(window, app);
  EXPECT_EQ(labels(c), (std::vector<std::string>{"field", "negative"}));
  // tiny is too small, so its text is never read.
  EXPECT_TRUE(c.texts.empty());
  EXPECT_EQ(describe(c.interactive, {0, 0})[1], "[1] Button \"negative\" @90,90");
}

TEST_F(Collect, ValuesAreCutAndKeptEvenWhenEmpty) {
  auto field = add(window, "field", "AXTextField");
  // One hundred characters are cut to 80.
  ax.node(field).attributes["AXValue"] = Value(std::string(100, 'x'));
  auto empty = add(window, "empty", "AXTextField");
  // An empty string value is kept as "", not turned into nullopt.
  ax.node(empty).attributes["AXValue"] = Value("");
  auto slider = add(window, "slider", "AXSlider");
  // A number is not a string, so the value is nullopt.
  ax.node(slider).attributes["AXValue"] = Value(0.5);
  auto c = collect(window, app);
  EXPECT_EQ(c.interactive[0].value, std::string(80, 'x'));
  EXPECT_EQ(c.interactive[1].value, "");
  EXPECT_EQ(c.interactive[2].value, std::nullopt);
}

TEST_F(Collect, TextsFallBackToTheTitleAreTrimmedCutAndLimited) {
  staticText(window, "blank", Value(" \n "));
  // A whitespace string is still a string, so the title is never read and nothing is added.
  auto blankWithTitle = staticText(window, "blankTitled", Value("\t"));
  ax.node(blankWithTitle).attributes["AXTitle"] = Value("not consulted");
  auto number = staticText(window, "number", Value(5));
  ax.node(number).attributes["AXTitle"] = Value("from title");
  // The leading em space and space are trimmed, and the 200 y characters are cut to 120.
  staticText(window, "long", Value("\u2003 " + std::string(200, 'y') + "\n"));
  // With no AXValue and no AXTitle, there is nothing to add.
  staticText(window, "none", Value());
  for (int i = 0; i < 80; ++i) staticText(window, "t" + std::to_string(i), Value("text " + std::to_string(i)));
  auto c = collect(window, app);
  ASSERT_EQ(c.texts.size(), 80u);
  EXPECT_EQ(c.texts[0], "from title");
  EXPECT_EQ(c.texts[1], std::string(120, 'y'));
  EXPECT_EQ(c.texts[2], "text 0");
  // The two earlier texts leave room for 78 of these, so the last one is text 77.
  EXPECT_EQ(c.texts[79], "text 77");
}

TEST_F(Collect, TextsAreReadLineByLineFromStaticTextsAndTextAreas) {
  staticText(window, "page", Value("Quarterly report\n\n  The zebra crossing is yellow.  \n"));
  auto terminal = add(window, "Terminal", "AXTextArea");
  ax.node(terminal).attributes["AXValue"] = Value("$ echo hello\nhello\n$ \n\n\n");
  auto field = add(window, "field", "AXTextField");
  // A text field's value is not split into texts; only text areas are.
  ax.node(field).attributes["AXValue"] = Value("not a text");
  auto c = collect(window, app);
  EXPECT_EQ(c.texts, (std::vector<std::string>{"Quarterly report", "The zebra crossing is yellow.", "$ echo hello",
                                               "hello", "$"}));
  ASSERT_EQ(labels(c), (std::vector<std::string>{"Terminal", "field"}));
  // The stored value keeps its newlines and blank lines; only the texts are split and trimmed.
  EXPECT_EQ(c.interactive[0].value, "$ echo hello\nhello\n$ \n\n\n");

  // A screen of many lines stops at the text limit.
  std::string screen;
  for (int i = 0; i < 100; ++i) screen += "line " + std::to_string(i) + "\n";
  ax.node(terminal).attributes["AXValue"] = Value(screen);
  auto full = collect(window, app);
  ASSERT_EQ(full.texts.size(), 80u);
  EXPECT_EQ(full.texts.back(), "line 77");  // after the page's two
}

TEST_F(Collect, AnUnreadableTreeGivesNothing) {
  // The root fails every read, its children included, so the button below is never reached.
  ax.node(window).gone = AXErrorCode::cannotComplete;
  add(window, "b", "AXButton");
  auto c = collect(window, app);
  EXPECT_TRUE(c.interactive.empty());
  EXPECT_TRUE(c.texts.empty());
}

// The handle is left empty because describe never reads it.
Element element(std::string role, std::string label, std::optional<std::string> value, Rect frame) {
  return Element{AXUIElement(), std::move(role), std::move(label), std::move(value), frame};
}

TEST(Describe, ThePiecesOfALine) {
  std::vector<Element> elements = {
      element("AXButton", "OK", std::nullopt, {{100, 50}, {40, 10}}),
      element("AXSearchField", "Search", "cats", {{290, 10}, {20, 20}}),
      element("AXTextField", "same", "same", {{0, 0}, {2, 2}}),
      element("AXTextField", "", "", {{0, 0}, {2, 2}}),
      element("AXAXButtonAX", "say \"hi\"\nthere", "a\"b", {{-30, -30}, {11, 11}}),
  };
  // Origin (0,10) shifts every y by -10; quotes and newlines in labels and values are printed as
  // they are, and every AX is stripped from AXAXButtonAX.
  auto lines = describe(elements, {0, 10});
  ASSERT_EQ(lines.size(), 5u);
  // The centre (120,55) minus the origin gives 120,45.
  EXPECT_EQ(lines[0], "[0] Button \"OK\" @120,45");
  // The value differs from the label, so it is shown; (300,20) minus the origin gives 300,10.
  EXPECT_EQ(lines[1], "[1] SearchField \"Search\" value=\"cats\" @300,10");
  // A value equal to the label is omitted; the centre (1,1) minus the origin gives 1,-9.
  EXPECT_EQ(lines[2], "[2] TextField \"same\" @1,-9");
  EXPECT_EQ(lines[3], "[3] TextField \"\" @1,-9");
  // Truncation toward zero: -24.5 and -34.5 give -24 and -34.
  EXPECT_EQ(lines[4], "[4] Button \"say \"hi\"\nthere\" value=\"a\"b\" @-24,-34");
}

TEST(Describe, UnrepresentableCoordinatesAreMarkedNotPrinted) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Element> elements = {
      element("AXButton", "a", std::nullopt, {{inf, 0}, {10, 10}}),
      element("AXButton", "b", std::nullopt, {{0, std::nan("")}, {10, 10}}),
      element("AXButton", "c", std::nullopt, {{1e19, -1e19}, {10, 10}}),
      element("AXButton", "d", std::nullopt, {{0, 0}, {inf, 10}}),
  };
  auto lines = describe(elements, {0, 0});
  // inf + 5 is still infinite, so x is marked; y is 0 + 10/2 = 5.
  EXPECT_EQ(lines[0], "[0] Button \"a\" @?,5");
  EXPECT_EQ(lines[1], "[1] Button \"b\" @5,?");
  // 1e19 is beyond the int64 range in both directions.
  EXPECT_EQ(lines[2], "[2] Button \"c\" @?,?");
  // An infinite width makes the centre infinite too.
  EXPECT_EQ(lines[3], "[3] Button \"d\" @?,5");
  // An infinite origin subtracted from a finite centre gives -inf, and the NaN y stays marked.
  EXPECT_EQ(describe(elements, {inf, 0})[1], "[1] Button \"b\" @?,?");
}

}  // namespace
}  // namespace dorv
