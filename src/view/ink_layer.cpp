/*
 * Draws ink strokes as dots or as one smooth curve and keeps erasing confined to the ink.
 * RenderInkArea paints the strokes in order into a transparent image of their own, and both the
 * screen drawing (PaintInk) and the committed picture (MakeInkImage) start from that image, so the
 * two show the same ink. Coordinates are sketch pixels until the painter is shifted to the area's
 * corner.
 */
#include "view/ink_layer.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "engine/sketch/engine_context.h"
#include "interaction/ink_geometry.h"
#include "render/colors.h"
#include "render/graphics.h"
#include "render/picture_image.h"
#include "render/render_context.h"
#include "view/sketch_view.h"
#include "view/view_registry.h"

namespace vel {
namespace {

// Erasing strokes are this many times as wide as drawing ones.
constexpr double kEraseWidthFactor = 10.0;
// The erase area is filled with the light highlight (the highlight halfway
// to the background) nearly opaque: the ink is painted over it.
constexpr int kEraseAreaFillAlpha = 229;

void PaintDots(QPainter* painter, const std::vector<InkDot>& dots, const QColor& colour) {
  painter->setPen(Qt::NoPen);
  painter->setBrush(colour);
  for (const InkDot& d : dots) {
    if (d.radius <= 0) continue;
    painter->drawEllipse(QPointF(d.centre.x, d.centre.y), d.radius, d.radius);
  }
}

void PaintStroke(QPainter* painter, const InkStroke& stroke) {
  if (stroke.points.empty()) return;
  const bool erasing = stroke.mode == kInkErasing;
  const double width = erasing ? stroke.width * kEraseWidthFactor : stroke.width;
  const QColor colour = erasing ? QColor(0, 0, 0, 255) : ToQColor(stroke.color);
  // Clear makes the covered pixels transparent whatever the brush colour is, so ink painted so far
  // is wiped and a later stroke can draw there again. On a painter that goes straight to the
  // sketch it would wipe the sketch too.
  painter->setCompositionMode(erasing ? QPainter::CompositionMode_Clear
                                      : QPainter::CompositionMode_SourceOver);
  if (stroke.points.size() == 1) {
    PaintDots(painter, {SingleInkDot(stroke.points[0], width)}, colour);
    return;
  }
  // Erasing strokes end here as well, so the curve below is reached only by smooth strokes of two
  // or more points.
  if (stroke.mode != kInkSmooth) {
    PaintDots(painter, InkDots(stroke.points, width), colour);
    return;
  }
  QPainterPath path;
  const std::vector<InkBezier> segments = SmoothInkSegments(stroke.points);
  path.moveTo(segments.front().p0.x, segments.front().p0.y);
  for (const InkBezier& b : segments) {
    path.cubicTo(b.c0.x, b.c0.y, b.c1.x, b.c1.y, b.p1.x, b.p1.y);
  }
  QPen pen(colour);
  pen.setWidthF(width / 2);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::MiterJoin);
  // The limit falls as the stroke widens: 3.5 at width 2, 0.5 at width 14. The floor of 1 keeps a
  // thin or zero width from dividing by next to nothing.
  pen.setMiterLimit(7.0 / std::max(width, 1.0));
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  painter->drawPath(path);
}

}  // namespace

void PaintInkStrokes(QPainter* painter, const std::vector<InkStroke>& strokes) {
  painter->setRenderHint(QPainter::Antialiasing, true);
  for (const InkStroke& stroke : strokes) PaintStroke(painter, stroke);
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QImage RenderInkArea(const std::vector<InkStroke>& strokes, const ShortRect& area) {
  if (area.IsEmpty()) return QImage();
  const int w = area.right - area.left;
  const int h = area.bottom - area.top;
  if (!IsAllowedPictureSize(w, h)) return QImage();
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // A stroke point at the area's left top corner lands on pixel (0, 0); with left 100, a point at
  // x 130 is painted at x 30.
  painter.translate(-area.left, -area.top);
  PaintInkStrokes(&painter, strokes);
  painter.end();
  return image;
}

bool InkLayerHost::LastPointerSample(InkPoint* point) {
  SketchView* view = ActiveSketchView(DisplayedSketch());
  return view != nullptr && view->LastInkSample(point);
}

void InkLayerHost::PaintInk(DrawContext* dc, const ShortRect& rect,
                            const std::vector<InkStroke>& strokes, const ShortRect* outlined) {
  auto* context = static_cast<RenderContext*>(dc);
  Graphics* g = context != nullptr ? context->CurrentGraphics() : nullptr;
  if (g == nullptr) return;
  if (outlined != nullptr && !outlined->IsEmpty()) {
    const QRectF box(outlined->left, outlined->top, outlined->right - outlined->left,
                     outlined->bottom - outlined->top);
    g->FillRectangle(QBrush(ToQColor(context->highlightOnBackground, kEraseAreaFillAlpha)), box);
    // Outlined in the selection colour.
    QPen pen(ToQColor(context->highlight));
    pen.setWidthF(1.0);
    g->DrawRectangle(pen, box);
  }
  // The ink goes through an image of its own, so that erasing clears ink
  // and leaves the sketch below alone.
  const QImage ink = RenderInkArea(strokes, rect);
  // Drawing at the rectangle's corner undoes the shift made in RenderInkArea.
  if (!ink.isNull()) g->DrawImageAt(ink, QPoint(rect.left, rect.top));
}

bool InkLayerHost::MakeInkImage(const std::vector<InkStroke>& strokes, const ShortRect& area,
                                PictureEntry* image) {
  const QImage ink = RenderInkArea(strokes, area);
  // The caller's entry is written only after both steps succeed, so on false it still holds what
  // it held before.
  if (ink.isNull()) return false;
  PictureImage* picture = PictureFromImage(ink, true, 0);
  if (picture == nullptr) return false;
  *image = PictureEntry{picture, picture->width, picture->height};
  return true;
}

}  // namespace vel
