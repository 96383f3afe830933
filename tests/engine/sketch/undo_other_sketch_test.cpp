// The history of one sketch worked while another is current: each
// document's undo and redo touch its own objects only. Both sketches hold
// the same shape, so their objects share handles, and a lookup in the wrong
// sketch would find the other one's objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_capture.h"
#include "engine/sketch/undo_record.h"
#include "engine/sketch/undo_timed.h"
#include "fakes/fake_waits.h"
#include "undo_test_support.h"

namespace vel {
namespace {

using fakes::AsPoint;
using undotest::BuildRecord;
using undotest::Handles;
using undotest::ObjectState;

void NoWaitBetweenSteps(TimeValue) {}

// Two points and their midpoint, the midpoint made as a step.
struct Shape {
  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* m = nullptr;
  ObjRef mRef = kNoObject;
};

class UndoOtherSketchTest : public undotest::UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    MutableConstraint(ConstraintRow::Midpoint)->Evaluate = &undotest::EvaluateFakeMidpoint;
    fakes::TestWaits().undoStep = &NoWaitBetweenSteps;
    mine = Build(sketch, 0);
    other = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(other, nullptr);
    other->canvas = sketch->canvas;
    theirs = Build(other, 100);
    ASSERT_EQ(theirs.m->self, mine.m->self);
  }
  void TearDown() override {
    DestroySketch(other);
    UndoFixture::TearDown();
  }

  Shape Build(Sketch* into, double at) {
    Shape s;
    s.a = FreePoint(*into, at, at);
    s.b = FreePoint(*into, at + 10, at + 20);
    s.m = CreateObjectWithDefaults(*into, ToIndex(ConstraintRow::Midpoint),
                                   Block(*into, {s.a, s.b}), 0, nullptr, 0, true, true, nullptr);
    EXPECT_NE(s.m, nullptr);
    if (s.m != nullptr) GObj::Recompute(*into, s.m, nullptr, false);
    if (s.m != nullptr) s.mRef = s.m->self;
    return s;
  }

  // Everything a step could have touched of a sketch: its objects, list,
  // selection and history position.
  struct SketchState {
    std::vector<ObjectState> objects;
    std::vector<ObjRef> order;
    std::vector<ObjRef> selection;
    UndoRecord* current = nullptr;
    UndoRecord* redo = nullptr;
    uint32_t color = 0;
    bool operator==(const SketchState&) const = default;
  };
  SketchState StateOf(Sketch* of, const Shape& s) {
    SketchState out;
    for (GObj* obj : {s.a, s.b, s.m}) out.objects.push_back(undotest::Snapshot(*of, obj));
    for (GObj* at = of->At(of->firstObject); at != nullptr && out.order.size() < 100;
         at = of->At(at->next)) {
      out.order.push_back(at->self);
    }
    for (GObj* at = of->At(of->selectionHead); at != nullptr && out.selection.size() < 100;
         at = of->At(at->nextSelected)) {
      out.selection.push_back(at->self);
    }
    out.current = of->undoCurrent;
    out.redo = of->undoRedo;
    out.color = s.a->color;
    return out;
  }

  Shape mine;
  Shape theirs;
  Sketch* other = nullptr;
};

// Each way into the history, given the other sketch while the fixture's
// is current: what it must do there.
struct OtherSketchCase {
  std::string name;
  std::function<void(Sketch& other, const Shape& theirs)> act;
  std::function<void(Sketch& other, const Shape& theirs)> check;
};

TEST_F(UndoOtherSketchTest, StepsOnASketchThatIsNotCurrentLeaveTheCurrentOneAlone) {
  const std::vector<OtherSketchCase> cases = {
      {"undo and redo",
       [](Sketch& s, const Shape&) {
         ASSERT_EQ(StepUndoRedo(s, true), kStatusOk);
         ASSERT_EQ(StepUndoRedo(s, false), kStatusOk);
         ASSERT_EQ(StepUndoRedo(s, true), kStatusOk);
       },
       [](Sketch& s, const Shape& t) {
         EXPECT_FALSE(GObj::IsLinked(t.m));
         EXPECT_EQ(s.undoCurrent, nullptr);
         EXPECT_NE(s.undoRedo, nullptr);
       }},
      {"timed undo of every step",
       [](Sketch& s, const Shape&) { ASSERT_EQ(TimedUndoRedo(&s, kUndoArgumentAll), kStatusOk); },
       [](Sketch& s, const Shape& t) {
         EXPECT_FALSE(GObj::IsLinked(t.m));
         EXPECT_EQ(s.undoCurrent, nullptr);
       }},
      {"a performed hide step",
       [](Sketch& s, const Shape& t) {
         UndoRecord* record =
             BuildRecord(&s, UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
                         {{UndoKind::Hidden, Handles({t.a})}});
         ASSERT_NE(record, nullptr);
         PushUndoRecord(s, record, true);
       },
       [](Sketch& s, const Shape& t) {
         EXPECT_EQ(t.a->hidden, kHiddenByUser);
         ASSERT_NE(s.undoCurrent, nullptr);
         EXPECT_EQ(s.undoCurrent->NameId(), UndoNameOf(UndoKind::Hidden));
       }},
      {"redo steps dropped",
       [](Sketch& s, const Shape&) {
         ASSERT_EQ(StepUndoRedo(s, true), kStatusOk);
         DropRedoSteps(&s, nullptr);
       },
       [](Sketch& s, const Shape& t) {
         // The midpoint the dropped step held is gone from its own sketch.
         EXPECT_EQ(s.undoRedo, nullptr);
         EXPECT_EQ(s.At(t.mRef), nullptr);
       }},
      {"looks a capture kept, swapped back by undo",
       [](Sketch& s, const Shape& t) {
         {
           UndoStepCapture capture(&s);
           t.a->color = 0x123456;
           ASSERT_TRUE(PushLooksStep(s, u"look"));
         }
         ASSERT_EQ(StepUndoRedo(s, true), kStatusOk);
       },
       [](Sketch&, const Shape& t) { EXPECT_NE(t.a->color, 0x123456u); }},
  };
  for (const OtherSketchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const SketchState before = StateOf(sketch, mine);
    c.act(*other, theirs);
    EXPECT_EQ(StateOf(sketch, mine), before);
    EXPECT_TRUE(GObj::IsLinked(mine.m));
    c.check(*other, theirs);
  }
}

// A step undone and redone in a sketch that is not current comes back in
// that sketch exactly, its objects in their places and registered with
// their parents there.
TEST_F(UndoOtherSketchTest, UndoAndRedoOnTheOtherSketchRestoreItExactly) {
  ClearSelection(*other);
  const SketchState mineBefore = StateOf(sketch, mine);
  const SketchState theirsBefore = StateOf(other, theirs);
  ASSERT_EQ(StepUndoRedo(*other, true), kStatusOk);
  EXPECT_TRUE(undotest::BlockItems(*other, theirs.a->dependents).empty());
  EXPECT_EQ(undotest::BlockItems(*sketch, mine.a->dependents),
            std::vector<uint32_t>{static_cast<uint32_t>(mine.m->self)});
  ASSERT_EQ(StepUndoRedo(*other, false), kStatusOk);
  // Redo selects what it brought back; the rest must be as it was.
  EXPECT_EQ(StateOf(other, theirs).selection, std::vector<ObjRef>{theirs.m->self});
  ClearSelection(*other);
  EXPECT_EQ(StateOf(other, theirs), theirsBefore);
  EXPECT_EQ(StateOf(sketch, mine), mineBefore);
}

}  // namespace
}  // namespace vel
