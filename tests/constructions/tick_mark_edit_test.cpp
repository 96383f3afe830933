// Tick marks made at a point, moved along their paths and restyled, and
// the one undo step each of these leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "construction_fixture.h"
#include "constructions/tick_mark.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/command_state.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_menu.h"

namespace vel::testing {
namespace {

// Takes plain ints so that the tests need no cast of their own; values must fit 16 bits.
ScreenPoint P(int x, int y) {
  return ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// The path in these tests is level, from x = 100 to x = 300, so a mark's position is (x - 100) /
// 200 and its centre can be worked out by hand.
class TickMarkEditTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The default settings live outside the sketch, so they are saved before being overwritten and
    // put back in TearDown. Otherwise a style set by one test would reach the next.
    saved = DefaultTickMarkSettings();
    SetDefaultTickMarkSettings(TickMarkSettings{});
    segment = Build(ConstraintRow::Segment, {Pt(100, 200), Pt(300, 200)});
    // The step names the catalogue serves as StringList::UndoStep.
    for (int32_t item : {30, 31})
      services.command.strings.push_back({{StringList::UndoStep, item}, StepName(item)});
  }
  void TearDown() override {
    SetDefaultTickMarkSettings(saved);
    ConstructionFixture::TearDown();
  }

  // Makes a mark without leaving an undo step, so tests can count the steps of the command under
  // test alone. The mark is evaluated here because the tests read its centre, axis and quad.
  GObj* Tick(TickMarkSettings tickSettings) {
    GObj* t = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TickMark),
                                       Block(*sketch, {segment}), 0, &tickSettings, 0, true, false,
                                       nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, hence the null check before
    // Eval.
    EXPECT_NE(t, nullptr);
    if (t != nullptr) Eval(t);
    return t;
  }
  static TickMarkSettings& Data(GObj* t) { return AsTickMark(t)->data; }
  int32_t SelectedCount() {
    int32_t n = 0;
    // The selection is a list linked by handles, so each link has to be resolved through the
    // sketch; the walk ends where At gives null.
    for (GObj* o = sketch->At(sketch->selectionHead); o != nullptr;
         o = sketch->At(o->nextSelected)) {
      ++n;
    }
    return n;
  }
  std::u16string UndoName() const {
    char16_t text[256] = {};
    GetUndoMenuText(sketch, text, 256, kUndoMenuItem, u"^A");
    return text;
  }
  static std::u16string StepName(int32_t item) { return kUndoStepNames[static_cast<size_t>(item)]; }

  TickMarkSettings saved;
  GObj* segment = nullptr;
};

TEST_F(TickMarkEditTest, AMarkGoesWhereThePathComesNearestWithTheDefaultsAsOneStep) {
  // The position in the defaults is not used: the click at x = 150 gives 50 / 200 = 0.25. Count,
  // style and direction do come from here.
  SetDefaultTickMarkSettings(TickMarkSettings{0, 3, 2, 0});
  GObj* other = Pt(500, 500);
  // Something has to be selected beforehand, or the check that the new mark ends up selected alone
  // would prove nothing.
  SelectObject(*sketch, other);
  GObj* t = TickMark::CreateOnPath(*sketch, segment, P(150, 190), 0);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(GObj::IsLinked(t));
  EXPECT_EQ(ParentAt(*sketch, t, 0), segment);
  EXPECT_DOUBLE_EQ(Data(t).position, 0.25);
  EXPECT_EQ(Data(t).count, 3);
  EXPECT_EQ(Data(t).style, 2);
  EXPECT_EQ(Data(t).pointsForward, 0);
  EXPECT_EQ(t->defined, 1);
  EXPECT_NEAR(AsTickMark(t)->centre.x, 150, 1e-9);
  // Selected alone; the extend flag keeps what was selected.
  EXPECT_TRUE(IsSelected(t));
  EXPECT_FALSE(IsSelected(other));
  EXPECT_EQ(UndoName(), StepName(30));
  GObj* second = TickMark::CreateOnPath(*sketch, segment, P(250, 210), kTickExtendSelection);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(IsSelected(t));
  EXPECT_EQ(SelectedCount(), 2);

  // Undo takes the marks out one step at a time; redo brings them back.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  // An undone mark is unlinked but still exists, which is why its pointer can be read here and the
  // redo brings back the same object with its position.
  EXPECT_FALSE(GObj::IsLinked(second));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(t));
  // Just one of the two creations is redone. The second stays redoable, so the new step below has
  // something to drop.
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_TRUE(GObj::IsLinked(t));
  EXPECT_EQ(t->defined, 1);
  EXPECT_TRUE(IsSelected(t));
  EXPECT_DOUBLE_EQ(Data(t).position, 0.25);
  // A new step drops the redoable creation: its mark is destroyed with it
  // (the sanitizer build sees nothing leak or dangle).
  TickMark::CycleCount(*sketch, t, 0);
  EXPECT_NE(StepUndoRedo(*sketch, false), kStatusOk);
}

