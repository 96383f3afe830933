// State-swap steps: the class state of each listed object, saved
// parameter-block words and parameter values are exchanged with the
// record's copies, so undo and redo are the same operation.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/base/status.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_hooks.h"
#include "engine/sketch/undo_state.h"
#include "undo_test_support.h"

namespace vel {
namespace {

using fakes::AsPoint;
using fakes::TestPoint;
using undotest::AppendDouble;
using undotest::AppendWord;
using undotest::Bytes;
using undotest::Handles;

// Measured from the GObj part of a real TestPoint, not from the start of the whole object, so the
// value holds wherever the base lies within it.
int32_t PointStateOffset() {
  static TestPoint probe;
  return static_cast<int32_t>(reinterpret_cast<uint8_t*>(&probe.x) -
                              reinterpret_cast<uint8_t*>(static_cast<GObj*>(&probe)));
}

// The 16 bytes are x and y, two doubles of 8 bytes each. This relies on y following x directly in
// TestPoint.
int32_t SwapPointState(TransferContext* context) {
  return TransferObjectState(context, PointStateOffset(), 16, 16, &CopyDoublesConverter);
}

// Reads parents 0 and 1 without a check, so a row using it must have two point parents. For (0, 0)
// and (10, 0) it gives (5, 0).
void EvalSwapMidpoint(Sketch&, GObj* obj, GObj** parents) {
  AsPoint(obj)->x = (AsPoint(parents[0])->x + AsPoint(parents[1])->x) / 2;
  AsPoint(obj)->y = (AsPoint(parents[0])->y + AsPoint(parents[1])->y) / 2;
}

// The hooks and layout routines installed by SetUp capture nothing, so they read and note
// everything here. SetUp empties these before each test, as the object pointers of an earlier test
// would be stale.
std::map<const GObj*, double> g_values;
std::vector<GObj*> g_placed;
std::vector<std::pair<int32_t, GObj*>> g_layouts;
std::vector<const Sketch*> g_layoutSketches;
// A layout routine is told the sketch and the object but not its own category, so the number is
// fixed by the instantiation: 1 for captions, 2 for values.
template <int32_t kCategory>
void RecordLayout(Sketch& sketch, GObj* obj) {
  g_layouts.emplace_back(kCategory, obj);
  g_layoutSketches.push_back(&sketch);
}

class UndoSwapTest : public undotest::UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    // With this slot each point takes 16 bytes from a ClassStates block. A class without a slot
    // takes none, which one of the tests below depends on.
    ClassTable()[ToIndex(ObjectClass::Point)].TransferState = &SwapPointState;
    MutableConstraint(ConstraintRow::Midpoint)->Evaluate = &EvalSwapMidpoint;
    g_values.clear();
    g_placed.clear();
    g_layouts.clear();
    g_layoutSketches.clear();
    UndoHooks hooks;
    // An object without an entry reports that it has no value. Ordinary points therefore do not
    // count as parameters until a test puts them into g_values.
    hooks.getParameterValue = [](Sketch&, const GObj* obj, double* value) {
      auto it = g_values.find(obj);
      if (it == g_values.end()) return false;
      *value = it->second;
      return true;
    };
    hooks.setParameterValue = [](Sketch&, GObj* obj, double value) { g_values[obj] = value; };
    hooks.placeAtOwnPosition = [](Sketch&, GObj* obj) { g_placed.push_back(obj); };
    ProgramModules().Hooks<UndoHooks>().Install(hooks);
    TextLayoutRoutines layouts;
    layouts.caption = &RecordLayout<1>;
    layouts.value = &RecordLayout<2>;
    ProgramModules().Hooks<TextLayoutRoutines>().Install(layouts);
  }
  // The states carry no handles, so the pairs must stand in the order of the objects in the step's
  // handle list.
  static Bytes States(std::initializer_list<std::pair<double, double>> states) {
    Bytes out;
    for (auto [x, y] : states) {
      AppendDouble(&out, x);
      AppendDouble(&out, y);
    }
    return out;
  }
  static std::pair<double, double> At(GObj* obj) { return {AsPoint(obj)->x, AsPoint(obj)->y}; }
};

