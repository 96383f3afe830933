/*
 * Checks what creating objects leaves behind in the undo history, the selection, the hidden states
 * and the parents' dependents lists. The batch tests feed CreateObjectBatch from a BatchPlan
 * through PlanGenerator, one index at a time, with CreationRollback as the callback for failure.
 * Further tests commit a creation list or create a single object, and compare the newest undo step
 * through StepKinds. Two tests move steps from undoCurrent to undoRedo by hand, so they depend on
 * the exact links between records. The last two swap the view service to check where captions are
 * placed, and must put it back before they end.
 */
#include "engine/objects/batch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/object_class.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/placement.h"
#include "engine/services/modules.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fakes/engine_fixture.h"
#include "fakes/scoped_service.h"

namespace vel {
namespace {

using fakes::EngineFixture;

class BatchTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Some tests select points. An empty callback gives the class table something callable that
    // draws nothing.
    ClassTable()[ToIndex(ObjectClass::Point)].DrawSelection = [](DrawContext*, GObj*) {};
  }
  // Sub-record kinds of the newest step, in order.
  std::vector<UndoKind> StepKinds() {
    std::vector<UndoKind> kinds;
    const UndoRecord* r = sketch->undoCurrent;
    // An empty history gives an empty list, so a comparison fails instead of reading through null.
    if (r == nullptr) return kinds;
    const uint8_t* at = r->bytes;
    // A whole header must fit inside the capacity, so a record without an End cannot lead the walk
    // past its buffer.
    while (at + 4 <= r->bytes + r->capacity) {
      uint32_t header = 0;
      // Copied rather than read through a cast, because a payload of odd length would leave the
      // next header unaligned.
      std::memcpy(&header, at, 4);
      kinds.push_back(UndoKindOfHeader(header));
      // End is stored before the walk stops, so expected lists finish with it. Bytes between it
      // and the capacity are not decoded.
      if (UndoKindOfHeader(header) == UndoKind::End) break;
      // The low 24 bits of a header hold the payload length without the header itself: a length of
      // 12 moves on by 16 bytes.
      at += 4 + (header & 0xffffff);
    }
    return kinds;
  }
};

// Entry i of the batch is objects[i] with flags[i], so both vectors must cover the count given to
// CreateObjectBatch. The default failAt of -1 matches no index, so such a plan runs to its end.
struct BatchPlan {
  std::vector<GObj*> objects;
  std::vector<uint32_t> flags;
  int failAt = -1;
};

// The failing index is tested before the vectors are read, and flags stays unwritten in that case.
// Other indexes are not range checked.
GObj* PlanGenerator(int32_t i, void* data, uint32_t* flags) {
  auto* plan = static_cast<BatchPlan*>(data);
  if (i == plan->failAt) return nullptr;
  *flags = plan->flags[static_cast<size_t>(i)];
  return plan->objects[static_cast<size_t>(i)];
}

// Entry 0 counts as created and entry 1 as shown, then index 2 fails. The rollback must therefore
// treat the first two differently, destroying one and hiding the other, and leave no undo step.
TEST_F(BatchTest, AFailingGeneratorRollsBackTheWholeBatch) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  // Hiding and showing b leaves it visible, so the kHiddenByUser found after the batch can only
  // come from the rollback.
  GObj::SetHiddenState(*sketch, b, kHiddenByUser, false);
  GObj::SetHiddenState(*sketch, b, kShown, false);  // shown by the batch's own step
  GObj* fresh = Make(ConstraintRow::Midpoint, {a, b});
  // Taken before the batch, because the rollback destroys fresh and its fields can't be read
  // afterwards.
  const ObjRef freshRef = fresh->self;
  BatchPlan plan{{fresh, b, a}, {kCreatedForList, kShownForList, kExistingObject}, 2};
  EXPECT_EQ(CreateObjectBatch(*sketch, true, false, 3, &PlanGenerator, &CreationRollback, &plan, 0),
            nullptr);
  EXPECT_EQ(sketch->At(freshRef), nullptr);
  EXPECT_EQ(b->hidden, kHiddenByUser);
  EXPECT_EQ(sketch->undoCurrent, nullptr);
  // The midpoint was the only dependent of a, so a count of 0 shows that destroying it also
  // cleared its entry in the parent.
  EXPECT_EQ(sketch->heap.GetBlockInfo(a->dependents).count, 0);
}

