// The toolbox description, its validation and lookups, the selection of
// entries and the current tool with what stops and starts when it changes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/services/modules.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/engine_context.h"
#include "fakes/engine_fixture.h"
#include "fakes/fake_activities.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "interaction/toolbox_tree.h"
#include "support/test_workspace.h"

namespace vel::testing {
namespace {

using Entries = std::initializer_list<ToolboxEntry>;

// Copies the entries unchecked, so a test can build a malformed toolbox as easily as a good one.
std::unique_ptr<ToolboxTree> Tree(Entries entries) {
  auto tree = std::make_unique<ToolboxTree>();
  tree->entries.assign(entries.begin(), entries.end());
  return tree;
}

// A tool that logs its calls and can refuse to start. The log belongs to the test and must outlive
// the tool.
class LoggingTool : public PointerTool {
 public:
  LoggingTool(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  int32_t Activate(PointerStateMachine&, Sketch&, int32_t tool) override {
    // Logged before the refusal is decided, so a refused start leaves a line too. Any result other
    // than 0 stands for a refusal.
    log_->push_back(name_ + " activate " + std::to_string(tool));
    return refuse ? 7 : 0;
  }
  void Deactivate(PointerStateMachine&, int32_t tool) override {
    log_->push_back(name_ + " deactivate " + std::to_string(tool));
  }
  bool refuse = false;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// Counts redraw requests and keeps the tools announced in order, so a test can check both that a
// change was told and that a non-change was not.
class CountingSubscriber : public ToolboxSubscriber {
 public:
  void OnToolboxRefresh() override { ++refreshes; }
  void OnCurrentToolChanged(int32_t tool) override { tools.push_back(tool); }
  int refreshes = 0;
  std::vector<int32_t> tools;
};

class ToolboxTest : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Subscribed before any toolbox is installed, so installing counts too; tests that care about
    // later events take a baseline or clear the list first.
    ProgramModules().Subscribers<ToolboxSubscriber>().Add(&subscriber);
  }
  void TearDown() override { EngineFixture::TearDown(); }
  void InstallBuiltIn() {
    auto tree = CloneDefaultToolbox();
    ASSERT_NE(tree, nullptr);
    // On success the tree passes to the toolbox. A failing ASSERT in a helper like this leaves the
    // helper, not the test.
    ASSERT_EQ(InstallToolbox(TestMachine(), &tree, nullptr), kToolboxOk);
  }
  // The same tool object serves every registered id, so the number in its log lines tells which
  // one was meant, and refuse applies to all of them at once.
  void Register(int32_t id) { ASSERT_TRUE(PointerTools().Register(id, &tool)); }
  // The selected item and the entry within it, as a pair that compares in one step.
  std::pair<int32_t, int32_t> Current() {
    int32_t item = 0;
    int32_t entry = 0;
    GetCurrentToolboxEntry(&item, &entry);
    return {item, entry};
  }

