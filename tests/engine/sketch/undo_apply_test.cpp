/*
 * Tests how one undo step is applied, reverted and applied again on a sketch. A test builds
 * objects, pushes a record of sub-records naming them, then calls StepUndoRedo, with true to undo
 * and false to redo, and compares object states, list order, drawing ring and selection. A record
 * pushed without perform describes something already done, while perform=true has the push itself
 * carry it out. Steps move between undoCurrent and undoRedo as they succeed, and a failing step
 * must stay where it was. Objects taken out by a step stay allocated but unlinked, so tests may
 * still read them through their pointers until the step is dropped.
 */
#include "engine/sketch/undo_apply.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/status.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_hooks.h"
#include "undo_test_support.h"

namespace vel {
namespace {

using fakes::AsPoint;
using undotest::BuildRecord;
using undotest::Handles;
using undotest::ObjectState;
using undotest::Snapshot;
using undotest::Sub;

// Midpoint() makes an object together with its undo step, while the inherited Make() and
// FreePoint() leave the history alone. Tests rely on this difference when they count steps or need
// an object that no record lists.
class UndoApplyTest : public undotest::UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    // The fake evaluation has to be in place before a test makes its first midpoint, because
    // Midpoint() recomputes the new object straight away.
    MutableConstraint(ConstraintRow::Midpoint)->Evaluate = &undotest::EvaluateFakeMidpoint;
  }
  void TearDown() override {
    // An empty handler replaces the one a test may have registered for PlotDomain, so FailingApply
    // does not stay in force for later tests.
    RegisterUndoKind(UndoKind::PlotDomain, UndoKindHandler{});
    UndoFixture::TearDown();
  }
  // A midpoint created as one undoable step.
  GObj* Midpoint(GObj* a, GObj* b) {
    // The result can be null, so the recompute is guarded and callers that depend on the object
    // assert on it first.
    GObj* m = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Midpoint), Block({a, b}), 0,
                                       nullptr, 0, true, true, nullptr);
    if (m != nullptr) GObj::Recompute(*sketch, m, nullptr, false);
    return m;
  }
  // Snapshots with the selection left out; tests check it on its own.
  std::vector<ObjectState> States(std::initializer_list<GObj*> objects) {
    std::vector<ObjectState> out = SnapshotAll(objects);
    // Undo and redo change the selection as a side effect, so a snapshot taken before a step would
    // differ from one taken after it in this field alone.
    for (ObjectState& s : out) s.selected = false;
    return out;
  }
};

// The undo must leave the two parents exactly as they were before m existed, including their
// dependents, and the redo must bring back m with the same state, list place and ring place. As
// this is the sole step, undoCurrent becomes null after the undo and undoRedo becomes null after
// the redo.
TEST_F(UndoApplyTest, UndoAndRedoOfACreationRestoreEveryObjectExactly) {
  GObj* a = FreePoint(0, 0);
  GObj* b = FreePoint(10, 4);
  const auto beforeCreation = States({a, b});
  const auto orderBefore = ListOrder();
  GObj* m = Midpoint(a, b);
  ASSERT_NE(m, nullptr);
  ASSERT_NE(sketch->undoCurrent, nullptr);
  const auto afterCreation = States({a, b, m});
  const auto orderAfter = ListOrder();
  const auto ringAfter = Ring(GObj::GetLayer(*sketch, m));
  const int32_t hiddenCount = sketch->hiddenCount;

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(m));
  EXPECT_EQ(States({a, b}), beforeCreation);
  EXPECT_EQ(ListOrder(), orderBefore);
  EXPECT_EQ(sketch->undoCurrent, nullptr);
  ASSERT_NE(sketch->undoRedo, nullptr);

  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(States({a, b, m}), afterCreation);
  EXPECT_EQ(ListOrder(), orderAfter);
  EXPECT_EQ(Ring(GObj::GetLayer(*sketch, m)), ringAfter);
  EXPECT_EQ(sketch->hiddenCount, hiddenCount);
  // States() drops the selected flag, so the selection is checked here: the redo leaves just the
  // object it brought back selected.
  EXPECT_EQ(Selection(), std::vector<GObj*>{m});
  EXPECT_EQ(sketch->undoRedo, nullptr);
}

