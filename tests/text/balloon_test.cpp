// Balloon geometry: boxes by placement and tail, the outline's tail and
// corners, and the faded colours.
#include <gtest/gtest.h>

#include "text/info_balloon.h"

namespace vel {
namespace {

// Placements 0 and 1 put the box above the anchor, 2 and 3 below it; 0 and 2 put it to the right,
// 1 and 3 to the left.
TEST(BalloonShape, BoxesByPlacementAndTail) {
  struct Case {
    int32_t placement;
    bool tail;
    ShortRect box;
    int16_t textX;
    int16_t textY;
  };
  // A text of 40 by 12 pixels: W = 46, H = 32 with a tail (22 without).
  const Case cases[] = {
      {0, true, {5, -35, 58, -2}, 8, -32},  {1, true, {-57, -35, -4, -2}, -54, -32},
      {2, true, {5, 3, 58, 36}, 8, 16},     {3, true, {-57, 3, -4, 36}, -54, 16},
      {0, false, {5, -25, 58, -2}, 8, -22}, {2, false, {5, 3, 58, 26}, 8, 6},
  };
  // For placement 0 with a tail the box is 53 wide (46 + 7) and 33 high (32 + 1). The text starts
  // 3 pixels inside; below the anchor the tail pushes it 10 further down, from 6 to 16.
  for (const Case& c : cases) {
    BalloonShape s;
    ASSERT_TRUE(ComputeBalloonShape(&s, c.placement, 40, 12, c.tail));
    EXPECT_EQ(s.box, c.box) << c.placement << c.tail;
    EXPECT_EQ(s.textX, c.textX);
    EXPECT_EQ(s.textY, c.textY);
    EXPECT_EQ(s.textRect, (ShortRect{c.box.left, static_cast<int16_t>(c.textY - 3),
                                     static_cast<int16_t>(c.box.left + 46),
                                     static_cast<int16_t>(c.textY + 15)}));
  }
}

// A text 10 wide would give W = 16 and a box of 23; with a tail W is raised to 31.
TEST(BalloonShape, NarrowTextsKeepRoomForTheTailAndBadPlacementsFail) {
  BalloonShape s;
  ASSERT_TRUE(ComputeBalloonShape(&s, 0, 10, 12, true));
  EXPECT_EQ(s.box.right - s.box.left, 38) << "W = 31 and 7 more";
  ASSERT_TRUE(ComputeBalloonShape(&s, 0, 10, 12, false));
  EXPECT_EQ(s.box.right - s.box.left, 23);
  EXPECT_FALSE(ComputeBalloonShape(&s, 4, 10, 12, true));
  EXPECT_FALSE(ComputeBalloonShape(&s, -1, 10, 12, true));
  EXPECT_FALSE(ComputeBalloonShape(nullptr, 0, 10, 12, true));
}

// A tipX of 0 picks the body's left edge, 1 the right; the sign of tipY picks below the body or
// above it.
TEST(BalloonShape, OutlineTailSitsAtThePlacementsCorner) {
  struct Case {
    int32_t placement;
    float tipX;  // relative to the body
    float tipY;
  };
  const Case cases[] = {{0, 0, 10}, {1, 1, 10}, {2, 0, -10}, {3, 1, -10}};
  for (const Case& c : cases) {
    BalloonShape s;
    ASSERT_TRUE(ComputeBalloonShape(&s, c.placement, 40, 12, true));
    const BalloonOutline o = BalloonOutlinePath(s.box, c.placement, true, true);
    EXPECT_EQ(o.right, s.box.right - 6);
    const float x = c.tipX == 0 ? o.left : o.right;
    const float y = c.tipY > 0 ? o.bottom + 10 : o.top - 10;
    bool found = false;
    // The tip must be reached by a straight step, not as the end of a corner's curve.
    for (const BalloonPathStep& step : o.steps) found |= !step.curve && step.x == x && step.y == y;
    EXPECT_TRUE(found) << c.placement;
    EXPECT_EQ(o.steps.size(), 11u) << "four sides, four corners and the tail";
    // Hidden tail: the body keeps its room, the edge has no tail.
    const BalloonOutline plain = BalloonOutlinePath(s.box, c.placement, true, false);
    // Without its three tail steps the outline drops from 11 to 8.
    EXPECT_EQ(plain.steps.size(), 8u);
    EXPECT_EQ(plain.bottom - plain.top, o.bottom - o.top);
    // For placement 0 that is 33 - 4 - 10 = 19.
    EXPECT_EQ(plain.bottom - plain.top, s.box.bottom - s.box.top - 4 - 10);
  }
}

// The top byte is the alpha: half of 255 is 127.5, which rounds to 128.
TEST(BalloonShape, ColoursFadeWithOpacity) {
  const BalloonColors full = BalloonColorsFor(1.0f);
  EXPECT_EQ(full.fill, 0xFFEDEDF9u);
  EXPECT_EQ(full.outline, 0xFF000000u);
  EXPECT_EQ(full.shadowCentre >> 24, 63u);
  EXPECT_EQ(full.shadowRim >> 24, 3u);
  const BalloonColors half = BalloonColorsFor(0.5f);
  EXPECT_EQ(half.fill >> 24, 128u);
  EXPECT_EQ(BalloonColorsFor(0.0f).fill >> 24, 0u);
}

}  // namespace
}  // namespace vel
