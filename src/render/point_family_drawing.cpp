// The point row's family drawing: a locus of a point as polyline runs
// through its samples (breaking where the curve breaks) with its end
// markers, or as dots; iterated images of points as dots. Selected, a
// polyline locus gets a halo, and dotted families a few highlight dots
// spread along them.
#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <cmath>
#include <new>
#include <vector>

#include "constructions/locus.h"
#include "constructions/style_metrics.h"
#include "constructions/trace_samples.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/output_state.h"
#include "render/point_sprites.h"
#include "render/polyline_builder.h"
#include "render/render_context.h"
#include "render/sampled_shapes.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// The radius of the dots a selected dotted family shows.
constexpr double kSelectionDotRadius = 4.5;

struct PointOfSample {
  double x;
  double y;
  int32_t penCode;
  bool visible;
  ColorRef colour;
};

PointOfSample ReadPoint(const uint8_t* sample, bool locus, bool perSampleColour) {
  PointOfSample p{};
  if (locus) {
    const auto s = ReadTraceSample<PlotSample>(sample);
    p = PointOfSample{s.x, s.y, s.state, s.state != kSampleNone, 0};
    if (perSampleColour) p.colour = ReadSampleColour(sample, sizeof(PlotSample));
  } else {
    const auto s = ReadTraceSample<IteratedPointSample>(sample);
    p = PointOfSample{s.x, s.y, s.defined != 0 ? 1 : 0, s.defined != 0, 0};
    if (perSampleColour) p.colour = ReadSampleColour(sample, sizeof(IteratedPointSample));
  }
  p.visible = p.visible && std::isfinite(p.x) && std::isfinite(p.y);
  return p;
}

// What every sample of one drawing shares.
struct PointFamilyStyle {
  RenderContext* context;
  const ObjectDrawScope* scope;
  bool locus;
  ColorRef colour;  // the mark colour when emphasized
  bool perSampleColour;
  double alpha;
  int32_t widthCode;
  int32_t dashKind;
  bool selection;
  bool emphasized;
};