// The child has three parents, and two are ruled out for different reasons: one has the coordinate
// system class, one is hidden by the user. That leaves a as the whole selection. The child must
// also be gone from the dependents of a.
TEST_F(UndoApplyTest, UndoOfACreationSelectsTheShownDefinedParentsThatAreNotCoordinateSystems) {
  GObj* a = FreePoint();
  GObj* system = FreePoint();
  system->classIndex = ToIndex(ObjectClass::CoordSystem);
  GObj* hidden = FreePoint();
  GObj::SetHiddenState(*sketch, hidden, kHiddenByUser, false);
  GObj* child = FreePoint();
  ASSERT_EQ(GObj::SetParents(*sketch, child, Block({a, system, hidden})), 1);
  // The child already exists, so the record is pushed without perform; performing it would run a
  // redo of a creation that is already in effect.
  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       {{UndoKind::Created, Handles({child})}});

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(child));
  EXPECT_EQ(Selection(), std::vector<GObj*>{a});
  EXPECT_TRUE(undotest::BlockItems(*sketch, a->dependents).empty());
}

// The record lists c before b although the list runs a, b, c, d, so the places must come from what
// was stored on the take-out and not from the order in the record. Hidden c leaves the hidden
// count at 0 when it goes and raises it to 1 when it returns, and it is not selected.
TEST_F(UndoApplyTest, UndoOfADeletionLinksEachObjectBackInItsOwnPlace) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* c = FreePoint();
  GObj* d = FreePoint();
  GObj::SetHiddenState(*sketch, c, kHiddenByUser, false);
  const auto before = States({b, c});
  Push(UndoDescriptor{UndoNameOf(UndoKind::Deleted), kGenusSelectorNone},
       {{UndoKind::Deleted, Handles({c, b})}},
       /*perform=*/true);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, d}));
  EXPECT_EQ(sketch->hiddenCount, 0);

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b, c, d}));
  EXPECT_EQ(Selection(), std::vector<GObj*>{b});  // c is hidden
  EXPECT_EQ(sketch->hiddenCount, 1);
  EXPECT_EQ(States({b, c})[1].hidden, before[1].hidden);
  EXPECT_EQ(Ring(GObj::GetLayer(*sketch, b)).size(), 4u);

  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, d}));
  EXPECT_FALSE(GObj::IsLinked(b));
  EXPECT_TRUE(Selection().empty());
}

// Objects taken out by one step after another come back in their places
// however often they are undone and redone: the first and the last object
// of the list, one in the middle, and objects listed parents first (as a
// paste lists what it made), whose dependents the take-out takes first.
TEST_F(UndoApplyTest, ObjectsComeBackInTheirPlacesThroughRepeatedUndoAndRedo) {
  GObj* z = FreePoint();
  GObj* a = FreePoint();
  GObj* b = FreePoint(8, 8);
  GObj* c = FreePoint(2, 6);
  // The midpoints form a chain: m needs a and b, n needs m, and k needs n. Taking out m therefore
  // also touches n and k, which the same record lists.
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  GObj* n = Make(ConstraintRow::Midpoint, {m, c});
  GObj* e = FreePoint(5, 5);
  GObj* k = Make(ConstraintRow::Midpoint, {n, a});
  GObj* f = FreePoint(1, 1);
  const std::vector<GObj*> all{z, a, b, c, m, n, e, k, f};
  ASSERT_EQ(ListOrder(), all);
  const int32_t layer = GObj::GetLayer(*sketch, a);
  const std::vector<GObj*> drawn = Ring(layer);
  // The creation is pushed as already done and the deletion on top of it is performed, so undoing
  // must first bring back e, z and f and only then take out m, n and k.
  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       {{UndoKind::Created, Handles({m, n, k})}});
  Push(UndoDescriptor{UndoNameOf(UndoKind::Deleted), kGenusSelectorNone},
       {{UndoKind::Deleted, Handles({e, z, f})}},
       /*perform=*/true);
  const std::vector<GObj*> deleted{a, b, c, m, n, k};
  ASSERT_EQ(ListOrder(), deleted);

  // Each round undoes both steps and redoes both, ending in the state it started from, so a place
  // that is stored wrongly on one pass shows up in the next.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_EQ(ListOrder(), all) << round;
    EXPECT_EQ(Ring(layer), drawn) << round;
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_EQ(ListOrder(), (std::vector<GObj*>{z, a, b, c, e, f})) << round;
    ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
    EXPECT_EQ(ListOrder(), all) << round;
    EXPECT_EQ(Ring(layer), drawn) << round;
    ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
    EXPECT_EQ(ListOrder(), deleted) << round;
  }
}

