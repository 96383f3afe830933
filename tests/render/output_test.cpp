/*
 * Checks how a sketch measured in screen units is scaled, split into pages and drawn on a printing
 * device. An OutputRecord carries the device resolution and page size in; ComputeOutputScale adds
 * the margin and page size in sketch units and puts the scale into the shared output state. Page
 * counts and page rectangles are then taken from that record, so the scale has to be computed
 * again after a change to the settings. The output state and line metrics outlive a single test,
 * which is why the fixture sets a known state before each one and restores screen scaling
 * afterwards.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "constructions/style_metrics.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"
#include "render/output_pages.h"
#include "render/output_state.h"
#include "render/print_target.h"
#include "render/render_services.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// The output works on the sketch it is given, which is not made current.
struct RenderOutputScaling : ::testing::Test {
  Sketch* sketch = nullptr;
  OutputRecord settings;
  void SetUp() override {
    sketch = CreateSketch(nullptr, ProgramModules());
    ASSERT_NE(sketch, nullptr);
    SetScreenPixelsPerInch(96);
    settings.Init();
    settings.dpi = 600;
    // At 600 dots per inch this is a page of 8 by 11 inches.
    settings.pageWidth = 4800;
    settings.pageHeight = 6600;
    sketch->extent = ShortRect{0, 0, 400, 300};
    CurrentOutputState() = OutputState{1, 1, 1.0, 0, 0};
  }
  void TearDown() override {
    // Takes the sketch as an argument, so it has to run before the sketch is destroyed.
    RestoreScreenScaling(sketch);
    DestroySketch(sketch);
  }
};

TEST_F(RenderOutputScaling, ScaleFollowsTheDeviceResolution) {
  ComputeOutputScale(&settings, sketch);
  // The device has 600 pixels per inch and the screen 96, and 600 / 96 = 6.25.
  EXPECT_DOUBLE_EQ(CurrentOutputState().scale, 6.25);
  EXPECT_FLOAT_EQ(LineMetrics(1).penWidth, 6.25f);
  // A quarter inch: 150 device pixels, 24 sketch units.
  EXPECT_EQ(settings.margin, 24);
  // 4800 / 6.25 = 768 and 6600 / 6.25 = 1056. The margin of 24 is not taken off the page size.
  EXPECT_EQ(settings.pageWidthSketch, 768);
  EXPECT_EQ(settings.pageHeightSketch, 1056);
  settings.noMargin = 1;
  ComputeOutputScale(&settings, sketch);
  EXPECT_EQ(settings.margin, 0);
  // The script printout rounds the resolution ratio down.
  SetOutputScale(&settings);
  EXPECT_DOUBLE_EQ(CurrentOutputState().scale, 6.0);
  SetOutputScale(nullptr);
  EXPECT_EQ(CurrentOutputState().active, 0);
  EXPECT_DOUBLE_EQ(CurrentOutputState().scale, 1.0);
  // Without a sketch only the scale goes back to 1.
  ComputeOutputScale(&settings, sketch);
  ComputeOutputScale(&settings, nullptr);
  EXPECT_DOUBLE_EQ(CurrentOutputState().scale, 1.0);
}

TEST_F(RenderOutputScaling, FitToPageTakesTheSmallerRatio) {
  settings.fitToPage = 1;
  settings.noMargin = 1;
  ComputeOutputScale(&settings, sketch);
  // Width: 4800 × 100 / (6.25 × 400) = 192; height: 6600 × 100 / (6.25 × 300) = 352.
  EXPECT_DOUBLE_EQ(settings.scalePercent, 192.0);
  sketch->extent = ShortRect{0, 0, 100, 600};
  ComputeOutputScale(&settings, sketch);
  // Now the height decides: it allows 176 percent, while the width would allow 4800 × 100 / (6.25
  // × 100) = 768.
  EXPECT_DOUBLE_EQ(settings.scalePercent, 6600.0 * 100 / (6.25 * 600));
}

TEST_F(RenderOutputScaling, PagesAcrossAndDown) {
  settings.noMargin = 1;
  ComputeOutputScale(&settings, sketch);
  const int16_t page = settings.pageWidthSketch;
  // A sketch exactly one page wide, 768 units, needs one page; a single unit more, 769, starts a
  // second column. An empty extent has no pages at all.
  sketch->extent = ShortRect{0, 0, page, 10};
  int16_t across = 0;
  int16_t down = 0;
  EXPECT_EQ(CountOutputPages(sketch, &settings, &across, &down), 1);
  EXPECT_EQ(across, 1);
  sketch->extent = ShortRect{0, 0, static_cast<int16_t>(page + 1), 10};
  EXPECT_EQ(CountOutputPages(sketch, &settings, &across, &down), 2);
  EXPECT_EQ(across, 2);
  sketch->extent = ShortRect::Empty();
  EXPECT_EQ(CountOutputPages(sketch, &settings, &across, &down), 0);
}

TEST_F(RenderOutputScaling, FourthPageOfThreeByTwoStartsTheSecondRow) {
  settings.noMargin = 1;
  settings.pageWidth = 300;
  settings.pageHeight = 300;
  // The same resolution as the screen gives a scale of 1, so a page is 300 sketch units each way
  // and the 900 by 600 extent takes 3 by 2 pages.
  settings.dpi = 96;
  sketch->extent = ShortRect{0, 0, 900, 600};
  ComputeOutputScale(&settings, sketch);
  int16_t across = 0;
  int16_t down = 0;
  ASSERT_EQ(CountOutputPages(sketch, &settings, &across, &down), 6);
  ASSERT_EQ(across, 3);
  ShortRect first;
  ShortRect fourth;
  ASSERT_TRUE(OutputPageRect(sketch, &settings, 1, &first));
  // Pages count from 1 and run along a row before going down. Page 4 has three pages before it, a
  // full row, so it lies in the first column of the second row; page 3 is the last of the first
  // row.
  ASSERT_TRUE(OutputPageRect(sketch, &settings, 4, &fourth));
  EXPECT_EQ(fourth.left, first.left);
  EXPECT_EQ(fourth.top, first.top + settings.pageHeightSketch);
  ShortRect third;
  OutputPageRect(sketch, &settings, 3, &third);
  EXPECT_EQ(third.left, first.left + 2 * settings.pageWidthSketch);
  EXPECT_EQ(third.top, first.top);
}

TEST_F(RenderOutputScaling, RestoringScreenScalingResetsEverything) {
  ComputeOutputScale(&settings, sketch);
  // Set by hand so that the restore has an offset to clear.
  CurrentOutputState().offsetX = 7;
  RestoreScreenScaling(sketch);
  const OutputState& s = CurrentOutputState();
  EXPECT_EQ(s.active, 0);
  EXPECT_EQ(s.printing, 0);
  EXPECT_DOUBLE_EQ(s.scale, 1.0);
  EXPECT_EQ(s.offsetX, 0);
  EXPECT_FLOAT_EQ(LineMetrics(1).penWidth, 1.0f);
}

TEST_F(RenderOutputScaling, ServicesReportTheOutputTransform) {
  InstallRenderServices(ProgramModules());
  CurrentOutputState() = OutputState{1, 1, 2.5, 3, -4};
  EXPECT_TRUE(DrawSvc().OutputScalingInProgress());
  const OutputTransform t = DrawSvc().CurrentOutputTransform();
  EXPECT_DOUBLE_EQ(t.scale, 2.5);
  EXPECT_EQ(t.offsetX, 3);
  EXPECT_EQ(t.offsetY, -4);
  EXPECT_EQ(t.printing, 1);
  // With neither settings nor sketch the call puts the scale back to 1. The test clears the active
  // flag itself on the way to the last check.
  DrawSvc().ComputeOutputScale(nullptr, nullptr);
  EXPECT_DOUBLE_EQ(CurrentOutputState().scale, 1.0);
  CurrentOutputState().active = 0;
  EXPECT_FALSE(DrawSvc().OutputScalingInProgress());
}

TEST_F(RenderOutputScaling, PrintingWritesAPdf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("page.pdf"));
  {
    auto printer = PrintTarget::ForPdf(path, 300);
    ASSERT_NE(printer, nullptr);
    // Replaces the fixture's 600 with the printer's own resolution, so the scale has to be
    // computed after this.
    printer->FillSettings(&settings);
    EXPECT_EQ(settings.dpi, 300);
    EXPECT_GT(settings.pageWidth, 2000);
    ComputeOutputExtent(sketch, 1);
    // The test adds no objects, so the extent is fixed by hand; an empty one would give no page to
    // draw.
    sketch->extent = ShortRect{0, 0, 400, 300};
    ComputeOutputScale(&settings, sketch);
    settings.pageNumber = 1;
    RenderContext* context = printer->Context();
    DrawOutputPage(sketch, context, &settings);
    // Drawing a page ends the output scaling, so the ellipse below is drawn with the output state
    // inactive.
    EXPECT_EQ(CurrentOutputState().active, 0);
    EXPECT_GT(context->paintRect.right, 0);
    context->SetDrawingMode(kModeVector);
    QPen pen;
    CreateStylePen(0xFF0000FFu, &pen, 2, 4.0);
    DrawEllipseRect(context, 100, 100, 900, 900, pen);
    // Finished and destroyed at the end of this block, before the file is opened for reading.
    printer->Finish();
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_GT(bytes.size(), 500);
  EXPECT_TRUE(bytes.startsWith("%PDF"));
}

TEST_F(RenderOutputScaling, EmptyExtentPrintsNothing) {
  sketch->extent = ShortRect::Empty();
  ShortRect page;
  EXPECT_FALSE(OutputPageRect(sketch, &settings, 1, &page));
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  // Black shows up any painting, even a plain white page background.
  image.fill(Qt::black);
  {
    // The block ends the painting on the image before its pixel is read.
    DeviceContext dc(&image);
    RenderContext context;
    InitDrawContext(&context, &dc);
    DrawOutputPage(sketch, &context, &settings);
    FreeDrawContextSurface(&context);
  }
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
  // Null arguments must simply return.
  DrawOutputPage(nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace vel