TEST_F(UndoSwapTest, AStateSwapAppliedTwiceRestoresTheFirstState) {
  GObj* a = FreePoint(1, 2);
  GObj* b = FreePoint(3, 4);
  Push(UndoDescriptor{UndoNameOf(UndoKind::MotionSwap), kGenusSelectorNone},
       {{UndoKind::MotionSwap, Handles({a, b})},
        {UndoKind::ClassStates, States({{10, 20}, {30, 40}})}});
  using P = std::pair<double, double>;
  // The undo puts (10, 20) and (30, 40) into the points and leaves (1, 2) and (3, 4) in the
  // record, which is what the redo then puts back.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(At(a), P(10, 20));
  EXPECT_EQ(At(b), P(30, 40));
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(At(a), P(1, 2));
  EXPECT_EQ(At(b), P(3, 4));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(At(a), P(10, 20));
}

TEST_F(UndoSwapTest, DependentsAreRecomputedFromTheSwappedState) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 0);
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  // Puts the midpoint at x = 5 first, so that the 15 found later can only come from a
  // recomputation after the swap.
  GObj::Recompute(*sketch, m, nullptr, false);
  ASSERT_EQ(AsPoint(m)->x, 5);
  const uint32_t aCount = a->recomputeCount;
  Push(UndoDescriptor{UndoNameOf(UndoKind::StateSwap), kGenusSelectorNone},
       {{UndoKind::StateSwap, Handles({a})}, {UndoKind::ClassStates, States({{20, 6}})}});
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  // With a at (20, 6) and b still at (10, 0) the midpoint is ((20 + 10) / 2, (6 + 0) / 2) = (15,
  // 3).
  EXPECT_EQ(AsPoint(m)->x, 15);
  EXPECT_EQ(AsPoint(m)->y, 3);
  // The swapped object keeps the restored state: counted once, not evaluated.
  EXPECT_EQ(a->recomputeCount, aCount + 1);
  EXPECT_EQ(AsPoint(a)->x, 20);
}

