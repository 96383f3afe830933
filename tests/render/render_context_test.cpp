/*
 * Checks how a render context moves between having no surface, device form and vector form, and
 * what it holds in each. In device form hdc points at the borrowed device context; in vector form
 * it is null and the graphics has the device context back. HDC drawing, painting and acquiring a
 * context come in pairs of calls, and the closing call must bring back the state found at the
 * opening one. Other checks compare the pixels of the two forms and the comments recorded in a
 * picture.
 */
#include "render/render_context.h"

#include <gtest/gtest.h>

#include "engine/services/modules.h"
#include "render/drawing_host.h"
#include "render/measuring_context.h"
#include "render/print_target.h"
#include "render/shape_primitives.h"
#include "render_test_support.h"

namespace vel {
namespace {

using testing::CountPartialPixels;
using testing::MakeImage;
using testing::ViewContext;

TEST(RenderDrawContext, ModeSwitchTakesTheDeviceContextOnce) {
  QImage image = MakeImage(10, 10);
  DeviceContext dc(&image);
  RenderContext context;
  InitDrawContext(&context, &dc);
  EXPECT_EQ(context.mode, kModeDevice);
  ASSERT_NE(context.hdc, nullptr);
  // Mode 1 again: no second take (which the graphics would refuse).
  EXPECT_EQ(context.SetDrawingMode(kModeDevice), kModeDevice);
  EXPECT_NE(context.hdc, nullptr);
  EXPECT_EQ(context.CurrentGraphics()->lastStatus, kGpOk);
  // SetDrawingMode returns the mode that was in force before the call, so a caller can hand it
  // back later to restore it.
  EXPECT_EQ(context.SetDrawingMode(kModeVector), kModeDevice);
  EXPECT_EQ(context.hdc, nullptr);
  EXPECT_EQ(context.SetDrawingMode(kModeVector), kModeVector);
  EXPECT_EQ(context.mode, kModeVector);
  EXPECT_FALSE(context.CurrentGraphics()->DcLent());
  FreeDrawContextSurface(&context);
  EXPECT_EQ(context.mode, kModeNoSurface);
  EXPECT_EQ(context.surface, nullptr);
  // Without a surface there is nothing to switch.
  EXPECT_EQ(context.SetDrawingMode(kModeDevice), kModeNoSurface);
  EXPECT_EQ(context.mode, kModeNoSurface);
}

TEST(RenderDrawContext, EngineFormsMapOntoTheModes) {
  QImage image = MakeImage(10, 10);
  DeviceContext dc(&image);
  RenderContext context;
  InitDrawContext(&context, &dc);
  // The engine sees the context through its base class, where SetMode takes and returns the
  // engine's own form values while the context's mode changes underneath.
  DrawContext* engineView = &context;
  EXPECT_EQ(engineView->SetMode(kDrawFormVector), kDrawFormDevice);
  EXPECT_EQ(context.mode, kModeVector);
  EXPECT_EQ(engineView->SetMode(kDrawFormDevice), kDrawFormVector);
  EXPECT_EQ(context.mode, kModeDevice);
  context.target = TargetKind::kBitmap;
  // The target kind alone moves the value across the layer threshold: a bitmap stays below it, a
  // printer reaches it.
  EXPECT_LT(engineView->DrawingMode(), kDrawingModeWithLayers);
  context.target = TargetKind::kPrinter;
  EXPECT_GE(engineView->DrawingMode(), kDrawingModeWithLayers);
}

TEST(RenderDrawContext, HdcDrawingOnABareContextLeavesNoSurface) {
  ViewContext view;
  RenderContext& context = view.context;
  // The depth is compared with its value before the calls, so the check does not depend on the
  // stack being empty.
  const int32_t depth = DrawModeStackDepth();
  context.BeginHdcDrawing();
  EXPECT_EQ(context.mode, kModeDevice);
  // Without BeginPaint there is no surface yet, so one is made for the time being over the
  // window's device context, not the buffer's. EndHdcDrawing removes it but leaves windowDc set.
  EXPECT_EQ(context.hdc, view.windowDc.get());
  context.EndHdcDrawing();
  EXPECT_EQ(context.mode, kModeNoSurface);
  EXPECT_EQ(context.surface, nullptr);
  EXPECT_EQ(context.hdc, nullptr);
  EXPECT_EQ(context.windowDc, view.windowDc.get());
  EXPECT_EQ(DrawModeStackDepth(), depth);
}

TEST(RenderDrawContext, HdcDrawingRestoresTheVectorForm) {
  ViewContext view;
  view.context.BeginPaint(nullptr, nullptr);
  ASSERT_EQ(view.context.mode, kModeVector);
  view.context.BeginHdcDrawing();
  EXPECT_EQ(view.context.mode, kModeDevice);
  {
    // The guard is nested in HDC drawing that is already under way. Leaving its scope must keep
    // device form, because only the outer EndHdcDrawing may return to vector form.
    HdcModeGuard guard(&view.context);
    EXPECT_EQ(view.context.mode, kModeDevice);
  }
  EXPECT_EQ(view.context.mode, kModeDevice);
  view.context.EndHdcDrawing();
  EXPECT_EQ(view.context.mode, kModeVector);
  view.context.EndPaint();
  EXPECT_EQ(view.context.mode, kModeNoSurface);
}

// The device form draws hard pixels; the vector form antialiases.
TEST(RenderDrawContext, DeviceFormIsAlignedVectorFormIsAntialiased) {
  QImage deviceImage = MakeImage(40, 40);
  QImage vectorImage = MakeImage(40, 40);
  {
    DeviceContext dc(&deviceImage);
    RenderContext context;
    InitDrawContext(&context, &dc);
    context.hdc->SelectObject(MakeSolidPen(1, Rgb(0, 0, 0)));
    context.hdc->MoveTo(2, 3);
    context.hdc->LineTo(37, 30);
    FreeDrawContextSurface(&context);
  }
  {
    DeviceContext dc(&vectorImage);
    RenderContext context;
    InitDrawContext(&context, &dc);
    context.SetDrawingMode(kModeVector);
    context.clipRect = ShortRect{0, 0, 40, 40};
    QPen pen;
    CreateStylePen(0xFF000000u, &pen, 2, 1.0);
    DrawClippedLine(&context, QPointF(2, 3), QPointF(37, 30), pen);
    FreeDrawContextSurface(&context);
  }
  // Black on white leaves red at 0 or 255 for hard pixels. The slanted line gives antialiasing
  // plenty of edge pixels in between, hence more than 10 in the other image.
  EXPECT_EQ(CountPartialPixels(deviceImage), 0);
  EXPECT_GT(CountPartialPixels(vectorImage), 10);
}

TEST(RenderDrawContext, MeasuringWhileTheViewPaintsUsesTheDesktop) {
  ViewContext local;
  struct ActiveView final : DrawingHost {
    explicit ActiveView(RenderContext* context) : context(context) {}
    RenderContext* ActiveViewContext() override { return context; }
    RenderContext* context;
  } host(&local.context);
  ProgramModules().Service<DrawingHost>().Install(&host);
  // With no context passed in, the idle view's own context is borrowed in vector form, and
  // releasing it frees the surface made for the loan.
  RenderContext* idle = AcquireDrawContext(nullptr);
  EXPECT_EQ(idle, &local.context);
  EXPECT_EQ(idle->mode, kModeVector);
  ReleaseDrawContext(idle);
  EXPECT_EQ(local.context.surface, nullptr);

  local.context.BeginPaint(nullptr, nullptr);
  // The view's context now has a paint in progress, so measuring goes to the desktop context and
  // leaves the paint undisturbed.
  RenderContext* painting = AcquireDrawContext(nullptr);
  EXPECT_EQ(painting, DesktopMeasuringContext());
  EXPECT_NE(painting->surface, nullptr);
  ReleaseDrawContext(painting);
  EXPECT_EQ(painting->surface, nullptr);
  local.context.EndPaint();

  RenderContext mine;
  // A context supplied by the caller is returned as it is, even with a view installed.
  EXPECT_EQ(AcquireDrawContext(&mine), &mine);
}

TEST(RenderDrawContext, GroupCommentsBracketObjectsInPictures) {
  PictureTarget picture;
  DrawContext* engineView = picture.Context();
  engineView->BeginClipGroup(ShortRect{1, 2, 300, -4});
  engineView->EndClipGroup();
  const auto& comments = picture.Device()->Comments();
  ASSERT_EQ(comments.size(), 2u);
  // The rectangle's values are widened to 32 bits and written low byte first: 300 is 44 + 1 × 256,
  // giving 44, 1, 0, 0, and -4 gives 252, 255, 255, 255 with its sign kept.
  const std::vector<uint8_t> begin = {'G', 'D', 'I', 'C', 2, 0, 0,   0,   1,   0,   0, 0, 2, 0,
                                      0,   0,   44,  1,   0, 0, 252, 255, 255, 255, 0, 0, 0, 0};
  EXPECT_EQ(comments[0], begin);
  const std::vector<uint8_t> end = {'G', 'D', 'I', 'C', 3, 0, 0, 0};
  EXPECT_EQ(comments[1], end);
  // Writing the comments must leave device form in place, since the fill that follows draws
  // through hdc.
  EXPECT_EQ(picture.Context()->mode, kModeDevice);
  picture.Context()->hdc->FillRect(ShortRect{0, 0, 10, 10}, Rgb(255, 0, 0));
  picture.Finish();
  EXPECT_GT(picture.Picture().size(), 0u);
}

}  // namespace
}  // namespace vel
