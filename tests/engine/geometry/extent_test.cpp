/*
 * Checks the rectangle that encloses a sketch, using objects with hand-set rectangles so that each
 * expected side can be traced to one of them. The flags of GetSketchExtent are tried in turn:
 * selected objects only, the wider extentRect, and clipping of loci. UpdateSketchExtent stores the
 * result in the sketch, and UpdateExtentAndNotify also reports a change.
 */
#include "engine/geometry/extent.h"

#include <gtest/gtest.h>

#include "engine/base/object_class.h"
#include "engine/sketch/selection.h"
#include "paint_test_support.h"

namespace vel {
namespace {

using painttest::Rec;

class ExtentTest : public painttest::PaintFixture {};

TEST_F(ExtentTest, VisibleObjectsAndLabelsOrTheSelectedOnes) {
  GObj* a = Make(ObjectClass::Point, "a", ShortRect{10, 10, 20, 20});
  GObj* b = Make(ObjectClass::Caption, "b", ShortRect{100, 100, 150, 120});
  Rec().labelRects[a] = ShortRect{0, 0, 5, 5};
  GObj* line = Make(ObjectClass::Straight, "line", ShortRect{30, 30, 40, 40});
  line->extentRect = ShortRect{30, 30, 400, 40};
  GObj* hidden = Make(ObjectClass::Point, "hidden", ShortRect{900, 900, 910, 910});
  hidden->hidden = 1;
  GObj* undefined = Make(ObjectClass::Point, "undefined", ShortRect{-900, 0, -890, 10});
  undefined->defined = 0;
  ShortRect out;
  GetSketchExtent(*sketch, 0, 0, 0, &out);
  // The left and top come from the label of a, the right and bottom from b. The hidden and the
  // undefined point would have pushed the sides to 910 and -900.
  EXPECT_EQ(out, (ShortRect{0, 0, 150, 120}));
  GetSketchExtent(*sketch, 0, 1, 0, &out);
  // The second flag brings in extentRect, so the line now reaches 400.
  EXPECT_EQ(out, (ShortRect{0, 0, 400, 120}));
  SelectObject(*sketch, a);
  SelectObject(*sketch, hidden);
  GetSketchExtent(*sketch, 1, 1, 0, &out);
  // The hidden point is selected too but still does not count; what remains is a joined with its
  // label.
  EXPECT_EQ(out, (ShortRect{0, 0, 20, 20}));
  ClearSelection(*sketch);
  GetSketchExtent(*sketch, 1, 1, 0, &out);
  EXPECT_TRUE(out.IsEmpty());
  (void)b;
}

TEST_F(ExtentTest, AHugeLocusIsClippedToTheCanvasWhenAsked) {
  document.preferences.locusSizeLimit = 100;  // clipped beyond 700 pixels
  Make(ObjectClass::Point, "p", ShortRect{10, 10, 20, 20});
  GObj* huge = Make(ObjectClass::Locus, "huge", ShortRect{-30000, -100, 30000, 100});
  // This locus is 699 pixels wide, just under the limit, so its left side of -600 stays. The huge
  // one is cut to the canvas, which gives 999 on the right and 0 at the top.
  GObj* modest = Make(ObjectClass::Locus, "modest", ShortRect{-600, 0, 99, 10});
  ShortRect out;
  GetSketchExtent(*sketch, 0, 1, 1, &out);
  EXPECT_EQ(out, (ShortRect{-600, 0, 999, 100}));
  GetSketchExtent(*sketch, 0, 1, 0, &out);
  EXPECT_EQ(out, (ShortRect{-30000, -100, 30000, 100}));
  // Only loci are clipped.
  huge->classIndex = ToIndex(ObjectClass::Circle);
  GetSketchExtent(*sketch, 0, 1, 1, &out);
  EXPECT_EQ(out.left, -30000);
  (void)modest;
}

TEST_F(ExtentTest, UpdateAddsTheEditorAndPendingPixelsUnlessOutputIsScaling) {
  Make(ObjectClass::Point, "p", ShortRect{10, 10, 20, 20});
  text.editor = ShortRect{30, 0, 60, 5};
  sketch->pendingRedraw = ShortRect{-100, 50, 40, 60};
  UpdateSketchExtent(*sketch, 1);
  // The pending area starts at -100 but adds nothing left of 0.
  EXPECT_EQ(sketch->extent, (ShortRect{0, 0, 60, 60}));
  draw.scaling = true;
  UpdateSketchExtent(*sketch, 1);
  // While scaling, the pending area drops out and the bottom falls back to 20. The editor still
  // counts, giving top 0 and right 60.
  EXPECT_EQ(sketch->extent, (ShortRect{10, 0, 60, 20}));
}

TEST_F(ExtentTest, NotifyOnlyWhenTheExtentChanged) {
  GObj* p = Make(ObjectClass::Point, "p", ShortRect{10, 10, 20, 20});
  EXPECT_EQ(UpdateExtentAndNotify(*sketch), 1);
  EXPECT_EQ(UpdateExtentAndNotify(*sketch), 0);
  // The second call found the same extent, so it must not have logged another request.
  EXPECT_EQ(Count("ScheduleScrollRange"), 1);
  p->screenRect = ShortRect{10, 10, 30, 30};
  EXPECT_EQ(UpdateExtentAndNotify(*sketch), 1);
  EXPECT_EQ(Count("ScheduleScrollRange"), 2);
  EXPECT_EQ(sketch->extent, (ShortRect{10, 10, 30, 30}));
}

TEST_F(ExtentTest, ABrokenObjectListEndsTheWalk) {
  GObj* a = Make(ObjectClass::Point, "a", ShortRect{10, 10, 20, 20});
  GObj* b = Make(ObjectClass::Point, "b", ShortRect{30, 30, 40, 40});
  // A walk without a guard would go round a and b forever. It must stop and keep what it has
  // gathered so far.
  b->next = a->self;  // a cycle
  ShortRect out;
  GetSketchExtent(*sketch, 0, 1, 1, &out);
  EXPECT_EQ(out, (ShortRect{10, 10, 40, 40}));
  b->next = kNoObject;
}

}  // namespace
}  // namespace vel
