// Stepping through a custom tool made from a real construction: one step
// at a time with the hidden intermediate shown while stepping and hidden
// again at the end, the marks of the mapped objects, undoing a step
// moving the position back, the question before a deletion, the memory
// reserve needed to start, and the engine timers kept running.
#include "custom_tools/tool_stepping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constructions/mark_slot_ops.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/script_state.h"
#include "custom_tools/script_tool_view.h"
#include "custom_tools/step_tail_wait.h"
#include "custom_tools/tool_build.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_clock.h"
#include "fakes/scoped_service.h"
#include "support/test_workspace.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

// Stands in for the shell: message boxes are answered at once with answer, and their texts are
// kept in asked so a test can tell whether a question came up and which one. A null text is kept
// as an empty string. Setting interrupt makes the shell report a user interrupt on every poll
// until it is cleared.
class AnsweringShell : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    asked.push_back(text != nullptr ? text : u"");
    return answer;
  }
  bool UserInterrupted(int32_t) override { return interrupt; }
  std::vector<std::u16string> asked;
  bool answer = true;
  bool interrupt = false;
};

// The engine clock stands still except where the tail after the last step
// waits on it.
int64_t g_fakeMs = 0;
// Counts the calls to FakeTailWait, which the timer test compares with the number of passes.
int32_t g_tailWaits = 0;
int64_t FakeNow() {
  return g_fakeMs;
}
// Jumps the clock straight to the requested time instead of sleeping. Apart from the reset in
// SetUp this is the only place the clock moves, so the final g_fakeMs shows exactly how long the
// tail lasted.
void FakeTailWait(TimeValue until) {
  ++g_tailWaits;
  g_fakeMs = until;
}

class TailWait : public StepTailWait {
 public:
  void Until(TimeValue until) override { FakeTailWait(until); }

 private:
  // Puts this object in place as the tail wait as soon as it is constructed, which is why SetUp
  // only has to make one and never calls it.
  fakes::ScopedService<StepTailWait> inPlace_{this};
};

class ToolSteppingTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    // Stepping selects the objects it makes, so a class without a selection drawer gets one that
    // does nothing. Classes that already have a drawer keep it.
    for (int32_t c = 0; c < kClassCount; ++c) {
      GObjClass* cls = MutableClass(c);
      if (cls->DrawSelection == nullptr) cls->DrawSelection = [](DrawContext*, GObj*) {};
    }
    InstallToolStepping(ProgramModules(), TestWorkspace());
    InstallScriptToolView(ProgramModules());
    // Stepping does not start without the reserves, so each test begins with them held.
    // StartingNeedsTheMemoryReserve frees them again to check the refusals.
    AllocateReserves();
    testing_support::MakeForTest<TailWait>();
    // The clock and the wait count are globals that outlive a fixture, so they are set back for
    // each test. The start at 1000 is what the end time in the timer test is measured from.
    g_tailWaits = 0;
    g_fakeMs = 1000;
    fakes::UseClock(2, 1000, &FakeNow);
  }
  void TearDown() override {
    // A test may stop halfway through a tool. Stepping ends and the script view lets go of its
    // tool before the tools are destroyed, so that neither is left holding a destroyed sketch. The
    // base fixture is torn down last.
    EndToolStepping(false, false, false);
    TestScriptState().ShowToolInScriptView(nullptr);
    UninstallToolStepping(ProgramModules());
    for (Sketch* tool : tools) DestroySketch(tool);
    ValueFixture::TearDown();
  }
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  // The fixture keeps the new tool in tools and destroys it in TearDown, so tests must not destroy
  // it themselves. A failure is recorded and gives nullptr, which callers still have to check
  // before using the tool.
  Sketch* MakeTool() {
    Sketch* tool = nullptr;
    EXPECT_EQ(CreateToolFromSelection(*sketch, &tool), 0);
    if (tool != nullptr) tools.push_back(tool);
    return tool;
  }
  // Counts by row alone along the sketch's object list, so hidden objects are included. The
  // objects a tool was made from stay in the sketch and count as well, so tests compare with an
  // earlier count or allow for them.
  int32_t CountRow(int32_t row) const {
    int32_t n = 0;
    for (ObjRef ref = sketch->firstObject; ref > 0; ref = sketch->At(ref)->next) {
      if (sketch->At(ref)->row == row) ++n;
    }
    return n;
  }
  // Returns the match nearest the end of the object list, which the tests use to find the object
  // just made. With no match it returns nullptr.
  GObj* LastOfRow(int32_t row) const {
    GObj* found = nullptr;
    for (ObjRef ref = sketch->firstObject; ref > 0; ref = sketch->At(ref)->next) {
      if (sketch->At(ref)->row == row) found = sketch->At(ref);
    }
    return found;
  }
  // A tool of two point givens making a segment and its midpoint.
  Sketch* MidpointTool() {
    GObj* a = Pt(0, 0);
    GObj* b = Pt(100, 0);
    GObj* ab = Build(ConstraintRow::Segment, {a, b});
    GObj* mid = Build(ConstraintRow::Midpoint, {ab});
    Select({a, b, ab, mid});
    Sketch* tool = MakeTool();
    // RunToolSteps takes no tool argument. The tool it steps is the one shown here in the script
    // view, so this has to come before any run.
    if (tool != nullptr) ShowCustomToolScript(nullptr, tool);
    return tool;
  }
  std::vector<Sketch*> tools;
  AnsweringShell shell;
  // Declared after shell because members are destroyed in reverse order: the service is taken out
  // while the shell it points to still exists.
  fakes::ScopedService<ShellServices> scopedShell{&shell};
};

