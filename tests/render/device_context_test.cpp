/*
 * Draws lines, fills and outlines through a device context on small images, compares single
 * pixels, and measures text without drawing it. Tests that read pixels call Finish first, so that
 * painting has ended by then. Together they fix the half-open pixel rules, the undoing of saved
 * state, the origin shift and the behaviour on an image that cannot be painted.
 */
#include "render/device_context.h"

#include <gtest/gtest.h>

#include "render_test_support.h"

namespace vel {
namespace {

using testing::MakeImage;
using testing::Pixel;

TEST(RenderDeviceContext, LinesArePixelAlignedAndLeaveOutTheEndPixel) {
  QImage image = MakeImage(20, 20);
  DeviceContext dc(&image);
  dc.SelectObject(MakeSolidPen(1, Rgb(0, 0, 0)));
  dc.MoveTo(2, 5);
  dc.LineTo(12, 5);
  dc.Finish();
  for (int x = 2; x < 12; ++x) EXPECT_EQ(Pixel(image, x, 5), QColor(Qt::black)) << x;
  EXPECT_EQ(Pixel(image, 12, 5), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 1, 5), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 5, 4), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 5, 6), QColor(Qt::white));
}

TEST(RenderDeviceContext, FillAndRectangleExcludeRightAndBottom) {
  QImage image = MakeImage(20, 20);
  DeviceContext dc(&image);
  dc.FillRect(ShortRect{2, 2, 6, 6}, Rgb(255, 0, 0));
  dc.SelectObject(MakeSolidBrush(Rgb(0, 255, 0)));
  dc.Rectangle(ShortRect{10, 10, 15, 15});
  dc.Finish();
  EXPECT_EQ(Pixel(image, 5, 5), QColor(Qt::red));
  EXPECT_EQ(Pixel(image, 6, 5), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 5, 6), QColor(Qt::white));
  EXPECT_EQ(Pixel(image, 10, 10), QColor(Qt::black));  // outline
  // With right and bottom excluded at 15, the outline's last row and column are 14.
  EXPECT_EQ(Pixel(image, 14, 14), QColor(Qt::black));
  EXPECT_EQ(Pixel(image, 12, 12), QColor(Qt::green));  // fill
  EXPECT_EQ(Pixel(image, 15, 15), QColor(Qt::white));
}

TEST(RenderDeviceContext, ClipAndSaveStack) {
  QImage image = MakeImage(20, 20);
  DeviceContext dc(&image);
  const int32_t saved = dc.SaveDC();
  const ShortRect clip{0, 0, 10, 20};
  dc.SelectClipRect(&clip);
  dc.SetTextColor(Rgb(1, 2, 3));
  dc.FillRect(ShortRect{0, 0, 20, 20}, Rgb(0, 0, 255));
  EXPECT_TRUE(dc.RestoreDC(saved));
  // The clip and the text colour were both set after SaveDC, so one restore must undo both; the
  // blue fill stays, cut at column 10.
  EXPECT_FALSE(dc.HasClip());
  EXPECT_EQ(dc.TextColor(), 0u);
  EXPECT_FALSE(dc.RestoreDC(-1));  // nothing saved any more
  EXPECT_FALSE(dc.RestoreDC(7));
  dc.Finish();
  EXPECT_EQ(Pixel(image, 9, 9), QColor(Qt::blue));
  EXPECT_EQ(Pixel(image, 10, 9), QColor(Qt::white));
}

TEST(RenderDeviceContext, WindowOriginMapsLogicalCoordinates) {
  QImage image = MakeImage(20, 20);
  DeviceContext dc(&image);
  dc.SetWindowOrg(100, 200);
  // With the origin at (100, 200), logical (105, 205) lands on device pixel (105 − 100, 205 − 200)
  // = (5, 5).
  dc.FillRect(ShortRect{105, 205, 106, 206}, Rgb(255, 0, 0));
  dc.Finish();
  EXPECT_EQ(Pixel(image, 5, 5), QColor(Qt::red));
}

TEST(RenderDeviceContext, FitCountsCharactersThatFitEntirely) {
  QImage image = MakeImage(4, 4);
  DeviceContext dc(&image);
  int32_t width = 0;
  ASSERT_TRUE(dc.GetTextExtent(QStringLiteral("MMMM"), &width, nullptr));
  ASSERT_GT(width, 8);
  int32_t fit = -1;
  std::vector<int32_t> extents;
  dc.GetTextExtentEx(QStringLiteral("MMMM"), 100000, &fit, &extents);
  EXPECT_EQ(fit, 4);
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_EQ(extents[3], width);
  // extents[1] is the width of the first two characters: a limit of exactly that still fits both,
  // and one unit less leaves only the first.
  dc.GetTextExtentEx(QStringLiteral("MMMM"), extents[1], &fit, nullptr);
  EXPECT_EQ(fit, 2);
  dc.GetTextExtentEx(QStringLiteral("MMMM"), extents[1] - 1, &fit, nullptr);
  EXPECT_EQ(fit, 1);
  dc.GetTextExtentEx(QString(), 10, &fit, &extents);
  EXPECT_EQ(fit, 0);
}

TEST(RenderDeviceContext, UnpaintableDeviceDrawsNothingAndDoesNotCrash) {
  // A null QImage has no pixels to paint on, so the calls must return quietly and there is no
  // painter.
  QImage null;
  DeviceContext dc(&null);
  dc.FillRect(ShortRect{0, 0, 5, 5}, 0);
  dc.MoveTo(0, 0);
  dc.LineTo(5, 5);
  dc.TextOut(0, 0, QStringLiteral("x"));
  EXPECT_EQ(dc.Painter(), nullptr);
}

}  // namespace
}  // namespace vel