// A mark's step belongs to the sketch it was made in: undone and redone
// there beside another sketch holding a mark at the same handle.
TEST_F(TickMarkEditTest, AStepActsOnItsOwnSketchBesideAnother) {
  GObj* mine = TickMark::CreateOnPath(*sketch, segment, P(150, 190), 0);
  ASSERT_NE(mine, nullptr);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  other->visibleRect = sketch->visibleRect;
  GObj* path = Build(*other, ConstraintRow::Segment, {Pt(*other, 100, 200), Pt(*other, 300, 200)});
  GObj* theirs = TickMark::CreateOnPath(*other, path, P(250, 210), 0);
  ASSERT_NE(theirs, nullptr);
  // Equal handles are the point of this test: a step that looked up its handle in the wrong sketch
  // would find a real mark there and change it unnoticed.
  ASSERT_EQ(theirs->self, mine->self);

  // Undo in one sketch must leave the mark of the other linked, and its position at 0.25.
  ASSERT_EQ(StepUndoRedo(*other, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(theirs));
  EXPECT_TRUE(GObj::IsLinked(mine));
  ASSERT_EQ(StepUndoRedo(*other, false), kStatusOk);
  EXPECT_TRUE(GObj::IsLinked(theirs));
  EXPECT_DOUBLE_EQ(Data(theirs).position, 0.75);
  EXPECT_DOUBLE_EQ(Data(mine).position, 0.25);
  DestroySketch(other);
}

// Clicks at y = 200, 205 and 195 all have x = 200 and so land at position 0.5. With the same
// defaults the marks would be identical, and the existing one is returned.
TEST_F(TickMarkEditTest, AnIdenticalMarkIsReusedWithoutAStepThatWouldTakeItAway) {
  GObj* first = TickMark::CreateOnPath(*sketch, segment, P(200, 200), 0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  GObj* again = TickMark::CreateOnPath(*sketch, segment, P(200, 205), 0);
  EXPECT_EQ(again, first);
  // The one step still undoes the first creation.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(first));
  // A second undo has to fail. If reusing the mark had recorded a creation, there would be a step
  // left here.
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  // A hidden identical mark is shown again, and the step hides it back.
  GObj::SetHiddenState(*sketch, first, kHiddenByUser, false);
  EXPECT_EQ(TickMark::CreateOnPath(*sketch, segment, P(200, 195), 0), first);
  EXPECT_EQ(first->hidden, kShown);
  // Showing the mark again counts as a change, with step name 31, and not as a creation, with 30.
  // Its undo therefore hides the mark and leaves it linked.
  EXPECT_EQ(UndoName(), StepName(31));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(first->hidden, kHiddenByUser);
  EXPECT_TRUE(GObj::IsLinked(first));
}

// Neither a point nor a null path can give a nearest point, so no mark is made and no step is left
// to undo.
TEST_F(TickMarkEditTest, APathWithoutNearestPointsTakesNoMark) {
  EXPECT_EQ(TickMark::CreateOnPath(*sketch, Pt(10, 10), P(10, 10), 0), nullptr);
  EXPECT_EQ(TickMark::CreateOnPath(*sketch, nullptr, P(10, 10), 0), nullptr);
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
}

// The press and both moves make up one step. Undo goes from 1.0 straight back to 0.5, not to the
// 0.8 in between, and redo restores the final place. The centre is checked as well, since it has
// to be evaluated again each time.
TEST_F(TickMarkEditTest, DraggingMovesAlongThePathAndUndoPutsItBack) {
  GObj* t = Tick(TickMarkSettings{0.5, 2, 0, 1});
  TickMark::DragAlongPath(*sketch, kTickDragPress, t, P(200, 200));
  TickMark::DragAlongPath(*sketch, kTickDragMove, t, P(260, 180));
  EXPECT_DOUBLE_EQ(Data(t).position, 0.8);
  EXPECT_NEAR(AsTickMark(t)->centre.x, 260, 1e-9);
  // Beyond the end the nearest point is the end.
  TickMark::DragAlongPath(*sketch, kTickDragMove, t, P(400, 180));
  EXPECT_DOUBLE_EQ(Data(t).position, 1.0);
  EXPECT_EQ(Data(t).count, 2);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_DOUBLE_EQ(Data(t).position, 0.5);
  EXPECT_NEAR(AsTickMark(t)->centre.x, 200, 1e-9);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_DOUBLE_EQ(Data(t).position, 1.0);
  EXPECT_NEAR(AsTickMark(t)->centre.x, 300, 1e-9);
}

// The count runs from 1 to 4 and then starts over. Without Shift the new count also becomes the
// default; with it the mark goes on to 1 while the default stays at 4.
TEST_F(TickMarkEditTest, CyclingTheCountWrapsAndShiftKeepsTheDefault) {
  GObj* t = Tick(TickMarkSettings{0.5, 3, 0, 1});
  TickMark::CycleCount(*sketch, t, 0);
  EXPECT_EQ(Data(t).count, 4);
  EXPECT_EQ(DefaultTickMarkSettings().count, 4);
  TickMark::CycleCount(*sketch, t, 0x100);  // a Shift bit
  EXPECT_EQ(Data(t).count, 1);
  EXPECT_EQ(DefaultTickMarkSettings().count, 4);
  // The quad follows the count.
  EXPECT_EQ(AsTickMark(t)->quad[1].x - AsTickMark(t)->quad[0].x,
            static_cast<int>(std::floor(200 + 1.2 * 7.5 + 0.5)) -
                static_cast<int>(std::floor(200 - 1.2 * 7.5 + 0.5)));
  EXPECT_EQ(UndoName(), StepName(31));
  // The two cycles are separate steps although they follow each other on the same mark: 1 goes
  // back to 4, then to 3.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Data(t).count, 4);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Data(t).count, 3);
}

TEST_F(TickMarkEditTest, ShapeCommandsChangeTheSelectedMarksInOneStep) {
  GObj* strokes = Tick(TickMarkSettings{0.25, 1, 0, 1});
  GObj* arrow = Tick(TickMarkSettings{0.5, 1, 1, 1});
  GObj* solid = Tick(TickMarkSettings{0.75, 1, 3, 0});
  GObj* unselected = Tick(TickMarkSettings{0.9, 1, 0, 1});
  // The segment is selected too, to show that the command passes over objects that are not tick
  // marks.
  for (GObj* t : {strokes, arrow, solid, segment}) SelectObject(*sketch, t);

  struct Case {
    int32_t argument;
    int32_t styles[3];
    int32_t forward[3];
    TickMarkSettings defaults;
  };
  // The rows build on each other, as nothing is reset between them. A style command leaves the
  // direction alone and a direction command leaves the style alone. With kTickKeepDefaults the
  // marks change but the defaults stay as the row before left them.
  const Case cases[] = {
      {2, {2, 2, 2}, {1, 1, 0}, {0, 1, 2, 1}},
      {kTickPointBack, {2, 2, 2}, {0, 0, 0}, {0, 1, 2, 0}},
      {kTickPointForward | kTickKeepDefaults, {2, 2, 2}, {1, 1, 1}, {0, 1, 2, 0}},
      {0 | kTickKeepDefaults, {0, 0, 0}, {1, 1, 1}, {0, 1, 2, 0}},
  };
  int32_t steps = 0;
  for (const Case& c : cases) {
    // The flags are cleared before each command so that the check at the end sees what this
    // command raised, not a leftover.
    ResetCommandStateForTesting();
    TickMark::SetStyleOfSelection(sketch, c.argument);
    ++steps;
    GObj* marks[3] = {strokes, arrow, solid};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Data(marks[i]).style, c.styles[i]) << c.argument << " " << i;
      EXPECT_EQ(Data(marks[i]).pointsForward, c.forward[i]) << c.argument << " " << i;
    }
    EXPECT_EQ(DefaultTickMarkSettings().style, c.defaults.style) << c.argument;
    EXPECT_EQ(DefaultTickMarkSettings().pointsForward, c.defaults.pointsForward) << c.argument;
    EXPECT_EQ(CommandStateFlags() & kCommandStateSelection, kCommandStateSelection);
  }
  EXPECT_EQ(Data(unselected).style, 0);
  // A command that changes nothing leaves no step and no refresh.
  ResetCommandStateForTesting();
  TickMark::SetStyleOfSelection(sketch, 0 | kTickKeepDefaults);
  EXPECT_EQ(CommandStateFlags(), 0u);
  // One undo step per command, all marks at once.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  // The first undo takes back the last of the four commands, so the style goes from 0 to 2 on all
  // marks together.
  EXPECT_EQ(Data(strokes).style, 2);
  EXPECT_EQ(Data(arrow).style, 2);
  // The remaining three undos reach the styles the marks were made with. The undo after that must
  // fail, which shows that the command without effect left no step.
  for (int i = 1; i < steps; ++i) ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Data(strokes).style, 0);
  EXPECT_EQ(Data(arrow).style, 1);
  EXPECT_EQ(Data(solid).style, 3);
  EXPECT_EQ(Data(solid).pointsForward, 0);
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
  // An argument outside the six commands changes nothing.
  TickMark::SetStyleOfSelection(sketch, 9);
  EXPECT_EQ(Data(strokes).style, 0);
}