// A batch on a sketch that is not the current one rolls back there: the
// current sketch holds other objects under the same handles.
TEST_F(BatchTest, ABatchOnAnotherSketchRollsBackInThatSketch) {
  GObj* hereA = FreePoint();
  GObj* hereB = FreePoint();
  GObj* hereM = Make(ConstraintRow::Midpoint, {hereA, hereB});
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* a = FreePoint(*other, 0, 0);
  GObj* b = FreePoint(*other, 10, 0);
  GObj::SetHiddenState(*other, b, kHiddenByUser, false);
  GObj::SetHiddenState(*other, b, kShown, false);
  GObj* fresh = Make(*other, ConstraintRow::Midpoint, {a, b});
  // Both sketches made two points and then a midpoint, so the handles agree. Without that, a
  // rollback in the wrong sketch would miss hereM and go unnoticed.
  ASSERT_EQ(fresh->self, hereM->self);
  const ObjRef freshRef = fresh->self;
  BatchPlan plan{{fresh, b, a}, {kCreatedForList, kShownForList, kExistingObject}, 2};
  EXPECT_EQ(CreateObjectBatch(*other, false, false, 3, &PlanGenerator, &CreationRollback, &plan, 0),
            nullptr);
  EXPECT_EQ(other->At(freshRef), nullptr);
  EXPECT_EQ(b->hidden, kHiddenByUser);
  EXPECT_EQ(other->heap.GetBlockInfo(a->dependents).count, 0);
  // The current sketch kept its objects, shown.
  EXPECT_EQ(sketch->At(hereM->self), hereM);
  EXPECT_TRUE(GObj::IsLinked(hereM));
  EXPECT_EQ(hereB->hidden, kShown);
  EXPECT_EQ(sketch->heap.GetBlockInfo(hereA->dependents).count, 1);
  // This test created the second sketch itself, so it destroys it, after the last read of its
  // objects.
  DestroySketch(other);
}

TEST_F(BatchTest, ABatchSelectsItsObjectsAndRecordsOneStep) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  a->defined = b->defined = 1;
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  GObj* n = Make(ConstraintRow::Midpoint, {m, b});
  SelectObject(*sketch, a);
  BatchPlan plan{{m, n}, {kCreatedForList, kCreatedForList}};
  EXPECT_EQ(CreateObjectBatch(*sketch, true, false, 2, &PlanGenerator, &CreationRollback, &plan,
                              UndoTextCode(4, true)),
            n);
  // The point was selected beforehand, so the batch has to replace the selection and not just add
  // to it.
  EXPECT_FALSE(IsSelected(a));
  EXPECT_TRUE(IsSelected(m));
  EXPECT_TRUE(IsSelected(n));
  ASSERT_NE(sketch->undoCurrent, nullptr);
  EXPECT_EQ(sketch->undoCurrent->NameId(), UndoNameOf(UndoKind::Created));
  // The batch's last argument, UndoTextCode(4, true), is read back from the step as 7.
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(), 7);
  // Two new objects share one Created sub-record. The changed selection adds none, unlike in
  // CreateObjectWithDefaults below.
  EXPECT_EQ(StepKinds(),
            (std::vector<UndoKind>{UndoKind::Header, UndoKind::Created, UndoKind::End}));
}

TEST_F(BatchTest, ReusedShownObjectsRecordNothing) {
  GObj* a = FreePoint();
  BatchPlan plan{{a}, {kExistingObject}};
  EXPECT_EQ(
      CreateObjectBatch(*sketch, false, false, 1, &PlanGenerator, &CreationRollback, &plan, 0), a);
  // Nothing was created or shown, so there must be no step at all, not even an empty one that the
  // user would have to undo.
  EXPECT_EQ(sketch->undoCurrent, nullptr);
}

