// The grid items of the Graph menu: their states with and without a marked
// coordinate system, the form and trig-axes action with its undo step, grid
// points as one undo step, snapping, and the census answers about systems.
#include "commands/graph/grid_commands.h"

#include <gtest/gtest.h>

#include <map>

#include "commands/census_host.h"
#include "commands/command_rows.h"
#include "construction_fixture.h"
#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "engine/services/modules.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "engine/strings/messages.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

// Checks the grid items from both sides: the state functions that give wording, check mark and
// argument, and the actions that take this argument. SetUp adds a command row for each record
// number listed here, and states are then asked for by row. The mark in kSlotCoordSystem links the
// two sides: tests set it first, and without it the actions change nothing. Questions about
// radians go to a counting shell, and the undo list shows that each change can be taken back in
// one step.
constexpr int32_t kRecords[] = {65, 66, 67, 68, 148};

// Counts the questions instead of keeping their texts, which is enough to tell whether the offer
// of radians was made. The answer is true for Yes and stays in force until a test changes it.
class GridAskShell : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t flags, const char16_t*, int32_t, const char16_t*) override {
    ++asked;
    lastFlags = flags;
    return answer;
  }
  int32_t asked = 0;
  uint32_t lastFlags = 0;
  bool answer = true;
};

class GridCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallGridCommands(ProgramModules());
    // Room is reserved before any row is added; eight is more than the five records need. A
    // negative result from AddCommandRow means that no row was made, and the states could not be
    // asked for.
    ASSERT_TRUE(ReserveCommandRows(8));
    for (int32_t record : kRecords) {
      CommandRowOwner owner;
      rows[record] = AddCommandRow(owner, record);
      ASSERT_GE(rows[record], 0);
    }
  }
  void TearDown() override {
    // The rows are freed before the base fixture goes, so that the next test's SetUp starts with
    // none of them.
    FreeCommandRows();
    ConstructionFixture::TearDown();
  }
  // The state of a record's row: enabled, and the state itself.
  int32_t State(int32_t record, CommandState* out) {
    *out = CommandState{};
    // The state function wants the row index and not the record number, hence the lookup. The
    // state was reset just before, so values left from an earlier query cannot satisfy a check.
    return GridFormCommandState(sketch, rows[record], 0, out);
  }
  // Either of two kinds counts as a checked item.
  static bool Checked(const CommandState& s) { return s.kind == 3 || s.kind == 10; }
  GObj* Marked(BuiltSystem s) {
    EXPECT_NE(SetMark(*sketch, kSlotCoordSystem, s.system, nullptr, false), 0);
    return s.system;
  }

  // Maps a record number to the index of the row that SetUp added for it.
  std::map<int32_t, int32_t> rows;
  GridAskShell shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
};

TEST_F(GridCommandTest, WithoutAMarkedSystemTheItemsOnlyNeedASketch) {
  struct Expected {
    int32_t record;
    uint16_t text;
    CommandAction action;
    int32_t argument;
  };
  // For the first three records the argument is the grid form to set: 0 polar, 1 square, 2
  // rectangular. The value 3 toggles the trig axes instead. For the grid points, 1 asks for dots.
  const Expected expected[] = {{65, 144, CommandAction::SetGridForm, 0},
                               {66, 145, CommandAction::SetGridForm, 1},
                               {67, 146, CommandAction::SetGridForm, 2},
                               {68, 147, CommandAction::SetGridForm, 3},
                               {148, 278, CommandAction::ToggleGridPoints, 1}};
  for (const Expected& e : expected) {
    CommandState s;
    EXPECT_EQ(State(e.record, &s), 1) << e.record;
    EXPECT_EQ(s.text, e.text);
    EXPECT_EQ(s.action, e.action);
    EXPECT_EQ(s.argument, e.argument);
    EXPECT_FALSE(Checked(s));
  }
  // No document: the items keep their wording, disabled.
  for (const Expected& e : expected) {
    CommandState s;
    EXPECT_EQ(GridFormCommandState(nullptr, rows[e.record], 0, &s), 0) << e.record;
    EXPECT_EQ(s.text, e.text);
  }
}