// When the object one came after is gone for good, it goes to the end, and
// a dependent whose own place lies before it follows it there.
TEST_F(UndoApplyTest, AnObjectWhosePlaceIsGoneComesBackAtTheEndBeforeItsDependents) {
  GObj* a = FreePoint();
  GObj* b = FreePoint(8, 8);
  GObj* q = FreePoint(3, 3);
  GObj* x = Make(ConstraintRow::Midpoint, {a, b});
  GObj* r = FreePoint(4, 4);
  GObj* child = Make(ConstraintRow::Midpoint, {x, a});
  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       {{UndoKind::Created, Handles({x, child})}});
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b, q, r}));
  GObj::Destroy(*sketch, q, true, true);  // x came after it

  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b, r, x, child}));
}

// The hidden count goes from 1 to 2 when a is hidden and back to 1 when b is shown. The two undos
// pass through the same values in reverse. The redo of the show step comes last, which is why b
// ends up as the only selected object.
TEST_F(UndoApplyTest, HideAndShowStepsToggleAndRestoreExactly) {
  GObj* a = FreePoint(3, 4);
  GObj* b = FreePoint(5, 6);
  GObj::SetHiddenState(*sketch, b, kHiddenByUser, false);
  const auto shownA = States({a});
  const auto hiddenB = States({b});
  // Selecting a first lets the test see that hiding an object also deselects it.
  SelectObject(*sketch, a);
  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, Handles({a})}}, true);
  EXPECT_EQ(a->hidden, kHiddenByUser);
  EXPECT_FALSE(IsSelected(a));
  Push(UndoDescriptor{UndoNameOf(UndoKind::Shown), kGenusSelectorNone},
       {{UndoKind::Shown, Handles({b})}}, true);
  EXPECT_EQ(b->hidden, kShown);
  EXPECT_EQ(sketch->hiddenCount, 1);

  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);  // b hidden again
  EXPECT_EQ(States({b}), hiddenB);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);  // a shown again, and selected
  EXPECT_EQ(States({a}), shownA);
  EXPECT_EQ(Selection(), std::vector<GObj*>{a});
  EXPECT_EQ(sketch->hiddenCount, 1);

  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(a->hidden, kHiddenByUser);
  EXPECT_EQ(b->hidden, kShown);
  EXPECT_EQ(Selection(), std::vector<GObj*>{b});
}

// The undos take out m3 and then m2, leaving two redoable steps. A new push makes them
// unreachable, so their records and the objects they kept alive are destroyed. What stays done is
// the creation of m1 and the new hide step, hence two done steps.
TEST_F(UndoApplyTest, PushingAfterTwoUndosDropsTheRedoableStepsAndTheirObjects) {
  GObj* a = FreePoint();
  GObj* b = FreePoint(8, 8);
  GObj* m1 = Midpoint(a, b);
  GObj* m2 = Midpoint(a, m1);
  GObj* m3 = Midpoint(b, m1);
  ASSERT_NE(m3, nullptr);
  // The references are read while the objects exist, because m2 and m3 may not be dereferenced
  // after the push. Looking a reference up and getting null tells a destroyed object from one that
  // is merely unlinked.
  const ObjRef r2 = m2->self;
  const ObjRef r3 = m3->self;
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(RedoableSteps(), 2);

  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, Handles({a})}}, true);
  EXPECT_EQ(RedoableSteps(), 0);
  EXPECT_EQ(DoneSteps(), 2);
  EXPECT_EQ(sketch->At(r2), nullptr);
  EXPECT_EQ(sketch->At(r3), nullptr);
  EXPECT_EQ(undotest::BlockItems(*sketch, m1->dependents), std::vector<uint32_t>{});
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b, m1}));
}