  std::vector<std::string> toolLog;
  // Declared after toolLog, whose address it keeps.
  LoggingTool tool{"t", &toolLog};
  fakes::FakeActivities activities{&services.log};
  CountingSubscriber subscriber;
};

struct ValidationCase {
  const char* name;
  std::vector<ToolboxEntry> entries;
  int32_t result;
};

TEST_F(ToolboxTest, ValidationTable) {
  // Entry 0 is a header: the format, then the index of the default entry. After it come the
  // entries by kind: 1 a tool with its id, 2 a group with its number of children, 3 a custom slot.
  // A group's children follow it directly, nested groups in full before the next sibling. Result
  // 39 means malformed, 300 that nothing is usable, and 301 that some entries are not.
  const std::vector<ValidationCase> cases = {
      {"built-in", {}, kToolboxOk},
      {"format not 0", {{1, 2, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}, {1, 4, 0, 0}}, 39},
      {"root is a tool", {{0, 1, 0, 0}, {1, 1, 0, 0}}, 39},
      {"group of one child",
       {{0, 2, 0, 0}, {2, 2, 0, 0}, {2, 1, 0, 0}, {1, 1, 0, 0}, {1, 4, 0, 0}},
       39},
      {"group of 101", {{0, 2, 0, 0}, {2, 101, 0, 0}}, 39},
      {"unknown kind", {{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 1, 0, 0}, {4, 4, 0, 0}}, 39},
      {"children past the end", {{0, 2, 0, 0}, {2, 3, 0, 0}, {1, 1, 0, 0}, {1, 4, 0, 0}}, 39},
      {"header only", {{0, 2, 0, 0}}, 39},
      {"only 15 and 16", {{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 15, 0, 0}, {1, 16, 0, 0}}, 300},
      {"only custom slots", {{0, 2, 0, 0}, {2, 2, 0, 0}, {3, 0, 0, 0}, {3, 1, 0, 0}}, 300},
      {"a tool 16 among usable", {{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 16, 0, 0}, {1, 4, 0, 0}}, 301},
      {"a custom slot", {{0, 2, 0, 0}, {2, 2, 0, 0}, {3, 0, 0, 0}, {1, 4, 0, 0}}, 301},
      {"tool id 0", {{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 0, 0, 0}, {1, 4, 0, 0}}, 301},
      {"marker and custom button", {{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 17, 0, 0}, {1, 14, 0, 0}}, 0},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No entries at all stands for the built-in toolbox, so the first row checks the default
    // itself.
    auto tree = c.entries.empty() ? CloneDefaultToolbox() : std::make_unique<ToolboxTree>();
    if (!c.entries.empty()) tree->entries = c.entries;
    EXPECT_EQ(ValidateToolbox(tree.get()), c.result);
  }
}

TEST_F(ToolboxTest, RefusedToolboxChangesNothing) {
  InstallBuiltIn();
  // Away from the default on purpose: a refused install that reset the selection would otherwise
  // go unseen.
  SelectToolboxTool(TestMachine(), 4, 0, false);  // the straightedges
  const auto before = Current();
  // One malformed tree and one well-formed tree without a usable tool, as the two kinds of refusal
  // take different results.
  for (Entries entries : {Entries{{0, 2, 0, 0}, {2, 2, 0, 0}, {2, 1, 0, 0}, {1, 1, 0, 0}},
                          Entries{{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 15, 0, 0}, {1, 16, 0, 0}}}) {
    auto tree = Tree(entries);
    // Filled beforehand, so the null check below proves that a refused install clears it.
    std::unique_ptr<ToolboxTree> previous = CloneDefaultToolbox();
    const int32_t result = InstallToolbox(TestMachine(), &tree, &previous);
    EXPECT_TRUE(result == 39 || result == 300);
    EXPECT_EQ(previous, nullptr);
    EXPECT_NE(tree, nullptr);  // still the caller's
    EXPECT_EQ(Current(), before);
    EXPECT_EQ(CurrentTool(TestMachine()), kToolSegment);
  }
}

TEST_F(ToolboxTest, InstallSelectsTheDefaultAndReturnsThePrevious) {
  InstallBuiltIn();
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  // Item 1 is the group of arrows, and entry 1 is its first member.
  EXPECT_EQ(Current(), std::make_pair(1, 1));
  // Kept to show that the very same tree comes back, not a copy.
  const ToolboxTree* first = InstalledToolbox();
  // The header names index 2 as the default, which is the custom slot {3, 5}. Of the root's three
  // children, tools 4 and 13 can be used.
  auto second = Tree({{0, 2, 0, 0}, {2, 3, 0, 0}, {3, 5, 0, 0}, {1, 4, 0, 0}, {1, 13, 0, 0}});
  std::unique_ptr<ToolboxTree> previous;
  // The default entry is a custom slot, unusable: the first usable tool.
  EXPECT_EQ(InstallToolbox(TestMachine(), &second, &previous), kToolboxPartlyUnusable);
  EXPECT_EQ(previous.get(), first);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolPoint);
  // Unusable entries take no number: the point follows the slot in the tree but is item 1. Entry 0
  // is used because it is not in a group.
  EXPECT_EQ(Current(), std::make_pair(1, 0));
  EXPECT_EQ(ToolboxItemCount(), 2);
  // Removing the toolbox keeps tool 1 when it is current.
  SelectToolboxTool(TestMachine(), kToolboxNone, kToolboxNone, false);
  // A null tree removes the toolbox, and the arrow stays current without one.
  EXPECT_EQ(InstallToolbox(TestMachine(), nullptr, &previous), kToolboxOk);
  EXPECT_EQ(InstalledToolbox(), nullptr);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
}

TEST_F(ToolboxTest, ButtonInfoOfTheBuiltInToolbox) {
  InstallBuiltIn();
  ASSERT_EQ(ToolboxItemCount(), 9);
  struct Row {
    int32_t item, entry, tool;
    bool popOut, current;
  };
  // Entry 0 of a group is its button, which shows one member's tool and has a pop-out; members
  // count from 1. That is why the arrow group's button and its first member are both current.
  const Row rows[] = {
      {1, 0, kToolTranslateArrow, true, true}, {1, 1, kToolTranslateArrow, false, true},
      {1, 3, kToolDilateArrow, false, false},  {2, 0, kToolPoint, false, false},
      {4, 0, kToolSegment, true, false},       {5, 0, kToolPolygon, true, false},
      {5, 3, kToolPolygonEdges, false, false}, {6, 0, kToolText, false, false},
      {7, 0, kToolMarker, false, false},       {8, 0, kToolInformation, false, false},
      {9, 0, kToolCustomButton, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.item) + "," + std::to_string(row.entry));
    ToolButtonInfo info;
    ASSERT_TRUE(GetToolButtonInfo(row.item, row.entry, &info));
    EXPECT_EQ(info.tool, row.tool);
    EXPECT_EQ(info.popOut, row.popOut);
    EXPECT_EQ(info.current, row.current);
  }
  ToolButtonInfo info;
  // One past the nine items, one past the three arrows, and a member of an item that is no group.
  EXPECT_FALSE(GetToolButtonInfo(10, 0, &info));
  EXPECT_FALSE(GetToolButtonInfo(1, 4, &info));
  EXPECT_FALSE(GetToolButtonInfo(2, 1, &info));
  // For a group the value is its number of usable members, for a single tool its id, and 0 when
  // there is no such item.
  EXPECT_EQ(GetToolboxItemValue(1), 3);
  EXPECT_EQ(GetToolboxItemValue(2), kToolPoint);
  EXPECT_EQ(GetToolboxItemValue(10), 0);
}

