#include "render/layer_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vel {
namespace {

uint8_t* LayerAt(LayerBuffer& b, int x, int y) {
  return b.bitmap->Bits() + static_cast<size_t>(y) * b.bitmap->Stride() +
         static_cast<size_t>(x) * 4;
}

void Opaque(LayerBuffer& b, int x, int y) {
  std::memset(LayerAt(b, x, y), 255, 4);
}

TEST(RenderLayerBuffer, ScrollMovesPixelsAndOrigin) {
  LayerBuffer b;
  b.EnsureCovers(0, 0, 100, 100);
  ASSERT_TRUE(b.bitmap);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) Opaque(b, x, y);
  }
  std::memset(LayerAt(b, 50, 50), 7, 4);
  ScrollViewBackground(&b, 10, 0);
  EXPECT_EQ(b.area.x(), 10);
  EXPECT_EQ(LayerAt(b, 40, 50)[0], 7);
  for (int y = 0; y < 100; ++y) {
    EXPECT_EQ(LayerAt(b, 89, y)[3], 255) << y;
    EXPECT_EQ(LayerAt(b, 90, y)[3], 0) << y;
    EXPECT_EQ(LayerAt(b, 99, y)[3], 0) << y;
  }
  ScrollViewBackground(&b, 0, -5);
  EXPECT_EQ(b.area.y(), -5);
  EXPECT_EQ(LayerAt(b, 40, 55)[0], 7);
  EXPECT_EQ(LayerAt(b, 40, 4)[3], 0);
  EXPECT_EQ(LayerAt(b, 40, 5)[3], 255);
  // A scroll of the full width only moves the origin.
  ScrollViewBackground(&b, 100, 0);
  EXPECT_EQ(b.area.x(), 110);
  EXPECT_EQ(LayerAt(b, 40, 55)[0], 7);
}

TEST(RenderLayerBuffer, FadeScalesEveryNonZeroByteOfTheDirtyPart) {
  LayerBuffer b;
  b.EnsureCovers(0, 0, 10, 10);
  Opaque(b, 2, 2);
  Opaque(b, 8, 8);
  b.AddDirty(QRect(0, 0, 5, 5));
  b.Fade(0.9375);
  EXPECT_EQ(LayerAt(b, 2, 2)[3], 239);
  EXPECT_EQ(LayerAt(b, 2, 2)[0], 239);
  EXPECT_EQ(LayerAt(b, 8, 8)[3], 255);  // outside the dirty part
  EXPECT_EQ(LayerAt(b, 3, 3)[3], 0);
}

TEST(RenderLayerBuffer, CoveringKeepsOrDropsDrawing) {
  LayerBuffer b;
  b.EnsureCovers(0, 0, 100, 100);
  Opaque(b, 60, 10);
  uint8_t* const before = b.bitmap->Bits();
  b.EnsureCovers(10, 10, 60, 60);  // inside: nothing changes
  EXPECT_EQ(b.bitmap->Bits(), before);
  // Over half of it and taller: the union, drawing kept at its place.
  b.EnsureCovers(50, -50, 100, 150);
  EXPECT_EQ(b.area, (QRect(0, -50, 100, 200)));
  EXPECT_EQ(LayerAt(b, 60, 60)[3], 255);
  // A union larger than both each way: the requested area, keeping what
  // falls inside it.
  b.EnsureCovers(50, 0, 150, 100);
  EXPECT_EQ(b.area, (QRect(50, 0, 100, 100)));
  EXPECT_EQ(LayerAt(b, 10, 10)[3], 255);
  // Far away: a fresh bitmap of the requested area.
  b.EnsureCovers(1000, 1000, 1100, 1100);
  EXPECT_EQ(b.area, (QRect(1000, 1000, 100, 100)));
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) ASSERT_EQ(LayerAt(b, x, y)[3], 0);
  }
  // Impossible sizes leave the buffer as it was.
  b.EnsureCovers(0, 0, -5, 10);
  b.EnsureCovers(0, 0, 1 << 20, 1 << 20);
  EXPECT_EQ(b.area, (QRect(1000, 1000, 100, 100)));
}

TEST(RenderLayerBuffer, DirtyRectangle) {
  LayerBuffer b;
  b.AddDirty(QRect(5, 5, 0, 10));
  EXPECT_EQ(b.dirty, QRect());
  b.AddDirty(QRect(5, 5, 10, 10));
  b.AddDirty(QRect(0, 0, 0, 0));
  EXPECT_EQ(b.dirty, (QRect(5, 5, 10, 10)));
  b.AddDirty(QRect(20, 0, 5, 5));
  EXPECT_EQ(b.dirty, (QRect(5, 0, 20, 15)));
  // Operations on a buffer without a bitmap only touch rectangles.
  b.Clear();
  b.Fade(0.5);
  ScrollViewBackground(&b, 3, 4);
  EXPECT_EQ(b.area, (QRect(3, 4, 0, 0)));
  EXPECT_EQ(b.CreateGraphics(), nullptr);
}

}  // namespace
}  // namespace vel
