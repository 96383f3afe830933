/*
 * Draws an axis as a line, tick marks and number labels, limited to the visible part of the view.
 * AxisDrawing::Draw sets up the primitive pen and context, DrawAxisTicksAndLabels brings the
 * axis's label data up to date, and the horizontal or vertical routine gets its steps from
 * TickRange and walks them. Label settings travel through the file-level g_labels, so
 * DrawAxisLabel draws nothing until one of those two routines has filled it in. An axis being
 * traced into an overlay skips all this and is drawn as a plain straight line.
 */
#include "render/axis_drawing.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "constructions/axis.h"
#include "constructions/style_metrics.h"
#include "engine/geometry/screen_tests.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/primitive_pen.h"
#include "render/render_context.h"
#include "render/render_ports.h"

namespace vel {
namespace {

// Steps denser than this many per pixel would only fill a band; such an
// axis (a broken spacing) gets no ticks rather than a walk without end.
constexpr double kMaxStepsPerPixel = 16.0;

// What the labels of the axis being drawn share.
struct LabelDrawing {
  RenderContext* context = nullptr;
  TextPainter* painter = nullptr;  // read once per axis drawn
  TextStyle style;
  float opacity = 1.0f;
  ShortRect clip;
  bool polarOnly = false;
};
// One shared instance, so only one axis can be drawn at a time. DrawAxisTicksAndLabels fills in
// style and opacity, the horizontal or vertical routine the rest.
LabelDrawing g_labels;

bool Finite(double v) {
  return std::isfinite(v);
}

// The % operator keeps the sign of the dividend, so steps before the origin need the correction:
// -7 with period 5 gives -2, which becomes 3.
int32_t PositiveModulo(int64_t value, int32_t period) {
  const int64_t m = value % period;
  return static_cast<int32_t>(m < 0 ? m + period : m);
}

// The line-width code the axis draws its line with.
int32_t AxisWidthCode(const GObj* obj) {
  if ((obj->displayFlags & kDisplayEmphasized) != 0) {
    return LineMetrics(obj->lineWidth).emphasisedCode;
  }
  return std::clamp(obj->lineWidth, 0, 3);
}

TextStyle LabelStyleOf(const Axis* axis, ColorRef colour) {
  TextStyle style = axis->labelStyle;
  // Each channel is stored one higher than in the colour, so 255 becomes 256 and needs more than a
  // byte.
  style.red = static_cast<int16_t>(RedOf(colour) + 1);
  style.green = static_cast<int16_t>(GreenOf(colour) + 1);
  style.blue = static_cast<int16_t>(BlueOf(colour) + 1);
  return style;
}

// Both ranges include their ends, so ranges that merely touch overlap.
bool Overlap(int32_t low, int32_t high, int32_t from, int32_t to) {
  return low <= to && from <= high;
}

// Walks the minor steps of the range: a tick every tickPeriod steps and a
// label every labelPeriod steps. at(j) is the screen position of step j;
// the tick and label callbacks get it rounded.
template <typename Tick, typename Label>
void WalkSteps(const Axis* axis, const AxisTickRange& range, double origin, Tick tick,
               Label label) {
  const double spacing = axis->minorSpacing;
  const int32_t tickPeriod = std::max(axis->tickPeriod, 1);
  const int32_t labelPeriod = std::max(axis->labelPeriod, 1);
  // The counters stand for j modulo each period and wrap only on equality, so the phases must
  // start below the periods. TickRange ensures this by raising periods to at least 1 in the same
  // way. Starting at step -7 with period 5, the phase is 3 and the first tick falls on step -5.
  int32_t tickCount = range.tickPhase;
  int32_t labelCount = range.labelPhase;
  for (int64_t i = 0; i < range.count; ++i) {
    const int64_t j = range.first + i;
    // Each position is worked out from the origin rather than by adding the spacing repeatedly, so
    // rounding errors do not build up along the axis.
    const int16_t at = ToScreenCoordinate(origin + static_cast<double>(j) * spacing);
    if (tickCount == 0) tick(at);
    // The origin gets its tick but no label.
    if (labelCount == 0 && j != 0) label(j, at);
    if (++tickCount == tickPeriod) tickCount = 0;
    if (++labelCount == labelPeriod) labelCount = 0;
  }
}

}  // namespace

void TickRange(const Sketch* sketch, double visibleStart, const GObj* obj, AxisTickRange* out,
               double visibleEnd) {
  if (out == nullptr) return;
  *out = AxisTickRange{};
  if (obj == nullptr) return;
  const Axis* axis = AsAxis(obj);
  const bool horizontal = axis->horizontal != 0;
  const double along = horizontal ? axis->origin.x : axis->origin.y;
  const double across = horizontal ? axis->origin.y : axis->origin.x;
  // A label centred on a step just outside the view can still reach into it, so the interval grows
  // by half a label at both ends.
  const double half = (horizontal ? axis->labelExtentWidth : axis->labelExtentHeight) / 2.0;
  const double tickHalf = CurrentAxisMetrics().tickHalfLength;
  out->line = ToScreenCoordinate(across);
  out->start = visibleStart - half;
  out->end = visibleEnd + half;
  // The band is measured from the rounded line, so ticks stay centred on the line as drawn.
  out->bandLow = ToScreenCoordinate(out->line - tickHalf);
  out->bandHigh = ToScreenCoordinate(out->line + tickHalf);
  out->polarOnly = sketch != nullptr && axis::IsPolarOnly(*sketch, obj);

  const double spacing = axis->minorSpacing;
  // From here on an early return leaves count at 0 while line, interval and band are already set,
  // so the axis line is still drawn without ticks. The negated comparisons also catch NaN.
  if (!(spacing > 0) || !Finite(spacing) || !Finite(along) || !(out->end >= out->start)) return;
  // Example: origin 100, spacing 20 and a widened interval of -10..210. The first step is
  // ceil(-5.5) = -5, the last is floor(5.5) = 5, and count becomes 11.
  const double first = std::ceil((out->start - along) / spacing);
  const double steps = std::floor((out->end - out->start) / spacing);
  constexpr double kLow = -2147483648.0;
  constexpr double kHigh = 2147483647.0;
  // This check must come before the casts below, because converting a double that does not fit the
  // integer type is undefined.
  if (!(first >= kLow && first <= kHigh) || !(steps >= 0 && steps <= kHigh)) return;
  // An interval 100 long allows 101 × 16 = 1616 steps. The added 1 keeps the limit above zero for
  // an interval of no length.
  if (steps > (out->end - out->start + 1) * kMaxStepsPerPixel) return;
  out->first = static_cast<int64_t>(first);
  // The steps from the first at or after start to the last at or before end.
  const double last = std::floor((out->end - along) / spacing);
  // When the interval lies between two steps, last is first - 1 and the count is 0.
  out->count = std::max<int64_t>(0, static_cast<int64_t>(last) - out->first + 1);
  out->tickPhase = PositiveModulo(out->first, std::max(axis->tickPeriod, 1));
  out->labelPhase = PositiveModulo(out->first, std::max(axis->labelPeriod, 1));
}

void DrawAxisTicksAndLabels(RenderContext* context, GObj* obj, const ShortRect& view,
                            ColorRef labelColour, float labelOpacity) {
  if (context == nullptr || obj == nullptr) return;
  if (!Finite(AsAxis(obj)->origin.x) || !Finite(AsAxis(obj)->origin.y)) return;
  // This comes before any drawing, so a failure leaves no line without its labels.
  if (!axis::EnsureLabelTemplates(obj)) return;
  axis::EnsureTicksCurrent(obj);
  // The calls above take the axis as modifiable, so the style is copied only after them.
  const Axis* axis = AsAxis(obj);
  g_labels.style = LabelStyleOf(axis, labelColour);
  g_labels.opacity = labelOpacity;
  if (axis->horizontal != 0) {
    DrawHorizontalAxis(context, obj, view);
  } else {
    DrawVerticalAxis(context, obj, view);
  }
  // Without this, a later DrawAxisLabel call would draw with a context that may be gone.
  g_labels.context = nullptr;
}

void DrawHorizontalAxis(RenderContext* context, GObj* obj, const ShortRect& view) {
  if (context == nullptr || obj == nullptr) return;
  const Axis* axis = AsAxis(obj);
  AxisTickRange range;
  TickRange(context->sketch, view.left, obj, &range, view.right);
  g_labels.context = context;
  g_labels.painter = &TheRenderPorts().Text();
  g_labels.clip = view;
  g_labels.polarOnly = range.polarOnly;
  // The line takes the full pen set up by the caller; only after it is the thinner pen chosen for
  // the ticks.
  DrawCurrentLine(range.start, range.line, range.end, range.line);
  SelectThinnerPen(AxisWidthCode(obj));
  // All ticks span the same band, so one test settles them. The steps are walked regardless, since
  // labels beside the band may be visible when the ticks are not.
  const bool ticksShow = Overlap(range.bandLow, range.bandHigh, view.top, view.bottom);
  WalkSteps(
      axis, range, axis->origin.x,
      [&](int16_t x) {
        if (ticksShow) DrawCurrentLine(x, range.bandLow, x, range.bandHigh);
      },
      [&](int64_t j, int16_t x) {
        DrawAxisLabel(obj, j, ScreenPoint{x, static_cast<int16_t>(range.bandHigh)});
      });
}

void DrawVerticalAxis(RenderContext* context, GObj* obj, const ShortRect& view) {
  if (context == nullptr || obj == nullptr) return;
  const Axis* axis = AsAxis(obj);
  AxisTickRange range;
  TickRange(context->sketch, view.top, obj, &range, view.bottom);
  g_labels.context = context;
  g_labels.painter = &TheRenderPorts().Text();
  g_labels.clip = view;
  g_labels.polarOnly = range.polarOnly;
  DrawCurrentLine(range.line, range.start, range.line, range.end);
  SelectThinnerPen(AxisWidthCode(obj));
  // The ticks of a vertical axis extend sideways, so their band is compared with the view's left
  // and right edges.
  const bool ticksShow = Overlap(range.bandLow, range.bandHigh, view.left, view.right);
  WalkSteps(
      axis, range, axis->origin.y,
      [&](int16_t y) {
        if (ticksShow) DrawCurrentLine(range.bandLow, y, range.bandHigh, y);
      },
      [&](int64_t j, int16_t y) {
        // Tick numbers count upward, screen steps downward.
        DrawAxisLabel(obj, -j, ScreenPoint{static_cast<int16_t>(range.bandLow), y});
      });
}

void DrawAxisLabel(GObj* obj, int64_t tick, ScreenPoint bandEdge) {
  RenderContext* context = g_labels.context;
  if (obj == nullptr || context == nullptr || context->sketch == nullptr ||
      g_labels.painter == nullptr || tick == 0) {
    return;
  }
  const Axis* axis = AsAxis(obj);
  // Cached measurements are looked up by label number, not by step: with a label every 5 steps,
  // tick 10 is label 2 and tick -10 is label -2.
  const int64_t labelled = tick / std::max(axis->labelPeriod, 1);
  if (labelled == 0) return;
  const TickLabelCacheEntry* entry = axis::CachedTickLabel(*context->sketch, obj, labelled);
  if (entry == nullptr) return;
  const double gap = CurrentAxisMetrics().labelGap;
  int16_t x;
  int16_t baseline;
  // Horizontal axes place labels below the band and vertical ones to its left; the gap is applied
  // across the axis, and the cached offsets shift both coordinates.
  if (axis->horizontal != 0) {
    x = ToScreenCoordinate(static_cast<double>(bandEdge.x) + entry->offsetX);
    baseline = ToScreenCoordinate(bandEdge.y + gap + entry->offsetY);
  } else {
    x = ToScreenCoordinate(bandEdge.x - gap + entry->offsetX);
    baseline = ToScreenCoordinate(static_cast<double>(bandEdge.y) + entry->offsetY);
  }
  // Labels outside the view are neither built nor laid out.
  const ShortRect box =
      ShortRect::FromEdges(x, int64_t{baseline} - entry->ascent, int64_t{x} + entry->width,
                           int64_t{baseline} + entry->descent);
  // The cached extents are enough to decide this, which saves building the text for hidden labels.
  if (ShortRect::Overlaps(box, g_labels.clip) == 0) return;
  bool centred = false;
  TextNode* node = axis::BuildTickLabel(&centred, obj, tick, g_labels.polarOnly);
  if (node == nullptr) return;
  g_labels.painter->PaintTickLabel(context, node, g_labels.style, x, baseline, g_labels.opacity,
                                   &g_labels.clip);
}

void AxisDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !IsAxis(obj)) return;
  // A trace (drawn into an overlay while the axis moves) is the plain line.
  if (context->surface != nullptr && context->mainSurface != nullptr &&
      context->surface != context->mainSurface.get()) {
    StraightDrawing::Draw(dc, obj);
    return;
  }
  // Taken before anything changes it, so the last line can put it back even when drawing runs out
  // of memory.
  RenderContext* previous = PrimitiveContext();
  try {
    ObjectDrawScope scope(context, obj);
    const bool emphasized = (obj->displayFlags & kDisplayEmphasized) != 0;
    const float alpha = ObjectAlphaFactor(obj);
    // Emphasis recolours the line and ticks only; the labels below are still given the object's
    // own colour.
    SetPrimitiveColor(emphasized ? context->markColour : obj->color, alpha);
    SetPrimitiveStroke(emphasized ? 2 : obj->lineStyle, LineMetrics(AxisWidthCode(obj)).penWidth);
    SetPrimitiveContext(context);
    DrawAxisTicksAndLabels(context, obj, context->clipRect, obj->color, alpha);
  } catch (const std::bad_alloc&) {
  }
  // The pen stays as set; the context goes back, it may not outlive us.
  SetPrimitiveContext(previous);
}

void AxisDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  StraightDrawing::DrawSelection(dc, obj);
}

}  // namespace vel