// A filled disc in the vector form at an alpha.
void FillDisc(RenderContext* context, QPointF centre, double radius, const QBrush& brush) {
  Graphics* g = context->CurrentGraphics();
  if (g == nullptr) return;
  const ShortRect& clip = context->clipRect;
  // Dots wholly outside the view cost a fill each and show nothing.
  if (clip.right > clip.left &&
      (centre.x() + radius < clip.left || centre.x() - radius > clip.right ||
       centre.y() + radius < clip.top || centre.y() - radius > clip.bottom)) {
    return;
  }
  g->FillEllipse(brush, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

QBrush SolidBrush(ColorRef colour, double alpha) {
  return QBrush(ArgbToQColor(MakeArgbColor(colour, alpha)));
}

// --- polylines ---

void DrawRun(RenderContext* context, const PointD* points, int32_t count, double width,
             double alpha, int32_t dashKind, ColorRef colour) {
  Graphics* g = context->CurrentGraphics();
  if (g == nullptr || count < 2 || !(width > 0)) return;
  QPen pen;
  CreateStylePen(MakeArgbColor(colour, alpha), &pen, dashKind, width);
  pen.setJoinStyle(Qt::MiterJoin);
  const OutputState& output = CurrentOutputState();
  pen.setMiterLimit((output.active != 0 ? output.scale * 7 : 7) / width);
  std::vector<QPointF> line(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    line[static_cast<size_t>(i)] = QPointF(points[i].x, points[i].y);
  g->DrawLines(pen, line.data(), count);
}

void DrawRunOfFamily(void* data, const PointD* points, int32_t count, ColorRef colour) {
  const auto* style = static_cast<const PointFamilyStyle*>(data);
  RenderContext* context = style->context;
  const double w = LineMetrics(style->widthCode).penWidth;
  if (style->selection) {
    const double d = w + 2 + (style->emphasized ? 1 : 0);
    DrawRun(context, points, count, d + 2, style->alpha, 2, context->highlight);
    DrawRun(context, points, count, d, style->alpha, 2, context->background);
    return;
  }
  DrawRun(context, points, count, style->emphasized ? w + 2 : w, style->alpha, style->dashKind,
          colour);
}

// The first and last samples the walk met, for the end markers.
struct PolylineWalk {
  const PointFamilyStyle* style;
  PolylineBuilder* builder;
  int32_t visited;
  PointOfSample first;
  PointOfSample last;
};

bool AddPolylineSample(void* data, uint8_t* sample) {
  auto* walk = static_cast<PolylineWalk*>(data);
  const PointFamilyStyle& style = *walk->style;
  const PointOfSample p = ReadPoint(sample, true, style.perSampleColour);
  if (walk->visited++ == 0) walk->first = p;
  walk->last = p;
  walk->builder->AddSample(p.x, p.y, p.visible ? p.penCode : 0, p.colour);
  return true;
}

// --- dots ---

struct DotWalk {
  const PointFamilyStyle* style;
  double radius;
  QBrush brush;
  PointLook look;  // the same disc, copied from a ready-made picture
};

bool DrawDot(void* data, uint8_t* sample) {
  auto* walk = static_cast<DotWalk*>(data);
  const PointFamilyStyle& style = *walk->style;
  const PointOfSample p = ReadPoint(sample, style.locus, style.perSampleColour);
  if (!p.visible) return true;
  if (style.perSampleColour) {
    FillDisc(style.context, QPointF(p.x, p.y), walk->radius, SolidBrush(p.colour, style.alpha));
  } else if (!DrawPointSprite(style.context, QPointF(p.x, p.y), walk->look)) {
    FillDisc(style.context, QPointF(p.x, p.y), walk->radius, walk->brush);
  }
  return true;
}

// --- end markers ---

// A plain end shows a square, a marked end a swallow-tail arrowhead
// pointing along the end's direction; kEndNone shows nothing.
void DrawEndMarker(const PointFamilyStyle& style, const PointOfSample& at, int32_t kind,
                   double direction) {
  if (!at.visible || kind == kEndNone) return;
  Graphics* g = style.context->CurrentGraphics();
  if (g == nullptr) return;
  const LineStyleMetrics& m = LineMetrics(style.widthCode);
  const QBrush brush = SolidBrush(style.colour, style.alpha);
  if (kind == kEndPlain) {
    const double h = m.sampleHitRadius;
    g->FillRectangle(brush, QRectF(at.x - h, at.y - h, 2 * h, 2 * h));
    return;
  }
  if (kind != kEndMarked || !std::isfinite(direction)) return;
  const double c = std::cos(direction);
  const double s = std::sin(direction);
  const double w = m.penWidth;
  const double length = m.arrowLength;
  const QPointF tip(at.x + w * c, at.y + w * s);
  const QPointF base(tip.x() - length * c, tip.y() - length * s);
  const QPointF wing(length / 2 * s, -length / 2 * c);
  const QPointF notch((tip + base) / 2);
  const QPointF shape[4] = {tip, base + wing, notch, base - wing};
  g->FillPolygon(brush, shape, 4);
}

PointFamilyStyle StyleOf(RenderContext* context, const ObjectDrawScope& scope,
                         const TraceFamily& family, bool selection) {
  const GObj* owner = family.owner;
  const bool emphasized = (owner->displayFlags & kDisplayEmphasized) != 0;
  const bool perSampleColour = !selection && !emphasized && family.perSampleColor != 0;
  return PointFamilyStyle{context,
                          &scope,
                          IsLocusOwner(owner),
                          emphasized ? context->markColour : owner->color,
                          perSampleColour,
                          ObjectAlphaFactor(owner),
                          owner->lineWidth,
                          selection || perSampleColour ? 2 : owner->lineStyle,
                          selection,
                          emphasized};
}

// What the runs are cut at. Solid runs: the area being painted; dashed
// ones: the view, so that their dashes do not shift as the painted area
// changes. A trace drawn into its overlay during a paint is drawn whole, and
// a context that was given no rectangle is bounded only by the 16-bit plane.
ShortRect RunBounds(const RenderContext* context, int32_t dashKind) {
  const bool intoOverlay = context->surface != context->mainSurface.get();
  const ShortRect& r = dashKind == 2 && !intoOverlay ? context->paintRect : context->clipRect;
  if (r.right > r.left && r.bottom > r.top) return r;
  return ShortRect{-32768, -32768, 32767, 32767};
}

void DrawPolylineLocus(const PointFamilyStyle& style, const TraceFamily& family) {
  RenderContext* context = style.context;
  const Locus* locus = AsLocus(family.owner);
  PolylineBuilder builder(RunBounds(context, style.dashKind), style.colour, style.perSampleColour,
                          &DrawRunOfFamily, const_cast<PointFamilyStyle*>(&style));
  if (!builder.Ready()) return;
  PolylineWalk walk{&style, &builder, 0, {}, {}};
  family.iterate(family.iteratorData, &AddPolylineSample, &walk);
  builder.Finish();
  const bool traceLook = (family.owner->displayFlags & kDisplayTraceLook) != 0;
  if (style.selection || traceLook || locus->endpointMarks == 0 || walk.visited == 0) return;
  if (locus->startEnd == kEndNone && locus->endEnd == kEndNone) return;
  DrawEndMarker(style, walk.first, locus->startEnd, locus->startDirection);
  DrawEndMarker(style, walk.last, locus->endEnd, locus->endDirection);
}

// The spacing of the highlight dots of a selected locus: about ten dots,
// fewer on a locus too small to hold them apart.
int32_t SelectionDotSpacing(const ShortRect& rect) {
  const int32_t width = int32_t{rect.right} - rect.left;
  const int32_t height = int32_t{rect.bottom} - rect.top;
  int32_t k = 10;
  while (width < 4 * k && height < 4 * k) {
    k /= 2;
    if (k <= 2) break;
  }
  return k;
}

struct SelectionDotWalk {
  RenderContext* context;
  bool locus;
  double threshold;
  double counter;
  QBrush brush;
};

bool DrawSelectionDot(void* data, uint8_t* sample) {
  auto* walk = static_cast<SelectionDotWalk*>(data);
  const PointOfSample p = ReadPoint(sample, walk->locus, false);
  // The counter counts the samples since the last dot, starting so that
  // the first shown sample gets one.
  if (walk->counter > walk->threshold && p.visible) {
    FillDisc(walk->context, QPointF(p.x, p.y), kSelectionDotRadius, walk->brush);
    walk->counter -= walk->threshold;
  }
  walk->counter += 1;
  return true;
}

void DrawSelectionDots(RenderContext* context, const TraceFamily& family) {
  const GObj* owner = family.owner;
  double threshold = 0;
  const bool locus = IsLocusOwner(owner);
  if (locus) {
    const Locus* l = AsLocus(owner);
    const int32_t k = SelectionDotSpacing(owner->screenRect);
    const int32_t n = l->sampleCount;
    threshold = l->domainMode != kDomainClosed ? static_cast<double>((n - 1) / k)
                                               : static_cast<double>(n) / k;
  }
  SelectionDotWalk walk{context, locus, threshold, threshold + 0.5,
                        QBrush(ToQColor(context->highlight))};
  family.iterate(family.iteratorData, &DrawSelectionDot, &walk);
}

bool ValidPointFamily(RenderContext* context, const TraceFamily& family) {
  return context != nullptr && family.owner != nullptr && family.iterate != nullptr;
}

}  // namespace

void DrawPointSamples(DrawContext* dc, const TraceFamily& family, bool selection) {
  RenderContext* context = AsRenderContext(dc);
  if (!ValidPointFamily(context, family)) return;
  try {
    ObjectDrawScope scope(context, family.owner);
    const PointFamilyStyle style = StyleOf(context, scope, family, selection);
    if (style.locus && AsLocus(family.owner)->showAsPoints == 0) {
      DrawPolylineLocus(style, family);
      return;
    }
    const float radius = PointMetrics(scope.pointStyle).dotRadius;
    PointLook look;
    look.radius = radius;
    look.fillArgb = MakeArgbColor(style.colour, style.alpha);
    DotWalk walk{&style, radius, SolidBrush(style.colour, style.alpha), look};
    family.iterate(family.iteratorData, &DrawDot, &walk);
  } catch (const std::bad_alloc&) {
    // Nothing more is drawn; the scope has put the context back.
  }
}

void DrawPointSamplesSelection(DrawContext* dc, const TraceFamily& family) {
  RenderContext* context = AsRenderContext(dc);
  if (!ValidPointFamily(context, family)) return;
  if (IsLocusOwner(family.owner) && AsLocus(family.owner)->showAsPoints == 0) {
    DrawPointSamples(dc, family, true);
    return;
  }
  try {
    ObjectDrawScope scope(context, family.owner);
    DrawSelectionDots(context, family);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace vel