TEST_F(ToolboxTest, FindToolAndCustomSlot) {
  InstallBuiltIn();
  int32_t item = 0;
  int32_t entry = 0;
  EXPECT_TRUE(FindToolInToolbox(kToolRay, &item, &entry));
  EXPECT_EQ(std::make_pair(item, entry), std::make_pair(4, 2));
  EXPECT_TRUE(FindToolInToolbox(kToolText, &item, &entry));
  EXPECT_EQ(std::make_pair(item, entry), std::make_pair(6, 0));
  // With an item given, the search stays inside that item. The ray is in item 4, so item 5 does
  // not find it.
  EXPECT_FALSE(FindToolInToolbox(kToolRay, 5, &item, &entry));
  EXPECT_TRUE(FindToolInToolbox(kToolPolygonEdges, 5, &item, &entry));
  EXPECT_EQ(entry, 3);
  EXPECT_FALSE(FindToolInToolbox(15, &item, &entry));

  // A group whose unusable children are skipped by every lookup.
  auto tree = Tree({{0, 3, 0, 0},
                    {2, 2, 0, 0},
                    {2, 3, 0, 0},
                    {1, 15, 0, 0},
                    {1, 6, 0, 0},
                    {1, 8, 0, 0},
                    {1, 4, 0, 0}});
  ASSERT_EQ(InstallToolbox(TestMachine(), &tree, nullptr), kToolboxPartlyUnusable);
  // Tool 15 is left out, so two of the three remain. The line is the third child in the tree but
  // entry 2, and the button shows the segment, the first usable member.
  EXPECT_EQ(GetToolboxItemValue(1), 2);
  EXPECT_TRUE(FindToolInToolbox(kToolLine, &item, &entry));
  EXPECT_EQ(std::make_pair(item, entry), std::make_pair(1, 2));
  ToolButtonInfo info;
  ASSERT_TRUE(GetToolButtonInfo(1, 0, &info));
  EXPECT_EQ(info.tool, kToolSegment);
  EXPECT_TRUE(info.popOut);
}

TEST_F(ToolboxTest, SelectingAGroupSelectsTheToolOnItsButton) {
  InstallBuiltIn();
  SelectToolboxTool(TestMachine(), 4, 3, false);  // the line
  EXPECT_EQ(CurrentTool(TestMachine()), kToolLine);
  SelectToolboxTool(TestMachine(), 1, 0, false);  // the arrows' group
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  // The group keeps the member used last, even after another group was selected, so entry 0 leads
  // back to entry 3 and not to the first straightedge.
  SelectToolboxTool(TestMachine(), 4, 0, false);  // the straightedges: the line on the button
  EXPECT_EQ(CurrentTool(TestMachine()), kToolLine);
  EXPECT_EQ(Current(), std::make_pair(4, 3));
  ToolButtonInfo info;
  ASSERT_TRUE(GetToolButtonInfo(4, 0, &info));
  EXPECT_EQ(info.tool, kToolLine);
  EXPECT_TRUE(info.current);
}

