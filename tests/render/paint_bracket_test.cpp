/*
 * Checks what reaches the view's buffer between BeginPaint and EndPaint, and in which order. The
 * fixture attaches three layer buffers to the context's overlay slots; tests colour single pixels
 * there or draw through the context, and composite slots in between. Colours overlap on purpose,
 * so the pixel left on top after EndPaint shows which step came last, while nextOverlay shows how
 * far compositing has got.
 */
#include <gtest/gtest.h>

#include "render/output_state.h"
#include "render/render_context.h"
#include "render_test_support.h"

namespace vel {
namespace {

using testing::MakeImage;
using testing::Pixel;
using testing::ViewContext;

// Paints one opaque pixel of a colour into an overlay buffer.
void Mark(LayerBuffer* buffer, int x, int y, QColor colour) {
  // The bitmap starts at the area's corner, so its position is shifted; the dirty rectangle below
  // keeps the unshifted coordinates.
  buffer->bitmap->Image().setPixelColor(x - buffer->area.x(), y - buffer->area.y(), colour);
  buffer->AddDirty(QRect(x, y, 1, 1));
}

struct RenderPaintBracket : ::testing::Test {
  ViewContext view;
  LayerBuffer buffers[3];
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      // Mark dereferences the bitmap, so it has to exist before a test body runs.
      buffers[i].EnsureCovers(0, 0, 100, 100);
      view.context.overlays[static_cast<size_t>(i)].buffer = &buffers[i];
    }
  }
  void FillRectVector(int x, int y, QColor colour) {
    // Whole coordinates are pixel centres: for (10, 10) the rectangle runs from 9.5 to 10.5 each
    // way and fills that one pixel.
    view.context.CurrentGraphics()->FillRectangle(QBrush(colour), QRectF(x - 0.5, y - 0.5, 1, 1));
  }
};

TEST_F(RenderPaintBracket, BeginPaintFillsTheAreaWithinTheClip) {
  const ShortRect area{10, 10, 50, 50};
  // Area and clip share x 10 to 30 and y 10 to 50: (20, 20) lies in both, (35, 20) in the area
  // alone, (5, 5) in the clip alone.
  const ShortRect clip{0, 0, 30, 100};
  view.context.BeginPaint(&area, &clip);
  EXPECT_EQ(view.context.mode, kModeVector);
  view.context.EndPaint();
  EXPECT_EQ(Pixel(view.buffer, 20, 20), QColor(Qt::white));
  EXPECT_EQ(Pixel(view.buffer, 35, 20), QColor(Qt::black));  // clipped away
  EXPECT_EQ(Pixel(view.buffer, 5, 5), QColor(Qt::black));    // outside the area
  // A clip left behind would also cut later drawing on this device context.
  EXPECT_FALSE(view.bufferDc->HasClip());
}

// Traces of layer 1 lie under the objects of layer 1; traces of other
// layers lie over layer 1 and under later layers.
TEST_F(RenderPaintBracket, LayersAndOverlaysCompositeInOrder) {
  Mark(&buffers[0], 10, 10, Qt::red);
  Mark(&buffers[1], 20, 20, Qt::green);
  view.context.BeginPaint(nullptr, nullptr);
  view.context.CompositeBeforeLayer(1, true);
  EXPECT_EQ(view.context.nextOverlay, 1);
  FillRectVector(10, 10, Qt::blue);  // an object of layer 1 over its trace
  FillRectVector(20, 20, Qt::blue);
  // Slot 1 goes down after both blue objects, so (20, 20) turns green while (10, 10) stays blue.
  view.context.CompositeBeforeLayer(2, true);
  EXPECT_EQ(view.context.nextOverlay, 2);
  view.context.CompositeLayers(kCompositeUpToTop);  // already done: nothing
  view.context.EndPaint();
  EXPECT_EQ(Pixel(view.buffer, 10, 10), QColor(Qt::blue));
  EXPECT_EQ(Pixel(view.buffer, 20, 20), QColor(Qt::green));
  EXPECT_EQ(Pixel(view.buffer, 30, 30), QColor(Qt::white));
}

TEST_F(RenderPaintBracket, EachSlotCompositesOncePerPaint) {
  Mark(&buffers[0], 10, 10, Qt::red);
  Mark(&buffers[1], 20, 20, Qt::green);
  view.context.BeginPaint(nullptr, nullptr);
  view.context.CompositeSlots(0);
  FillRectVector(10, 10, Qt::blue);
  // Laying slot 0 down again here would turn (10, 10) back to red.
  view.context.CompositeSlots(1);  // only slot 1
  FillRectVector(20, 20, Qt::blue);
  view.context.CompositeSlots(1);  // nothing
  view.context.EndPaint();
  EXPECT_EQ(Pixel(view.buffer, 10, 10), QColor(Qt::blue));
  EXPECT_EQ(Pixel(view.buffer, 20, 20), QColor(Qt::blue));
}

