/*
 * Checks the view's overlay drawing by painting into an in-memory image and reading pixels back,
 * so no window is needed. Each drawing test builds its own ImageContext, draws through its render
 * context and calls Done before looking at the picture. The last test draws nothing and checks
 * only the ring count per flash frame.
 */
#include "view/overlay_drawing.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "render/device_context.h"
#include "render/paint_resource.h"
#include "render/render_context.h"

namespace vel {
namespace {

// Member order matters: dc takes the address of image, and context is set up on dc. The destructor
// frees the context's surface while both still exist.
struct ImageContext {
  QImage image{120, 120, QImage::Format_ARGB32_Premultiplied};
  DeviceContext dc{&image};
  RenderContext context;
  ImageContext() {
    image.fill(Qt::white);
    InitDrawContext(&context, &dc);
    context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 255)));
  }
  ~ImageContext() { FreeDrawContextSurface(&context); }
  // Returns the live image, not a snapshot; copy it if more drawing follows.
  const QImage& Done() {
    dc.Finish();
    return image;
  }
};

TEST(ViewOverlays, XorRingsDrawnTwiceRestoreThePicture) {
  for (bool ellipses : {false, true}) {
    ImageContext target;
    // Gives the rings two backgrounds: the third spans about 38 to 72, past the block's edge at 70
    // onto white.
    target.dc.FillRect(ShortRect{30, 30, 70, 70}, Rgb(200, 40, 40));
    target.dc.Finish();
    const QImage before = target.image.copy();
    target.dc.SelectObject(StockBlackPen());
    target.dc.SelectObject(StockNullBrush());
    const ShortRect mark{50, 50, 60, 60};
    DrawXorRings(mark, &target.context, 3, ellipses);
    const QImage once = target.Done().copy();
    EXPECT_NE(once, before) << ellipses;
    // The third ring lies 12 pixels out: its left edge crosses the row of the centre.
    EXPECT_NE(once.pixelColor(38, 55), before.pixelColor(38, 55)) << ellipses;
    EXPECT_EQ(once.pixelColor(5, 5), before.pixelColor(5, 5));
    DrawXorRings(mark, &target.context, 3, ellipses);
    EXPECT_EQ(target.Done(), before) << ellipses;
  }
}

TEST(ViewOverlays, SelectionMarqueeTintsItsAreaOnly) {
  ImageContext target;
  DrawSelectionMarquee(ShortRect{20, 20, 80, 60}, &target.context);
  const QImage& image = target.Done();
  EXPECT_NE(image.pixelColor(50, 40), QColor(Qt::white));
  EXPECT_GT(image.pixelColor(50, 40).red(), 200);  // a faint tint, not ink
  EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::white));
  // Empty area and null context need only return; no pixels are checked afterwards.
  DrawSelectionMarquee(ShortRect::Empty(), &target.context);
  DrawSelectionMarquee(ShortRect{20, 20, 80, 60}, nullptr);
}

TEST(ViewOverlays, TextBoxFrameGripIsAnInkSquare) {
  ImageContext target;
  target.context.SetColorScheme(SketchColorScheme(Rgb(255, 255, 255), Rgb(0, 0, 255)));
  DrawTextBoxFrame(ShortRect{20, 20, 80, 60}, &target.context, true);
  const QImage& image = target.Done();
  // Three pixels in from the frame's bottom right corner (80, 60).
  EXPECT_EQ(image.pixelColor(77, 57), ToQColor(target.context.ink));
  EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));
  EXPECT_EQ(target.context.mode, kModeDevice);  // the mode found is restored
}

TEST(ViewOverlays, FlashRingsRiseToThePeakAndFall) {
  std::vector<int32_t> slow;
  for (int32_t f = 1; f <= MarkFlashFrames(0); ++f) {
    slow.push_back(MarkFlashRings(f, MarkFlashFrames(0), MarkFlashPeak(0)));
  }
  // Ten frames with peak 5: frames 5 and 6 both show five rings.
  EXPECT_EQ(slow, (std::vector<int32_t>{1, 2, 3, 4, 5, 5, 4, 3, 2, 1}));
  std::vector<int32_t> quick;
  for (int32_t f = 1; f <= MarkFlashFrames(22); ++f) {
    quick.push_back(MarkFlashRings(f, MarkFlashFrames(22), MarkFlashPeak(22)));
  }
  EXPECT_EQ(quick, (std::vector<int32_t>{1, 2, 3, 3, 2, 1}));
}

}  // namespace
}  // namespace vel
