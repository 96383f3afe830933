/*
 * Checks the sizes of point and line marks and the redraw margin, which share one scale:
 * ScaleMarkShapes sets it and later reads see it, so a test sets its factor before it looks.
 */
#include "constructions/style_metrics.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(StyleMetricsTest, ScreenRecordsAndMargin) {
  ScaleMarkShapes(1.0);
  EXPECT_EQ(RedrawMargin(), 12);  // the arrow length of the widest line
  EXPECT_FLOAT_EQ(PointMetrics(2).radius, 4.0f);
  EXPECT_EQ(PointMetrics(3).alternateCode, 2);
  EXPECT_FLOAT_EQ(LineMetrics(3).penWidth, 5.0f);
  EXPECT_EQ(LineMetrics(2).size, 3);
  EXPECT_FLOAT_EQ(LineMetrics(0).baseWidth, 0.5f);
  // Indices outside the table go to the nearest row, compared by address.
  EXPECT_EQ(&PointMetrics(-4), &PointMetrics(0));
  EXPECT_EQ(&LineMetrics(9), &LineMetrics(3));
}

TEST(StyleMetricsTest, EverythingScalesWithThePenFactorButTheBaseWidths) {
  struct Case {
    double factor;
    int32_t margin;
    int16_t size0;
  };
  // Sizes are rounded: 2 * 1.25 = 2.5 gives 3, while the margin is 12 * 1.25 = 15.
  for (Case c : {Case{2.0, 24, 4}, Case{1.25, 15, 3}, Case{4.0, 48, 8}}) {
    ScaleMarkShapes(c.factor);
    EXPECT_EQ(RedrawMargin(), c.margin) << c.factor;
    EXPECT_EQ(LineMetrics(0).size, c.size0) << c.factor;
    EXPECT_FLOAT_EQ(PointMetrics(1).markerRadius, static_cast<float>(20 * c.factor));
    EXPECT_FLOAT_EQ(LineMetrics(1).baseWidth, 1.0f);
  }
  ScaleMarkShapes(0.0);  // nonsense factors fall back to the screen
  EXPECT_EQ(RedrawMargin(), 12);
}

}  // namespace
}  // namespace vel
