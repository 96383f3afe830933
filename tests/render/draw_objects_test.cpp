/*
 * Draws points, straights, circles and circle interiors through their slot functions onto small
 * images and judges the result by single pixels or by the box of painted ones. A test builds
 * objects in the fixture's sketch, may change their fields directly, and passes them to a slot
 * inside a paint. Opaque white targets serve for colour and position, transparent ones for reading
 * alpha. The fade level, the output state and the arrow switch are shared beyond one test, so the
 * fixture resets them at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "constructions/circle.h"
#include "constructions/straight.h"
#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "render/angle_marks.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/output_pages.h"
#include "render/output_state.h"

namespace vel {
namespace {

using testing::PaintTarget;

// A ColorRef keeps red in the low byte and blue in the high one, so 0xFF0000 is pure blue.
constexpr ColorRef kDrawBlue = 0xFF0000;

bool IsWhite(const QImage& image, int x, int y) {
  return image.pixelColor(x, y) == QColor(Qt::white);
}
// Clearly painted: far from white in some channel.
bool IsInked(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  // One dark channel is enough: pure blue (0, 0, 255) counts as ink, while a pale edge pixel such
  // as (200, 200, 200) does not.
  return c.red() < 128 || c.green() < 128 || c.blue() < 128;
}
bool IsHighlight(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  // Black fails on blue, and a half-covered blue pixel over white, about (127, 127, 255), fails on
  // red and green, so only nearly full coverage passes.
  return c.blue() > 200 && c.red() < 100 && c.green() < 100;
}
// The box of clearly painted pixels, empty when there are none.
QRect InkedBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // A null QRect united with another gives that other one, so the first inked pixel starts the
      // box and an image without ink leaves it empty.
      if (IsInked(image, x, y)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

using Slot = void (*)(DrawContext*, GObj*);

class DrawObjects : public testing::SketchScene {
 protected:
  // Tests leave these values changed, for instance a scale of 2 or arrows switched off, and the
  // next test would draw with them if they were not put back here.
  void TearDown() override {
    SetFadeLevel(0);
    CurrentOutputState() = OutputState{};
    SetExportArrows(true);
    SketchScene::TearDown();
  }
  // One slot call inside a paint of a fresh 100 × 100 target.
  QImage DrawOne(Slot slot, GObj* obj, int w = 100, int h = 100) {
    PaintTarget target(w, h);
    target.context.BeginPaint(nullptr, nullptr);
    slot(&target.context, obj);
    // A slot may switch the drawing mode while it works but must hand the context back in vector
    // mode, which each test using this helper thereby checks as well.
    EXPECT_EQ(target.context.mode, kModeVector);
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }
  // Slot calls on a transparent 100 × 100 image, as into a trace overlay.
  QImage DrawOnTransparent(std::initializer_list<Slot> calls, GObj* obj) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    DeviceContext dc(&image);
    RenderContext context;
    InitDrawContext(&context, &dc);
    // There is no BeginPaint on this path, so the visible area is set by hand; the calls then
    // share one context and draw over each other in order.
    context.clipRect = ShortRect{0, 0, 100, 100};
    for (Slot call : calls) call(&context, obj);
    FreeDrawContextSurface(&context);
    dc.Finish();
    return image;
  }
  // The row decides how the same two points are joined: a segment ends at both, a ray runs from
  // the first through the second, a line passes through both.
  GObj* Segment(double x0, double y0, double x1, double y1,
                ConstraintRow row = ConstraintRow::Segment) {
    return Make(row, {FreePoint(x0, y0), FreePoint(x1, y1)});
  }
  GObj* CircleAt(double x, double y, double r) {
    // The second point sits on the rim, r to the right of the centre, which makes the radius r.
    return Make(ConstraintRow::CircleCenterPoint, {FreePoint(x, y), FreePoint(x + r, y)},
                kDrawBlue);
  }
};

TEST_F(DrawObjects, PointStyleZeroIsASmallDiscWithoutRing) {
  GObj* p = FreePoint(50, 50, kDrawBlue);
  p->pointStyle = 0;
  const QImage plain = DrawOne(&PointDrawing::Draw, p);
  EXPECT_TRUE(IsInked(plain, 50, 50));
  EXPECT_LE(InkedBox(plain).width(), 3);
  EXPECT_GT(plain.pixelColor(50, 50).blue(), 200);  // no black ink ring on top

  // Emphasized it takes style 1 (radius 2 with a ring) in the mark colour.
  p->displayFlags = kDisplayEmphasized;
  const QImage emphasized = DrawOne(&PointDrawing::Draw, p);
  EXPECT_GE(InkedBox(emphasized).width(), 4);
  // The mark colour is mostly red, whereas the point's own blue would give red 0 and blue 255
  // here.
  const QColor centre = emphasized.pixelColor(50, 50);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.blue(), 100);
}

TEST_F(DrawObjects, PointSelectionRingSitsOutsideTheDisc) {
  GObj* p = FreePoint(50, 50, kDrawBlue);
  p->pointStyle = 2;  // radius 4: ring at 4 + 1.5 + 1 = 6.5, 2 wide
  const QImage image = DrawOne(&PointDrawing::DrawSelection, p);
  EXPECT_TRUE(IsHighlight(image, 56, 50));
  EXPECT_TRUE(IsHighlight(image, 50, 43));
  // Pixel 53 is 3 from the centre, within the disc's radius of 4, so white there shows that the
  // selection call leaves the disc itself undrawn. Pixel 59 lies beyond the ring's outer edge at
  // 7.5.
  EXPECT_TRUE(IsWhite(image, 53, 50));
  EXPECT_TRUE(IsWhite(image, 59, 50));
}

TEST_F(DrawObjects, FlashingFadesFromFullToNothing) {
  GObj* s = Segment(10, 50, 90, 50);
  s->displayFlags = kDisplayFlashing;
  // Level 20 is the whole way to the background, so the segment vanishes on white; level 0 leaves
  // its own black.
  SetFadeLevel(20);
  EXPECT_TRUE(InkedBox(DrawOne(&StraightDrawing::Draw, s)).isEmpty());
  SetFadeLevel(0);
  EXPECT_EQ(DrawOne(&StraightDrawing::Draw, s).pixelColor(50, 50), QColor(Qt::black));
}

struct ExitCase {
  QPointF start, direction;
  bool inside;
  QPointF exit;
};

TEST_F(DrawObjects, RayExitPointLeavesThroughTheRightEdge) {
  const ShortRect rect{0, 0, 100, 100};
  // The expected point is where the ray leaves the rectangle, not where it enters: from (150, 50)
  // leftward it is (0, 50), not (100, 50). For (50, 50) to (60, 80) the slope is 3, so y reaches
  // 100 at x = 50 + 50 / 3 = 200 / 3. For (50, 50) to (90, 60) it is 0.25, so x reaches 100 at y =
  // 50 + 50 × 0.25 = 62.5.
  const ExitCase cases[] = {
      {{50, 50}, {60, 80}, true, {200.0 / 3, 100}},  // leaves through the bottom, on it
      {{50, 50}, {50, 40}, true, {50, 0}},           // vertical, upward
      {{50, 50}, {40, 50}, true, {0, 50}},           // horizontal, leftward
      {{50, 50}, {90, 60}, true, {100, 62.5}},
      {{150, 50}, {140, 50}, true, {0, 50}},  // outside, pointing in
      {{150, 50}, {160, 50}, false, {}},      // outside, pointing away
      {{150, 150}, {160, 170}, false, {}},    // the edge point lies behind
  };
  for (const ExitCase& c : cases) {
    // For the vertical case this divides −10 by 0 and passes minus infinity, so the function has
    // to cope with an infinite slope.
    const double slope = (c.direction.y() - c.start.y()) / (c.direction.x() - c.start.x());
    QPointF out(-1, -1);
    EXPECT_EQ(RayExitPoint(c.start, c.direction, slope, rect, &out), c.inside)
        << c.start.x() << "," << c.start.y() << " -> " << c.direction.x();
    if (!c.inside) continue;
    EXPECT_NEAR(out.x(), c.exit.x(), 1e-9);
    EXPECT_NEAR(out.y(), c.exit.y(), 1e-9);
  }
  QPointF untouched(-7, -7);
  // Start and direction coincide, so there is no direction to follow: the answer is false and the
  // output point keeps its old value.
  EXPECT_FALSE(RayExitPoint({5, 5}, {5, 5}, 0, rect, &untouched));
  EXPECT_EQ(untouched, QPointF(-7, -7));
}

TEST_F(DrawObjects, StraightsReachTheEdgesTheirKindAllows) {
  struct {
    ConstraintRow row;
    bool leftEdge;
    bool rightEdge;
  } cases[] = {{ConstraintRow::Segment, false, false},
               {ConstraintRow::Ray, false, true},
               {ConstraintRow::Line, true, true}};
  for (const auto& c : cases) {
    GObj* s = Segment(40, 50, 60, 50, c.row);
    const QImage image = DrawOne(&StraightDrawing::Draw, s);
    EXPECT_TRUE(IsInked(image, 50, 50));
    // The defining points are at x = 40 and 60, so ink at column 2 or 97 can only come from
    // extending the straight beyond them.
    EXPECT_EQ(IsInked(image, 2, 50), c.leftEdge) << "row " << ToIndex(c.row);
    EXPECT_EQ(IsInked(image, 97, 50), c.rightEdge) << "row " << ToIndex(c.row);
  }
  // A ray pointing away from the view draws only its defining part.
  GObj* away = Segment(-20, 50, -50, 50, ConstraintRow::Ray);
  EXPECT_TRUE(InkedBox(DrawOne(&StraightDrawing::Draw, away)).isEmpty());
}

TEST_F(DrawObjects, StraightSelectionIsTwoParallels) {
  GObj* s = Segment(20, 50, 80, 50);  // width code 1: offset 2
  const QImage image = DrawOne(&StraightDrawing::DrawSelection, s);
  EXPECT_TRUE(IsHighlight(image, 50, 48));
  EXPECT_TRUE(IsHighlight(image, 50, 52));
  // The segment's own row stays white, since the selection slot draws only the parallels beside
  // it.
  EXPECT_TRUE(IsWhite(image, 50, 50));
}

TEST_F(DrawObjects, CircleSelectionDropsTheInnerRingOfSmallCircles) {
  struct {
    double radius;
    bool inkAtCentre;
  } cases[] = {{3, false}, {5, true}};
  for (const auto& c : cases) {
    GObj* circle = CircleAt(50, 50, c.radius);
    circle->lineWidth = 2;  // offset 3
    const QImage image = DrawOne(&CircleDrawing::DrawSelection, circle);
    EXPECT_TRUE(IsHighlight(image, 50, static_cast<int>(50 + c.radius + 3)));
    // With offset 3 the inner ring of radius 3 would shrink to radius 0, so it is dropped and
    // pixel 50 stays white. Radius 5 leaves an inner ring of radius 2, which is looked for at row
    // 52 rather than at the centre itself.
    EXPECT_EQ(!IsWhite(image, 50, static_cast<int>(50 + c.radius - 3)), c.inkAtCentre)
        << "radius " << c.radius;
  }
}

TEST_F(DrawObjects, OutputArrowsOnlyWhileOutputIsActive) {
  GObj* line = Segment(40, 50, 60, 50, ConstraintRow::Line);
  // A head's wings lie off the line, next to the clip edge.
  auto wingInked = [&] {
    const QImage image = DrawOne(&StraightDrawing::Draw, line);
    bool any = false;
    // The line runs along row 50, so rows 44 to 47 stay white without a head. Any pixel that is
    // not white counts, because a wing's slanted edge may be only faintly covered.
    for (int y = 44; y <= 47; ++y) {
      for (int x = 90; x <= 97; ++x) any = any || !IsWhite(image, x, y);
    }
    return any;
  };
  EXPECT_FALSE(wingInked());
  CurrentOutputState() = OutputState{1, 0, 1.0, 0, 0};
  EXPECT_TRUE(wingInked());
  SetExportArrows(false);
  EXPECT_FALSE(wingInked());
}

TEST_F(DrawObjects, ScaledDrawingMovesIntoOutputPixelsAndRestores) {
  GObj* s = Segment(10, 20, 30, 20);
  const ShortRect rect = s->screenRect;
  // The offset is added before scaling: x runs from 2 × (10 − 5) = 10 to 2 × (30 − 5) = 50, which
  // puts column 30 in the middle of the drawn segment.
  CurrentOutputState() = OutputState{1, 0, 2.0, -5, -5};
  PaintTarget target(100, 100);
  target.context.BeginPaint(nullptr, nullptr);
  StraightDrawing::DrawScaled(&target.context, s, nullptr);
  target.context.EndPaint();
  target.dc.Finish();
  EXPECT_TRUE(IsInked(target.image, 30, 30));  // 2 × (20 − 5)
  EXPECT_TRUE(IsWhite(target.image, 20, 20));
  // Output drawing must not leave its coordinates in the object: the line, the screen rectangle
  // and the defined flag are the same afterwards, so the next screen paint finds them unchanged.
  EXPECT_EQ(AsStraight(s)->line.x0, 10);
  EXPECT_EQ(s->screenRect, rect);
  EXPECT_EQ(s->defined, 1);
}

// A page prints from its own sketch: printed again with another sketch
// open, it is the same page.
TEST_F(DrawObjects, APagePrintsItsOwnSketchBesideAnother) {
  Segment(20, 60, 140, 60);
  Segment(40, 20, 40, 120);
  SetScreenPixelsPerInch(96);
  OutputRecord settings;
  settings.Init();
  settings.dpi = 96;
  settings.pageWidth = 200;
  settings.pageHeight = 200;
  auto print = [&] {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    // Starting from black makes the page paint its own paper; what it leaves out stays black and
    // shows up in the checks below.
    image.fill(Qt::black);
    {
      DeviceContext dc(&image);
      RenderContext context;
      InitDrawContext(&context, &dc);
      // The extent comes first, then the scale, then the page. RestoreScreenScaling ends each run,
      // so that a second print starts from the same screen state as the first.
      EXPECT_TRUE(ComputeOutputExtent(sketch, 1));
      ComputeOutputScale(&settings, sketch);
      settings.pageNumber = 1;
      DrawOutputPage(sketch, &context, &settings);
      RestoreScreenScaling(sketch);
      FreeDrawContextSurface(&context);
      dc.Finish();
    }
    return image;
  };
  const QImage expected = print();
  ASSERT_FALSE(InkedBox(expected).isEmpty());
  // On a black start image the ink check alone would pass for a page that painted nothing, so a
  // white corner is required as well.
  ASSERT_TRUE(IsWhite(expected, 199, 199));
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(print(), expected) << "another sketch";
  DestroySketch(other);
}

TEST_F(DrawObjects, TraceOfAnInteriorReplacesItsEarlierImprint) {
  GObj* circle = CircleAt(50, 50, 20);
  GObj* disc = Make(ConstraintRow::CircleInterior, {circle}, kDrawBlue);
  disc->opacity = 1.0f;
  auto alphaAfterTwoDraws = [&](uint8_t flags) {
    disc->displayFlags = flags;
    const QImage image =
        DrawOnTransparent({&CircleInteriorDrawing::Draw, &CircleInteriorDrawing::Draw}, disc);
    return image.pixelColor(50, 50).alpha();
  };
  // Both expectations are 191, reached in different ways. The trace look paints 3/4 alpha (255 ×
  // 3/4 ≈ 191) and the second draw replaces the first; blending would give 15/16, about 239. A
  // provisional interior paints 1/2 and does blend: 1/2 + 1/2 × 1/2 = 3/4.
  EXPECT_NEAR(alphaAfterTwoDraws(kDisplayTraceLook), 191, 1);    // 3/4, not more
  EXPECT_NEAR(alphaAfterTwoDraws(kDisplayProvisional), 191, 2);  // 1/2 twice blends
}

TEST_F(DrawObjects, TraceLookHasHardEdgesAndNoPointRing) {
  GObj* circle = CircleAt(50, 50, 20);
  circle->displayFlags = kDisplayTraceLook;
  const QImage image = DrawOnTransparent({&CircleDrawing::Draw}, circle);
  int painted = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const int a = image.pixelColor(x, y).alpha();
      // Smoothed edges would produce alphas between 0 and 127, the truncated half of 255, so two
      // values alone prove hard edges.
      EXPECT_TRUE(a == 0 || a == 127) << x << "," << y << " alpha " << a;
      if (a != 0) ++painted;
    }
  }
  // An empty image would satisfy the loop above; a circle of radius 20 has a rim of about 126
  // pixels, so more than 100 must be painted.
  EXPECT_GT(painted, 100);

  GObj* p = FreePoint(50, 50, Rgb(255, 255, 255));
  p->pointStyle = 3;
  p->displayFlags = kDisplayTraceLook;
  // White disc on white: a ring would show as ink.
  EXPECT_TRUE(InkedBox(DrawOne(&PointDrawing::Draw, p)).isEmpty());
  p->displayFlags = 0;
  // The same white point without the trace look does show its ring, which proves that the blank
  // image before was due to the flag.
  EXPECT_FALSE(InkedBox(DrawOne(&PointDrawing::Draw, p)).isEmpty());
}

TEST_F(DrawObjects, SelectionHatchIsAnchoredAtTheCentre) {
  GObj* disc = Make(ConstraintRow::CircleInterior, {CircleAt(30, 30, 12)}, kDrawBlue);
  GObj* other = Make(ConstraintRow::CircleInterior, {CircleAt(67, 61, 12)}, kDrawBlue);
  PaintTarget target(100, 100);
  target.context.BeginPaint(nullptr, nullptr);
  CircleInteriorDrawing::DrawSelection(&target.context, disc);
  CircleInteriorDrawing::DrawSelection(&target.context, other);
  target.context.EndPaint();
  target.dc.Finish();
  int inked = 0;
  for (int dy = -6; dy <= 6; ++dy) {
    for (int dx = -6; dx <= 6; ++dx) {
      // The centres are 37 columns and 31 rows apart, yet equal offsets from each must give equal
      // pixels. The square's corners are about 8.5 from the centre, well inside radius 12, so the
      // discs' edges do not enter the comparison.
      EXPECT_EQ(target.image.pixel(30 + dx, 30 + dy), target.image.pixel(67 + dx, 61 + dy))
          << dx << "," << dy;
      if (IsHighlight(target.image, 30 + dx, 30 + dy)) ++inked;
    }
  }
  // Two blank squares would match as well, so some hatch must really be there.
  EXPECT_GT(inked, 10);
  EXPECT_TRUE(IsWhite(target.image, 5, 90));
}

TEST_F(DrawObjects, ThinnedMembersAreSkipped) {
  GObj locus;
  locus.classIndex = ToIndex(ObjectClass::Locus);
  GObj* p = FreePoint(0, 50, kDrawBlue);
  p->pointStyle = 2;
  PaintTarget target(100, 100);
  target.context.BeginPaint(nullptr, nullptr);
  BeginPointThinning(&target.context, &locus, 16);  // stride 1
  for (int i = 0; i < 4; ++i) {
    // One point object is moved along instead of making four. Its radius of 4 against steps of 20
    // keeps the discs apart, so a white centre means a skipped draw. At stride 1 the first and
    // third are drawn, the second and fourth skipped.
    AsPoint(p)->x = 20 + 20 * i;
    PointDrawing::Draw(&target.context, p);
  }
  EndPointThinning(&target.context);
  target.context.EndPaint();
  target.dc.Finish();
  EXPECT_TRUE(IsInked(target.image, 20, 50));
  EXPECT_TRUE(IsWhite(target.image, 40, 50));
  EXPECT_TRUE(IsInked(target.image, 60, 50));
  EXPECT_TRUE(IsWhite(target.image, 80, 50));
}

TEST_F(DrawObjects, DrawingLeavesTheDeviceFormAsItWas) {
  GObj* s = Segment(10, 50, 90, 50);
  PaintTarget target(100, 100);
  target.context.BeginPaint(nullptr, nullptr);
  target.context.SetDrawingMode(kModeDevice);
  StraightDrawing::Draw(&target.context, s);
  StraightDrawing::DrawSelection(&target.context, s);
  // The counterpart of the check in DrawOne: a slot returns to the mode it found, here the device
  // mode, and does not simply end in vector mode.
  EXPECT_EQ(target.context.mode, kModeDevice);
  target.context.EndPaint();
  target.dc.Finish();
  EXPECT_TRUE(IsInked(target.image, 50, 50));
}

TEST_F(DrawObjects, HugeCircleDrawsOnlyItsVisibleRing) {
  GObj* circle = CircleAt(50, 50, 10);
  GObj* disc = Make(ConstraintRow::CircleInterior, {circle}, kDrawBlue);
  for (double r : {1e4, 1e7, 1e12}) {
    // The ring passes through (150, 100) of a 200 × 200 view.
    for (GObj* obj : {circle, disc}) {
      // Centre and radius are written into both objects directly, so that the circle and its
      // interior describe the same ring. Even at r = 1e12 neighbouring doubles are only about
      // 0.0001 apart, so 150 − r still places the rim at x = 150.
      AsCircle(obj)->cx = 150 - r;
      AsCircle(obj)->cy = 100;
      AsCircle(obj)->radius = r;
    }
    const QImage ring = DrawOne(&CircleDrawing::Draw, circle, 200, 200);
    EXPECT_TRUE(IsInked(ring, 150, 100)) << r;
    EXPECT_TRUE(IsWhite(ring, 140, 100)) << r;
    EXPECT_TRUE(IsWhite(ring, 160, 100)) << r;
    disc->opacity = 1.0f;
    const QImage filled = DrawOne(&CircleInteriorDrawing::Draw, disc, 200, 200);
    EXPECT_TRUE(IsInked(filled, 10, 10)) << r;
    // At r = 1e4 the rim bends left by only 90² / (2 × 1e4) ≈ 0.4 pixels at row 190, so column 145
    // is still inside the disc there, and column 155 is outside for all three radii.
    EXPECT_TRUE(IsInked(filled, 145, 190)) << r;
    EXPECT_TRUE(IsWhite(filled, 155, 100)) << r;
  }
}

TEST_F(DrawObjects, BadCoordinatesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  GObj* p = FreePoint(50, 50);
  GObj* s = Segment(10, 10, 90, 90, ConstraintRow::Line);
  GObj* circle = CircleAt(50, 50, 10);
  for (double bad : {nan, inf, 1e300}) {
    // The fields are overwritten after construction, so the bad values reach the drawing slots as
    // they are.
    AsPoint(p)->x = bad;
    AsStraight(s)->line.x1 = bad;
    AsStraight(s)->line.slope = bad;
    AsCircle(circle)->radius = bad;
    const std::pair<Slot, GObj*> calls[] = {
        {&PointDrawing::Draw, p},       {&PointDrawing::DrawSelection, p},
        {&StraightDrawing::Draw, s},    {&StraightDrawing::DrawSelection, s},
        {&CircleDrawing::Draw, circle}, {&CircleDrawing::DrawSelection, circle},
    };
    for (const auto& [slot, obj] : calls) {
      const QImage image = DrawOne(slot, obj);
      // A line through (90, 90) and a point 1e300 away is a real, nearly
      // level line across the view: only its drawing without a fault is
      // asked for.
      if (obj == s && bad == 1e300) continue;
      EXPECT_TRUE(InkedBox(image).isEmpty()) << bad << " " << obj->classIndex;
    }
  }
  // An empty clip rectangle: the context knows no view.
  AsCircle(circle)->radius = 1e9;
  PaintTarget target(50, 50);
  // The straight still carries 1e300 from the last round, so both objects are extreme while there
  // is no visible area to cut them to; nothing may be painted.
  target.context.clipRect = ShortRect{0, 0, 0, 0};
  target.context.BeginPaint(nullptr, nullptr);
  CircleDrawing::Draw(&target.context, circle);
  StraightDrawing::Draw(&target.context, s);
  target.context.EndPaint();
  target.dc.Finish();
  EXPECT_TRUE(InkedBox(target.image).isEmpty());
}

}  // namespace
}  // namespace vel
