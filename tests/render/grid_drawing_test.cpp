#include "render/grid_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "constructions/axis_fixture.h"
#include "constructions/coord_system.h"
#include "constructions/style_metrics.h"
#include "draw_test_support.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/primitive_pen.h"
#include "render_test_support.h"

namespace vel {
namespace {

using testing::MakeImage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A context painting into an image, with the primitive pen black and
// opaque; the pen and the context go back when the test ends.
struct GridDrawing : ::testing::Test {
  QImage image = MakeImage(200, 150);
  DeviceContext dc{&image};
  RenderContext context;
  ShortRect view{0, 0, 200, 150};
  PrimitivePenState saved = PrimitivePenState::Save();

  void SetUp() override {
    context.target = TargetKind::kBitmap;
    context.windowDc = &dc;
    context.bufferDc = &dc;
    context.bufferRect = view;
    context.clipRect = view;
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 255)));
    context.BeginPaint(&view, nullptr);
    SetPrimitiveColor(Rgb(0, 0, 0), 1.0);
  }
  void TearDown() override {
    PrimitivePenState::Restore(saved);
    ScaleMarkShapes(1.0);
  }
  const QImage& Finish() {
    context.EndPaint();
    dc.Finish();
    return image;
  }
  // Darkness of a pixel: 0 white .. 255 black.
  int Ink(int x, int y) const { return 255 - image.pixelColor(x, y).red(); }
  int InkedPixels() const {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += Ink(x, y) > 0 ? 1 : 0;
    }
    return n;
  }
  static ShortRect All() { return ShortRect{-30000, 30000, 30000, -30000}; }
};