TEST_F(ToolSteppingTest, HiddenStepShowsWhileSteppingAndIsHiddenAgainAtTheEnd) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj::SetHiddenState(*sketch, ab, 1, false);
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  // The hidden segment is left out of the selection. The midpoint depends on it, so the tool has
  // to carry it as a hidden intermediate step.
  Select({a, b, mid});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->tool.GivenCount(), 2);
  // Givens count as steps too: two points, the segment and the midpoint make 4.
  ASSERT_EQ(tool->tool.StepCount(), 4);  // the hidden segment and the midpoint
  ShowCustomToolScript(nullptr, tool);

  GObj* x = Pt(0, 50);
  GObj* y = Pt(50, 50);
  Select({x, y});
  const int32_t segments = CountRow(ToIndex(ConstraintRow::Segment));
  RunToolSteps(TestScriptState(), sketch, false);
  ASSERT_TRUE(ToolSteppingActive());
  EXPECT_EQ(TestScriptState().Mode(), kScriptModeStepping);
  // The position is the index of the next step. The givens take 0 and 1 and the segment just made
  // was step 2, so 3 means the midpoint is next.
  EXPECT_EQ(TestScriptState().SteppingPosition(), 3);
  ASSERT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), segments + 1);
  GObj* made = LastOfRow(ToIndex(ConstraintRow::Segment));
  EXPECT_EQ(made->hidden, 0);  // shown while stepping
  EXPECT_TRUE(IsSelected(made));
  EXPECT_GE(BitMarkCount(*sketch, kLastBitMark), 2);

  RunToolSteps(TestScriptState(), sketch, false);
  EXPECT_FALSE(ToolSteppingActive());
  EXPECT_EQ(TestScriptState().Mode(), kScriptModeIdle);
  EXPECT_NE(made->hidden, 0);  // hidden again
  GObj* midpoint = LastOfRow(ToIndex(ConstraintRow::Midpoint));
  // Makes sure the search found the tool's midpoint and not the one the tool was made from.
  ASSERT_NE(midpoint, mid);
  EXPECT_TRUE(IsSelected(midpoint));
  EXPECT_FALSE(IsSelected(made));
  EXPECT_EQ(BitMarkCount(*sketch, kLastBitMark), 0);
  // The hiding is one undo step of its own.
  StepUndoRedo(*sketch, true);
  EXPECT_EQ(made->hidden, 0);
}

// Stepping works on the sketch it started on, whichever sketch is current.
TEST_F(ToolSteppingTest, SteppingStaysOnItsSketchWhileAnotherIsCurrent) {
  Sketch* tool = MidpointTool();
  ASSERT_NE(tool, nullptr);
  Select({Pt(0, 50), Pt(50, 50)});
  const int32_t segments = CountRow(ToIndex(ConstraintRow::Segment));
  const int32_t midpoints = CountRow(ToIndex(ConstraintRow::Midpoint));
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  RunToolSteps(TestScriptState(), sketch, true);
  EXPECT_FALSE(ToolSteppingActive());
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), segments + 1);
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Midpoint)), midpoints + 1);
  EXPECT_TRUE(IsSelected(LastOfRow(ToIndex(ConstraintRow::Midpoint))));
  EXPECT_EQ(BitMarkCount(*sketch, kLastBitMark), 0);
  // Neither the new objects nor their selection may end up in the other sketch.
  EXPECT_EQ(other->firstObject, kNoObject);
  EXPECT_EQ(other->selectionHead, kNoObject);
  // This sketch is not in tools, so TearDown would not destroy it.
  DestroySketch(other);
}

