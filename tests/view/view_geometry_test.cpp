/*
 * Checks the arithmetic that carries points and rectangles between sketch and window coordinates,
 * and the mapping from a cursor kind to its picture. Going to the window multiplies by the scale
 * and then subtracts the scroll; coming back adds the scroll and then divides by the scale. Both
 * directions stop at ±30000, which still fits the 16-bit coordinates.
 */
#include "view/view_geometry.h"

#include <gtest/gtest.h>

#include <limits>

#include "view/cursor_shapes.h"

namespace vel {
namespace {

TEST(ViewGeometry, ConversionsRoundAndClamp) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ViewGeometry view;
    int16_t sketch;
    int32_t client;  // the sketch value on the screen, x and y alike
  } cases[] = {
      {{1.0, 1.0, 0, 0}, 100, 100},
      {{1.0, 1.0, 40, 40}, 100, 60},
      {{1.5, 1.5, 0, 0}, 3, 5},    // 4.5 rounds up
      {{1.5, 1.5, 0, 0}, -3, -4},  // -4.5 rounds up too: floor(v + 0.5)
      {{2.0, 2.0, 0, 0}, 20000, 30000},
      {{2.0, 2.0, 0, 0}, -20000, -30000},
      {{1.0, 1.0, -20000, -20000}, 20000, 30000},
      {{0.0, 0.0, 0, 0}, 77, 77},  // a missing scale shows one pixel per unit
      {{nan, nan, 0, 0}, 77, 77},
  };
  for (const Case& c : cases) {
    const QPoint p = SketchToClientPoint(c.view, ScreenPoint{c.sketch, c.sketch});
    EXPECT_EQ(p, QPoint(c.client, c.client)) << c.sketch << " at scale " << c.view.scaleX;
    // All four edges get the same value, so the rectangle must round and clamp exactly as the
    // point did: 3 at scale 1.5 is 5 in both. One x edge and one y edge are compared.
    const ShortRect r =
        SketchToClientRect(c.view, ShortRect{c.sketch, c.sketch, c.sketch, c.sketch});
    EXPECT_EQ(r.left, c.client);
    EXPECT_EQ(r.bottom, c.client);
  }
}

TEST(ViewGeometry, ClientToSketchDividesByTheScaleAndClamps) {
  // (10 + 10) / 2 = 10 across and (20 + 20) / 4 = 10 down; the unequal scales and scrolls would
  // expose a mix-up of the axes.
  EXPECT_EQ(ClientToSketchPoint({2.0, 4.0, 10, 20}, QPoint(10, 20)).x, 10);
  EXPECT_EQ(ClientToSketchPoint({2.0, 4.0, 10, 20}, QPoint(10, 20)).y, 10);
  // 100 + 29990 = 30090 passes the limit and stops at 30000.
  EXPECT_EQ(ClientToSketchPoint({1.0, 1.0, 29990, -29990}, QPoint(100, -100)).x, 30000);
  EXPECT_EQ(ClientToSketchPoint({1.0, 1.0, 29990, -29990}, QPoint(100, -100)).y, -30000);
  const ShortRect r = ClientToSketchRect({0.5, 0.5, 0, 0}, ShortRect{0, 0, 400, 300});
  EXPECT_EQ(r, (ShortRect{0, 0, 800, 600}));
  EXPECT_EQ(ClampViewCoord(1e300), 30000);
  EXPECT_EQ(ClampViewCoord(-1e300), -30000);
}

TEST(ViewGeometry, CursorKindsMapToTheirPictures) {
  struct Case {
    int32_t kind;
    int32_t resource;
  } cases[] = {{0, 162},
               {20, 162},
               {1, 161},
               {33, 161},
               {2, 163},
               {17, 163},
               {31, 149},
               {8, 188},
               {11, 166},
               {12, kSystemIBeam},
               {13, kSystemIBeam},
               {14, 189},
               {19, 1382},
               {25, 315},
               {28, 298},
               {30, 299},
               {34, 292},
               {35, kSystemSizeWE},
               {36, kSystemSizeNS},
               {37, kSystemArrow},
               {-1, kSystemArrow}};
  for (const Case& c : cases) EXPECT_EQ(CursorResourceForKind(c.kind), c.resource) << c.kind;
  EXPECT_EQ(CursorForKind(12).shape(), Qt::IBeamCursor);
  // A kind with no picture of its own falls back to the arrow.
  EXPECT_EQ(CursorForKind(99).shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vel