// Both directions are tried on an empty history, then redo with only a done step, then a second
// undo after the only step has been undone. Each finds no record on its side and reports the same
// status.
TEST_F(UndoApplyTest, NothingToUndoOrRedoGives101) {
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusMissingBlock);
  EXPECT_EQ(StepUndoRedo(*sketch, false), kStatusMissingBlock);
  GObj* a = FreePoint();
  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, Handles({a})}}, true);
  EXPECT_EQ(StepUndoRedo(*sketch, false), kStatusMissingBlock);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusMissingBlock);
}

// The status FailingApply returns is kept outside it, so one registered handler can succeed during
// the push and fail during the undo.
int32_t g_failWith = 0;
int32_t FailingApply(Sketch&, const UndoSubRecord&, bool) {
  return g_failWith;
}

// The failing sub-record sits between two hide sub-records. An undo works through them in stored
// order, so a is shown again, the middle one returns 20, and b is never reached. Nothing is rolled
// back, but the record stays current and can be tried again.
TEST_F(UndoApplyTest, AFailingSubRecordStopsTheStepAndLeavesThePositionUnchanged) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  ASSERT_TRUE(RegisterUndoKind(UndoKind::PlotDomain, UndoKindHandler{&FailingApply, nullptr}));
  // The handler must succeed here, or the performed push would stop halfway and b would not be
  // hidden.
  g_failWith = 0;
  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, Handles({a})},
        {UndoKind::PlotDomain, {}},
        {UndoKind::Hidden, Handles({b})}},
       true);
  ASSERT_EQ(a->hidden, kHiddenByUser);
  UndoRecord* step = sketch->undoCurrent;

  g_failWith = 20;
  EXPECT_EQ(StepUndoRedo(*sketch, true), 20);
  EXPECT_EQ(sketch->undoCurrent, step);
  EXPECT_EQ(sketch->undoRedo, nullptr);
  EXPECT_EQ(a->hidden, kShown);         // applied before the failure, stays applied
  EXPECT_EQ(b->hidden, kHiddenByUser);  // after it, untouched

  // The same record now runs through from its first sub-record and moves to the redo side,
  // although a was already shown by the failed attempt.
  g_failWith = 0;
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(sketch->undoRedo, step);
}

// Destroying b while m is taken out leaves m with a parent that no longer exists, so the redo
// cannot register m with both. It must fail whole: m stays unlinked with its parent list intact, a
// does not keep m as a dependent, and the step remains redoable.
TEST_F(UndoApplyTest, AnObjectWhoseParentsCannotBeRegisteredStaysOutWithItsParentList) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* m = Midpoint(a, b);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  UndoRecord* step = sketch->undoRedo;
  const std::vector<uint32_t> parents = undotest::BlockItems(*sketch, m->parents);
  GObj::Destroy(*sketch, b, true, true);

  EXPECT_EQ(StepUndoRedo(*sketch, false), kStatusOutOfMemory);
  EXPECT_FALSE(GObj::IsLinked(m));
  EXPECT_EQ(undotest::BlockItems(*sketch, m->parents), parents);
  EXPECT_TRUE(undotest::BlockItems(*sketch, a->dependents).empty());
  EXPECT_EQ(sketch->undoRedo, step);
  EXPECT_EQ(sketch->undoCurrent, nullptr);
}

// When an undo takes out m, a dependent that the record does not list has no step to bring it
// back, so it is destroyed. A dependent that the record does list is only unlinked and waits for
// the redo.
TEST_F(UndoApplyTest, DependentsLeftBehindAreDestroyedButListedOnesAreKept) {
  GObj* a = FreePoint();
  GObj* b = FreePoint(4, 0);
  GObj* m = Midpoint(a, b);
  GObj* later = Make(ConstraintRow::Midpoint, {m, a});  // made without a step of its own
  // The undo destroys this object, so its reference is kept for the lookup afterwards.
  const ObjRef laterRef = later->self;
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(sketch->At(laterRef), nullptr);
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b}));
  EXPECT_TRUE(undotest::BlockItems(*sketch, a->dependents).empty());

  // Listed parent first: the dependent is taken out with it, not destroyed.
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  GObj* n = Make(ConstraintRow::Midpoint, {m, b});
  // This record names both m and n, so after its undo n must still be found through its reference
  // while being unlinked.
  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       {{UndoKind::Created, Handles({m, n})}});
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ASSERT_NE(sketch->At(n->self), nullptr);
  EXPECT_FALSE(GObj::IsLinked(n));
  EXPECT_FALSE(GObj::IsLinked(m));
  EXPECT_EQ(ListOrder(), (std::vector<GObj*>{a, b}));
}

