// Information balloons on the drawing context: the outline as a path, an
// offset soft shadow kept off the balloon itself, the fill, the outline and
// the text.
#include "text/info_balloon_draw.h"

#include <QBrush>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "render/colors.h"
#include "render/graphics.h"
#include "render/render_context.h"
#include "text/info_balloon.h"
#include "text/text_layout.h"

namespace vel {
namespace {

constexpr double kShadowDx = 6;
constexpr double kShadowDy = 4;

}  // namespace

QPainterPath BalloonPath(const ShortRect& box, int32_t placement, bool withTail, bool tailShown) {
  const BalloonOutline o = BalloonOutlinePath(box, placement, withTail, tailShown);
  QPainterPath path;
  path.moveTo(o.startX, o.startY);
  for (const BalloonPathStep& s : o.steps) {
    if (s.curve) {
      path.cubicTo(s.cx, s.cy, s.cx, s.cy, s.x, s.y);
    } else {
      path.lineTo(s.x, s.y);
    }
  }
  path.closeSubpath();
  return path;
}

QImage BalloonShadowImage(const QRectF& bounds, int32_t alpha) {
  const int w = static_cast<int>(std::ceil(bounds.width()));
  const int h = static_cast<int>(std::ceil(bounds.height()));
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return QImage();
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  alpha = std::clamp(alpha, 0, 255);
  const int centre = alpha / 4;
  const int rim = ((alpha / 4) & 0xF0) / 16;
  // The gradient runs from the path's rim (colour rim) in to the path
  // scaled about its centre by the focus scales (colour centre); inside
  // that it is solid.
  const double halfW = bounds.width() / 2;
  const double halfH = bounds.height() / 2;
  const double focusX = (bounds.width() - std::min(bounds.width(), kShadowDx)) / bounds.width();
  const double focusY = (bounds.height() - std::min(bounds.height(), kShadowDy)) / bounds.height();
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const double v = std::abs(y + 0.5 - halfH);
    for (int x = 0; x < w; ++x) {
      const double u = std::abs(x + 0.5 - halfW);
      // Where the point lies on the ray from the centre: 1 on the rim.
      const double s = std::max(u / halfW, v / halfH);
      const double inner = std::max(focusX > 0 ? u / (halfW * focusX) : 1e9,
                                    focusY > 0 ? v / (halfH * focusY) : 1e9);
      const double focus = inner > 0 ? s / inner : 1;
      double a = centre;
      if (s > focus && focus < 1) {
        const double t = std::min(1.0, (s - focus) / (1 - focus));
        a = centre + (rim - centre) * t;
      }
      line[x] = qPremultiply(qRgba(0, 0, 0, static_cast<int>(std::lround(a))));
    }
  }
  return image;
}

void DrawBalloon(const ShortRect& box, int32_t placement, RenderContext* context, TextNode* text,
                 TextDrawState* state, bool withTail, bool tailShown) {
  if (context == nullptr || state == nullptr) return;
  if (placement >= 0 && placement < kBalloonPlacements) {
    const int32_t previous = context->SetDrawingMode(kModeVector);
    Graphics* g = context->CurrentGraphics();
    if (g != nullptr) {
      const uint32_t saved = g->Save();
      g->SetSmoothing(true);
      const BalloonColors colours = BalloonColorsFor(state->opacity);
      const int32_t alpha = static_cast<int32_t>(colours.fill >> 24);
      QPainterPath path = BalloonPath(box, placement, withTail, tailShown);
      // The shadow shows only beside the balloon, never through its fill.
      const QPainterPath shadow = path.translated(kShadowDx, kShadowDy);
      const QRectF bounds = shadow.boundingRect();
      const QImage picture = BalloonShadowImage(bounds, alpha);
      if (!picture.isNull()) {
        const uint32_t clip = g->Save();
        g->ExcludeClipPath(path);
        QBrush brush(picture);
        brush.setTransform(QTransform::fromTranslate(bounds.left(), bounds.top()));
        g->FillPath(brush, shadow);
        g->Restore(clip);
      }
      g->FillPath(QBrush(ArgbToQColor(colours.fill)), path);
      QPen pen(ArgbToQColor(colours.outline));
      pen.setWidthF(1);
      g->DrawPath(pen, path);
      g->Restore(saved);
    }
    context->SetDrawingMode(previous);
  }
  if (text != nullptr) DrawText(text, state, nullptr);
}

}  // namespace vel
