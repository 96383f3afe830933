/*
 * Turns a sketch into a bitmap, an SVG document or PNG bytes. The first two share one routine that
 * sets the current output state up like a printed page, paints, and then restores the screen
 * scaling. The PNG instead has the view repaint its own buffer and encodes that.
 */
#include "app/clipboard/sketch_pictures.h"

#include <QBuffer>
#include <QSvgGenerator>

#include "engine/paint/paint.h"
#include "engine/services/modules.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/sketch.h"
#include "render/device_context.h"
#include "render/output_pages.h"
#include "render/output_state.h"
#include "render/render_context.h"
#include "view/sketch_view.h"
#include "view/view_host.h"

namespace vel {

namespace {

// Output bitmaps larger than this are refused rather than allocated.
constexpr int64_t kMaxOutputPixels = int64_t{1} << 26;
constexpr int16_t kCanvasEdge = 20000;

// One output page of the sketch over `rect` into the paint device, at
// `scale` device pixels per sketch pixel: the output layout of printing,
// with the rectangle's corner at the device's origin.
void DrawSketchIntoOutput(Sketch* sketch, const ShortRect& rect, int32_t scale,
                          QPaintDevice* device, TargetKind target) {
  OutputRecord settings;
  settings.Init();
  settings.scalePercent = 100;
  settings.fitToPage = 0;
  settings.noMargin = 0;
  settings.visibleAreaOnly = 1;
  // Resolution and page size grow together: a 300 by 200 rectangle at scale 2 becomes a 600 by 400
  // page at twice the screen's resolution.
  settings.dpi = scale * ScreenPixelsPerInch();
  settings.pageWidth = ShortRect::Saturate(int64_t{scale} * (rect.right - rect.left));
  settings.pageHeight = ShortRect::Saturate(int64_t{scale} * (rect.bottom - rect.top));
  ComputeOutputExtent(sketch, settings.visibleAreaOnly);
  OutputState& output = CurrentOutputState();
  output.active = 1;
  output.printing = 0;
  ComputeOutputScale(&settings, sketch);
  {
    DeviceContext dc(device);
    if (dc.Painter() != nullptr) {
      RenderContext context;
      InitDrawContext(&context, &dc);
      context.sketch = sketch;
      context.target = target;
      context.SetColorScheme(ProgramModules().Service<ViewHost>().Get().SketchColors(sketch));
      output.offsetX = static_cast<int16_t>(-rect.left);
      output.offsetY = static_cast<int16_t>(-rect.top);
      const ShortRect page = ShortRect::FromEdges(0, 0, settings.pageWidth, settings.pageHeight);
      context.clipRect = page;
      context.paintRect = page;
      context.FillBackground();
      ShortRect area = rect;
      PaintSketch(*sketch, &context, &area, kPaintOutput, &settings);
      FreeDrawContextSurface(&context);
    }
    dc.Finish();
  }
  // This runs even when no painter was available, because the output scale was already computed;
  // skipping it would leave the sketch scaled for output.
  output.active = 0;
  output.offsetX = 0;
  output.offsetY = 0;
  RestoreScreenScaling(sketch);
}

}  // namespace

QImage RenderSketchBitmap(Sketch* sketch, const ShortRect& rect, int32_t scale) {
  if (sketch == nullptr || rect.IsEmpty() || scale < 1) return {};
  const int64_t width = int64_t{scale} * (rect.right - rect.left);
  const int64_t height = int64_t{scale} * (rect.bottom - rect.top);
  // Each side must fit the 16-bit range because the page size is saturated later. The pixel limit
  // applies as well: 8192 by 8192 is exactly 2^26 and passes, one more row is refused.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 ||
      width * height > kMaxOutputPixels) {
    return {};
  }
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  if (image.isNull()) return {};
  image.fill(Qt::white);
  DrawSketchIntoOutput(sketch, rect, scale, &image, TargetKind::kBitmap);
  return image;
}

QByteArray RecordSketchSvg(Sketch* sketch, const ShortRect& rect) {
  if (sketch == nullptr || rect.IsEmpty()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  const QSize size(rect.right - rect.left, rect.bottom - rect.top);
  // Size and view box agree, so at scale 1 one SVG unit is one sketch pixel.
  generator.setSize(size);
  generator.setViewBox(QRect(QPoint(0, 0), size));
  generator.setResolution(ScreenPixelsPerInch());
  generator.setTitle(QStringLiteral("Velora"));
  generator.setDescription(QStringLiteral("Velora"));
  DrawSketchIntoOutput(sketch, rect, 1, &generator, TargetKind::kPicture);
  // The generator writes its document when painting on it ends, so the buffer may close only after
  // the drawing call.
  buffer.close();
  return bytes;
}

QByteArray SnapshotViewToPng(SketchView* view) {
  if (view == nullptr || view->ViewSketch() == nullptr) return {};
  // The dirty rectangle is widened to the whole canvas before the flush, so that the buffer read
  // afterwards is not just partly renewed.
  view->ViewSketch()->dirty = ShortRect{-kCanvasEdge, -kCanvasEdge, kCanvasEdge, kCanvasEdge};
  view->FlushRedraw(true);
  const QImage image = view->OffscreenBuffer().convertToFormat(QImage::Format_ARGB32);
  // Converting a null buffer gives a null image, so this also catches a view that has nothing
  // drawn yet.
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

}  // namespace vel
