/*
 * Checks how the area of a sketch to repaint is gathered. Rectangles and shown objects enlarge the
 * dirty rectangle, while a flush moves the pending rectangle into it, clipped to the canvas. The
 * flush also drops view buffers and sets a command state flag, but just for the displayed sketch.
 */
#include "engine/sketch/dirty_rect.h"

#include <gtest/gtest.h>

#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/engine_context.h"
#include "paint_test_support.h"

namespace vel {
namespace {

using painttest::Log;
using painttest::Rec;

class PaintDirtyRectTest : public painttest::PaintFixture {};

TEST_F(PaintDirtyRectTest, NullReplacesTheDirtyRectangleByTheFullCanvas) {
  sketch->dirty = ShortRect::Everything();  // larger than the canvas
  // A union would have kept the larger rectangle, so this shows that null replaces it.
  AddDirtyRect(*sketch, nullptr);
  EXPECT_EQ(sketch->dirty, (ShortRect{-20000, -20000, 20000, 20000}));
  sketch->dirty = ShortRect{0, 0, 10, 10};
  // The union takes the smaller left and top and the larger right and bottom: -5, 0, 10, 30.
  AddDirtyRect(*sketch, ShortRect{-5, 5, 8, 30});
  EXPECT_EQ(sketch->dirty, (ShortRect{-5, 0, 10, 30}));
  AddDirtyRect(*sketch, ShortRect::Empty());
  EXPECT_EQ(sketch->dirty, (ShortRect{-5, 0, 10, 30}));
}

TEST_F(PaintDirtyRectTest, OnlyDefinedShownObjectsAddTheirBoundsAndLabels) {
  struct Case {
    int32_t defined;
    int32_t hidden;
    bool adds;
  };
  // An object must be defined and have hidden at 0; both nonzero hidden values keep it out.
  for (const Case& c :
       {Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}, Case{1, 2, false}}) {
    SCOPED_TRACE(c.defined * 10 + c.hidden);
    GObj* obj = Make(ObjectClass::Point, "p", ShortRect{10, 10, 20, 20});
    // The label sticks out above and to the right, so the union with the bounds is 10, 5, 40, 20.
    Rec().labelRects[obj] = ShortRect{25, 5, 40, 15};
    obj->defined = c.defined;
    obj->hidden = c.hidden;
    sketch->dirty = ShortRect::Empty();
    InvalidateObject(*sketch, obj);
    // Starts non-empty to show that the bounds are extended, not overwritten.
    ShortRect bounds{0, 0, 1, 1};
    AddScreenBounds(*sketch, obj, &bounds);
    if (c.adds) {
      EXPECT_EQ(sketch->dirty, (ShortRect{10, 5, 40, 20}));
      EXPECT_EQ(bounds, (ShortRect{0, 0, 40, 20}));
    } else {
      EXPECT_TRUE(sketch->dirty.IsEmpty());
      EXPECT_EQ(bounds, (ShortRect{0, 0, 1, 1}));
    }
  }
}

TEST_F(PaintDirtyRectTest, FlushHandsThePendingRectangleClippedToTheCanvasOver) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  sketch->pendingRedraw = ShortRect{-50, 700, 100, 900};
  ActivateSketch(sketch);
  // Cleared after activation, so that the log holds the calls of the flush alone.
  log.clear();
  FlushPendingRedraw(sketch);
  // -50 is cut to 0 and 900 to 799 at the canvas edges.
  EXPECT_EQ(sketch->dirty, (ShortRect{0, 700, 100, 799}));
  EXPECT_TRUE(sketch->pendingRedraw.IsEmpty());
  EXPECT_EQ(log, (Log{"DropViewBuffers(null)"}));
  EXPECT_TRUE(CommandStateFlags() & kCommandStateRedrawFlushed);
  // A sketch that is not displayed leaves the command state alone.
  ResetCommandStateForTesting();
  other->pendingRedraw = ShortRect{1, 1, 2, 2};
  other->canvas = ShortRect{0, 0, 10, 10};
  other->dirty = ShortRect::Empty();
  FlushPendingRedraw(other);
  EXPECT_EQ(other->dirty, (ShortRect{1, 1, 2, 2}));
  EXPECT_EQ(CommandStateFlags(), 0u);
  DestroySketch(other);
}

}  // namespace
}  // namespace vel