TEST_F(GridCommandTest, TheMarkedSystemChecksItsFormAndEnablesTheFormsItsAxesAllow) {
  // A unit circle gives both axes the same unit, which suits a square or polar grid but not
  // separate scales.
  GObj* system = Marked(BuildUnitCircleSystem(*sketch, 300, 300, 50, kGridSquare));
  CommandState s;
  EXPECT_EQ(State(65, &s), 1);
  EXPECT_FALSE(Checked(s));
  EXPECT_EQ(State(66, &s), 1);
  EXPECT_TRUE(Checked(s));
  EXPECT_EQ(State(67, &s), 0);  // a unit circle cannot be rectangular
  EXPECT_EQ(State(68, &s), 1);
  EXPECT_EQ(s.text, 147);
  EXPECT_FALSE(Checked(s));

  // The field is written directly, so the state must be worked out from the system at the time of
  // each query. The trig item changes its wording from 147 to 148 with the polar form.
  AsCoordSystem(system)->gridForm = kGridPolar;
  EXPECT_EQ(State(68, &s), 1);
  EXPECT_EQ(s.text, 148);
  AsAxis(ParentAt(*sketch, system, 0))->trig = 1;
  EXPECT_EQ(State(68, &s), 1);
  EXPECT_FALSE(Checked(s));  // polar: both axes must be trig
  AsAxis(ParentAt(*sketch, system, 1))->trig = 1;
  EXPECT_EQ(State(68, &s), 1);
  EXPECT_TRUE(Checked(s));

  AsCoordSystem(system)->gridStyle = kGridDots;
  EXPECT_EQ(State(148, &s), 1);
  EXPECT_TRUE(Checked(s));
  // With dots already shown the item offers the way back, so its argument is now 0.
  EXPECT_EQ(s.argument, 0);
}

TEST_F(GridCommandTest, TheFormActionChangesTheMarkedSystemAsOneStep) {
  BuiltSystem b = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  GObj* system = Marked(b);
  // Fetches the action from the command table, which also proves that InstallGridCommands
  // registered it. Argument 2 asks for the rectangular form.
  GetCommandAction(CommandAction::SetGridForm)(sketch, 2);
  EXPECT_EQ(AsCoordSystem(system)->gridForm, kGridRectangular);
  // A rectangular grid needs a y unit of its own, so the helper point becomes visible. The undo
  // must restore its constraint row together with the form.
  EXPECT_EQ(b.yUnit->hidden, kShown);
  EXPECT_EQ(shell.asked, 0);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(AsCoordSystem(system)->gridForm, kGridSquare);
  EXPECT_EQ(b.yUnit->row, ToIndex(ConstraintRow::UnitPointSquare));
  // A second undo finds nothing, so the form change was one step, and building and marking the
  // system recorded none.
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusMissingBlock);
}

TEST_F(GridCommandTest, TrigAxesToggleAndOfferRadians) {
  GObj* system = Marked(BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare));
  GObj* x = ParentAt(*sketch, system, 0);
  GObj* y = ParentAt(*sketch, system, 1);
  sketch->defaults.angleUnit = 1;  // degrees
  shell.answer = false;
  SetGridFormCommand(sketch, 3);
  EXPECT_EQ(AsAxis(x)->trig, 1);
  EXPECT_EQ(AsAxis(y)->trig, 0);
  // Switching trig axes on while angles are in degrees brings the question. Declining it keeps the
  // degrees but still switches the axis.
  EXPECT_EQ(shell.asked, 1);
  EXPECT_EQ(shell.lastFlags, kMessageBoxYesNo);
  EXPECT_EQ(sketch->defaults.angleUnit, 1);  // declined

  SetGridFormCommand(sketch, 3);  // off again: no question
  EXPECT_EQ(AsAxis(x)->trig, 0);
  EXPECT_EQ(shell.asked, 1);

  shell.answer = true;
  SetGridFormCommand(sketch, 3);
  EXPECT_EQ(shell.asked, 2);
  EXPECT_EQ(sketch->defaults.angleUnit, 0);  // radians

  // Turning polar takes the x flag for both axes; back to square drops y.
  SetGridFormCommand(sketch, 0);
  EXPECT_EQ(AsAxis(x)->trig, 1);
  EXPECT_EQ(AsAxis(y)->trig, 1);
  SetGridFormCommand(sketch, 1);
  EXPECT_EQ(AsCoordSystem(system)->gridForm, kGridSquare);
  EXPECT_EQ(AsAxis(x)->trig, 1);
  EXPECT_EQ(AsAxis(y)->trig, 0);
  // Each change was one step.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk) << i;
  // The five undone steps are three toggles, the change to polar and the change back to square,
  // which leads to the state before the first toggle.
  EXPECT_EQ(AsAxis(x)->trig, 0);
  EXPECT_EQ(AsCoordSystem(system)->gridForm, kGridSquare);
}

