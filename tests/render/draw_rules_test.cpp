/*
 * Checks how an object's flags, opacity, width and genus turn into pen and fill colours, widths,
 * dash kinds and point styles, and how drawing state is put back afterwards. The first tests call
 * the rule functions on bare objects and compare exact values. Later ones open a draw context on a
 * small image, enter an object scope or use the primitive pen, and check the state during and
 * after. A context opened by InitDrawContext is freed with FreeDrawContextSurface before its
 * device context and image go out of scope.
 */
#include "render/draw_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "constructions/style_metrics.h"
#include "engine/base/genus.h"
#include "engine/sketch/class_table.h"
#include "render/angle_marks.h"
#include "render/output_state.h"
#include "render/primitive_pen.h"
#include "render_test_support.h"

namespace vel {
namespace {

using testing::MakeImage;
using testing::Pixel;

// Fade level and metric scale are process-wide; every test leaves them as
// it found them.
struct DrawRules : ::testing::Test {
  RenderContext context;
  // The expected values rest on these colours: fading moves toward the white background, and
  // emphasized pens come out in the red mark colour.
  void SetUp() override {
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 255)));
    context.markColour = Rgb(255, 0, 0);
  }
  // GoogleTest runs this after a failed ASSERT too, so a test that returns early passes no fade
  // level, scale or output state on. The primitive pen is not reset here: the tests that change it
  // save and restore it themselves.
  void TearDown() override {
    SetFadeLevel(0);
    ScaleMarkShapes(1.0);
    CurrentOutputState() = OutputState{};
  }
};

struct AlphaCase {
  int32_t genus;
  uint8_t flags;
  int32_t fade;
  float expected;
};

TEST_F(DrawRules, DisplayAlphaFactorTakesTheFirstFlagThatApplies) {
  // Flashing gives 1 - fade / 20: level 4 yields 0.8 and level 20 yields 0. Provisional comes
  // before the trace look, so the last row expects 0.5 and not the polygon's 0.75.
  const AlphaCase cases[] = {
      {ToIndex(Genus::Segment), 0, 0, 1.0f},
      {ToIndex(Genus::Segment), kDisplayFlashing, 20, 0.0f},
      {ToIndex(Genus::Segment), kDisplayFlashing, 0, 1.0f},
      {ToIndex(Genus::Segment), kDisplayProvisional, 0, 0.5f},
      // flashing wins over provisional
      {ToIndex(Genus::Segment), kDisplayProvisional | kDisplayFlashing, 4, 0.8f},
      {ToIndex(Genus::Segment), kDisplayTraceLook, 0, 0.5f},
      {ToIndex(Genus::Polygon), kDisplayTraceLook, 0, 0.75f},
      {ToIndex(Genus::FigureOrPointLike), kDisplayTraceLook, 0, 0.5f},
      {ToIndex(Genus::Polygon), kDisplayProvisional | kDisplayTraceLook, 0, 0.5f},
  };
  for (const AlphaCase& c : cases) {
    SetFadeLevel(c.fade);
    EXPECT_FLOAT_EQ(DisplayAlphaFactor(c.genus, c.flags), c.expected)
        << "genus " << c.genus << " flags " << int{c.flags} << " fade " << c.fade;
  }
}

struct PenCase {
  uint8_t flags;
  float opacity;
  int32_t widthCode;
  double scale;
  uint32_t expectedArgb;
};

TEST_F(DrawRules, PenAlphaFollowsEmphasisOpacityAndThinLines) {
  // Alpha is cut to a whole number, not rounded: 0.5 * 255 = 127.5 gives 0x7F and 0.25 * 255 =
  // 63.75 gives 0x3F.
  const PenCase cases[] = {
      // emphasized: mark colour (red), opaque whatever the opacity
      {kDisplayEmphasized, 0.2f, 1, 1.0, 0xFFFF0000u},
      {kDisplayEmphasized, 1.0f, 0, 1.0, 0xFFFF0000u},  // 0.5 + 2 is not thin
      {0, 1.0f, 0, 1.0, 0x7F008000u},                   // width 0.5: half alpha
      {0, 1.0f, 1, 1.0, 0xFF008000u},
      {0, 1.0f, 0, 0.5, 0x3F008000u},  // width 0.25: a quarter
      {0, 0.5f, 2, 1.0, 0x7F008000u},
      {kDisplayProvisional, 1.0f, 1, 1.0, 0x7F008000u},
  };
  for (const PenCase& c : cases) {
    ScaleMarkShapes(c.scale);
    GObj obj;
    obj.genus = ToIndex(Genus::Segment);
    obj.color = Rgb(0, 128, 0);
    obj.opacity = c.opacity;
    obj.lineWidth = c.widthCode;
    obj.displayFlags = c.flags;
    EXPECT_EQ(ObjectPenArgb(&obj, &context), c.expectedArgb)
        << "flags " << int{c.flags} << " width " << c.widthCode << " scale " << c.scale;
  }
}

