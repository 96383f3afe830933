/*
 * Checks how coordinate axes choose their ticks and how they are painted. An axis is built from
 * two free points; EnsureTicksCurrent picks its step sizes, TickRange turns them into the steps
 * that fall in the view, and painting puts line and ticks into an image and hands the labels to a
 * recorder. Lines and ticks are judged by single pixels, labels by the recorded text and position.
 * The label list and the output state outlive a test, so the fixture resets both.
 */
#include "render/axis_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constructions/axis.h"
#include "constructions/axis_fixture.h"
#include "constructions/coord_system.h"
#include "constructions/style_metrics.h"
#include "draw_test_support.h"
#include "engine/services/modules.h"
#include "render/draw_surface.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/primitive_pen.h"
#include "render/text_painter.h"
#include "render_test_support.h"

namespace vel {
namespace {

using testing::AxisTextFake;

// What the label painter was asked to draw.
struct AxisLabelCall {
  std::u16string text;
  int32_t x;
  int32_t baseline;
  float opacity;
  TextStyle style;
};
// Calls add up in paint order until the list is cleared, so a test that paints twice empties it in
// between.
std::vector<AxisLabelCall>& AxisLabels() {
  static std::vector<AxisLabelCall> calls;
  return calls;
}
void RecordLabel(RenderContext*, TextNode* node, const TextStyle& style, int32_t x,
                 int32_t baseline, float opacity, const ShortRect*) {
  AxisLabels().push_back(AxisLabelCall{AxisTextFake::Text(node), x, baseline, opacity, style});
}
class LabelRecorder final : public TextPainter {
 public:
  void PaintTickLabel(RenderContext* context, TextNode* node, const TextStyle& style, int32_t x,
                      int32_t baseline, float opacity, const ShortRect* clip) override {
    RecordLabel(context, node, style, x, baseline, opacity, clip);
  }
};

// Axes on free points in a 240 × 180 picture, with tick labels read by the
// text fake (6 pixels a character, ascent 9, descent 3) and recorded
// instead of drawn.
class AxisDrawingTest : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    AxisLabels().clear();
    ProgramModules().Service<TextPainter>().Install(&recorder);
  }
  void TearDown() override {
    CurrentOutputState() = OutputState{};
    SketchScene::TearDown();
  }
  LabelRecorder recorder;
  // Screen y grows downward, so the unit point of a vertical axis lies above the origin: origin
  // (120, 90) and unit 20 put it at (120, 70). Returns null when creation fails.
  GObj* MakeAxis(double ox, double oy, double unit, bool horizontal) {
    GObj* origin = FreePoint(ox, oy);
    GObj* unitPoint = horizontal ? FreePoint(ox + unit, oy) : FreePoint(ox, oy - unit);
    HeapHandle block = 0;
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(origin->self));
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(unitPoint->self));
    AxisSettings axisSettings{horizontal ? 1 : 0, 0};
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Axis), block, 0,
                                         &axisSettings, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return nullptr;
    obj->lineStyle = 2;
    GObj::Recompute(*sketch, obj, nullptr, false);
    // Only the axis shows.
    for (GObj* p : {origin, unitPoint}) GObj::SetHiddenState(*sketch, p, 1, false);
    return obj;
  }
  static Axis& A(GObj* obj) { return *AsAxis(obj); }
  // Reads the red channel against white paper: 0 is untouched, 255 has no red left. A colour with
  // full red would count as no ink, while red 200 at half opacity still gives about 27.
  int Ink(int x, int y) const { return 255 - target.image.pixelColor(x, y).red(); }
  int InkedPixels() const {
    int n = 0;
    for (int y = 0; y < target.image.height(); ++y) {
      for (int x = 0; x < target.image.width(); ++x) n += Ink(x, y) > 0 ? 1 : 0;
    }
    return n;
  }

  // Declared before textService, which points at it, so that it is built earlier and destroyed
  // later.
  AxisTextFake text;
  fakes::ScopedService<TextNodeServices> textService{&text};
  testing::PaintTarget target{240, 180};
};

