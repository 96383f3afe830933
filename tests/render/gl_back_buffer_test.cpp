// The OpenGL back buffer of transformed pictures: cells rendered into a
// framebuffer read back top row first with premultiplied alpha, no context
// left current; the preference never answers Direct3D.
#include "render/gl_back_buffer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QOpenGLContext>
#include <cstdlib>

#include "constructions/transformed_picture.h"

namespace vel {
namespace {

PictureCell Cell(int16_t left, int16_t top, int16_t right, int16_t bottom, uint32_t colour) {
  PictureCell c{};
  c.valid = 1;
  c.corners[0] = ScreenPoint{left, top};
  c.corners[1] = ScreenPoint{right, top};
  c.corners[2] = ScreenPoint{right, bottom};
  c.corners[3] = ScreenPoint{left, bottom};
  c.colour = colour;
  return c;
}

TEST(GlBackBuffer, CellsReadBackTopRowFirstWithPremultipliedAlpha) {
  if (!GlBackBuffer::Available()) GTEST_SKIP() << "no OpenGL context can be made here";
  // One column of three cells over the frame (100, 200)..(110, 212): opaque
  // red on top, half-transparent blue, then an invalid cell.
  PictureCell cells[3] = {Cell(100, 200, 110, 204, 0xFFFF0000),
                          Cell(100, 204, 110, 208, 0x800000FF),
                          Cell(100, 208, 110, 212, 0xFF00FF00)};
  cells[2].valid = 0;
  ASSERT_TRUE(GlBackBuffer::BeginFrame(ShortRect{100, 200, 110, 212}));
  GlBackBuffer::DrawCellMesh(cells, 1, 3);
  const QImage image = GlBackBuffer::ReadBack();
  GlBackBuffer::EndFrame();
  EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
  ASSERT_FALSE(image.isNull());
  ASSERT_EQ(image.size(), QSize(10, 12));
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(image.pixel(5, 1), 0xFFFF0000u);
  // Read as premultiplied, the translucent blue keeps its full brightness.
  const QColor blue = image.pixelColor(5, 6);
  EXPECT_NEAR(blue.alpha(), 128, 2);
  EXPECT_NEAR(blue.blue(), 255, 2);
  EXPECT_EQ(blue.red(), 0);
  EXPECT_EQ(qAlpha(image.pixel(5, 10)), 0);
  // A frame of another size remakes the framebuffer.
  ASSERT_TRUE(GlBackBuffer::BeginFrame(ShortRect{0, 0, 3, 2}));
  GlBackBuffer::DrawCellMesh(cells, 1, 0);
  EXPECT_EQ(GlBackBuffer::ReadBack().size(), QSize(3, 2));
  GlBackBuffer::EndFrame();
}

TEST(GlBackBuffer, EmptyFrameIsRefused) {
  EXPECT_FALSE(GlBackBuffer::BeginFrame(ShortRect{}));
  EXPECT_FALSE(GlBackBuffer::BeginFrame(ShortRect{5, 5, 5, 9}));
  EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

TEST(GlBackBuffer, AnyAccelerationAskedForIsOpenGL) {
  const int32_t before = AccelerationPreference();
  EXPECT_FALSE(Direct3DAvailable());
  const std::pair<int32_t, int32_t> cases[] = {{kAccelerationNone, kAccelerationNone},
                                               {kAccelerationDirect3D, kAccelerationOpenGL},
                                               {kAccelerationOpenGL, kAccelerationOpenGL}};
  for (const auto& [asked, kept] : cases) {
    SetAccelerationPreference(asked);
    EXPECT_EQ(AccelerationPreference(), kept) << asked;
  }
  SetAccelerationPreference(before);
}

}  // namespace
}  // namespace vel