TEST_F(DrawRules, EmphasisWidensSolidifiesAndMovesTheSelection) {
  GObj obj;
  obj.lineWidth = 2;
  obj.lineStyle = 1;
  EXPECT_EQ(ObjectPenWidth(&obj), 3.0);
  EXPECT_EQ(ObjectDashKind(&obj), 1);
  EXPECT_EQ(SelectionOffset(&obj), 3.0);
  obj.displayFlags = kDisplayEmphasized;
  // Emphasis adds 2 to the width, 3 to 5, and the selection offset grows by half of that, 3 to 4.
  EXPECT_EQ(ObjectPenWidth(&obj), 5.0);
  EXPECT_EQ(ObjectDashKind(&obj), 2);
  EXPECT_EQ(SelectionOffset(&obj), 4.0);
  // The interior outline is never widened.
  EXPECT_EQ(MakeInteriorOutlinePen(&obj).widthF(), 3.0);
}

TEST_F(DrawRules, OutlinesIgnoreOpacityAndFillsDoNot) {
  GObj obj;
  obj.genus = ToIndex(Genus::Polygon);
  obj.color = Rgb(10, 20, 30);
  obj.opacity = 0.5f;
  EXPECT_EQ(ObjectFillArgb(&obj), 0x7F0A141Eu);
  EXPECT_EQ(ObjectOutlineArgb(&obj), 0xFF0A141Eu);
  // Converting NaN to an integer is undefined in C++, so the expected result is pinned down: a
  // fully transparent fill.
  obj.opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ObjectFillArgb(&obj) >> 24, 0u);
}

TEST_F(DrawRules, FadeColorMovesTowardTheBackground) {
  ColorRef colour = Rgb(0, 0, 0);
  FadeColor(&context, &colour);
  EXPECT_EQ(colour, Rgb(0, 0, 0));  // level 0: unchanged
  // Level 15 of 20 goes three quarters of the way from black to white: 0.75 * 255 = 191.25, cut to
  // 191.
  SetFadeLevel(15);
  FadeColor(&context, &colour);
  EXPECT_EQ(colour, Rgb(191, 191, 191));
}

TEST_F(DrawRules, ThinningDrawsOneMemberInEveryStridePlusOne) {
  GObj locus;
  locus.classIndex = ToIndex(ObjectClass::Locus);
  // Each member asks for its turn exactly once, because asking advances the state kept in the
  // context. One member is drawn and the next three are skipped, and three draws bring the counter
  // from 1 to 4.
  BeginPointThinning(&context, &locus, 48);  // stride 3
  std::vector<int> drawn;
  for (int member = 1; member <= 10; ++member) {
    if (TakePointTurn(&context)) drawn.push_back(member);
  }
  EXPECT_EQ(drawn, (std::vector<int>{1, 5, 9}));
  EXPECT_EQ(context.pointsDrawn, 4);  // counted from 1
  EndPointThinning(&context);
  EXPECT_EQ(context.pointStride, 0);
  EXPECT_EQ(context.pointsDrawn, 0);

  GObj point;
  point.classIndex = ToIndex(ObjectClass::Point);
  // The same count of 48 thins nothing for a plain point.
  BeginPointThinning(&context, &point, 48);
  for (int member = 0; member < 3; ++member) EXPECT_TRUE(TakePointTurn(&context));
  EndPointThinning(&context);
}