TEST_F(BatchTest, HidingParentsWithStateFourLeavesTheHiddenCount) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* seg = Make(ConstraintRow::Segment, {a, b});
  GObj* onSeg = Make(ConstraintRow::PointOnPath, {seg});
  BatchPlan plan{{onSeg}, {kCreatedForList}};
  // The second flag, true only in this batch, asks for the parents to be hidden: seg is the parent
  // of onSeg.
  ASSERT_NE(CreateObjectBatch(*sketch, false, true, 1, &PlanGenerator, &CreationRollback, &plan, 0),
            nullptr);
  EXPECT_EQ(seg->hidden, kHiddenUnderNewObject);
  EXPECT_EQ(sketch->hiddenCount, 0);
  // The step says how the parent was hidden: redo hides it so again.
  EXPECT_EQ(StepKinds(),
            (std::vector<UndoKind>{UndoKind::Header, UndoKind::Created, UndoKind::Hidden,
                                   UndoKind::HiddenStates, UndoKind::End}));
  // With true the step is undone and seg comes back; with false it is redone and must restore this
  // same hidden state, not kHiddenByUser.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(seg->hidden, kShown);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(seg->hidden, kHiddenUnderNewObject);
  EXPECT_EQ(sketch->hiddenCount, 0);
  // Leaving a state that was never counted must not lower the count to -1. Only the kHiddenByUser
  // below raises it to 1.
  GObj::SetHiddenState(*sketch, seg, kShown, false);
  EXPECT_EQ(sketch->hiddenCount, 0);
  GObj::SetHiddenState(*sketch, seg, kHiddenByUser, false);
  EXPECT_EQ(sketch->hiddenCount, 1);
}

TEST_F(BatchTest, CommittingACreationListNamesTheCommonGenus) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  HeapHandle list = 0;
  GObj* m = Make(ConstraintRow::Midpoint, {a, b});
  GObj* n = Make(ConstraintRow::Segment, {a, b});
  ASSERT_EQ(AddToCreationList(*sketch, &list, &m, kCreatedForList), 1);
  ASSERT_EQ(AddToCreationList(*sketch, &list, &n, kCreatedForList), 1);
  // A separate variable, since AddToCreationList takes the pointer's address and may set it to
  // null.
  GObj* again = m;
  ASSERT_EQ(AddToCreationList(*sketch, &list, &again, kCreatedForList), 1);
  // The list holds m, n, m. The result is n, the last distinct entry, so the repeated m was
  // dropped before the commit chose its result.
  EXPECT_EQ(CommitCreationList(*sketch, &list), n);
  // The commit uses up the list and zeroes the handle, which leaves the test nothing to free.
  EXPECT_EQ(list, 0u);
  // Point and segment share the geometric genus (2), plural.
  EXPECT_EQ(sketch->undoCurrent->GenusSelector(), UndoTextCode(2, true));
}

TEST_F(BatchTest, SingleCreationRecordsTheSelectionToo) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  SelectObject(*sketch, a);
  SelectObject(*sketch, b);
  uint16_t status = 0;
  GObj* seg = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Segment), Block({a, b}), 0,
                                       nullptr, 0, true, true, &status);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(StepKinds(), (std::vector<UndoKind>{UndoKind::Header, UndoKind::Created,
                                                UndoKind::Selection, UndoKind::End}));
  // Kept to compare by identity: a second step, even one with the same contents, would be another
  // record.
  UndoRecord* first = sketch->undoCurrent;
  // The same segment again: reused and shown, nothing recorded.
  EXPECT_EQ(CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Segment), Block({a, b}), 0,
                                     nullptr, 0, true, true, &status),
            seg);
  EXPECT_EQ(sketch->undoCurrent, first);
}

TEST_F(BatchTest, DroppedRedoStepsDestroyTheObjectsTheyCreated) {
  GObj* a = FreePoint();
  GObj* b = FreePoint();
  GObj* seg = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Segment), Block({a, b}), 0,
                                       nullptr, 0, true, true, nullptr);
  const ObjRef segRef = seg->self;
  // Undo by hand: the step goes to the redo side and its object is unlinked.
  GObj::UnlinkFromSketch(*sketch, seg);
  // undoRedo must take the step before undoCurrent moves back, or no pointer to the step would
  // remain.
  sketch->undoRedo = sketch->undoCurrent;
  sketch->undoCurrent = sketch->undoCurrent->prev;
  // Recording a new step drops the redo side. The unlinked segment was reachable only through that
  // step, so it has to be destroyed with it.
  ASSERT_EQ(
      RecordSingleObjectUndo(
          *sketch, UndoDescriptor{UndoNameOf(UndoKind::Hidden), -1, false, nullptr}, a, false),
      0);
  EXPECT_EQ(sketch->At(segRef), nullptr);
  EXPECT_EQ(sketch->undoRedo, nullptr);
  EXPECT_GT(FreeHistory(*sketch), 0u);
  EXPECT_EQ(sketch->undoCurrent, nullptr);
}

