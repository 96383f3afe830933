/*
 * Draws the arcs, pies and corner strokes that mark angles, each with an optional arrowhead. Both
 * draw functions turn the flags into a fade factor, derive the fill, stroke and head colours from
 * it, then paint the fill first, the outline over it and the head last. The fade level is shared
 * state of the whole file: SetFadeLevel changes how flashing marks look the next time they are
 * drawn. Drawing happens in vector mode, and the context gets its earlier mode back on every way
 * out.
 */
#include "render/angle_marks.h"

#include <algorithm>
#include <cmath>

#include "engine/base/constants.h"
#include "render/output_state.h"
#include "render/render_context.h"

namespace vel {
namespace {

int32_t g_fadeLevel = 0;

// An inactive output or a scale that is not positive counts as 1, so callers can divide by the
// result.
double OutputScale() {
  const OutputState& output = CurrentOutputState();
  return output.active != 0 && output.scale > 0 ? output.scale : 1.0;
}

// Pens are drawn at least 1 wide, so a thinner one shows as a fainter stroke instead: width 0.5 at
// fade 0.5 gives 0.25.
double StrokeFactor(float k, double penWidth) {
  return penWidth < 1 ? k * penWidth : k;
}

// The negated test also sends NaN to 0. The product is truncated, so 0.5 gives 127.
uint32_t AlphaOf(double factor) {
  if (!(factor > 0)) return 0;
  return static_cast<uint32_t>(std::min(factor, 1.0) * 255);
}

uint32_t WithAlpha(ColorRef c, uint32_t alpha) {
  return (MakeArgbColor(c, 1.0) & 0xFFFFFF) | (alpha << 24);
}

QPointF OnCircle(QPointF centre, double radius, double angle) {
  return QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
}

// A head: a pie at p pointing along beta, opening 30° + 6° × width / s.
void DrawHead(RenderContext* context, QPointF p, double beta, double width, double s,
              uint32_t argb) {
  // Dividing by s keeps the head's shape when pen and output scale together: width 1 at scale 1
  // and width 2 at scale 2 both open 36°.
  const double opening = (30.0 + 6.0 * width / s) * kPi / 180;
  FillCircularPie(QBrush(ArgbToQColor(argb)), 10 * s, beta - opening / 2, beta + opening / 2, p,
                  context);
}

// Restores the context's mode when it goes.
struct VectorForm {
  explicit VectorForm(RenderContext* c) : context(c), previous(c->SetDrawingMode(kModeVector)) {}
  ~VectorForm() { context->SetDrawingMode(previous); }
  RenderContext* context;
  int32_t previous;
};

}  // namespace

int32_t FadeLevel() {
  return g_fadeLevel;
}
void SetFadeLevel(int32_t level) {
  // The clamp keeps MarkFadeFactor within 0..1.
  g_fadeLevel = std::clamp(level, 0, 20);
}

// The order of the tests matters when several bits are set: flashing wins over provisional, and
// provisional over the trace look. Level 10 gives 0.5 and level 5 gives 0.75.
float MarkFadeFactor(uint8_t flags) {
  int32_t c = 0;
  if ((flags & kMarkFlashing) != 0) {
    c = g_fadeLevel;
  } else if ((flags & kMarkProvisional) != 0) {
    c = 10;
  } else if ((flags & kMarkTraceLook) != 0) {
    c = 5;
  }
  return static_cast<float>(20 - c) / 20.0f;
}

ArcMarkGeometry ComputeArcMarkGeometry(int32_t headDirection, double radius, double start,
                                       double end, double outputScale) {
  ArcMarkGeometry g;
  g.arcStart = start;
  g.arcEnd = end;
  if (headDirection == 0 || !(radius > 0)) return g;
  const double a = 10 * outputScale / radius;
  double sweep = end - start;
  // An end below the start means the arc passes the zero angle, so whole turns are added. The
  // guard bounds the loop; a sweep still negative after it fails the next test and gets no head.
  for (int32_t guard = 0; sweep < 0 && guard < 64; ++guard) sweep += 2 * kPi;
  if (a > sweep) return g;
  g.head = true;
  g.headAngle = a;
  // The arc gives up half the head's angle at the head's end, so the stroke stops inside the head
  // and does not stick out at its tip. With radius 50, scale 1 and an arc from 0 to 1, the head
  // spans 0.2 and a forward arc ends at 0.9.
  if (headDirection < 0) {
    g.arcStart = start + a / 2;
  } else {
    g.arcEnd = end - a / 2;
  }
  return g;
}

void DrawArcObject(RenderContext* context, QPointF centre, int32_t headDirection, double penWidth,
                   double opacity, const ColorRef* colour, uint8_t flags, double radius,
                   double start, double end) {
  if (context == nullptr || context->surface == nullptr) return;
  if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(end)) return;
  VectorForm form(context);
  const float k = MarkFadeFactor(flags);
  const double strokeFactor = StrokeFactor(k, penWidth);
  uint32_t stroke;
  uint32_t head;
  uint32_t fill;
  const bool asPie = colour == nullptr;
  if (colour != nullptr) {
    stroke = MakeArgbColor(*colour, strokeFactor);
    head = MakeArgbColor(*colour, 1.0);
    fill = MakeArgbColor(*colour, k * opacity);
  } else {
    stroke = WithAlpha(context->highlight, AlphaOf(strokeFactor));
    head = WithAlpha(context->highlight, 255);
    fill = WithAlpha(context->ink, AlphaOf(0.1 * k * opacity));
  }
  double width = penWidth;
  // Only the outline changes for a selected mark; fill and head keep their colours. The alpha
  // still comes from the width before the extra 1 is added.
  if ((flags & kMarkSelected) != 0 && width > 0) {
    stroke = WithAlpha(context->markColour, AlphaOf(strokeFactor));
    width += 1;
  }
  if ((fill >> 24) != 0) {
    FillCircularPie(QBrush(ArgbToQColor(fill)), radius, start, end, centre, context);
  }
  // An invisible stroke ends the drawing here, so a pen of width 0 leaves just the fill, without a
  // head.
  if ((stroke >> 24) == 0) return;
  const double s = OutputScale();
  const ArcMarkGeometry g = ComputeArcMarkGeometry(headDirection, radius, start, end, s);
  QPen pen;
  CreateStylePen(stroke, &pen, 2, std::max(width, 1.0));
  if (asPie) {
    DrawCircularPie(pen, radius, g.arcStart, g.arcEnd, centre, context);
  } else {
    DrawCircularArc(pen, radius, g.arcStart, g.arcEnd, centre, context);
  }
  if (!g.head) return;
  // The tip sits on the untrimmed end of the arc. The head's direction is the chord from there to
  // the point one head angle further in, so the head follows the curve.
  const double at = headDirection < 0 ? start : end;
  const double inward = headDirection < 0 ? at + g.headAngle : at - g.headAngle;
  const QPointF p1 = OnCircle(centre, radius, at);
  const QPointF p2 = OnCircle(centre, radius, inward);
  const double beta = std::atan2(p2.y() - p1.y(), p2.x() - p1.x());
  DrawHead(context, p1, beta, width, s, head);
}