TEST_F(UndoSwapTest, ParameterWordsAndValuesAreExchanged) {
  GObj* moving = FreePoint(1, 1);
  GObj* param = FreePoint();
  // Three words in the object against two in the record: the first two are exchanged and the third
  // must stay 3.
  for (uint32_t w : {1u, 2u, 3u}) ASSERT_EQ(sketch->heap.AppendPointer(&moving->params, w), 1);
  g_values[param] = 0.5;
  // An entry of saved words starts with the handle of the object, followed by the words for the
  // front of its parameter block.
  Bytes words = Handles({moving});
  AppendWord(&words, 7);
  AppendWord(&words, 8);
  // A value entry is the handle, the value as a double and one more word, here 0.
  Bytes values = Handles({param});
  AppendDouble(&values, 2.25);
  AppendWord(&values, 0);
  // The point does not move, but it is listed in the swap and has a state slot, so its state must
  // be present. (1, 1) is where it already stands.
  Push(UndoDescriptor{UndoNameOf(UndoKind::MotionSwap), kGenusSelectorNone},
       {{UndoKind::MotionSwap, Handles({moving})},
        {UndoKind::ClassStates, States({{1, 1}})},
        {UndoKind::ParamWords, words},
        {UndoKind::ParamValues, values}});

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(undotest::BlockItems(*sketch, moving->params), (std::vector<uint32_t>{7, 8, 3}));
  EXPECT_EQ(g_values[param], 2.25);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(undotest::BlockItems(*sketch, moving->params), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(g_values[param], 0.5);
}

TEST_F(UndoSwapTest, PointsOnPathsArePlacedAgainAndTextsLaidOutUnlessGiven) {
  // These two settings bring both points into the cases under test: the row flag has them placed
  // again after the swap, and text category 2 leads to the layout routine for values.
  MutableConstraint(ConstraintRow::Free)->rowFlags |= kRowFreeParameter;
  ClassTable()[ToIndex(ObjectClass::Point)].textCategory = 2;
  GObj* onPath = FreePoint();
  GObj* given = FreePoint();
  // A given point is still placed again, but its text is not laid out, so it is absent from
  // g_layouts.
  given->givenIndex = 3;
  Push(UndoDescriptor{UndoNameOf(UndoKind::StateSwap), kGenusSelectorNone},
       {{UndoKind::StateSwap, Handles({onPath, given})},
        {UndoKind::ClassStates, States({{1, 1}, {2, 2}})}});
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(g_placed, (std::vector<GObj*>{onPath, given}));
  EXPECT_EQ(g_layouts, (std::vector<std::pair<int32_t, GObj*>>{{2, onPath}}));
  // Laid out in the sketch whose history was applied.
  EXPECT_EQ(g_layoutSketches, (std::vector<const Sketch*>{sketch}));
}

TEST_F(UndoSwapTest, ObjectsWithoutAStateSlotTakeNoBytesFromTheRecord) {
  GObj* caption = FreePoint();
  caption->classIndex = ToIndex(ObjectClass::Caption);  // no state-transfer slot installed
  GObj* p = FreePoint(1, 1);
  // Two objects are listed but only one state is stored. If the caption took 16 bytes, nothing
  // would be left for p and the step would fail.
  Push(UndoDescriptor{UndoNameOf(UndoKind::StateSwap), kGenusSelectorNone},
       {{UndoKind::StateSwap, Handles({caption, p})}, {UndoKind::ClassStates, States({{9, 9}})}});
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(At(p), (std::pair<double, double>(9, 9)));
}

TEST_F(UndoSwapTest, StatesShorterThanTheObjectsNeedFailTheStep) {
  GObj* a = FreePoint(1, 1);
  GObj* b = FreePoint(2, 2);
  // Two points need 32 bytes and the record holds 16, so the state of b is missing.
  Push(UndoDescriptor{UndoNameOf(UndoKind::StateSwap), kGenusSelectorNone},
       {{UndoKind::StateSwap, Handles({a, b})}, {UndoKind::ClassStates, States({{5, 5}})}});
  UndoRecord* step = sketch->undoCurrent;
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusMalformed);
  // The failed step stays the current one instead of moving to the redo side.
  EXPECT_EQ(sketch->undoCurrent, step);
  EXPECT_EQ(At(b), (std::pair<double, double>(2, 2)));
}

// A step is recorded from the states of the sketch it is given, not from
// another sketch whose object has the same handle.
TEST_F(UndoSwapTest, AStepIsRecordedFromItsOwnSketch) {
  GObj* mine = FreePoint(1, 2);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* theirs = FreePoint(*other, 5, 6);
  // Both points are the first objects of their sketches and so share a handle. A lookup in the
  // wrong sketch would succeed and record (1, 2) instead of (5, 6).
  ASSERT_EQ(theirs->self, mine->self);
  using P = std::pair<double, double>;
  // The recorder copies the state as it is now, so it has to run before the point is moved.
  ASSERT_EQ(RecordStateSwapUndo(
                *other, UndoDescriptor{UndoNameOf(UndoKind::MotionSwap), kGenusSelectorNone},
                theirs, UndoKind::MotionSwap),
            kStatusOk);
  AsPoint(theirs)->x = 50;
  AsPoint(theirs)->y = 60;
  ASSERT_EQ(StepUndoRedo(*other, true), kStatusOk);
  EXPECT_EQ(At(theirs), P(5, 6));
  EXPECT_EQ(At(mine), P(1, 2));
  DestroySketch(other);
}

}  // namespace
}  // namespace vel
