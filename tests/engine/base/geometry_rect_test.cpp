/*
 * Checks rectangles with 16-bit edges, where all four edges belong to the rectangle and emptiness
 * is a particular inverted value. Union and Intersect write their result through a pointer, so the
 * tests pass copies and compare them afterwards. Inverted input and sums beyond the integer limits
 * are covered too.
 */
#include <gtest/gtest.h>

#include "engine/base/geometry_types.h"

namespace vel {
namespace {

ShortRect R(int16_t l, int16_t t, int16_t r, int16_t b) {
  return ShortRect{l, t, r, b};
}

TEST(GeometryRect, UnionGrowsAndTheEmptyValueChangesNothing) {
  ShortRect a = R(0, 0, 10, 10);
  // Each edge is chosen separately: left min(0, -5), top min(0, 3), right max(10, 4), bottom
  // max(10, 20).
  ShortRect::Union(&a, R(-5, 3, 4, 20));
  EXPECT_EQ(a, R(-5, 0, 10, 20));
  ShortRect::Union(&a, ShortRect::Empty());
  EXPECT_EQ(a, R(-5, 0, 10, 20));
  // Because its edges are inverted to the limits, the empty value is a fit starting point for
  // collecting bounds.
  ShortRect e = ShortRect::Empty();
  ShortRect::Union(&e, R(1, 2, 3, 4));
  EXPECT_EQ(e, R(1, 2, 3, 4));
}

TEST(GeometryRect, IntersectStoresTheCommonPartInTheSecond) {
  ShortRect b = R(5, -5, 20, 5);
  EXPECT_EQ(ShortRect::Intersect(R(0, 0, 10, 10), &b), 1);
  EXPECT_EQ(b, R(5, 0, 10, 5));
  // Edges count: rectangles that share one column meet in that column.
  b = R(10, 0, 20, 10);
  EXPECT_EQ(ShortRect::Intersect(R(0, 0, 10, 10), &b), 1);
  EXPECT_EQ(b, R(10, 0, 10, 10));
}

TEST(GeometryRect, IntersectOfDisjointRectanglesIsTheEmptyValue) {
  for (ShortRect other : {R(11, 0, 20, 10), R(0, 11, 10, 20), R(-20, -20, -1, -1)}) {
    // Intersect overwrites its second argument, so it gets a copy.
    ShortRect b = other;
    EXPECT_EQ(ShortRect::Intersect(R(0, 0, 10, 10), &b), 0);
    // The raw edges for the first case would be left 11 and right 10; the result is the one fixed
    // empty value instead of such leftovers.
    EXPECT_EQ(b, ShortRect::Empty());
    EXPECT_EQ(b.left, 32767);
    EXPECT_EQ(b.bottom, -32768);
  }
  ShortRect b = R(0, 0, 10, 10);
  EXPECT_EQ(ShortRect::Intersect(ShortRect::Empty(), &b), 0);
  EXPECT_EQ(b, ShortRect::Empty());
}

TEST(GeometryRect, OverlapAndContainmentIncludeTheEdges) {
  const ShortRect a = R(0, 0, 10, 10);
  // Only the corner point (10, 10) is common, and that is enough.
  EXPECT_TRUE(ShortRect::Overlaps(a, R(10, 10, 20, 20)));
  EXPECT_FALSE(ShortRect::Overlaps(a, R(11, 0, 20, 10)));
  EXPECT_FALSE(ShortRect::Overlaps(a, R(0, -10, 10, -1)));
  EXPECT_TRUE(ShortRect::Overlaps(a, R(2, 2, 3, 3)));
  // An inverted (empty) rectangle overlaps nothing, even inside a.
  EXPECT_FALSE(ShortRect::Overlaps(a, R(6, 2, 4, 8)));
  EXPECT_FALSE(ShortRect::Overlaps(ShortRect::Empty(), ShortRect::Everything()));

  EXPECT_TRUE(ShortRect::ContainsPoint(a, 0, 0));
  EXPECT_TRUE(ShortRect::ContainsPoint(a, 10, 10));
  EXPECT_FALSE(ShortRect::ContainsPoint(a, 11, 5));
  EXPECT_FALSE(ShortRect::ContainsPoint(a, 5, -1));
  EXPECT_FALSE(ShortRect::ContainsPoint(ShortRect::Empty(), 0, 0));
}

TEST(GeometryRect, InsetSaturatesAtTheSixteenBitLimits) {
  ShortRect a = R(0, 0, 100, 50);
  ShortRect::InsetSaturating(&a, 5, 10);  // dy first, then dx
  EXPECT_EQ(a, R(10, 5, 90, 45));
  // Negative amounts grow the rectangle and here undo the inset exactly, as no edge reached a
  // limit.
  ShortRect::InsetSaturating(&a, -5, -10);
  EXPECT_EQ(a, R(0, 0, 100, 50));

  ShortRect big = R(-32000, -32000, 32000, 32000);
  // -32000 - 1000 = -33000 stops at -32768, and 33000 stops at 32767, instead of wrapping round.
  ShortRect::InsetSaturating(&big, -1000, -1000);
  EXPECT_EQ(big, R(-32768, -32768, 32767, 32767));
  // Sums such as -32768 + INT32_MIN do not even fit 32 bits, yet must still saturate. The huge dy
  // pushes top and bottom past each other, leaving the rectangle inverted.
  ShortRect::InsetSaturating(&big, INT32_MAX, INT32_MIN);
  EXPECT_EQ(big, R(-32768, 32767, 32767, -32768));
}

}  // namespace
}  // namespace vel