TEST(RenderPaint, PaintWithoutOverlaysStillAdvances) {
  ViewContext view;
  view.context.BeginPaint(nullptr, nullptr);
  view.context.CompositeSlots(0);
  // A slot without a buffer still counts as done: compositing up to slot 0 leaves 1, up to slot 1
  // leaves 2.
  EXPECT_EQ(view.context.nextOverlay, 1);
  view.context.CompositeSlots(1);
  EXPECT_EQ(view.context.nextOverlay, 2);
  view.context.CompositeSlots(0);  // never backwards
  EXPECT_EQ(view.context.nextOverlay, 2);
  view.context.CompositeBeforeLayer(5, false);
  EXPECT_EQ(view.context.nextOverlay, 2);
  view.context.EndPaint();
  EXPECT_EQ(Pixel(view.buffer, 50, 50), QColor(Qt::white));
}

TEST_F(RenderPaintBracket, OutputCompositingAppliesScaleAndOffset) {
  Mark(&buffers[0], 5, 5, Qt::red);
  OutputState& output = CurrentOutputState();
  output = OutputState{1, 1, 2.0, -3, -3};
  view.context.BeginPaint(nullptr, nullptr);
  view.context.CompositeSlots(0);
  view.context.EndPaint();
  // The output state is reached by reference and outlives the context, so it is reset before other
  // tests paint.
  output = OutputState{};
  // Logical (5, 5) lands at 2 × (5 − 3) = 4 and covers two pixels each way.
  EXPECT_EQ(Pixel(view.buffer, 4, 4), QColor(Qt::red));
  EXPECT_EQ(Pixel(view.buffer, 5, 5), QColor(Qt::red));
  // Scaling without the offset would put the mark here, at 2 × 5 = 10.
  EXPECT_EQ(Pixel(view.buffer, 10, 10), QColor(Qt::white));
  EXPECT_EQ(Pixel(view.buffer, 3, 3), QColor(Qt::white));
}

TEST_F(RenderPaintBracket, TracesGoToTheOverlayOfTheirLayer) {
  view.context.BeginPaint(nullptr, nullptr);
  ASSERT_TRUE(view.context.BeginTraceDrawing(3));
  EXPECT_EQ(view.context.traceFade, kTraceFadeStart);
  FillRectVector(40, 40, Qt::red);
  view.context.EndTraceDrawing();
  // Drawing after the traces must land on the main surface again, not in the overlay.
  EXPECT_EQ(view.context.surface, view.context.mainSurface.get());
  view.context.EndPaint();
  EXPECT_EQ(buffers[1].bitmap->Image().pixelColor(40, 40), QColor(Qt::red));
  EXPECT_EQ(buffers[0].bitmap->Image().pixelColor(40, 40).alpha(), 0);
  EXPECT_EQ(Pixel(view.buffer, 40, 40), QColor(Qt::white));  // not on the main buffer
  view.context.ClearOverlays();
  EXPECT_EQ(buffers[1].bitmap->Image().pixelColor(40, 40).alpha(), 0);
  EXPECT_EQ(view.context.traceFade, 0);
}

// Slot surfaces exist only for buffers with a bitmap.
TEST(RenderPaint, TraceSlotFallback) {
  struct Case {
    bool slot0;
    bool slot1;
    int32_t layer;
    int expected;  // -1: no overlay
  };
  // Layer 1 uses slot 0 or nothing. Other layers prefer slot 1 and fall back to slot 0, as layer 4
  // does when slot 1 has no bitmap.
  const Case cases[] = {
      {false, true, 1, -1}, {false, true, 4, 1}, {true, false, 4, 0},
      {true, true, 1, 0},   {true, true, 4, 1},  {false, false, 4, -1},
  };
  for (const Case& c : cases) {
    ViewContext view;
    LayerBuffer buffers[2];
    if (c.slot0) buffers[0].EnsureCovers(0, 0, 100, 100);
    if (c.slot1) buffers[1].EnsureCovers(0, 0, 100, 100);
    view.context.overlays[0].buffer = &buffers[0];
    view.context.overlays[1].buffer = &buffers[1];
    view.context.BeginPaint(nullptr, nullptr);
    const bool began = view.context.BeginTraceDrawing(c.layer);
    EXPECT_EQ(began, c.expected >= 0) << c.layer << c.slot0 << c.slot1;
    // EndTraceDrawing pairs with a BeginTraceDrawing that returned true; after a refusal there is
    // nothing to end.
    if (began) {
      EXPECT_EQ(view.context.surface,
                view.context.overlays[static_cast<size_t>(c.expected)].surface.get());
      view.context.EndTraceDrawing();
    }
    view.context.EndPaint();
  }
}

}  // namespace
}  // namespace vel