TEST_F(ToolboxTest, ArrowModeFollowsTheArrowVariant) {
  InstallBuiltIn();
  // The mode is one less than the entry. The first arrow comes last, so that its mode 0 is reached
  // by a change and is not just the starting value.
  const std::pair<int32_t, int32_t> cases[] = {{2, 1}, {3, 2}, {1, 0}};
  for (auto [entry, mode] : cases) {
    SelectToolboxTool(TestMachine(), 1, entry, false);
    EXPECT_EQ(ArrowToolMode(TestMachine()), mode);
    EXPECT_EQ(TestMachine().Settings().arrowMode, mode);
  }
}

TEST_F(ToolboxTest, AToolTheSketchCannotUseFallsBackToTheArrow) {
  InstallBuiltIn();
  // An active sketch is needed here, since without one the tools are not asked whether they can be
  // used.
  ActivateSketch(sketch);
  Register(kToolCompass);
  tool.refuse = true;
  SelectToolboxTool(TestMachine(), 3, 0, false);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  EXPECT_EQ(Current(), std::make_pair(1, 1));
  // A refused start is still followed by a Deactivate for the same id, so a tool must cope with
  // being stopped after it refused.
  EXPECT_EQ(toolLog, (std::vector<std::string>{"t activate 5", "t deactivate 5"}));
  // With fall back, the selection is cleared instead.
  toolLog.clear();
  SelectToolboxTool(TestMachine(), 3, 0, true);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  EXPECT_EQ(Current(), std::make_pair(int32_t{kToolboxNone}, int32_t{kToolboxNone}));
}

TEST_F(ToolboxTest, ADefaultThatCannotBeUsedClearsTheSelection) {
  Register(kToolPoint);
  tool.refuse = true;
  ActivateSketch(sketch);
  // Both tools are well formed, so the install reports success. The default, tool 4, then refuses
  // at run time, and the arrow it falls back to is not in this toolbox, so there is no entry to
  // show as selected.
  auto tree = Tree({{0, 2, 0, 0}, {2, 2, 0, 0}, {1, 4, 0, 0}, {1, 5, 0, 0}});
  EXPECT_EQ(InstallToolbox(TestMachine(), &tree, nullptr), kToolboxOk);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  EXPECT_EQ(Current(), std::make_pair(int32_t{kToolboxNone}, int32_t{kToolboxNone}));
}

TEST_F(ToolboxTest, WithoutASketchEveryToolIsAvailable) {
  InstallBuiltIn();
  ASSERT_EQ(DisplayedSketch(), nullptr);
  Register(kToolCompass);
  tool.refuse = true;
  EXPECT_TRUE(SetCurrentTool(TestMachine(), kToolCompass));
  // The tool was not even asked, although it would have refused.
  EXPECT_TRUE(toolLog.empty());
}

TEST_F(ToolboxTest, ToolChangeStopsActivitiesAndTellsTheTools) {
  InstallBuiltIn();
  ActivateSketch(sketch);
  Register(kToolPoint);
  Register(kToolMarker);
  // Installing and activating leave traces of their own, which would spoil the exact lists
  // compared below.
  services.log.clear();
  subscriber.tools.clear();
  EXPECT_TRUE(SetCurrentTool(TestMachine(), kToolPoint));
  EXPECT_EQ(TestMachine().CursorKind(), kCursorConstruct);
  // Compared as an ordered list: activity 1 is stopped twice, early and again at the end.
  EXPECT_EQ(services.Matching("StopActivity"),
            (std::vector<std::string>{"StopActivity(16)", "StopActivity(1)", "StopActivity(8)",
                                      "StopActivity(32)", "StopActivity(64)", "StopActivity(1)"}));
  EXPECT_TRUE(CommandRefreshTimerRunning());
  // Select All follows the tool's kind.
  EXPECT_EQ(services.Matching("MarkCommandClassDirty(10)").size(), 1u);
  EXPECT_TRUE(SetCurrentTool(TestMachine(), kToolMarker));
  EXPECT_TRUE(MarkerModeOn(TestMachine()));
  EXPECT_TRUE(SetCurrentTool(TestMachine(), kToolInformation));
  EXPECT_EQ(TestMachine().CursorKind(), kCursorInformation);
  EXPECT_FALSE(MarkerModeOn(TestMachine()));
  EXPECT_TRUE(SetCurrentTool(TestMachine(), kToolText));
  EXPECT_EQ(TestMachine().CursorKind(), kCursorText);
  // The information and text tools were not registered, so they leave no lines; the marker's stop
  // is logged when the information tool replaces it. Subscribers hear of all four.
  EXPECT_EQ(toolLog, (std::vector<std::string>{"t activate 4", "t deactivate 4", "t activate 17",
                                               "t deactivate 17"}));
  EXPECT_EQ(subscriber.tools,
            (std::vector<int32_t>{kToolPoint, kToolMarker, kToolInformation, kToolText}));
}