TEST_F(GridCommandTest, GridPointsAreOneStepThatAlsoShowsTheGrid) {
  GObj* system = Marked(BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare));
  // Starts with a hidden grid, since dots on it would not be seen unless the command also showed
  // it.
  GObj::SetHiddenState(*sketch, system, kHiddenByUser, false);
  services.log.clear();
  ToggleGridPointsCommand(sketch, 1);
  EXPECT_EQ(AsCoordSystem(system)->gridStyle, kGridDots);
  EXPECT_EQ(system->hidden, kShown);
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(11)"));
  ASSERT_NE(sketch->undoCurrent, nullptr);

  // One undo must restore both the line style and the hidden grid, and one redo must bring both
  // changes back.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(AsCoordSystem(system)->gridStyle, kGridLines);
  EXPECT_EQ(system->hidden, kHiddenByUser);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(AsCoordSystem(system)->gridStyle, kGridDots);
  EXPECT_EQ(system->hidden, kShown);

  // Asking for what is already there records nothing.
  UndoRecord* before = sketch->undoCurrent;
  // The dots are on and the grid is visible, so the call has nothing to change and must leave the
  // undo list as it is.
  ToggleGridPointsCommand(sketch, 1);
  EXPECT_EQ(sketch->undoCurrent, before);
  ToggleGridPointsCommand(sketch, 0);
  EXPECT_EQ(AsCoordSystem(system)->gridStyle, kGridLines);
}

TEST_F(GridCommandTest, WithoutASystemTheActionsDoNothing) {
  // With no marked system, neither action may record a step or ask a question, and neither builds
  // a system.
  SetGridFormCommand(sketch, 0);
  ToggleGridPointsCommand(sketch, 1);
  EXPECT_EQ(sketch->undoCurrent, nullptr);
  EXPECT_EQ(shell.asked, 0);
}

TEST_F(GridCommandTest, SnapPointsNeedsAMarkedDefinedSystemAndTogglesTheSketchFlag) {
  CommandState s;
  EXPECT_EQ(SnapPointsCommandState(sketch, 0, 0, &s), 0);
  EXPECT_EQ(s.text, 138);
  EXPECT_EQ(s.action, CommandAction::ToggleSnapPoints);
  GObj* system = Marked(BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare));
  EXPECT_EQ(SnapPointsCommandState(sketch, 0, 0, &s), 1);
  EXPECT_FALSE(Checked(s));
  services.log.clear();
  GetCommandAction(CommandAction::ToggleSnapPoints)(sketch, 0);
  // Snapping is a flag of the sketch and not of the system. The log was emptied before, so the
  // notifications checked next come from this toggle.
  EXPECT_EQ(sketch->snapToGrid, 1);
  EXPECT_TRUE(services.Called("MarkSketchModified"));
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(11)"));
  EXPECT_EQ(SnapPointsCommandState(sketch, 0, 0, &s), 1);
  EXPECT_TRUE(Checked(s));
  system->defined = 0;
  // The system is still marked but no longer defined, and that alone disables the item.
  EXPECT_EQ(SnapPointsCommandState(sketch, 0, 0, &s), 0);
  // The action does not look at the system: it flips the flag from 1 back to 0 even while the item
  // is disabled.
  GetCommandAction(CommandAction::ToggleSnapPoints)(sketch, 0);
  EXPECT_EQ(sketch->snapToGrid, 0);
}

TEST_F(GridCommandTest, TheCensusAsksTheClassAboutSystems) {
  BuiltSystem b = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridPolar);
  CensusHost& host = CensusHostSvc();
  EXPECT_TRUE(host.IsPolarCoordSystem(b.system));
  // The answer follows the form the system has at that moment, so changing the field is enough to
  // change it.
  AsCoordSystem(b.system)->gridForm = kGridSquare;
  EXPECT_FALSE(host.IsPolarCoordSystem(b.system));
  // An object that is not a coordinate system gets a plain no.
  EXPECT_FALSE(host.IsPolarCoordSystem(b.origin));
  // Both a part of the construction, here the x unit point, and the system itself count as
  // belonging, while an unrelated free point does not.
  EXPECT_TRUE(host.BelongsToCoordSystem(*sketch, b.xUnit));
  EXPECT_TRUE(host.BelongsToCoordSystem(*sketch, b.system));
  EXPECT_FALSE(host.BelongsToCoordSystem(*sketch, Pt(5, 5)));
}

}  // namespace
}  // namespace vel::testing
