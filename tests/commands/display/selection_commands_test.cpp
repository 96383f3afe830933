// The selection commands on real points and segments: Show All Hidden as
// one step that leaves what the program hid alone, Trace over a mixed
// selection, Select Parents and Children with objects that have none, and
// Erase Traces with its item's state.
#include "commands/display/selection_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/selection_census.h"
#include "construction_fixture.h"
#include "engine/paint/flash.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/fake_waits.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

class BufferShell : public ShellServices {
 public:
  void DropViewBuffers(FrameworkDocument* document) override { dropped.push_back(document); }
  std::vector<FrameworkDocument*> dropped;
};

class SelectionCommandsTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    fakes::TestWaits().flashStep = [](TimeValue) {};
    InstallSelectionCommands(ProgramModules());
    a = Pt(100, 100);
    b = Pt(300, 100);
    c = Pt(200, 300);
    ab = Build(ConstraintRow::Segment, {a, b});
    bc = Build(ConstraintRow::Segment, {b, c});
    ClearSelection(*sketch);
  }
  void TearDown() override {
    ClearSelection(*sketch);
    ConstructionFixture::TearDown();
  }
  void Run(CommandAction action, int32_t argument = 0) {
    CommandActionFn fn = GetCommandAction(action);
    ASSERT_NE(fn, nullptr) << CommandActionName(action);
    fn(sketch, argument);
  }
  void Select(const std::vector<GObj*>& objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  // The selection as a sorted list, to compare with what a case expects.
  std::vector<GObj*> Selected() const {
    std::vector<GObj*> selected = SelectedObjects(*sketch);
    std::sort(selected.begin(), selected.end());
    return selected;
  }
  static std::vector<GObj*> Sorted(std::vector<GObj*> objects) {
    std::sort(objects.begin(), objects.end());
    return objects;
  }
  size_t Marked(int32_t refreshClass) const {
    return services.Matching("MarkCommandClassDirty(" + std::to_string(refreshClass) + ")").size();
  }

  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* c = nullptr;
  GObj* ab = nullptr;
  GObj* bc = nullptr;
};

TEST_F(SelectionCommandsTest, ShowAllHiddenShowsWhatTheUserHidAsOneSelectedStep) {
  GObj::SetHiddenState(*sketch, ab, kHiddenByUser, false);
  GObj::SetHiddenState(*sketch, c, kHiddenByUser, false);
  // Hidden by the program under a newer object: it stays hidden.
  GObj::SetHiddenState(*sketch, bc, kHiddenUnderNewObject, false);
  ASSERT_EQ(sketch->hiddenCount, 2);
  Select({a});
  UndoRecord* before = sketch->undoCurrent;

  Run(CommandAction::ShowAllHidden);

  EXPECT_EQ(ab->hidden, kShown);
  EXPECT_EQ(c->hidden, kShown);
  EXPECT_EQ(bc->hidden, kHiddenUnderNewObject);
  EXPECT_EQ(sketch->hiddenCount, 0);
  // The old selection is gone; the shown objects are the new one.
  EXPECT_EQ(Selected(), Sorted({ab, c}));
  for (GObj* obj : {a, b, ab, bc, c}) EXPECT_EQ(obj->displayFlags & kDisplayFlashing, 0);
  ASSERT_NE(sketch->undoCurrent, before);
  EXPECT_EQ(sketch->undoCurrent->prev, before);
  EXPECT_EQ(sketch->undoCurrent->NameId() & 0x7FFF, UndoNameOf(UndoKind::Shown));

  // Undo hides both again in one step; redo shows and selects them.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(sketch->undoCurrent, before);
  EXPECT_EQ(ab->hidden, kHiddenByUser);
  EXPECT_EQ(c->hidden, kHiddenByUser);
  EXPECT_EQ(sketch->hiddenCount, 2);
  EXPECT_TRUE(Selected().empty());
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(ab->hidden, kShown);
  EXPECT_EQ(Selected(), Sorted({ab, c}));
}

// The shown objects come out of the highlight: the flash starts at its top
// level with them already shown.
std::vector<int32_t>& FlashLevels() {
  static std::vector<int32_t> levels;
  return levels;
}
GObj* g_watched = nullptr;
bool g_watchedShownWhileFlashing = true;

TEST_F(SelectionCommandsTest, ShowAllHiddenFlashesTheObjectsAppearing) {
  GObj::SetHiddenState(*sketch, ab, kHiddenByUser, false);
  FlashLevels().clear();
  g_watched = ab;
  g_watchedShownWhileFlashing = true;
  fakes::TestWaits().flashStep = [](TimeValue) {
    FlashLevels().push_back(FlashLevel());
    if (g_watched->hidden != kShown || (g_watched->displayFlags & kDisplayFlashing) == 0)
      g_watchedShownWhileFlashing = false;
  };
  Run(CommandAction::ShowAllHidden);
  ASSERT_FALSE(FlashLevels().empty());
  EXPECT_EQ(FlashLevels().front(), 20);
  EXPECT_TRUE(std::is_sorted(FlashLevels().rbegin(), FlashLevels().rend()));
  EXPECT_TRUE(g_watchedShownWhileFlashing);
  g_watched = nullptr;
}