void DrawRightAngleMark(const RightAngleMarkParams& params, const PointD* points,
                        RenderContext* context) {
  if (context == nullptr || points == nullptr || context->surface == nullptr) return;
  VectorForm form(context);
  const float k = MarkFadeFactor(params.flags);
  const double strokeFactor = StrokeFactor(k, params.penWidth);
  const uint32_t head = WithAlpha(params.colour, 255);
  const uint32_t fill = WithAlpha(params.colour, AlphaOf(k * params.opacity));
  uint32_t stroke = WithAlpha(params.colour, AlphaOf(strokeFactor));
  double width = params.penWidth;
  if ((params.flags & kMarkSelected) != 0 && width > 0) {
    stroke = WithAlpha(context->markColour, AlphaOf(strokeFactor));
    width += 1;
  }
  if ((fill >> 24) != 0) FillQuad(points, context, QBrush(ArgbToQColor(fill)));
  const double s = OutputScale();
  if (width > 0 && (stroke >> 24) != 0) {
    // The stroke runs through points 1, 2 and 3; point 2 is the bend.
    PointD line[3] = {points[1], points[2], points[3]};
    // Pulls an end a quarter of the way towards the corner to make room for the head: an end 20
    // away from point 2 stops at 15.
    auto shorten = [&](PointD* p) {
      p->x = points[2].x + (p->x - points[2].x) * 0.75;
      p->y = points[2].y + (p->y - points[2].y) * 0.75;
    };
    if (params.headDirection < 0) shorten(&line[0]);
    if (params.headDirection > 0) shorten(&line[2]);
    QPen pen;
    CreateStylePen(stroke, &pen, 2, std::max(width, 1.0));
    DrawPolylineD(line, 3, context, pen);
  }
  if (params.headDirection != 0) {
    // The tip is at the full, unshortened end and the head opens towards the corner.
    const PointD& at = params.headDirection < 0 ? points[1] : points[3];
    const double beta = std::atan2(points[2].y - at.y, points[2].x - at.x);
    DrawHead(context, QPointF(at.x, at.y), beta, width, s, head);
  }
}

}  // namespace vel