TEST(GridIndex, RoundsHalfUpAndClampsAtThirtyThousand) {
  struct Case {
    double units;
    int16_t index;
  } cases[] = {
      {0.4, 0},         {0.5, 1},         {-0.5, 0},     {-0.51, -1},        {29999.4, 29999},
      {29999.6, 30000}, {30000.0, 30000}, {1e12, 30000}, {-30000.0, -30000}, {-1e12, -30000},
      {kInf, 30000},    {-kInf, -30000},  {kNaN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GridIndex(c.units), c.index) << c.units;
}

TEST(GridIndex, PaintAreasInGridUnitsWithRowsUpward) {
  const ShortRect paint{0, 0, 400, 300};
  EXPECT_EQ(GridIndexRect(PointD{100, 100}, PointD{40, 40}, paint), (ShortRect{-2, 2, 8, -5}));
  // A grid far away in every direction gives the limits, never a wrapped
  // 16-bit value.
  EXPECT_EQ(GridIndexRect(PointD{-1e9, 1e9}, PointD{40, 40}, paint),
            (ShortRect{30000, 30000, 30000, 30000}));
  EXPECT_EQ(GridIndexRect(PointD{1e9, -1e9}, PointD{40, 40}, paint),
            (ShortRect{-30000, -30000, -30000, -30000}));
  // A spacing of nothing: the edges on either side of the origin.
  EXPECT_EQ(GridIndexRect(PointD{100, 100}, PointD{0, 0}, paint),
            (ShortRect{-30000, 30000, 30000, -30000}));
}

TEST(PolarRings, FirstRingReachesTheAreaAndLastPassesItsFarCorner) {
  struct Case {
    ShortRect rings;  // first column, highest row, last column, lowest row
    int32_t first;
    int32_t last;
  } cases[] = {
      {{-3, 2, 5, -4}, 1, 7},           // origin inside: rings 1 .. floor(sqrt(25 + 16)) + 1
      {{100, 5, 120, -5}, 100, 121},    // right of the area's left edge
      {{-120, 5, -100, -5}, 100, 121},  // left
      {{-5, -40, 5, -60}, 40, 61},      // below
      {{-5, 60, 5, 40}, 40, 61},        // above
      {{30, 50, 40, 40}, 50, 65},       // up and right: the nearest corner (30, 40)
      {{-40, -40, -30, -50}, 50, 65},   // down and left
      {{0, 0, 0, 0}, 1, 1},             // the origin's own cell
      {{30000, 30000, 30000, 30000}, 42426, 42427},
  };
  for (const Case& c : cases) {
    int32_t first = 0;
    int32_t last = 0;
    PolarRingRange(c.rings, &first, &last);
    EXPECT_EQ(first, c.first) << c.rings.left << "," << c.rings.top;
    EXPECT_EQ(last, c.last) << c.rings.left << "," << c.rings.top;
  }
}

TEST_F(GridDrawing, LinesAtEveryColumnAndRowThinAndThickWhenSelected) {
  // Origin (20, 130), spacing 40 by 30: columns at x = 20, 60, ..., rows at
  // y = 130, 100, 70, ...
  GridLook look;
  DrawGridLines(view, PointD{40, 30}, look, PointD{20, 130}, &context, All());
  GridLook selected;
  selected.emphasised = true;
  DrawGridLines(ShortRect{100, 0, 200, 150}, PointD{40, 30}, selected, PointD{20, 130}, &context,
                ShortRect{2, 4, 5, -1});
  Finish();
  EXPECT_GT(Ink(60, 10), 60);   // column 1
  EXPECT_GT(Ink(30, 100), 60);  // row 1
  EXPECT_GT(Ink(20, 40), 60);   // column 0
  EXPECT_EQ(Ink(40, 85), 0);    // inside a cell
  // The thin pen stays within its pixel; the selected look is 3 wide.
  EXPECT_EQ(Ink(61, 20), 0);
  EXPECT_GT(Ink(141, 20), 60);
  EXPECT_GT(Ink(139, 20), 60);
}

TEST_F(GridDrawing, DotsAtGridPointsOfThePointStyle) {
  GridLook look;
  look.lines = false;
  look.dots = true;
  look.pointStyle = 3;  // dot radius 3
  DrawGridLines(view, PointD{50, 50}, look, PointD{25, 125}, &context, All());
  Finish();
  EXPECT_GT(Ink(75, 75), 200);  // a grid point
  EXPECT_GT(Ink(77, 75), 60);   // within the radius
  EXPECT_EQ(Ink(80, 75), 0);
  EXPECT_EQ(Ink(100, 100), 0);  // between points
}

TEST_F(GridDrawing, IndexRangeLimitsTheLines) {
  GridLook look;
  // Only columns 1 and 2, no row.
  DrawGridLines(view, PointD{40, 30}, look, PointD{20, 130}, &context, ShortRect{1, -1, 2, 0});
  Finish();
  EXPECT_GT(Ink(60, 10), 60);
  EXPECT_GT(Ink(100, 10), 60);
  EXPECT_EQ(Ink(20, 10), 0);
  EXPECT_EQ(Ink(140, 10), 0);
  EXPECT_EQ(Ink(10, 100), 0);
}

TEST_F(GridDrawing, BrokenSpacingsDrawNothingAndEnd) {
  GridLook both;
  both.dots = true;
  const PointD broken[] = {{0, 40}, {40, 0}, {-40, 40}, {kNaN, 40}, {40, kInf}};
  for (PointD spacing : broken) {
    DrawGridLines(view, spacing, both, PointD{20, 130}, &context, All());
    DrawGrid(All(), &context, view, spacing, both, PointD{20, 130});
  }
  DrawGridLines(view, PointD{40, 40}, both, PointD{kNaN, 130}, &context, All());
  DrawGrid(All(), &context, view, PointD{40, 40}, both, PointD{20, kInf});
  Finish();
  EXPECT_EQ(InkedPixels(), 0);
}

TEST_F(GridDrawing, SpacingsFinerThanAPixelStayBounded) {
  // 60001 columns and rows of dots closer than a pixel: no dots (they would
  // only cover the view), and the lines are bounded by the index range.
  GridLook dots;
  dots.lines = false;
  dots.dots = true;
  DrawGridLines(view, PointD{1e-6, 1e-6}, dots, PointD{100, 75}, &context, All());
  Finish();
  EXPECT_EQ(InkedPixels(), 0);
}

TEST_F(GridDrawing, PolarRingsAndSpokesAroundTheOrigin) {
  GridLook look;
  DrawGrid(All(), &context, view, PointD{20, 20}, look, PointD{100, 75});
  Finish();
  EXPECT_GT(Ink(40, 75), 40);   // the horizontal spoke
  EXPECT_GT(Ink(100, 15), 40);  // the vertical spoke
  // The 45-degree spoke.
  EXPECT_GT(Ink(130, 45), 40);
  // Ring 3 at 7.5 degrees, between two spokes.
  const double a = 7.5 * 3.1415926535898 / 180;
  EXPECT_GT(Ink(static_cast<int>(std::lround(100 + 60 * std::cos(a))),
                static_cast<int>(std::lround(75 - 60 * std::sin(a)))),
            20);
  // Between rings 1 and 2, off the spokes.
  const double b = 22.5 * 3.1415926535898 / 180;
  EXPECT_EQ(Ink(static_cast<int>(std::lround(100 + 30 * std::cos(b))),
                static_cast<int>(std::lround(75 - 30 * std::sin(b)))),
            0);
}

TEST_F(GridDrawing, PolarDotsEveryFifteenDegreesOnEachRing) {
  GridLook look;
  look.lines = false;
  look.dots = true;
  look.pointStyle = 2;
  DrawGrid(All(), &context, view, PointD{30, 30}, look, PointD{100, 75});
  Finish();
  for (int degrees = 0; degrees < 360; degrees += 15) {
    const double a = degrees * 3.1415926535898 / 180;
    for (int ring = 1; ring <= 2; ++ring) {
      const int x = static_cast<int>(std::floor(100 + ring * 30 * std::cos(a) + 0.5));
      const int y = static_cast<int>(std::floor(75 - ring * 30 * std::sin(a) + 0.5));
      EXPECT_GT(Ink(x, y), 150) << degrees << " ring " << ring;
    }
  }
  EXPECT_EQ(Ink(100, 75), 0);  // no dot at the origin
  EXPECT_EQ(Ink(115, 75), 0);
}

TEST_F(GridDrawing, PolarRingsOfAFarOriginReachTheView) {
  // The origin 1000 pixels left of the view: ring 55 (radius 1100) crosses
  // it near x = 100 just below the origin's row (the horizontal spoke);
  // rings start at 50, not at 1.
  GridLook look;
  const ShortRect rings{50, 4, 60, -3};  // the view in ring units
  DrawGrid(rings, &context, view, PointD{20, 20}, look, PointD{-1000, 75});
  Finish();
  EXPECT_GT(Ink(100, 80), 40);
  EXPECT_GT(Ink(60, 80), 40);
  EXPECT_EQ(Ink(110, 80), 0);
  EXPECT_GT(Ink(110, 75), 40);
}

// Coordinate systems over two axes on hidden points, painted as a view
// paints them; the axes' labels are read by the text fake and not drawn.
class CoordSystemDrawingTest : public testing::SketchScene {
 protected:
  void TearDown() override {
    CurrentOutputState() = OutputState{};
    SketchScene::TearDown();
  }
  GObj* NewAxis(GObj* origin, GObj* unitPoint, bool horizontal) {
    HeapHandle block = 0;
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(origin->self));
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(unitPoint->self));
    AxisSettings axisSettings{horizontal ? 1 : 0, 0};
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Axis), block, 0,
                                         &axisSettings, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    return obj;
  }
  GObj* NewSystem(double ox, double oy, double unit, int32_t form, int32_t style) {
    GObj* origin = FreePoint(ox, oy);
    GObj* right = FreePoint(ox + unit, oy);
    GObj* up = FreePoint(ox, oy - unit);
    GObj* x = NewAxis(origin, right, true);
    GObj* y = NewAxis(origin, up, false);
    HeapHandle block = 0;
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(x->self));
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(y->self));
    CoordSystemSettings systemSettings{form, style};
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::CoordinateSystem), block,
                                         0, &systemSettings, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    obj->color = Rgb(0, 0, 0);
    for (GObj* hide : {origin, right, up, x, y}) GObj::SetHiddenState(*sketch, hide, 1, false);
    RecomputeAll(*sketch);
    EXPECT_EQ(obj->defined, 1);
    return obj;
  }
  int Ink(const QImage& image, int x, int y) const { return 255 - image.pixelColor(x, y).red(); }
  int InkedPixels(const QImage& image) const {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += Ink(image, x, y) > 0 ? 1 : 0;
    }
    return n;
  }

  testing::AxisTextFake text;
  fakes::ScopedService<TextNodeServices> textService{&text};
  testing::PaintTarget target{200, 150};
};