TEST(SelectThinnerPen, TicksTakeTheNextThinnerWidthFromTheThickCodesOn) {
  const PrimitivePenState saved = PrimitivePenState::Save();
  ScaleMarkShapes(1.0);
  // Codes outside 0 to 3 act as the nearest end: 9 as 3 and -4 as 0. Code 1 stays at 1, while 2
  // drops to 1.
  struct Case {
    int32_t code;
    int32_t used;
    float width;
  } cases[] = {{0, 0, 0.5f}, {1, 1, 1.0f}, {2, 1, 1.0f}, {3, 2, 3.0f}, {9, 2, 3.0f}, {-4, 0, 0.5f}};
  for (const Case& c : cases) {
    // Disturbs the pen first, so a width left by the case before can't pass the check.
    SetPrimitiveStroke(0, 7.0);
    EXPECT_EQ(SelectThinnerPen(c.code), c.used) << c.code;
    EXPECT_EQ(CurrentPrimitivePen().width, c.width) << c.code;
    EXPECT_EQ(CurrentPrimitivePen().dashKind, 2);
  }
  PrimitivePenState::Restore(saved);
}

TEST_F(AxisDrawingTest, TickRangeOfAHorizontalAxis) {
  // 20 pixels a unit: minor steps of 4 pixels (0.2), ticks every 5, labels
  // every 25.
  GObj* axis = MakeAxis(120, 90, 20, true);
  axis::EnsureTicksCurrent(axis);
  ASSERT_DOUBLE_EQ(A(axis).minorSpacing, 4.0);
  ASSERT_EQ(A(axis).tickPeriod, 5);
  ASSERT_EQ(A(axis).labelPeriod, 25);
  const int32_t half = A(axis).labelExtentWidth / 2;
  ASSERT_GT(half, 0);
  AxisTickRange r;
  TickRange(sketch, 0, axis, &r, 240);
  EXPECT_EQ(r.line, 90);
  EXPECT_EQ(r.bandLow, 85);
  EXPECT_EQ(r.bandHigh, 95);
  // The view is widened by half a label at both ends, because a label centred just outside it
  // still reaches in.
  EXPECT_DOUBLE_EQ(r.start, -A(axis).labelExtentWidth / 2.0);
  EXPECT_DOUBLE_EQ(r.end, 240 + A(axis).labelExtentWidth / 2.0);
  // The first step at or after the widened start, the last at or before
  // its end.
  const int64_t first = static_cast<int64_t>(std::ceil((r.start - 120) / 4));
  // With a label extent of 12, say, the range is -6 to 246: the first step is ceil(-31.5) = -31,
  // the last floor(31.5) = 31, and both ends count, which makes 63.
  const int64_t last = static_cast<int64_t>(std::floor((r.end - 120) / 4));
  EXPECT_EQ(r.first, first);
  EXPECT_EQ(r.count, last - first + 1);
  // The % operator keeps the sign of a negative step, so the period is added before the second %:
  // step -31 gives -1, then tick phase 4.
  EXPECT_EQ(r.tickPhase, ((first % 5) + 5) % 5);
  EXPECT_EQ(r.labelPhase, ((first % 25) + 25) % 25);
  EXPECT_FALSE(r.polarOnly);
}

TEST_F(AxisDrawingTest, TickRangeOfAVerticalAxisRunsDownTheScreen) {
  GObj* axis = MakeAxis(120, 90, 20, false);
  axis::EnsureTicksCurrent(axis);
  ASSERT_DOUBLE_EQ(A(axis).minorSpacing, 4.0);
  AxisTickRange r;
  // Here the limit is the view's height, and half the label's height does the widening. Steps are
  // counted along screen y, so the first is the topmost.
  TickRange(sketch, 0, axis, &r, 180);
  const double half = A(axis).labelExtentHeight / 2.0;
  EXPECT_EQ(r.line, 120);
  EXPECT_DOUBLE_EQ(r.start, -half);
  EXPECT_EQ(r.first, static_cast<int64_t>(std::ceil((-half - 90) / 4)));
  EXPECT_EQ(r.first + r.count - 1, static_cast<int64_t>(std::floor((180 + half - 90) / 4)));
}