TEST_F(ToolboxTest, CustomToolModeAndTheCustomButton) {
  InstallBuiltIn();
  ActivateSketch(sketch);
  Register(kToolAppliedCustom);
  // Its address serves as the identity of a custom tool; the value is not used.
  int custom = 0;
  EXPECT_TRUE(SelectCustomToolMode(TestMachine(), &custom));
  EXPECT_EQ(CurrentTool(TestMachine()), kToolAppliedCustom);
  EXPECT_EQ(CurrentCustomTool(TestMachine()), &custom);
  EXPECT_EQ(toolLog.back(), "t activate 16");
  // Another tool forgets the custom tool being applied.
  SelectToolboxTool(TestMachine(), 2, 0, false);
  EXPECT_EQ(CurrentCustomTool(TestMachine()), nullptr);
  // A custom tool the sketch cannot use gives way to the default tool.
  tool.refuse = true;
  // Returns false on a refusal, but the tool that was current before does not come back.
  EXPECT_FALSE(SelectCustomToolMode(TestMachine(), &custom));
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);

  // The refusal set above still holds but concerns just the registered id, so the custom button
  // can be selected.
  SelectToolboxTool(TestMachine(), 9, 0, false);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolCustomButton);
  DeselectCustomTool(TestMachine());
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  SelectToolboxTool(TestMachine(), 2, 0, false);
  // With an ordinary tool current there is nothing to deselect, and the point stays.
  DeselectCustomTool(TestMachine());
  EXPECT_EQ(CurrentTool(TestMachine()), kToolPoint);
}

TEST_F(ToolboxTest, ReselectingTheCurrentEntryDoesNothing) {
  InstallBuiltIn();
  SelectToolboxTool(TestMachine(), 6, 0, false);
  // The baseline is taken after the first selection, which may redraw; the repeat must add nothing
  // to it.
  const int refreshes = subscriber.refreshes;
  subscriber.tools.clear();
  SelectToolboxTool(TestMachine(), 6, 0, false);
  EXPECT_EQ(subscriber.refreshes, refreshes);
  EXPECT_TRUE(subscriber.tools.empty());
  // A selection already clear with tool 1 is not redrawn again.
  SelectToolboxTool(TestMachine(), kToolboxNone, kToolboxNone, false);
  // From here the selection is clear and the arrow is current. Removing the toolbox redraws once,
  // and choosing the default without a toolbox changes nothing further.
  const int cleared = subscriber.refreshes;
  InstallToolbox(TestMachine(), nullptr, nullptr);
  SelectDefaultTool(TestMachine());
  EXPECT_EQ(subscriber.refreshes, cleared + 1);  // the removal only
}

TEST_F(ToolboxTest, OutOfRangeSelectionsAreHarmless) {
  InstallBuiltIn();
  // The ray is selected first, so that ending at the arrow is a real change.
  SelectToolboxTool(TestMachine(), 4, 2, false);
  SelectToolboxTool(TestMachine(), 42, 0, false);
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  // Item 4 exists but has no entry 9. With the fall back flag set, the selection ends up cleared,
  // as it does for a refused tool.
  SelectToolboxTool(TestMachine(), 4, 9, true);
  EXPECT_EQ(Current(), std::make_pair(int32_t{kToolboxNone}, int32_t{kToolboxNone}));
}

// The current tool, the custom tool being applied and the marker mode are
// state of a workspace: another workspace's toolbox keeps its own.
TEST(ToolboxWorkspaceTest, EachWorkspaceKeepsItsOwnCurrentTool) {
  // A second workspace with a pointer machine of its own. No sketch is shown in it, so the marker
  // can be chosen without a registered tool.
  Workspace other;
  PointerStateMachine& otherMachine = PointerMachineOf(other);
  EXPECT_TRUE(SetCurrentTool(otherMachine, kToolMarker));
  EXPECT_EQ(CurrentTool(otherMachine), kToolMarker);
  EXPECT_TRUE(MarkerModeOn(otherMachine));
  EXPECT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);
  EXPECT_FALSE(MarkerModeOn(TestMachine()));
  // Static because the shared test machine may keep this address after the test has ended.
  static const int kCustom = 0;
  SelectCustomToolMode(TestMachine(), &kCustom);
  EXPECT_EQ(CurrentCustomTool(TestMachine()), &kCustom);
  // Checked from both sides: the marker chosen there did not show here, and the custom tool
  // applied here does not show there.
  EXPECT_EQ(CurrentCustomTool(otherMachine), nullptr);
  EXPECT_EQ(CurrentTool(otherMachine), kToolMarker);
}

}  // namespace
}  // namespace vel::testing