TEST_F(SelectionCommandsTest, ShowAllHiddenWithNothingHiddenRecordsNothingAndKeepsTheSelection) {
  GObj::SetHiddenState(*sketch, bc, kHiddenUnderNewObject, false);
  Select({a});
  UndoRecord* before = sketch->undoCurrent;
  Run(CommandAction::ShowAllHidden);
  EXPECT_EQ(sketch->undoCurrent, before);
  EXPECT_EQ(Selected(), std::vector<GObj*>{a});
  EXPECT_EQ(bc->hidden, kHiddenUnderNewObject);
}

TEST_F(SelectionCommandsTest, TraceTracesAMixedSelectionThenStopsAll) {
  GObj* value = Value(2.0);  // no trace style: left as it is
  a->traced = 1;
  Select({a, b, ab, value});
  // Some traced: all trace; all traced: none does; then all again.
  for (int32_t expected : {1, 0, 1}) {
    services.log.clear();
    Run(CommandAction::ToggleTrace);
    for (GObj* obj : {a, b, ab}) EXPECT_EQ(obj->traced, expected) << expected;
    EXPECT_EQ(value->traced, 0);
    EXPECT_TRUE(services.Called("MarkSketchModified"));
    EXPECT_EQ(Marked(1), 1u);
  }
  // Only untraceable objects selected: nothing changes, nothing is marked.
  Select({value});
  services.log.clear();
  Run(CommandAction::ToggleTrace);
  EXPECT_EQ(value->traced, 0);
  EXPECT_FALSE(services.Called("MarkSketchModified"));
}

// The item's two states follow the census: all traced means the next press
// stops tracing.
TEST_F(SelectionCommandsTest, TraceAgreesWithTheSelectionSummary) {
  Select({a, ab});
  a->traced = 1;
  UpdateSelectionSummary(sketch);
  EXPECT_FALSE(CurrentCensus().Flag(kFlagAllTraced));
  Run(CommandAction::ToggleTrace);
  UpdateSelectionSummary(sketch);
  EXPECT_TRUE(CurrentCensus().Flag(kFlagAllTraced));
  EXPECT_TRUE(CurrentCensus().Flag(kFlagSomeTraced));
  Run(CommandAction::ToggleTrace);
  UpdateSelectionSummary(sketch);
  EXPECT_FALSE(CurrentCensus().Flag(kFlagSomeTraced));
}

TEST_F(SelectionCommandsTest, SelectParentsAndChildrenKeepObjectsWithoutAny) {
  GObj* hiddenChild = Build(ConstraintRow::Segment, {a, c});
  GObj::SetHiddenState(*sketch, hiddenChild, kHiddenByUser, false);
  GObj* lone = Pt(500, 500);
  struct Case {
    std::vector<GObj*> selected;
    int32_t argument;  // 0 parents, 1 children
    std::vector<GObj*> expected;
  };
  const std::vector<Case> cases = {
      {{a}, 1, {ab}},  // the hidden segment AC is left out
      {{b}, 1, {ab, bc}},
      {{ab}, 0, {a, b}},
      {{ab, bc}, 0, {a, b, c}},  // B once
      {{a}, 0, {a}},             // a free point has no parents
      {{ab}, 1, {ab}},           // nothing is made from AB
      {{lone, ab}, 0, {lone, a, b}},
      {{c}, 1, {bc}},  // AC hidden: BC only
      {{}, 1, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Select(cases[i].selected);
    Run(CommandAction::SelectRelatives, cases[i].argument);
    EXPECT_EQ(Selected(), Sorted(cases[i].expected)) << "case " << i;
  }
  // An undefined child is not picked either.
  bc->defined = 0;
  Select({c});
  Run(CommandAction::SelectRelatives, 1);
  EXPECT_EQ(Selected(), std::vector<GObj*>{c});
}

TEST_F(SelectionCommandsTest, EraseTracesEmptiesTheTraceAreaAndGreysTheItem) {
  BufferShell shell;
  fakes::ScopedService<ShellServices> installed{&shell};
  CommandStateHandler state = GetCommandStateHandler(StateHandler::EraseTraces);
  ASSERT_NE(state, nullptr);
  CommandState out;
  sketch->pendingRedraw = ShortRect::Empty();
  EXPECT_EQ(state(sketch, 71, 0, &out), 0);
  EXPECT_EQ(out.text, 157);
  EXPECT_EQ(out.action, CommandAction::EraseTraces);
  EXPECT_EQ(state(nullptr, 71, 0, &out), 0);

  const ShortRect traces{40, 50, 140, 150};
  sketch->pendingRedraw = traces;
  sketch->dirty = ShortRect::Empty();
  EXPECT_EQ(state(sketch, 71, 0, &out), 1);
  services.log.clear();
  Run(CommandAction::EraseTraces);
  EXPECT_TRUE(sketch->pendingRedraw.IsEmpty());
  EXPECT_EQ(shell.dropped, std::vector<FrameworkDocument*>{sketch->document});
  // What the traces covered is drawn again.
  EXPECT_LE(sketch->dirty.left, traces.left);
  EXPECT_GE(sketch->dirty.bottom, traces.bottom);
  EXPECT_EQ(Marked(13), 1u);
  EXPECT_EQ(state(sketch, 71, 0, &out), 0);

  // Without a sketch nothing is erased or marked.
  services.log.clear();
  GetCommandAction(CommandAction::EraseTraces)(nullptr, 0);
  EXPECT_EQ(shell.dropped.size(), 1u);
  EXPECT_EQ(Marked(13), 0u);
}

}  // namespace
}  // namespace vel::testing
