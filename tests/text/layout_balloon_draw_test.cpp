// Balloons drawn on a picture: the golden picture of a balloon with its
// tail, the shadow kept beside the balloon, the fade, and a bad placement
// drawing only the text.
#include <gtest/gtest.h>

#include "golden_compare.h"
#include "layout_fixture.h"
#include "text/info_balloon.h"
#include "text/info_balloon_draw.h"

namespace vel {
namespace {

using testing_text::LayoutFixture;
using testing_text::Tree;

class BalloonDraw : public LayoutFixture {
 protected:
  // A balloon for the text in the placement, its target placed so that it
  // fits the picture.
  void Draw(Tree* t, int32_t placement, bool tailShown = true, int32_t badPlacement = -1) {
    state.style.size = 13;
    *t = Laid(u"<H<T'AB = 3.21 cm'>>");
    ASSERT_TRUE(*t);
    BalloonShape shape;
    const int32_t w = (*t)->width + (*t)->overhang;
    const int32_t h = (*t)->ascent + (*t)->descent;
    ASSERT_TRUE(ComputeBalloonShape(&shape, placement, w, h, true));
    const int16_t targetX = placement % 2 == 0 ? 20 : 200;
    const int16_t targetY = placement < 2 ? 50 : 4;
    ShortRect box = shape.box;
    box.left = static_cast<int16_t>(box.left + targetX);
    box.right = static_cast<int16_t>(box.right + targetX);
    box.top = static_cast<int16_t>(box.top + targetY);
    box.bottom = static_cast<int16_t>(box.bottom + targetY);
    state.x = static_cast<int16_t>(targetX + shape.textX);
    state.baseline = static_cast<int16_t>(targetY + shape.textY + (*t)->ascent);
    DrawBalloon(box, badPlacement >= 0 ? badPlacement : placement, &context, t->get(), &state, true,
                tailShown);
    boxDrawn = box;
    dc.Finish();
  }
  QColor At(int x, int y) { return image.pixelColor(x, y); }

  ShortRect boxDrawn;
};

TEST_F(BalloonDraw, MatchesTheReferencePicture) {
  Tree t;
  Draw(&t, 0);
  EXPECT_EQ(context.mode, kModeDevice) << "the drawing mode is put back";
  testing::CompareWithReference(image, VELORA_TEXT_GOLDEN_DIR, "balloon_above_right");
}

TEST_F(BalloonDraw, ShadowLiesBesideTheBalloonAndTheFillInside) {
  Tree t;
  Draw(&t, 2);
  // Body of placement 2 with its tail: top edge 10 below the box top.
  const int right = boxDrawn.right - 6;
  const int bottom = boxDrawn.bottom - 4;
  const QColor fill = At(right - 3, bottom - 2);
  EXPECT_EQ(fill.red(), 237);
  EXPECT_EQ(fill.blue(), 249);
  // Right of the body in the shadow's band: darker than the white page.
  EXPECT_LT(At(right + 3, (boxDrawn.top + 10 + bottom) / 2).lightness(), 255);
  // Left of the body, where the shadow does not reach: white.
  EXPECT_EQ(At(boxDrawn.left - 2, (boxDrawn.top + 10 + bottom) / 2), QColor(Qt::white));
  // The tail rises from the top edge toward the body's left corner.
  EXPECT_EQ(At(boxDrawn.left + 14, boxDrawn.top + 7).red(), 237);
  EXPECT_EQ(At(boxDrawn.left + 24, boxDrawn.top + 7), QColor(Qt::white));
}

TEST_F(BalloonDraw, AHalfFadedBalloonShowsNoShadowThroughItsFill) {
  Tree t;
  state.opacity = 0.5f;
  Draw(&t, 3);
  // Inside the body, where the offset shadow lies under the fill: the
  // fill blended over white alone.
  const QColor c = At(boxDrawn.right - 9, boxDrawn.bottom - 6);
  EXPECT_NEAR(c.red(), 246, 1);
  EXPECT_NEAR(c.blue(), 252, 1);
}

TEST_F(BalloonDraw, ATransparentTextDrawsNoBalloon) {
  Tree t;
  state.opacity = 0;
  Draw(&t, 1);
  for (int y = boxDrawn.top; y < boxDrawn.bottom; ++y) {
    for (int x = boxDrawn.left; x < boxDrawn.right; ++x) {
      ASSERT_EQ(At(x, y), QColor(Qt::white)) << x << "," << y;
    }
  }
}

TEST_F(BalloonDraw, ABadPlacementDrawsOnlyTheText) {
  Tree t;
  Draw(&t, 0, true, 4);
  EXPECT_EQ(At(boxDrawn.right - 8, boxDrawn.bottom - 16), QColor(Qt::white)) << "no fill";
  EXPECT_GT(InkPixels(boxDrawn.left, boxDrawn.top, boxDrawn.right, boxDrawn.bottom), 10);
}

}  // namespace
}  // namespace vel
