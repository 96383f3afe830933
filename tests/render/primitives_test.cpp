/*
 * Checks the vector drawing primitives, partly by the numbers they compute and partly by the
 * pixels they leave. Clipping, angle, arc mark and fade functions are called directly, without a
 * context. The drawing checks share a fixture with a white 100 × 100 image and a render context
 * already in vector form; they draw, call Finish on the device context and only then read pixels.
 * The fade level outlives a test, so the test that changes it sets it back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "render/angle_marks.h"
#include "render/segment_clip.h"
#include "render/shape_primitives.h"
#include "render_test_support.h"

namespace vel {
namespace {

using testing::MakeImage;
using testing::Pixel;

// One segment and its expected result: e0 is the clipped end for p0 and e1 the one for p1. Both
// stay empty when nothing is visible, as they are then not compared.
struct ClipCase {
  QPointF p0, p1;
  bool visible;
  QPointF e0, e1;
};

TEST(RenderPrimitives, SegmentClipping) {
  const ShortRect rect{0, 0, 100, 100};
  const ClipCase cases[] = {
      {{-1e9, 5}, {1e9, 5}, true, {0, 5}, {100, 5}},
      {{50, 50}, {50, 50}, true, {50, 50}, {50, 50}},        // zero length inside
      {{150, 50}, {150, 50}, false, {}, {}},                 // zero length outside
      {{100, -20}, {100, 200}, true, {100, 0}, {100, 100}},  // on the right edge
      {{101, -20}, {101, 200}, false, {}, {}},
      {{-10, -10}, {-5, 200}, false, {}, {}},
      {{20, 30}, {40, 60}, true, {20, 30}, {40, 60}},
  };
  for (const ClipCase& c : cases) {
    QPointF a(-1, -1);
    QPointF b(-1, -1);
    // The function takes the second end first and returns the ends in that same order, so b
    // belongs to p1 and a to p0.
    EXPECT_EQ(ClipSegmentToRect(c.p1, c.p0, rect, &b, &a), c.visible) << c.p0.x();
    if (!c.visible) continue;
    EXPECT_NEAR(a.x(), c.e0.x(), 1e-3);
    EXPECT_NEAR(a.y(), c.e0.y(), 1e-3);
    EXPECT_NEAR(b.x(), c.e1.x(), 1e-3);
    EXPECT_NEAR(b.y(), c.e1.y(), 1e-3);
  }
  QPointF a, b;
  // A NaN coordinate must count as not visible.
  EXPECT_FALSE(ClipSegmentToRect(QPointF(NAN, 0), QPointF(0, 0), rect, &b, &a));
}

TEST(RenderPrimitives, SweepIsNeverNegative) {
  // From 6.0 to 0.5 the difference is -5.5; adding a full turn gives 0.783 radians, or 44.87
  // degrees. The other way round it is 5.5 radians, 315.13 degrees.
  EXPECT_NEAR(SweepDegrees(6.0, 0.5), 44.87, 0.01);
  EXPECT_NEAR(SweepDegrees(0.5, 6.0), 315.13, 0.01);
  EXPECT_NEAR(RadiansToDegrees(3.1415926535898), 180.0, 1e-12);
  EXPECT_EQ(RectFromEdges(1, 2, 11, 22), QRectF(1, 2, 10, 20));
}

// The members are declared in the order they depend on each other, as dc draws into image.
// TearDown frees the surface while both still exist.
struct RenderVectorShapes : ::testing::Test {
  QImage image = MakeImage(100, 100);
  DeviceContext dc{&image};
  RenderContext context;
  void SetUp() override {
    InitDrawContext(&context, &dc);
    context.SetDrawingMode(kModeVector);
    context.clipRect = ShortRect{0, 0, 100, 100};
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 255)));
  }
  void TearDown() override { FreeDrawContextSurface(&context); }
};

TEST_F(RenderVectorShapes, ClippedLineStopsAtTheClipRectangle) {
  context.clipRect = ShortRect{0, 0, 50, 100};
  QPen pen;
  CreateStylePen(0xFF000000u, &pen, 2, 1.0);
  DrawClippedLine(&context, QPointF(-1e9, 20), QPointF(1e9, 20), pen);
  dc.Finish();
  EXPECT_EQ(Pixel(image, 25, 20), QColor(Qt::black));
  EXPECT_EQ(Pixel(image, 60, 20), QColor(Qt::white));
}

TEST_F(RenderVectorShapes, RoundedRectTooSmallForItsCornersIsPlain) {
  QPen pen(Qt::NoPen);
  const QBrush brush(Qt::black);
  // Height 20, corner diameter 10: half the height, so square corners.
  DrawRoundedRect(&context, 10, 10, 80, 30, 10, pen, &brush);
  // Diameter 6 on the same box: rounded.
  DrawRoundedRect(&context, 10, 50, 80, 70, 6, pen, &brush);
  dc.Finish();
  EXPECT_EQ(Pixel(image, 11, 11), QColor(Qt::black));
  // The corner pixel stays white only if the corner was really rounded.
  EXPECT_EQ(Pixel(image, 10, 50), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 40, 60), QColor(Qt::black));
}

TEST(RenderPrimitives, ArcMarkDropsAHeadThatDoesNotFit) {
  // Radius 20: the head spans 0.5 radians.
  ArcMarkGeometry g = ComputeArcMarkGeometry(1, 20, 0.0, 0.4, 1.0);
  EXPECT_FALSE(g.head);
  // 0.4 is shorter than the head's 0.5, so the head is dropped and the arc keeps its full length.
  EXPECT_EQ(g.arcEnd, 0.4);
  g = ComputeArcMarkGeometry(1, 20, 0.0, 1.0, 1.0);
  EXPECT_TRUE(g.head);
  // The arc stops half a head short of the tip: 1.0 - 0.25.
  EXPECT_NEAR(g.arcEnd, 0.75, 1e-12);
  g = ComputeArcMarkGeometry(-1, 20, 6.0, 0.5, 1.0);  // sweep wraps to 0.78
  EXPECT_TRUE(g.head);
  // With direction -1 the head sits at the start, so that end is shortened instead: 6.0 + 0.25.
  EXPECT_NEAR(g.arcStart, 6.25, 1e-12);
  // Printing at scale 2 doubles the head.
  EXPECT_FALSE(ComputeArcMarkGeometry(1, 20, 0.0, 0.9, 2.0).head);
  EXPECT_FALSE(ComputeArcMarkGeometry(1, 0, 0.0, 1.0, 1.0).head);
}

TEST(RenderPrimitives, FadeFactors) {
  SetFadeLevel(16);
  EXPECT_FLOAT_EQ(MarkFadeFactor(0), 1.0f);
  EXPECT_FLOAT_EQ(MarkFadeFactor(kMarkProvisional), 0.5f);
  EXPECT_FLOAT_EQ(MarkFadeFactor(kMarkTraceLook), 0.75f);
  // When both bits are set, the result is 0.2, below the 0.5 of the provisional bit alone.
  EXPECT_FLOAT_EQ(MarkFadeFactor(kMarkFlashing | kMarkProvisional), 0.2f);
  SetFadeLevel(0);
}

TEST_F(RenderVectorShapes, ProvisionalMarkFillsAtHalfTheOpacity) {
  const ColorRef red = Rgb(255, 0, 0);
  // Opacity 0.5 faded by bit 2 fills with alpha trunc(0.25 × 255) = 63.
  DrawArcObject(&context, QPointF(50, 50), 0, 0.0, 0.5, &red, kMarkProvisional, 40, 0.0, 1.5);
  dc.Finish();
  // (65, 60) is 15 right of and 10 below the centre: about 18 pixels out at 0.59 radians, well
  // inside the pie of radius 40 from 0 to 1.5.
  const QColor c = Pixel(image, 65, 60);
  EXPECT_EQ(c.red(), 255);
  EXPECT_NEAR(c.green(), 255 - 63, 1);
  EXPECT_EQ(Pixel(image, 35, 40), QColor(Qt::white));  // outside the pie
  EXPECT_EQ(context.mode, kModeVector);
}

TEST_F(RenderVectorShapes, RightAngleMarkFillsItsSquareAndRestoresTheMode) {
  context.SetDrawingMode(kModeDevice);
  const PointD square[4] = {{20, 20}, {20, 40}, {40, 40}, {40, 20}};
  RightAngleMarkParams params;
  params.colour = Rgb(0, 0, 255);
  params.penWidth = 1;
  params.headDirection = 1;
  DrawRightAngleMark(params, square, &context);
  // The mark is drawn from device form here, and the caller must find that form again afterwards.
  EXPECT_EQ(context.mode, kModeDevice);
  dc.Finish();
  EXPECT_EQ(Pixel(image, 30, 30), QColor(Qt::blue));
  EXPECT_EQ(Pixel(image, 60, 60), QColor(Qt::white));
}

TEST_F(RenderVectorShapes, BadInputDrawsNothing) {
  QPen pen;
  EXPECT_EQ(CreateStylePen(0xFF000000u, &pen, 0, -1.0), kGpInvalidParameter);
  DrawPolygonD(nullptr, 5, &context, pen);
  // Two points enclose no area, so the fill must be skipped.
  const PointD two[2] = {{1, 1}, {50, 50}};
  FillPolygonD(two, 2, &context, QBrush(Qt::black));
  DrawEllipseRect(&context, NAN, 0, 10, 10, pen);
  DrawArcObject(&context, QPointF(10, 10), 1, 1.0, 1.0, nullptr, 0, INFINITY, 0, 1);
  DrawClippedLine(nullptr, QPointF(0, 0), QPointF(1, 1), pen);
  dc.Finish();
  for (int y = 0; y < 100; y += 7) {
    for (int x = 0; x < 100; x += 7) ASSERT_EQ(Pixel(image, x, y), QColor(Qt::white));
  }
}

}  // namespace
}  // namespace vel
