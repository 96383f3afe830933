/*
 * Checks that changes made to objects beside those a step lists are kept with that step and
 * exchanged by undo and redo. A test makes points through the fixture, opens an UndoStepCapture,
 * changes line styles or labels and pushes a step while the capture is open. It then works the
 * history with StepUndoRedo and compares the looks read before and after. The other cases cover a
 * capture in which nothing is pushed and one capture inside another.
 */
#include "engine/sketch/undo_capture.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/status.h"
#include "engine/memory/reserve_alloc.h"
#include "undo_test_support.h"

namespace vel {
namespace {

using undotest::Handles;
using undotest::Sub;

// The length, not the pointer, tells whether the label owns a text, so the two are always changed
// together. A text of n units takes 2 * (n + 1) bytes: u"P1" allocates 6, terminator included. The
// length is stored in 16 bits, so a text must stay below 65536 units.
void SetLabelText(GObj* obj, const std::u16string& text) {
  if (obj->label.textLength != 0) FreeMemory(obj->label.text);
  obj->label.text = nullptr;
  obj->label.textLength = 0;
  if (text.empty()) return;
  auto* copy = static_cast<char16_t*>(AllocWithReserve(2 * (text.size() + 1), 0));
  // A failed assertion returns from this helper only; the label is already empty by then and the
  // calling test goes on.
  ASSERT_NE(copy, nullptr);
  text.copy(copy, text.size());
  copy[text.size()] = 0;
  obj->label.text = copy;
  obj->label.textLength = static_cast<uint16_t>(text.size());
}

std::u16string LabelOf(const GObj* obj) {
  return obj->label.textLength == 0 ? std::u16string()
                                    : std::u16string(obj->label.text, obj->label.textLength);
}

// The text is held by value, so a look stays comparable after the label's own buffer has been
// freed or exchanged.
struct Look {
  int32_t lineStyle, lineWidth, shown, level;
  uint32_t color;
  std::u16string text;
  bool operator==(const Look&) const = default;
};

Look LookOf(const GObj* obj) {
  return Look{obj->lineStyle,   obj->lineWidth, obj->label.shown,
              obj->label.level, obj->color,     LabelOf(obj)};
}

class UndoCaptureTest : public undotest::UndoFixture {
 protected:
  // A step that creates an object while restyling and relabelling others,
  // as a new segment dashes the line it lies on and a measurement shows the
  // labels of what it measures.
  GObj* StepWithSideChanges(GObj* line, GObj* point) {
    // The capture lives until the return, so the edits made after the Push still belong to the
    // pushed step.
    const UndoStepCapture capture(sketch);
    GObj* made = Make(ConstraintRow::Midpoint, {line, point});
    Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
         {{UndoKind::Created, Handles({made})}});
    line->lineStyle = 1;
    point->label.shown = 1;
    point->label.level = 3;
    SetLabelText(point, u"A");
    return made;
  }
};

TEST_F(UndoCaptureTest, UndoAndRedoExchangeTheLooksAStepChangedBesideItsOwnObjects) {
  GObj* line = FreePoint();
  GObj* point = FreePoint(4, 4);
  GObj* untouched = FreePoint(6, 6);
  line->lineStyle = 2;
  SetLabelText(point, u"P1");
  const Look lineBefore = LookOf(line);
  const Look pointBefore = LookOf(point);
  const Look untouchedBefore = LookOf(untouched);
  GObj* made = StepWithSideChanges(line, point);
  const Look lineAfter = LookOf(line);
  const Look pointAfter = LookOf(point);
  ASSERT_NE(lineAfter, lineBefore);
  ASSERT_NE(pointAfter, pointBefore);

  // The second round shows that each exchange leaves the step holding the opposite look, ready for
  // the next one.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_FALSE(GObj::IsLinked(made));
    EXPECT_EQ(LookOf(line), lineBefore) << round;
    EXPECT_EQ(LookOf(point), pointBefore) << round;
    EXPECT_EQ(LookOf(untouched), untouchedBefore) << round;
    ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
    EXPECT_EQ(LookOf(line), lineAfter) << round;
    EXPECT_EQ(LookOf(point), pointAfter) << round;
  }
}

TEST_F(UndoCaptureTest, ChangesWithoutAStepOfTheirOwnStayOutOfEarlierSteps) {
  GObj* a = FreePoint();
  GObj* b = FreePoint(2, 2);
  Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
       {{UndoKind::Created, Handles({b})}});
  {
    // An action that pushes nothing: its change is not made part of the
    // step before it.
    const UndoStepCapture capture(sketch);
    a->lineStyle = 1;
  }
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  // Undo took back the creation of b only; had the change to a joined that step, its former line
  // style would be back.
  EXPECT_EQ(a->lineStyle, 1);
}

TEST_F(UndoCaptureTest, NestedCapturesFoldIntoTheOutermostAndDroppedStepsFreeTheirTexts) {
  GObj* a = FreePoint();
  GObj* b = FreePoint(3, 1);
  SetLabelText(a, u"old");
  {
    const UndoStepCapture outer(sketch);
    {
      // The inner capture closes before anything is pushed, so what it kept must pass to the outer
      // one. Otherwise the undo below would leave "new" in place.
      const UndoStepCapture inner(sketch);
      SetLabelText(a, u"new");
    }
    GObj* made = Make(ConstraintRow::Midpoint, {a, b});
    Push(UndoDescriptor{UndoNameOf(UndoKind::Created), kGenusSelectorNone},
         {{UndoKind::Created, Handles({made})}});
  }
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(LabelOf(a), u"old");
  // A new step drops the undone one with the text it kept ("new"); the
  // leak checkers of the sanitizer build see whether it was freed.
  Push(UndoDescriptor{UndoNameOf(UndoKind::Hidden), kGenusSelectorNone},
       {{UndoKind::Hidden, Handles({a})}}, true);
  EXPECT_EQ(LabelOf(a), u"old");
}

}  // namespace
}  // namespace vel