TEST_F(CoordSystemDrawingTest, GridInThePenColourAndTheSelectedLookAgainThickInTheHighlight) {
  // 40 pixels a unit: grid lines every 40 pixels through (20, 130).
  GObj* system = NewSystem(20, 130, 40, kGridRectangular, kGridLines);
  EXPECT_DOUBLE_EQ(AsCoordSystem(system)->gridX, 40.0);
  const QImage& plain = target.PaintAll(*sketch);
  EXPECT_GT(Ink(plain, 60, 20), 60);
  EXPECT_EQ(Ink(plain, 61, 20), 0);
  EXPECT_EQ(Ink(plain, 40, 40), 0);

  const PrimitivePenState before = PrimitivePenState::Save();
  const ShortRect all{0, 0, 200, 150};
  target.context.BeginPaint(&all, nullptr);
  CoordSystemDrawing::DrawSelection(&target.context, system);
  target.context.EndPaint();
  target.dc.Finish();
  const QColor wide = target.image.pixelColor(61, 20);
  EXPECT_GT(wide.blue(), 200);
  EXPECT_LT(wide.red(), 60);
  // The pen the routine found is the pen it leaves.
  EXPECT_EQ(CurrentPrimitivePen().colour, before.pen.colour);
  EXPECT_EQ(CurrentPrimitivePen().width, before.pen.width);
  EXPECT_EQ(CurrentPrimitivePen().dashKind, before.pen.dashKind);
  EXPECT_EQ(PrimitiveContext(), before.context);
}