TEST_F(DrawRules, ScopeRestoresTheFormAndTheGraphicsState) {
  QImage image = MakeImage(20, 20);
  DeviceContext dc(&image);
  InitDrawContext(&context, &dc);  // leaves the device form
  ASSERT_EQ(context.mode, kModeDevice);
  GObj obj;
  obj.genus = ToIndex(Genus::Polygon);
  obj.displayFlags = kDisplayTraceLook;
  {
    // The inner block ends the scope's life, so its destructor has run before the checks that
    // follow.
    ObjectDrawScope scope(&context, &obj);
    EXPECT_EQ(context.mode, kModeVector);
    EXPECT_FALSE(context.CurrentGraphics()->Smoothing());
    EXPECT_TRUE(context.CurrentGraphics()->CompositingCopy());
  }
  EXPECT_EQ(context.mode, kModeDevice);
  // Back to the vector form, where the graphics settings are read, to see that the scope restored
  // these as well as the mode.
  context.SetDrawingMode(kModeVector);
  EXPECT_TRUE(context.CurrentGraphics()->Smoothing());
  EXPECT_FALSE(context.CurrentGraphics()->CompositingCopy());
  FreeDrawContextSurface(&context);
}

TEST_F(DrawRules, EmphasizedPointsUseTheStylesEmphasizedStyle) {
  QImage image = MakeImage(20, 20);
  DeviceContext dc(&image);
  InitDrawContext(&context, &dc);
  const int32_t cases[][2] = {{0, 1}, {3, 2}, {1, 2}};
  for (const auto& c : cases) {
    GObj obj;
    obj.pointStyle = c[0];
    obj.displayFlags = kDisplayEmphasized;
    // Built inside the loop, so each scope closes before its object goes away and before the
    // surface is freed.
    ObjectDrawScope scope(&context, &obj);
    EXPECT_EQ(scope.pointStyle, c[1]);
  }
  FreeDrawContextSurface(&context);
}

TEST_F(DrawRules, PrimitivePenSnapshotsAndTextLineWidth) {
  const PrimitivePenState before = PrimitivePenState::Save();
  SetPrimitiveColor(Rgb(1, 2, 3), 0.25);
  SetPrimitiveStroke(0, 4.0);
  EXPECT_EQ(CurrentPrimitivePen().dashKind, 0);
  PrimitivePenState::Restore(before);
  EXPECT_EQ(CurrentPrimitivePen().colour, before.pen.colour);
  EXPECT_EQ(CurrentPrimitivePen().width, before.pen.width);

  // The copy's width is half its scale, 6 / 2 = 3. The last two rows differ only in the second
  // field, which marks printing.
  struct {
    OutputState output;
    float width;
  } cases[] = {
      {OutputState{}, 1.0f},
      {OutputState{1, 0, 6.0, 0, 0}, 3.0f},  // a copy at 6×
      {OutputState{1, 1, 6.0, 0, 0}, 1.0f},  // printing keeps 1
  };
  for (const auto& c : cases) {
    CurrentOutputState() = c.output;
    SelectTextLinePenWidth();
    EXPECT_EQ(CurrentPrimitivePen().width, c.width);
    EXPECT_EQ(CurrentPrimitivePen().dashKind, 2);
  }
  PrimitivePenState::Restore(before);
}

TEST_F(DrawRules, PrimitiveRectCoversWholePixelsAndRestoresTheForm) {
  QImage image = MakeImage(40, 40);
  DeviceContext dc(&image);
  InitDrawContext(&context, &dc);
  const PrimitivePenState before = PrimitivePenState::Save();
  SetPrimitiveContext(&context);
  SetPrimitiveColor(Rgb(0, 0, 0), 1.0);
  // The right and bottom edges are exclusive: 10 to 20 fills pixels 10 to 19.
  FillCurrentRect(10, 10, 20, 20);
  EXPECT_EQ(context.mode, kModeDevice);
  PrimitivePenState::Restore(before);
  FreeDrawContextSurface(&context);
  dc.Finish();
  EXPECT_EQ(Pixel(image, 10, 10), QColor(Qt::black));
  EXPECT_EQ(Pixel(image, 19, 19), QColor(Qt::black));
  EXPECT_EQ(Pixel(image, 20, 20), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 9, 9), QColor(Qt::white));
}

}  // namespace
}  // namespace vel