// Undoing a Selection sub-record replaces the current selection, dropping b, and redoing it clears
// the selection. A Reselect sub-record selects its objects in both directions. Hidden c is passed
// over in each case, and the Reselect result reads b, a although the record lists a first.
TEST_F(UndoApplyTest, SelectionListsRestoreOnUndoAndReselectBothWays) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* c = FreePoint();
  GObj::SetHiddenState(*sketch, c, kHiddenByUser, false);
  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       {{UndoKind::Selection, Handles({a, c})}});
  SelectObject(*sketch, b);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Selection(), std::vector<GObj*>{a});
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_TRUE(Selection().empty());

  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       {{UndoKind::Reselect, Handles({a, b, c})}});
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(Selection(), (std::vector<GObj*>{b, a}));
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(Selection(), (std::vector<GObj*>{b, a}));
}

// The name goes into SCOPED_TRACE, so a failed expectation tells which record caused it.
struct MalformedCase {
  const char* name;
  std::vector<Sub> subs;
};

TEST_F(UndoApplyTest, MalformedRecordsFailWithoutMovingThePosition) {
  GObj* a = FreePoint();
  // A StateSwap needs a ClassStates sub-record after it, which the first case lacks. The next two
  // supply it and go wrong in the parameter data that follows, and the last gives a callback too
  // little data.
  const std::vector<MalformedCase> cases = {
      {"swap without class states", {{UndoKind::StateSwap, Handles({a})}}},
      {"parameter words without an object",
       {{UndoKind::StateSwap, Handles({a})},
        {UndoKind::ClassStates, {}},
        {UndoKind::ParamWords, {1, 2}}}},
      {"parameter value cut short",
       {{UndoKind::StateSwap, Handles({a})},
        {UndoKind::ClassStates, {}},
        {UndoKind::ParamValues, Handles({a, a})}}},
      {"callback too short", {{UndoKind::Callback, {1, 2, 3, 4}}}},
  };
  // A failing record stays current and is not removed. The next one is pushed on top of it, so
  // each pass still tests its own record.
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone}, c.subs);
    UndoRecord* step = sketch->undoCurrent;
    EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusMalformed);
    EXPECT_EQ(sketch->undoCurrent, step);
  }
}

TEST_F(UndoApplyTest, ASubRecordClaimingMoreBytesThanTheRecordHoldsIsNotRead) {
  GObj* a = FreePoint();
  UndoRecord* record =
      BuildRecord(sketch, UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
                  {{UndoKind::Hidden, Handles({a})}});
  ASSERT_NE(record, nullptr);
  // The word at byte 16 is the header of the first sub-record. It is overwritten to claim
  // 0xfffff0, or 16,777,200, bytes, while the record really holds one handle. The size must be
  // checked against the record before any handle is read, so a stays shown.
  const uint32_t lying = UndoHeaderWord(UndoKind::Hidden, 0xfffff0);
  std::memcpy(record->bytes + 16, &lying, 4);
  PushUndoRecord(*sketch, record, false);
  EXPECT_EQ(StepUndoRedo(*sketch, true), kStatusMalformed);
  EXPECT_EQ(sketch->undoCurrent, record);
  EXPECT_EQ(a->hidden, kShown);
  // Dropping it walks the same bytes.
  EXPECT_GT(FreeHistory(*sketch), 0u);
}