TEST_F(TickMarkEditTest, ShapeCommandWithoutASketchOnlySetsTheDefault) {
  GObj* t = Tick(TickMarkSettings{0.5, 1, 0, 1});
  SelectObject(*sketch, t);
  // The mark is selected but cannot be reached without a sketch, so just the default takes the new
  // style.
  TickMark::SetStyleOfSelection(nullptr, 2);
  EXPECT_EQ(DefaultTickMarkSettings().style, 2);
  EXPECT_EQ(Data(t).style, 0);
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
}

TEST_F(TickMarkEditTest, ChangeStyleIsOneStepAndNothingWhenEqual) {
  GObj* t = Tick(TickMarkSettings{0.5, 1, 0, 1});
  // The settings differ in position alone, 0.9 against 0.5. Position is left out of the
  // comparison, so this counts as equal and returns false.
  EXPECT_FALSE(TickMark::ChangeStyle(*sketch, t, TickMarkSettings{0.9, 1, 0, 1}));
  EXPECT_NE(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_TRUE(TickMark::ChangeStyle(*sketch, t, TickMarkSettings{0.9, 3, 1, 0}));
  EXPECT_DOUBLE_EQ(Data(t).position, 0.5);  // the place is not a style
  EXPECT_EQ(Data(t).count, 3);
  EXPECT_EQ(Data(t).style, 1);
  EXPECT_LT(AsTickMark(t)->axis.x, 0);  // pointing back along the path
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Data(t).count, 1);
  // The path runs from left to right, so a mark pointing forward has a positive axis x. Its return
  // after undo shows that the geometry was evaluated again and not just the settings restored.
  EXPECT_GT(AsTickMark(t)->axis.x, 0);
}

TEST_F(TickMarkEditTest, AToolKeepsItsMarksInsideThePath) {
  sketch->creationContext = kCreateTool;
  GObj* t = Tick(TickMarkSettings{1.5, 1, 0, 1});
  // The context stays on the sketch until it is changed. Without this line the second mark would
  // be moved into the path as well and come out defined.
  sketch->creationContext = kCreateOrdinary;
  // Brought into the segment's range (at a random place, as points are).
  EXPECT_GE(Data(t).position, 0.0);
  EXPECT_LE(Data(t).position, 1.0);
  EXPECT_EQ(t->defined, 1);
  GObj* outside = Tick(TickMarkSettings{1.5, 1, 0, 1});
  // An ordinary mark keeps its position of 1.5, which is past the end of the segment, and is
  // therefore undefined.
  EXPECT_EQ(outside->defined, 0);
}

}  // namespace
}  // namespace vel::testing