TEST_F(ToolSteppingTest, RunningAllStepsMakesEveryStep) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  Select({a, b, ab, mid});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ShowCustomToolScript(nullptr, tool);
  Select({Pt(0, 50), Pt(50, 50)});
  const int32_t midpoints = CountRow(ToIndex(ConstraintRow::Midpoint));
  // With true as the last argument, one call makes all the remaining steps, here the segment and
  // the midpoint. With false each call makes a single step.
  RunToolSteps(TestScriptState(), sketch, true);
  EXPECT_FALSE(ToolSteppingActive());
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Midpoint)), midpoints + 1);
}

// The three givens fill positions 0 to 2, so two single steps lead to 3 + 2 = 5 with the midpoint
// still to come. Stepping is therefore still active when the undos begin, and the position has to
// follow both undo and redo.
TEST_F(ToolSteppingTest, UndoingAStepMovesThePositionBack) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* c = Pt(0, 100);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* bc = Build(ConstraintRow::Segment, {b, c});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  Select({a, b, c, ab, bc, mid});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->tool.StepCount(), 6);
  ShowCustomToolScript(nullptr, tool);
  Select({Pt(0, 50), Pt(50, 50), Pt(50, 90)});
  RunToolSteps(TestScriptState(), sketch, false);
  RunToolSteps(TestScriptState(), sketch, false);
  ASSERT_TRUE(ToolSteppingActive());
  EXPECT_EQ(TestScriptState().SteppingPosition(), 5);
  StepUndoRedo(*sketch, true);
  EXPECT_TRUE(ToolSteppingActive());
  EXPECT_EQ(TestScriptState().SteppingPosition(), 4);
  StepUndoRedo(*sketch, false);
  EXPECT_EQ(TestScriptState().SteppingPosition(), 5);
  // Undoing the first step ends stepping.
  StepUndoRedo(*sketch, true);
  // The two undos go from 5 to 4 and then to 3, the number of givens. No made step is left there,
  // so stepping ends.
  StepUndoRedo(*sketch, true);
  EXPECT_FALSE(ToolSteppingActive());
}

// Outside stepping a deletion is allowed without a question. While stepping the user is asked: a
// no refuses the deletion and leaves stepping active, a yes allows it and ends stepping without
// taking back the steps already made.
TEST_F(ToolSteppingTest, DeletingWhileSteppingAsksAndEndsKeeping) {
  EXPECT_TRUE(ConfirmDeleteWhileStepping());  // not stepping: no question
  EXPECT_TRUE(shell.asked.empty());
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  Select({a, b, ab, mid});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ShowCustomToolScript(nullptr, tool);
  Select({Pt(0, 50), Pt(50, 50)});
  RunToolSteps(TestScriptState(), sketch, false);
  ASSERT_TRUE(ToolSteppingActive());
  shell.answer = false;
  EXPECT_FALSE(ConfirmDeleteWhileStepping());
  EXPECT_TRUE(ToolSteppingActive());
  ASSERT_EQ(shell.asked.size(), 1u);
  EXPECT_EQ(shell.asked[0], kStepDeleteAlert);
  shell.answer = true;
  EXPECT_TRUE(ConfirmDeleteWhileStepping());
  EXPECT_FALSE(ToolSteppingActive());
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), 2);  // the step made is kept
}

// The tool has two point givens but only one point is selected. The run must leave no trace: no
// active stepping, no marks, and only the segment the tool was made from.
TEST_F(ToolSteppingTest, NothingStartsUntilTheSelectionMatchesEveryGiven) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  Select({a, b, ab});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ShowCustomToolScript(nullptr, tool);
  Select({Pt(0, 50)});
  RunToolSteps(TestScriptState(), sketch, false);
  EXPECT_FALSE(ToolSteppingActive());
  EXPECT_EQ(BitMarkCount(*sketch, kLastBitMark), 0);
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), 1);
}

