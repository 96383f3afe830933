#pragma once
// Axes drawn over the visible part of the view: the line, the tick marks
// and the tick labels, through the primitive pen. Labels are formatted
// texts, which the text library draws for us (`TextPainter`).
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/text_style.h"
#include "engine/sketch/gobj.h"
#include "render/colors.h"

namespace vel {

class RenderContext;
struct Sketch;
struct TextNode;

// Minor steps of an axis over a drawn interval. Indexes count minor steps
// from the origin in the screen's direction (rightward, or downward for a
// vertical axis, whose tick numbers count upward and so are their
// negatives).
struct AxisTickRange {
  int32_t line = 0;    // the axis line's y (horizontal axis) or x, rounded
  double start = 0.0;  // drawn interval along the axis, screen coordinates
  double end = 0.0;
  int32_t bandLow = 0;  // line - T .. line + T: where ticks are drawn
  int32_t bandHigh = 0;
  int64_t first = 0;       // index of the first minor step at or after start
  int64_t count = 0;       // minor steps to walk; 0 draws no tick
  int32_t tickPhase = 0;   // first modulo tickPeriod, not negative
  int32_t labelPhase = 0;  // first modulo labelPeriod, not negative
  bool polarOnly = false;  // labels show absolute values
};

// The ticks of the visible interval start..end along the axis, widened by
// half the largest label's width (its height for a vertical axis). Step
// indexes outside 32 bits, and spacings that are not positive and finite,
// give no steps. The sketch's coordinate systems tell whether labels are
// polar (not without a sketch).
void TickRange(const Sketch* sketch, double visibleStart, const GObj* axis, AxisTickRange* out,
               double visibleEnd);

// The line, ticks and labels in the view; nothing at all when the label
// templates cannot be built. The primitive pen carries the line's colour,
// opacity, width and dash kind; labels take labelOpacity and the colour.
void DrawAxisTicksAndLabels(RenderContext* context, GObj* axis, const ShortRect& view,
                            ColorRef labelColour, float labelOpacity);
void DrawHorizontalAxis(RenderContext* context, GObj* axis, const ShortRect& view);
void DrawVerticalAxis(RenderContext* context, GObj* axis, const ShortRect& view);
// The label of tick k (minor steps from the origin, counted upward on a
// vertical axis) next to the tick's end on the label side; none at the
// origin.
void DrawAxisLabel(GObj* axis, int64_t tick, ScreenPoint bandEdge);

}  // namespace vel