TEST_F(AxisDrawingTest, AnAxisLineFarOffTheViewIsClampedAndDrawsNothingThere) {
  GObj* axis = MakeAxis(120, 1e9, 20, true);
  axis::EnsureTicksCurrent(axis);
  AxisTickRange r;
  TickRange(sketch, 0, axis, &r, 240);
  // A line at 1e9 is held at 30000, which fits a 16-bit coordinate. The band's upper end would be
  // 30005 and is held there as well.
  EXPECT_EQ(r.line, 30000);
  EXPECT_EQ(r.bandLow, 29995);
  EXPECT_EQ(r.bandHigh, 30000);
  // The steps along the axis are those of the view all the same.
  EXPECT_GT(r.count, 0);
  target.PaintAll(*sketch);
  for (int x = 0; x < 240; x += 7) EXPECT_EQ(Ink(x, 179), 0) << x;
  EXPECT_TRUE(AxisLabels().empty());
}

TEST_F(AxisDrawingTest, TickRangeWithoutUsableStepsIsEmpty) {
  GObj* axis = MakeAxis(120, 90, 20, true);
  axis::EnsureTicksCurrent(axis);
  struct Case {
    double originX;
    double spacing;
  } cases[] = {
      {1e12, 4.0},  // first index beyond 32 bits
      {120, 0.0},   // no spacing
      {120, -4.0},  //
      {120, 1e-9},  // a step count beyond 32 bits
      {120, 0.01},  // steps far denser than pixels
      {120, std::numeric_limits<double>::quiet_NaN()},
  };
  // The values are written after the ticks were chosen, so TickRange meets them as they are. An
  // origin of 1e12 puts the first step near -2.5e11, a spacing of 1e-9 asks for some 2.4e11 steps,
  // and 0.01 for over 24,000 steps on 240 pixels.
  for (const Case& c : cases) {
    A(axis).origin.x = c.originX;
    A(axis).minorSpacing = c.spacing;
    AxisTickRange r;
    TickRange(sketch, 0, axis, &r, 240);
    EXPECT_EQ(r.count, 0) << c.originX << " " << c.spacing;
    EXPECT_EQ(r.first, 0);
  }
}

TEST_F(AxisDrawingTest, HorizontalAxisTicksAndLabelsButNoLabelAtTheOrigin) {
  GObj* axis = MakeAxis(120, 90, 20, true);
  axis->color = Rgb(200, 30, 30);
  axis->opacity = 0.5f;
  target.PaintAll(*sketch);
  EXPECT_GT(Ink(30, 90), 0);   // the line
  // Row 87 lies in the band from 85 to 95 but off the line at 90, so ink here comes from a tick.
  // Ticks are 5 * 4 = 20 pixels apart, which puts the next at 140.
  EXPECT_GT(Ink(120, 87), 0);  // a tick at the origin
  EXPECT_GT(Ink(140, 87), 0);  // every fifth minor step
  EXPECT_EQ(Ink(124, 87), 0);  // not the others
  EXPECT_EQ(Ink(130, 80), 0);  // nothing beyond the band
  // AxisLabels at ±5 units (25 minor steps, 100 pixels), centred under their
  // ticks, their tops g below the band.
  ASSERT_EQ(AxisLabels().size(), 2u);
  EXPECT_EQ(AxisLabels()[0].text, u"-5");
  EXPECT_EQ(AxisLabels()[0].x, 20 - 6);
  EXPECT_EQ(AxisLabels()[0].baseline, 95 + 2 + 9);
  EXPECT_EQ(AxisLabels()[1].text, u"5");
  EXPECT_EQ(AxisLabels()[1].x, 220 - 3);
  // In the axis's colour, with its opacity.
  EXPECT_EQ(AxisLabels()[1].style.red, 201);
  EXPECT_EQ(AxisLabels()[1].style.green, 31);
  EXPECT_EQ(AxisLabels()[1].style.blue, 31);
  EXPECT_FLOAT_EQ(AxisLabels()[1].opacity, 0.5f);
}