TEST_F(ToolSteppingTest, StartingNeedsTheMemoryReserve) {
  ASSERT_NE(MidpointTool(), nullptr);
  // The large reserve held; given up with the small one held and room for
  // a new one; given up without room; both given up.
  struct Case {
    const char* what;
    bool smallOnly;
    bool roomForLarge;
    bool starts;
  };
  const Case cases[] = {
      {"both held", false, true, true},
      {"large retaken", true, true, true},
      {"no room for the large", true, false, false},
      {"both gone", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first two cases leave stepping active. Without ending it here, the next run would
    // continue that tool instead of testing a fresh start.
    EndToolStepping(false, true, false);
    FreeReserves();
    if (c.smallOnly) {
      // Only one allocation gets through, so AllocateReserves obtains the small reserve and not
      // the large one.
      fakes::FailingAllocator onlyTheSmall(1);
      AllocateReserves();
    } else if (c.roomForLarge) {
      AllocateReserves();
    }
    ASSERT_EQ(HasSmallReserve(), c.smallOnly || c.roomForLarge);
    Select({Pt(0, 50), Pt(50, 50)});
    const int32_t segments = CountRow(ToIndex(ConstraintRow::Segment));
    {
      // A limit of 0 refuses every allocation while starting, and 1 << 30 is high enough never to
      // be reached. The inner scope ends the limit before the results are checked.
      fakes::FailingAllocator noRoom(c.roomForLarge ? 1 << 30 : 0);
      RunToolSteps(TestScriptState(), sketch, false);
    }
    EXPECT_EQ(ToolSteppingActive(), c.starts);
    EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Segment)), segments + (c.starts ? 1 : 0));
    if (!c.starts) {
      EXPECT_EQ(BitMarkCount(*sketch, kLastBitMark), 0);
    }
  }
  // The last case leaves both reserves freed, so they are taken again before teardown.
  AllocateReserves();
}

int32_t g_timerPasses = 0;
// Counts just the passes that see stepping active. Equal totals in both counters prove that no
// pass came after stepping had ended.
int32_t g_passesWhileStepping = 0;
int32_t CountPass(TimerTask*, int32_t) {
  ++g_timerPasses;
  if (ToolSteppingActive()) ++g_passesWhileStepping;
  return 1;
}

TEST_F(ToolSteppingTest, TheEngineTimersRunBetweenStepsAndForTheTail) {
  ASSERT_NE(MidpointTool(), nullptr);
  Select({Pt(0, 50), Pt(50, 50)});
  TimerTask task;
  g_timerPasses = 0;
  g_passesWhileStepping = 0;
  StartTimedTask(&task, &CountPass, 0, 0);
  // At 15 ms less per pass, 90 is used up after 6 passes. The run makes 31, so the delay must have
  // reached 0 and stayed there.
  SetAdaptiveDelay(90);
  RunToolSteps(TestScriptState(), sketch, true);
  // The task is a local variable, so it has to leave the timers before the test returns.
  StopTimer(&task);

  EXPECT_FALSE(ToolSteppingActive());
  // 300 ms in passes of 10 ms after the last step, stepping still running.
  EXPECT_EQ(g_fakeMs, 1300);
  EXPECT_EQ(g_tailWaits, 30);
  // One more pass came between the two steps.
  EXPECT_EQ(g_timerPasses, g_tailWaits + 1);
  EXPECT_EQ(g_passesWhileStepping, g_timerPasses);
  // No frame ran late: the delay came down by 15 ms per pass.
  EXPECT_EQ(AdaptiveDelay(), 0);
}

// The interrupt is already set when the run starts, yet one step is still made: the position goes
// from 3, just past the givens, to 4. Stepping stays active, and a later run without the interrupt
// finishes the remaining two steps.
TEST_F(ToolSteppingTest, AnInterruptStopsAllStepsAfterTheCurrentOne) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* c = Pt(0, 100);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  GObj* bc = Build(ConstraintRow::Segment, {b, c});
  GObj* mid = Build(ConstraintRow::Midpoint, {ab});
  Select({a, b, c, ab, bc, mid});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ShowCustomToolScript(nullptr, tool);
  Select({Pt(0, 50), Pt(50, 50), Pt(50, 90)});
  shell.interrupt = true;
  RunToolSteps(TestScriptState(), sketch, true);
  ASSERT_TRUE(ToolSteppingActive());
  EXPECT_EQ(TestScriptState().SteppingPosition(), 4);
  shell.interrupt = false;
  RunToolSteps(TestScriptState(), sketch, true);
  EXPECT_FALSE(ToolSteppingActive());
  // One midpoint is from the original construction and one from the tool, so the resumed run did
  // not start over.
  EXPECT_EQ(CountRow(ToIndex(ConstraintRow::Midpoint)), 2);
}

}  // namespace
}  // namespace vel::testing
