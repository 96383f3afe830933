// The Split/Merge row's state handler and actions over real points and
// straights: what it offers with and without Shift, the text merge it
// offers only where something carries it out, and the actions running the
// variant the state chose.
#include "commands/edit/split_merge_commands.h"

#include <gtest/gtest.h>

#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "construction_fixture.h"
#include "engine/base/object_class.h"
#include "engine/objects/redefine.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/fake_waits.h"

namespace vel::testing {
namespace {

void NoWait(TimeValue) {}
int32_t g_textMerges = 0;
void CountTextMerge(Sketch* /*sketch*/, int32_t) {
  ++g_textMerges;
}

class SplitMergeCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallRedefinition();
    InstallSplitMergeCommands(ProgramModules());
    fakes::TestWaits().animationFrame = &NoWait;
    g_textMerges = 0;
  }
  void TearDown() override {
    SetCommandAlternateMode(0);
    ConstructionFixture::TearDown();
    for (UndoKind kind : {UndoKind::MergePoints, UndoKind::MergeInto, UndoKind::SplitPoint,
                          UndoKind::Split, UndoKind::MergeData, UndoKind::GroupRelink}) {
      RegisterUndoKind(kind, UndoKindHandler{});
    }
  }
  int32_t State(CommandState* out) {
    return GetCommandStateHandler(StateHandler::SplitMerge)(sketch, 0, 0, out);
  }
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
};

TEST_F(SplitMergeCommandTest, WithoutASelectionTheRowIsDisabledWithItsPlainText) {
  CommandState s;
  EXPECT_EQ(State(&s), 0);
  EXPECT_EQ(s.text, kTextSplitMerge);
}

TEST_F(SplitMergeCommandTest, ShiftOffersTheSplitOfAnyConstructedPoint) {
  GObj* p = Pt(10, 10);
  GObj* mirror = Build(ConstraintRow::Line, {Pt(0, 100), Pt(100, 100)});
  GObj* image = Build(ConstraintRow::Reflect, {p, mirror});  // reflected: its row has no split bit
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(ClassOf(image), ObjectClass::Point);
  Select({image});
  CommandState s;
  EXPECT_EQ(State(&s), 0);
  SetCommandAlternateMode(1);
  ASSERT_EQ(State(&s), 1);
  EXPECT_EQ(s.text, kTextSplitFromDefinition);
  EXPECT_EQ(s.kind, 1);
  EXPECT_EQ(s.action, CommandAction::Split);
  EXPECT_EQ(s.argument, kSplitFromDefinition);
  GetCommandAction(s.action)(sketch, s.argument);
  EXPECT_EQ(image->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(ParentCount(*sketch, image), 0);
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(RowOf(*image), ConstraintRow::Reflect);
  EXPECT_EQ(ParentAt(*sketch, image, 0), p);
}

TEST_F(SplitMergeCommandTest, TextsMergeToPointsOnlyWhereTheActionExists) {
  GObj* p = Pt(10, 10);
  GObj* text = Value(2.5);
  Select({p, text});
  SetCommandAlternateMode(1);
  CommandState s;
  EXPECT_EQ(State(&s), 0);  // nothing carries the text merge out
  ReplaceCommandAction(ProgramModules(), CommandAction::MergeTextToPoint, &CountTextMerge);
  ASSERT_EQ(State(&s), 1);
  EXPECT_EQ(s.text, kTextMergeTextToPoint);
  EXPECT_EQ(s.action, CommandAction::MergeTextToPoint);
  // Without Shift the pair is not a redefinition.
  SetCommandAlternateMode(0);
  EXPECT_EQ(State(&s), 0);
}

// Without an active document the action leaves the current sketch alone.
TEST_F(SplitMergeCommandTest, TheMergeActionWithoutASketchDoesNothing) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(200, 0);
  GObj* segment = Build(ConstraintRow::Segment, {a, b});
  GObj* p = Pt(50, 40);
  Select({segment, p});
  const int32_t row = p->row;
  GetCommandAction(CommandAction::Merge)(nullptr, kMergeOntoPath);
  EXPECT_EQ(p->row, row);
  EXPECT_DOUBLE_EQ(Pos(p).y, 40);
}

TEST_F(SplitMergeCommandTest, TheMergeActionRunsTheVariantTheStateChose) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(200, 0);
  GObj* segment = Build(ConstraintRow::Segment, {a, b});
  GObj* p = Pt(50, 40);
  Select({segment, p});
  CommandState s;
  ASSERT_EQ(State(&s), 1);
  EXPECT_EQ(s.text, kTextMergeOnto);
  EXPECT_EQ(s.kind, 7);
  EXPECT_EQ(s.action, CommandAction::Merge);
  EXPECT_EQ(s.argument, kMergeOntoPath);
  GetCommandAction(s.action)(sketch, s.argument);
  EXPECT_EQ(p->row, ToIndex(ConstraintRow::PointOnPath));
  EXPECT_DOUBLE_EQ(Pos(p).x, 50);
  EXPECT_DOUBLE_EQ(Pos(p).y, 0);
  // A variant that does not fit the selection does nothing.
  Select({a, b});
  EXPECT_EQ(a->row, ToIndex(ConstraintRow::Free));
  GetCommandAction(CommandAction::Split)(sketch, kSplitFromDefinition);
  EXPECT_EQ(sketch->undoCurrent->NameId(), UndoNameOf(UndoKind::MergeInto));
}

}  // namespace
}  // namespace vel::testing