TEST_F(CoordSystemDrawingTest, AGridFarAwayDrawsNothingInTheView) {
  // A billion pixels off: the index rectangle stops at 30000 grid units and
  // no line of it reaches the view.
  NewSystem(1e9, -1e9, 40, kGridRectangular, kGridDots);
  EXPECT_EQ(InkedPixels(target.PaintAll(*sketch)), 0);
}

TEST_F(CoordSystemDrawingTest, PrintedAtTwiceTheScaleAndPutBack) {
  GObj* system = NewSystem(20, 130, 40, kGridSquare, kGridLines);
  testing::PaintTarget big(400, 300);
  const ShortRect all{0, 0, 400, 300};
  CurrentOutputState() = OutputState{1, 1, 2.0, 0, 0};
  big.context.BeginPaint(&all, nullptr);
  CoordSystemDrawing::DrawScaled(&big.context, system, nullptr);
  big.context.EndPaint();
  CurrentOutputState() = OutputState{};
  big.dc.Finish();
  // The origin at (40, 260) and units of 80 output pixels, which the grid
  // keeps (35 to 87.5 pixels apart): lines at x = 40, 120, ...
  const CoordSystem* cs = AsCoordSystem(system);
  EXPECT_GT(Ink(big.image, 120, 10), 60);
  EXPECT_EQ(Ink(big.image, 80, 10), 0);
  EXPECT_DOUBLE_EQ(cs->origin.x, 20.0);
  EXPECT_DOUBLE_EQ(cs->unitX, 40.0);
  EXPECT_DOUBLE_EQ(cs->gridX, 40.0);
  EXPECT_EQ(system->screenRect, (ShortRect{-20000, -20000, 20000, 20000}));
}

}  // namespace
}  // namespace vel