TEST_F(BatchTest, ADroppedSavedStepLeavesTheSketchModified) {
  GObj* a = FreePoint();
  ASSERT_EQ(
      RecordSingleObjectUndo(
          *sketch, UndoDescriptor{UndoNameOf(UndoKind::Hidden), -1, false, nullptr}, a, false),
      0);
  UndoRecord* saved = sketch->undoCurrent;
  sketch->undoSavedMark = saved;
  // The saved step is undone (moved to the redo side), then a new step drops it.
  sketch->undoRedo = saved;
  sketch->undoCurrent = saved->prev;
  ASSERT_EQ(RecordSingleObjectUndo(
                *sketch, UndoDescriptor{UndoNameOf(UndoKind::Shown), -1, false, nullptr}, a, false),
            0);
  // The mark must match no reachable state. Null would not do either, because undoCurrent is null
  // once the whole history is undone, and the sketch would then look saved.
  EXPECT_NE(sketch->undoSavedMark, saved);
  EXPECT_NE(sketch->undoSavedMark, sketch->undoCurrent);
  EXPECT_NE(sketch->undoSavedMark, nullptr);
}

TEST_F(BatchTest, NewTextObjectsStackInAColumnAndWrapToTheNextOne) {
  // Only being non-null counts here. The pointer does not lead to a real document, so it must not
  // be dereferenced and is cleared at the end.
  sketch->document = reinterpret_cast<FrameworkDocument*>(this);  // attached
  struct View : fakes::FakeView {
    using FakeView::FakeView;
    int32_t UpdateSketchVisibleRect(const Sketch& /*sketch*/) override { return 1; }
  } view{&services.log};
  fakes::ReplaceService<ViewServices>(&view);
  // The first caption goes 10 right of and 5 below the canvas corner, from (100, 50) to (110, 55).
  sketch->canvas = ShortRect{100, 50, 600, 90};
  ScreenPoint p = ChooseNewObjectPosition(*sketch, ObjectClass::Caption);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 55);
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Caption);
  basics.genus = ToIndex(Genus::Caption);
  GObj* first =
      CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  // The test sets these fields by hand, since the next position is worked out from the captions
  // already in place.
  first->defined = 1;
  first->screenRect = ShortRect{110, 55, 170, 70};
  p = ChooseNewObjectPosition(*sketch, ObjectClass::Caption);
  EXPECT_EQ(p.x, 110);
  EXPECT_EQ(p.y, 71);  // one pixel below
  GObj* second =
      CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  second->defined = 1;
  // The next place down would start at 87, with the canvas ending at 90, so the column is full.
  // The width of 500 gives a step of 100, from 110 to 210.
  second->screenRect = ShortRect{110, 71, 170, 86};
  p = ChooseNewObjectPosition(*sketch, ObjectClass::Caption);
  EXPECT_EQ(p.x, 210);  // a fifth of the canvas width to the right
  EXPECT_EQ(p.y, 55);
  // The replacement view lives on this test's stack, so the service must stop pointing to it
  // before the test returns.
  fakes::ReplaceService<ViewServices>(&services.view);
  sketch->document = nullptr;
}

// A new document has no canvas from a file: objects go into the part of the
// sketch the view shows, not out of sight past the empty canvas.
TEST_F(BatchTest, ANewDocumentPlacesObjectsInTheVisiblePart) {
  sketch->document = reinterpret_cast<FrameworkDocument*>(this);  // attached
  struct View : fakes::FakeView {
    using FakeView::FakeView;
    int32_t UpdateSketchVisibleRect(const Sketch& /*sketch*/) override { return 1; }
  } view{&services.log};
  fakes::ReplaceService<ViewServices>(&view);
  // An empty rectangle, with left beyond right. Using its corner would give x = 32777, while the
  // visible part gives -200 + 10 = -190 and -100 + 5 = -95.
  sketch->canvas = ShortRect{32767, 32767, -32768, -32768};
  sketch->visibleRect = ShortRect{-200, -100, 400, 300};
  const ScreenPoint p = ChooseNewObjectPosition(*sketch, ObjectClass::Caption);
  EXPECT_EQ(p.x, -190);
  EXPECT_EQ(p.y, -95);
  fakes::ReplaceService<ViewServices>(&services.view);
  sketch->visibleRect = ShortRect{};
  sketch->document = nullptr;
}

}  // namespace
}  // namespace vel