TEST_F(AxisDrawingTest, VerticalAxisLabelsOnTheLeftCountingUpward) {
  // Vertical progression at 20 pixels a unit: labels every 10 minor steps
  // (2 units, 40 pixels).
  MakeAxis(120, 90, 20, false);
  target.PaintAll(*sketch);
  EXPECT_GT(Ink(120, 30), 0);  // the line
  EXPECT_GT(Ink(123, 90), 0);  // a tick at the origin
  std::vector<std::u16string> texts;
  for (const AxisLabelCall& c : AxisLabels()) texts.push_back(c.text);
  // Labels come in order down the screen: 4 at y 10, 2 at 50, -2 at 130 and -4 at 170. The origin
  // at 90 has none.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"4", u"2", u"-2", u"-4"}));
  ASSERT_EQ(AxisLabels().size(), 4u);
  // Right-aligned g left of the band, centred on the tick.
  EXPECT_EQ(AxisLabels()[1].x, 115 - 2 - 6);
  EXPECT_EQ(AxisLabels()[1].baseline, 50 + (9 - 3) / 2);
  // Both texts end at the same right edge, 115 - 2 = 113, so the 12 pixels of -2 start at 101 and
  // the 6 pixels of 2 at 107.
  EXPECT_EQ(AxisLabels()[2].x, 115 - 2 - 12);
  EXPECT_EQ(AxisLabels()[2].baseline, 130 + 3);
}

TEST_F(AxisDrawingTest, AxesOfAPolarSystemOnlyLabelAbsoluteValues) {
  GObj* x = MakeAxis(120, 90, 20, true);
  GObj* y = MakeAxis(120, 90, 20, false);
  HeapHandle block = 0;
  sketch->heap.AppendPointer(&block, static_cast<uint32_t>(x->self));
  sketch->heap.AppendPointer(&block, static_cast<uint32_t>(y->self));
  CoordSystemSettings systemSettings{kGridPolar, kGridLines};
  GObj* system = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::CoordinateSystem), block,
                                          0, &systemSettings, 0, true, false, nullptr);
  ASSERT_NE(system, nullptr);
  GObj::SetHiddenState(*sketch, system, 1, false);
  RecomputeAll(*sketch);
  AxisTickRange r;
  TickRange(sketch, 0, x, &r, 240);
  EXPECT_TRUE(r.polarOnly);
  target.PaintAll(*sketch);
  std::vector<std::u16string> texts;
  for (const AxisLabelCall& c : AxisLabels()) texts.push_back(c.text);
  // The list keeps paint order: the vertical axis's four labels, then the two of the horizontal
  // one.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"4", u"2", u"2", u"4", u"5", u"5"}));
  // In a rectangular system the signs come back.
  AsCoordSystem(system)->gridForm = kGridRectangular;
  AxisLabels().clear();
  // No explicit recompute comes between the change of grid form and this paint, so painting itself
  // has to pick up the new form.
  target.PaintAll(*sketch);
  texts.clear();
  for (const AxisLabelCall& c : AxisLabels()) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"4", u"2", u"-2", u"-4", u"-5", u"5"}));
}

TEST_F(AxisDrawingTest, AnAxisWithoutLabelTemplatesDrawsNothing) {
  // Set before the axis is made, so the failure is in force from its first parse.
  text.failParse = true;
  MakeAxis(120, 90, 20, true);
  target.PaintAll(*sketch);
  EXPECT_EQ(InkedPixels(), 0);
  EXPECT_TRUE(AxisLabels().empty());
}

