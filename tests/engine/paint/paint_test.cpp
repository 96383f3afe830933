#include "engine/paint/paint.h"

#include <gtest/gtest.h>

#include "engine/base/object_class.h"
#include "engine/paint/overlays.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/selection.h"
#include "paint_test_support.h"

namespace vel {
namespace {

using painttest::Log;
using painttest::Rec;

class PaintTest : public painttest::PaintFixture {
 protected:
  void Paint(ShortRect rect = ShortRect{0, 0, 999, 799}, int32_t mode = kPaintScreen) {
    PaintSketch(*sketch, &dc, &rect, mode, nullptr);
  }
};

// One object of a class per layer; layer 0 holds an iteration rule.
TEST_F(PaintTest, LayersPaintOneToElevenAndNeverLayerZero) {
  // Rings are filled by hand, so any class will do in any layer.
  for (int32_t layer = 11; layer >= 0; --layer) {
    // Appended: g++ 12 at -O3 warns falsely (-Wrestrict) on "text" + string.
    Ring(layer, {Make(ObjectClass::Point, std::string("L").append(std::to_string(layer)))});
  }
  Paint();
  Log expected;
  for (int32_t layer = 1; layer <= 11; ++layer)
    expected.push_back("Draw(L" + std::to_string(layer) + ")");
  EXPECT_EQ(Drawn(), expected);
}

TEST_F(PaintTest, RingIsWalkedFromItsHeadForward) {
  GObj* a = Make(ObjectClass::Circle, "a");
  GObj* b = Make(ObjectClass::Circle, "b");
  GObj* c = Make(ObjectClass::Circle, "c");
  Ring(5, {a, b, c});
  sketch->layerRings[5] = b->self;  // the head moved on: the object before it paints last
  Paint();
  EXPECT_EQ(Drawn(), (Log{"Draw(b)", "Draw(c)", "Draw(a)"}));
}

TEST_F(PaintTest, UndefinedHiddenAndOutsideObjectsAreSkipped) {
  GObj* shown = Make(ObjectClass::Point, "shown");
  GObj* undefined = Make(ObjectClass::Point, "undefined");
  undefined->defined = 0;
  GObj* userHidden = Make(ObjectClass::Point, "userHidden");
  userHidden->hidden = 1;
  GObj* engineHidden = Make(ObjectClass::Point, "engineHidden");
  engineHidden->hidden = 2;
  GObj* far = Make(ObjectClass::Point, "far", ShortRect{500, 500, 510, 510});
  // Just outside the rectangle but inside the paint margin (2).
  GObj* nearEdge = Make(ObjectClass::Point, "nearEdge", ShortRect{101, 0, 110, 5});
  // Only its label reaches into the area.
  GObj* byLabel = Make(ObjectClass::Point, "byLabel", ShortRect{300, 300, 310, 310});
  Rec().labelRects[byLabel] = ShortRect{50, 50, 60, 60};
  byLabel->label.shown = 0;  // a label rectangle counts even while not painted
  Ring(11, {shown, undefined, userHidden, engineHidden, far, nearEdge, byLabel});
  Paint(ShortRect{0, 0, 99, 99});
  EXPECT_EQ(Drawn(), (Log{"Draw(shown)", "Draw(nearEdge)", "Draw(byLabel)"}));
}

// A small repaint skips lines and circles whose boxes reach into it but
// whose strokes pass it by; others are judged by their boxes alone, and a
// traced line is drawn for its trace.
TEST_F(PaintTest, LinesAndCirclesThatPassTheAreaByAreSkipped) {
  static GObj* touching = nullptr;
  touching = nullptr;
  const auto hits = [](Sketch&, const ShortRect* rect, GObj* obj) -> int32_t {
    // The area is asked about with room for a wide pen around it.
    EXPECT_LE(rect->left, -30);
    return obj == touching ? 1 : 0;
  };
  ClassTable()[ToIndex(ObjectClass::Straight)].HitTestRect = hits;
  ClassTable()[ToIndex(ObjectClass::Circle)].HitTestRect = hits;
  ClassTable()[ToIndex(ObjectClass::Polygon)].HitTestRect = hits;
  const ShortRect big{-500, -500, 500, 500};
  GObj* line = Make(ObjectClass::Straight, "line", big);
  GObj* passing = Make(ObjectClass::Straight, "passing", big);
  GObj* ring = Make(ObjectClass::Circle, "ring", big);
  GObj* polygon = Make(ObjectClass::Polygon, "polygon", big);
  GObj* traced = Make(ObjectClass::Straight, "traced", big);
  traced->traced = 1;
  GObj* labelled = Make(ObjectClass::Straight, "labelled", big);
  Rec().labelRects[labelled] = ShortRect{50, 50, 60, 60};
  touching = line;
  Ring(11, {line, passing, ring, polygon, traced, labelled});
  Paint(ShortRect{0, 0, 99, 99});
  EXPECT_EQ(Drawn(), (Log{"Draw(line)", "Draw(polygon)", "Draw(traced)", "Draw(labelled)"}));
}

TEST_F(PaintTest, PaintAreaIsPublishedGrownByTheMarginAndRestored) {
  document.preferences.paintMargin = 3;
  Ring(11, {Make(ObjectClass::Point, "p", ShortRect{32700, 0, 32760, 10})});
  const ShortRect before{1, 2, 3, 4};
  sketch->paintArea = before;
  Paint(ShortRect{32000, 0, 32766, 50});
  // The right edge saturates at the 16-bit limit instead of wrapping.
  EXPECT_EQ(Rec().paintAreaSeen, (ShortRect{31997, -3, 32767, 53}));
  EXPECT_EQ(sketch->paintArea, before);
}

TEST_F(PaintTest, AThirdDrawLastObjectIsDrawnInPlace) {
  GObj* f1 = Make(ObjectClass::Polygon, "f1");
  GObj* n = Make(ObjectClass::Polygon, "n");
  GObj* f2 = Make(ObjectClass::Polygon, "f2");
  GObj* f3 = Make(ObjectClass::Polygon, "f3");
  GObj* m = Make(ObjectClass::Polygon, "m");
  for (GObj* f : {f1, f2, f3}) f->displayFlags = kDisplayEmphasized;
  Ring(1, {f1, n, f2, f3, m});
  Ring(2, {Make(ObjectClass::AngleMarker, "next")});
  Paint();
  // Two are put aside and drawn after the ring, the last put aside first,
  // still before the next layer.
  EXPECT_EQ(Drawn(), (Log{"Draw(n)", "Draw(f3)", "Draw(m)", "Draw(f2)", "Draw(f1)", "Draw(next)"}));
}

// How each layer shows a selected object next to an unselected one.
TEST_F(PaintTest, EachLayerShowsItsSelectionByItsPaintMode) {
  const int32_t modes[12] = {2, 1, 1, 2, 0, 0, 0, 2, 1, 1, 0, 0};
  for (int32_t layer = 1; layer <= 11; ++layer) {
    SCOPED_TRACE("layer " + std::to_string(layer));
    sketch->layerRings.fill(kNoObject);
    ClearSelection(*sketch);
    log.clear();
    GObj* s = Make(ObjectClass::Caption, "s");
    GObj* u = Make(ObjectClass::Caption, "u");
    Ring(layer, {s, u});
    SelectObject(*sketch, s);
    log.clear();
    Paint();
    switch (modes[layer]) {
      case 0:
        EXPECT_EQ(Drawn(), (Log{"Sel(s)", "Draw(s)", "Draw(u)"}));
        break;
      case 1:
        EXPECT_EQ(Drawn(), (Log{"Draw(s)", "Draw(u)", "Sel(s)"}));
        break;
      default:  // coordinate systems and tables: only the selected look
        EXPECT_EQ(Drawn(), (Log{"Draw(u)", "Sel(s)"}));
        break;
    }
  }
}

TEST_F(PaintTest, SelectionPassPreparesOnceAndRestoresModeAndState) {
  GObj* a = Make(ObjectClass::Caption, "a");
  GObj* b = Make(ObjectClass::Caption, "b");
  GObj* c = Make(ObjectClass::Caption, "c");
  GObj* undefined = Make(ObjectClass::Caption, "undefined");
  GObj* far = Make(ObjectClass::Caption, "far", ShortRect{900, 700, 910, 710});
  Ring(8, {a, b, c, undefined, far});
  SelectObject(*sketch, a);
  SelectObject(*sketch, c);
  SelectObject(*sketch, far);
  undefined->defined = 1;
  SelectObject(*sketch, undefined);
  undefined->defined = 0;
  log.clear();
  dc.form = kDrawFormVector;
  const ShortRect area{0, 0, 99, 99};
  DrawLayerSelections(*sketch, 8, &dc, &area);
  EXPECT_EQ(log, (Log{"SetMode(0)", "SaveState", "BeginSelection(1)", "Sel(a)", "Sel(c)",
                      "RestoreState", "SetMode(1)"}));
  // Nothing selected in the area: the context is left alone.
  log.clear();
  const ShortRect empty{200, 200, 300, 300};
  DrawLayerSelections(*sketch, 8, &dc, &empty);
  DrawLayerSelections(*sketch, 12, &dc, &area);
  DrawLayerSelections(*sketch, -1, &dc, &area);
  EXPECT_TRUE(log.empty());
}

TEST_F(PaintTest, PendingLayerBuffersAreCompositedBeforeLayersAndAtTheEnd) {
  Ring(1, {Make(ObjectClass::Polygon, "poly")});
  Ring(5, {Make(ObjectClass::Circle, "circle")});
  Ring(11, {Make(ObjectClass::Point, "point")});
  sketch->pendingRedraw = ShortRect{0, 0, 5, 5};
  Paint();
  EXPECT_EQ(log, (Log{"Composite(0)", "Draw(poly)", "Composite(1)", "Draw(circle)", "Composite(1)",
                      "Draw(point)", "Composite(1)", "ScheduleScrollRange"}));

  struct Case {
    int32_t drawingMode;
    ShortRect pending;
  };
  // Printers have no layer buffers; with nothing pending there is nothing to add.
  for (const Case& c : {Case{3, ShortRect{0, 0, 5, 5}}, Case{0, ShortRect::Empty()}}) {
    log.clear();
    dc.drawingMode = c.drawingMode;
    sketch->pendingRedraw = c.pending;
    Paint();
    Paint(ShortRect{0, 0, 99, 99}, kPaintOutput);
    EXPECT_EQ(Count("Composite(0)") + Count("Composite(1)"), 0);
  }
}

TEST_F(PaintTest, MovingTracedObjectsDrawIntoTheTraceBuffer) {
  ActivateSketch(sketch);
  log.clear();
  document.preferences.paintMargin = 2;
  GObj* moving = Make(ObjectClass::Point, "moving", ShortRect{10, 10, 20, 20});
  moving->traced = 1;
  moving->traceState = 1;
  GObj* resting = Make(ObjectClass::Point, "resting", ShortRect{30, 30, 40, 40});
  resting->traced = 1;
  GObj* untraced = Make(ObjectClass::Point, "untraced");
  untraced->traceState = 1;
  Ring(11, {moving, resting, untraced});
  Paint();
  EXPECT_EQ(log, (Log{"Draw(moving)", "BeginTrace(11)", "Draw(moving)", "EndTrace",
                      "MarkCommandClassDirty(13)", "Draw(resting)", "Draw(untraced)",
                      "Composite(1)", "ScheduleScrollRange"}));
  EXPECT_EQ(sketch->pendingRedraw, (ShortRect{8, 8, 22, 22}));
  // Only the change from empty tells the commands.
  log.clear();
  moving->screenRect = ShortRect{50, 50, 60, 60};
  DrawTrace(*sketch, moving, &dc, 11);
  EXPECT_EQ(Count("MarkCommandClassDirty(13)"), 0);
  EXPECT_EQ(sketch->pendingRedraw, (ShortRect{8, 8, 62, 62}));
  // A context without trace buffers draws nothing and adds nothing.
  dc.hasTraceBuffers = false;
  sketch->pendingRedraw = ShortRect::Empty();
  log.clear();
  DrawTrace(*sketch, moving, &dc, 11);
  EXPECT_EQ(log, (Log{"BeginTrace(11)"}));
  EXPECT_TRUE(sketch->pendingRedraw.IsEmpty());
}

TEST_F(PaintTest, ShownLabelsArePaintedWhenTheClassAsks) {
  GObj* labelled = Make(ObjectClass::Point, "labelled");
  labelled->label.shown = 1;
  GObj* plain = Make(ObjectClass::Point, "plain");
  Ring(11, {labelled, plain});
  Paint();
  EXPECT_EQ(Drawn(), (Log{"Draw(labelled)", "Label(labelled)", "Draw(plain)"}));
  log.clear();
  Rec().needsLabelUpdate = 0;
  Paint();
  EXPECT_EQ(Drawn(), (Log{"Draw(labelled)", "Draw(plain)"}));
}

TEST_F(PaintTest, ScreenPaintGathersTheExtentAndSchedulesScrollRanges) {
  GObj* inside = Make(ObjectClass::Point, "inside", ShortRect{10, 10, 20, 20});
  // Culled objects still count for the extent.
  GObj* outside = Make(ObjectClass::Point, "outside", ShortRect{600, 600, 610, 610});
  Rec().labelRects[outside] = ShortRect{600, 600, 650, 620};
  // Classes with an extent rectangle give that instead of the screen rectangle.
  GObj* line = Make(ObjectClass::Straight, "line", ShortRect{0, 0, 100, 100});
  line->extentRect = ShortRect{-5, 0, 100, 100};
  GObj* hidden = Make(ObjectClass::Point, "hidden", ShortRect{900, 900, 990, 990});
  hidden->hidden = 1;
  Ring(11, {inside, outside, hidden});
  Ring(5, {line});
  text.editor = ShortRect{0, 0, 700, 5};
  Paint(ShortRect{0, 0, 99, 99});
  EXPECT_EQ(sketch->extent, (ShortRect{-5, 0, 700, 620}));
  EXPECT_EQ(Count("ScheduleScrollRange"), 1);
  // The same extent again: the scroll ranges stay.
  Paint(ShortRect{0, 0, 99, 99});
  EXPECT_EQ(Count("ScheduleScrollRange"), 1);
}

TEST_F(PaintTest, EmptyRectanglePaintsNothingAndKeepsTheExtent) {
  Ring(11, {Make(ObjectClass::Point, "p")});
  const ShortRect extent{1, 1, 2, 2};
  sketch->extent = extent;
  PaintOverlay overlay{[](PaintOverlay*, const ShortRect&, DrawContext*) { Rec().Add("Overlay"); }};
  PushPaintOverlay(&overlay);
  sketch->pendingRedraw = ShortRect{0, 0, 5, 5};
  PaintSketch(*sketch, &dc, nullptr, kPaintScreen, nullptr);
  Paint(ShortRect::Empty(), kPaintScreen);
  Paint(ShortRect::Empty(), kPaintOutput);
  RemovePaintOverlay(&overlay);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(sketch->extent, extent);
}

TEST_F(PaintTest, OverlaysArePaintedOnScreenOnly) {
  Ring(11, {Make(ObjectClass::Point, "p")});
  PaintOverlay overlay{[](PaintOverlay*, const ShortRect& r, DrawContext*) {
    Rec().Add("Overlay(" + std::to_string(r.right) + ")");
  }};
  PushPaintOverlay(&overlay);
  Paint(ShortRect{0, 0, 99, 99});
  Paint(ShortRect{0, 0, 99, 99}, kPaintOutput);
  Paint(ShortRect{0, 0, 99, 99}, kPaintSelection);
  RemovePaintOverlay(&overlay);
  EXPECT_EQ(Count("Overlay(99)"), 1);
  // After the objects of every layer.
  EXPECT_EQ(log[1], "Overlay(99)");
}

TEST_F(PaintTest, OutputModePaintsThroughDrawScaledOnly) {
  GObj* a = Make(ObjectClass::Point, "a");
  a->label.shown = 1;
  GObj* selected = Make(ObjectClass::Point, "selected");
  GObj* far = Make(ObjectClass::Point, "far", ShortRect{500, 500, 510, 510});
  GObj* noScaled = Make(ObjectClass::IterationRule, "rule");
  MutableClass(ObjectClass::IterationRule)->DrawScaled = nullptr;
  Ring(11, {a, selected, far});
  Ring(4, {noScaled});
  SelectObject(*sketch, selected);
  log.clear();
  Paint(ShortRect{0, 0, 99, 99}, kPaintOutput);
  EXPECT_EQ(log, (Log{"Scaled(a)", "Label(a)", "Scaled(selected)"}));
  EXPECT_EQ(Count("ScheduleScrollRange"), 0);
}

TEST_F(PaintTest, SelectionModeClipsEachSelectedObject) {
  GObj* a = Make(ObjectClass::Point, "a", ShortRect{10, 10, 20, 20});
  a->label.shown = 1;
  Rec().labelRects[a] = ShortRect{20, 5, 40, 15};
  GObj* unselected = Make(ObjectClass::Point, "unselected");
  GObj* circle = Make(ObjectClass::Circle, "circle", ShortRect{0, 0, 50, 50});
  Ring(11, {a, unselected});
  Ring(5, {circle});
  SelectObject(*sketch, a);
  SelectObject(*sketch, circle);
  log.clear();
  Paint(ShortRect{0, 0, 99, 99}, kPaintSelection);
  EXPECT_EQ(log, (Log{"Clip(0,0,50,50)", "Scaled(circle)", "EndClip", "Clip(10,5,40,20)",
                      "Scaled(a)", "Label(a)", "EndClip"}));
}

TEST_F(PaintTest, SelectionPictureCoversTheWholeCanvas) {
  GObj* far = Make(ObjectClass::Point, "far", ShortRect{15000, -15000, 15010, -14990});
  Ring(11, {far});
  SelectObject(*sketch, far);
  log.clear();
  PaintSelectionPicture(*sketch, &dc);
  EXPECT_EQ(
      log, (Log{"UpdateVisibleRect", "Clip(15000,-15000,15010,-14990)", "Scaled(far)", "EndClip"}));
  // An empty rectangle in selection mode does not clip either.
  log.clear();
  Paint(ShortRect::Empty(), kPaintSelection);
  EXPECT_EQ(Count("Scaled(far)"), 1);
}

TEST_F(PaintTest, BrokenRingsEndTheWalk) {
  GObj* a = Make(ObjectClass::Point, "a");
  GObj* b = Make(ObjectClass::Point, "b");
  GObj* c = Make(ObjectClass::Point, "c");
  Ring(11, {a, b, c});
  c->ringNext = b->self;  // a cycle that never comes back to the head
  Ring(10, {Make(ObjectClass::Point, "d")});
  sketch->At(sketch->layerRings[10])->ringNext = 9999;  // a stale handle
  Paint();
  const Log drawn = Drawn();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), "Draw(d)");
  EXPECT_LE(drawn.size(), 1 + sketch->objects.size());
}

}  // namespace
}  // namespace vel
