/*
 * Paints short-lived shapes over the sketch by two routes. The marquees go through the context's
 * vector graphics, which blend by alpha; the grip square and the rings go through its device
 * context, whose raster operation decides how pixels combine. Each route puts back the drawing
 * mode or device state it changed, so the calls can be mixed in any order. The three flash
 * functions only do arithmetic: they turn a slot kind and a frame number into the ring count for
 * DrawXorRings.
 */
#include "view/overlay_drawing.h"

#include <QBrush>
#include <QPen>
#include <QRectF>

#include "render/device_context.h"
#include "render/paint_resource.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// Switches to the vector form and back.
class VectorModeGuard {
 public:
  // Keeps what SetDrawingMode returned, so that an early return also restores the mode.
  explicit VectorModeGuard(RenderContext* context)
      : context_(context), previous_(context->SetDrawingMode(kModeVector)) {}
  ~VectorModeGuard() { context_->SetDrawingMode(previous_); }
  VectorModeGuard(const VectorModeGuard&) = delete;
  VectorModeGuard& operator=(const VectorModeGuard&) = delete;

 private:
  RenderContext* context_;
  int32_t previous_;
};

bool IsQuickFlash(int32_t kind) {
  return kind == 12 || kind == 14 || kind == 22 || kind == 23;
}

}  // namespace

void DrawSelectionMarquee(const ShortRect& rect, RenderContext* context) {
  if (context == nullptr || rect.IsEmpty()) return;
  VectorModeGuard guard(context);
  Graphics* g = context->CurrentGraphics();
  if (g == nullptr) return;
  const double w = rect.right - rect.left;
  const double h = rect.bottom - rect.top;
  g->FillRectangle(QBrush(ToQColor(context->ink, 25)),
                   QRectF(rect.left - 0.5, rect.top - 0.5, w, h));
  QPen outline(ToQColor(context->highlight, 127));
  outline.setWidthF(1.0);
  g->DrawRectangle(outline, QRectF(rect.left, rect.top, w, h));
}

void DrawTextBoxMarquee(ColorRef outline, const ShortRect& rect, RenderContext* context,
                        ColorRef fill) {
  if (context == nullptr || rect.IsEmpty()) return;
  VectorModeGuard guard(context);
  Graphics* g = context->CurrentGraphics();
  if (g == nullptr) return;
  const QRectF box(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  QPen pen;
  CreateStylePen(MakeArgbColor(outline, 1.0), &pen, 0, 1.5);
  // The outline comes first: it straddles the box edge, and the fill then tints the 0.75 pixel
  // lying inside.
  g->DrawRectangle(pen, box);
  g->FillRectangle(QBrush(ToQColor(fill, 216)), box);
}

void DrawTextBoxFrame(const ShortRect& rect, RenderContext* context, bool grip) {
  if (context == nullptr || rect.IsEmpty()) return;
  DrawTextBoxMarquee(context->ink, rect, context, context->background);
  if (!grip) return;
  // The marquee's own guard has ended by now, so this one starts from the caller's mode.
  HdcModeGuard guard(context);
  DeviceContext* dc = context->hdc;
  if (dc == nullptr) return;
  const int32_t saved = dc->SaveDC();
  dc->SetROP2(kRop2CopyPen);
  dc->SelectObject(MakeSolidPen(1, context->ink));
  dc->SelectObject(MakeSolidBrush(context->ink));
  dc->Rectangle(ShortRect::FromEdges(rect.right - 5, rect.bottom - 5, rect.right, rect.bottom));
  dc->RestoreDC(saved);
}

void DrawXorRings(const ShortRect& rect, RenderContext* context, int32_t count, bool ellipses) {
  if (context == nullptr || rect.IsEmpty() || count <= 0) return;
  HdcModeGuard guard(context);
  DeviceContext* dc = context->hdc;
  if (dc == nullptr) return;
  const int32_t saved = dc->SaveDC();
  dc->SetROP2(kRop2Not);
  // At most 64 rings are drawn, so the outermost reaches 256 pixels beyond the rectangle.
  for (int32_t k = 1; k <= count && k <= 64; ++k) {
    const ShortRect ring = ShortRect::FromEdges(rect.left - 4 * k, rect.top - 4 * k,
                                                rect.right + 4 * k, rect.bottom + 4 * k);
    if (!ellipses) {
      dc->Rectangle(ring);
      continue;
    }
    // The ellipse is drawn on the painter directly, so the selected pen and brush have to be
    // handed over here.
    QPainter* p = dc->Prepared(true);
    if (p == nullptr) break;
    p->setPen(dc->CurrentPen() ? dc->CurrentPen()->pen : QPen(Qt::black));
    p->setBrush(dc->CurrentBrush() ? dc->CurrentBrush()->brush : QBrush(Qt::NoBrush));
    // QRect takes inclusive corners, hence the 1 taken off the right and bottom edges.
    p->drawEllipse(QRect(QPoint(ring.left, ring.top), QPoint(ring.right - 1, ring.bottom - 1)));
  }
  dc->RestoreDC(saved);
}

int32_t MarkFlashRings(int32_t frame, int32_t frames, int32_t peak) {
  // With 6 frames and peak 3 the counts run 1, 2, 3, 3, 2, 1: the peak shows twice.
  return frame <= peak ? frame : frames - frame + 1;
}

int32_t MarkFlashFrames(int32_t kind) {
  return IsQuickFlash(kind) ? 6 : 10;
}

int32_t MarkFlashPeak(int32_t kind) {
  return IsQuickFlash(kind) ? 3 : 5;
}

}  // namespace vel