TEST_F(AxisDrawingTest, WithoutAPainterTicksButNoLabels) {
  // Takes away the recorder that SetUp installed. A missing painter costs the labels alone, while
  // missing templates suppress the whole axis.
  ProgramModules().Service<TextPainter>().Install(nullptr);
  MakeAxis(120, 90, 20, true);
  target.PaintAll(*sketch);
  EXPECT_GT(Ink(140, 87), 0);
  EXPECT_TRUE(AxisLabels().empty());
}

TEST_F(AxisDrawingTest, AnAxisTracedWhileMovingLeavesAPlainLine) {
  GObj* axis = MakeAxis(120, 90, 20, true);
  RecomputeAll(*sketch);
  QImage overlay = testing::MakeImage(240, 180);
  auto graphics = Graphics::FromImage(&overlay);
  ASSERT_NE(graphics, nullptr);
  std::unique_ptr<DrawSurface> trace = DrawSurface::CreateForGraphics(std::move(graphics));
  const ShortRect all{0, 0, 240, 180};
  target.context.BeginPaint(&all, nullptr);
  target.context.AttachSurface(trace.get());
  AxisDrawing::Draw(&target.context, axis);
  // The order counts: painting ends while the attached surface still exists, then reset destroys
  // the surface, and the overlay's pixels are read last.
  target.context.EndPaint();
  trace.reset();
  EXPECT_LT(overlay.pixelColor(30, 90).red(), 255);   // the line
  EXPECT_EQ(overlay.pixelColor(140, 86).red(), 255);  // no tick
  EXPECT_TRUE(AxisLabels().empty());
}

TEST_F(AxisDrawingTest, OutputScalingDrawsAtTheOutputSizeAndPutsTheAxisBack) {
  GObj* axis = MakeAxis(120, 90, 20, true);
  axis::EnsureTicksCurrent(axis);
  const PointD origin = A(axis).origin;
  const LineGeometry line = A(axis).line;
  testing::PaintTarget big(480, 360);
  const ShortRect all{0, 0, 480, 360};
  CurrentOutputState() = OutputState{1, 0, 2.0, 0, 0};
  big.context.sketch = sketch;
  big.context.BeginPaint(&all, nullptr);
  AxisDrawing::DrawScaled(&big.context, axis, nullptr);
  big.context.EndPaint();
  CurrentOutputState() = OutputState{};
  // Twice the size: labels every 200 output pixels from the origin at 240.
  ASSERT_EQ(AxisLabels().size(), 2u);
  // The origin moves to 240 and the labels to 40 and 440, but text and band keep their size in
  // output pixels: -5 is still 12 wide, and the baseline is 180 + 5 + 2 + 9 = 196.
  EXPECT_EQ(AxisLabels()[0].x, 40 - 6);
  EXPECT_EQ(AxisLabels()[0].baseline, 180 + 5 + 2 + 9);
  EXPECT_EQ(AxisLabels()[1].x, 440 - 3);
  // Put back, and the ticks are chosen again before the screen draws.
  EXPECT_DOUBLE_EQ(A(axis).origin.x, origin.x);
  EXPECT_DOUBLE_EQ(A(axis).origin.y, origin.y);
  EXPECT_DOUBLE_EQ(A(axis).unitLength, 20.0);
  EXPECT_DOUBLE_EQ(A(axis).line.x0, line.x0);
  EXPECT_DOUBLE_EQ(A(axis).line.y1, line.y1);
  // A stamp that differs from the recompute count marks the ticks as stale, so the next
  // EnsureTicksCurrent picks them again for 20 pixels a unit.
  EXPECT_NE(A(axis).tickGeneration, axis->recomputeCount);
  axis::EnsureTicksCurrent(axis);
  EXPECT_DOUBLE_EQ(A(axis).minorSpacing, 4.0);
}

}  // namespace
}  // namespace vel