// The saved mark sits on the current step. Undoing it leaves the saved state, redoing returns to
// it, and pushing another step leaves it again. Each of these three moves must mark command class
// 4 once, and the log is cleared in between so that the marks are counted separately.
TEST_F(UndoApplyTest, MovingPastTheSavedStateMarksTheModifiedCommandClass) {
  GObj* a = FreePoint();
  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, Handles({a})}}, true);
  sketch->undoSavedMark = sketch->undoCurrent;
  services.log.clear();
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(services.Matching("MarkCommandClassDirty(4)").size(), 1u);
  services.log.clear();
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(services.Matching("MarkCommandClassDirty(4)").size(), 1u);
  services.log.clear();
  Push(UndoDescriptor{UndoNameOf(UndoKind::Shown), kGenusSelectorNone},
       {{UndoKind::Shown, Handles({a})}}, true);
  EXPECT_EQ(services.Matching("MarkCommandClassDirty(4)").size(), 1u);
}

std::vector<bool> g_stepperCalls;
// Notes the direction and reports success without applying anything, so whatever the push does by
// itself remains visible.
int32_t RecordingStepper(Sketch&, bool undo) {
  g_stepperCalls.push_back(undo);
  return 0;
}

// A performed push puts the record on the redo side and asks the stepper for a redo. The recording
// stepper moves nothing, so a stays shown and the record is still waiting in undoRedo.
TEST_F(UndoApplyTest, PerformedPushesGoThroughTheInstalledStepper) {
  GObj* a = FreePoint();
  g_stepperCalls.clear();
  SetUndoStepper(&RecordingStepper);
  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, Handles({a})}}, true);
  // Null brings the default stepper back, which also keeps the recording one from reaching later
  // tests.
  SetUndoStepper(nullptr);
  EXPECT_EQ(g_stepperCalls, std::vector<bool>{false});
  EXPECT_EQ(a->hidden, kShown);
  EXPECT_NE(sketch->undoRedo, nullptr);

  // The default stepper applies the step as a redo and makes it current.
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(a->hidden, kHiddenByUser);
}

// Each entry pairs an object with the label level it had when the hook was called, before the hook
// wrote the new one.
std::vector<std::pair<GObj*, int32_t>> g_labelCalls;
std::vector<GObj*> g_freedLabels;
std::vector<GObj*> g_refreshedValues;

// Both deleted objects get their label node freed and their value text refreshed on return, in the
// reverse of the order listed. Level 2 counts as automatic and is generated again; level 6 is kept
// as it is.
TEST_F(UndoApplyTest, ObjectsComingBackGetFreshLabelsAndValueTexts) {
  UndoHooks hooks;
  hooks.freeLabelNode = [](Sketch&, GObj* obj) { g_freedLabels.push_back(obj); };
  hooks.generateLabel = [](Sketch&, GObj* obj, int32_t level) {
    g_labelCalls.emplace_back(obj, obj->label.level);
    obj->label.level = level;
  };
  hooks.valueTextAccepts = [](Sketch&, GObj*, int32_t kind) { return kind == 2; };
  hooks.refreshValueText = [](Sketch&, GObj* obj) { g_refreshedValues.push_back(obj); };
  ProgramModules().Hooks<UndoHooks>().Install(hooks);
  g_labelCalls.clear();
  g_freedLabels.clear();
  g_refreshedValues.clear();
  ClassTable()[ToIndex(ObjectClass::Point)].hasValueTextOps = 1;
  GObj* auto2 = FreePoint();
  GObj* user6 = FreePoint();
  auto2->label.level = 2;
  user6->label.level = 6;
  Push(UndoDescriptor{UndoNameOf(UndoKind::Deleted), kGenusSelectorNone},
       {{UndoKind::Deleted, Handles({auto2, user6})}}, true);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(g_freedLabels, (std::vector<GObj*>{user6, auto2}));
  EXPECT_EQ(g_refreshedValues, (std::vector<GObj*>{user6, auto2}));
  // Only the automatic label is generated again, from a cleared level.
  ASSERT_EQ(g_labelCalls.size(), 1u);
  EXPECT_EQ(g_labelCalls[0].first, auto2);
  // A level of 0 at the time of the call shows that the old one was cleared first. The hook was
  // still passed the old level, which is why auto2 ends at 2 again.
  EXPECT_EQ(g_labelCalls[0].second, 0);
  EXPECT_EQ(auto2->label.level, 2);
  EXPECT_EQ(user6->label.level, 6);
}

}  // namespace
}  // namespace vel
