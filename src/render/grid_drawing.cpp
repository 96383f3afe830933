/*
 * Draws the grid of a coordinate system as lines, dots, or rings with spokes. Draw and
 * DrawSelection set the colour of the shared primitive pen and call DrawGridInRect, which turns
 * the paint area into a rectangle of 16-bit grid indices and hands it to DrawGrid for the polar
 * form or to DrawGridLines for the others. Both of these cut the index range down to what the view
 * can show before they loop. Pen state and primitive context are shared, so each is saved before
 * it is changed and put back afterwards.
 */
#include "render/grid_drawing.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "constructions/coord_system.h"
#include "constructions/style_metrics.h"
#include "engine/base/constants.h"
#include "engine/geometry/screen_tests.h"
#include "render/draw_rules.h"
#include "render/object_drawing.h"
#include "render/primitive_pen.h"
#include "render/render_context.h"

namespace vel {
namespace {

// Below the int16_t maximum of 32767, so an index at either limit can be stored and also negated,
// as GridIndexRect does, without overflow.
constexpr double kIndexLimit = 30000.0;

bool Finite(PointD p) {
  return std::isfinite(p.x) && std::isfinite(p.y);
}

// A NaN fails the comparisons and an infinity fails Finite. The drawing functions call this before
// they divide by the spacing.
bool UsableSpacing(PointD spacing) {
  return spacing.x > 0 && spacing.y > 0 && Finite(spacing);
}

// The primitives draw into the grid's context while it is drawn.
class PrimitiveContextScope {
 public:
  // The initialiser reads the old context before the body replaces it; the other order would make
  // the destructor restore the wrong one.
  explicit PrimitiveContextScope(RenderContext* context) : previous_(PrimitiveContext()) {
    SetPrimitiveContext(context);
  }
  ~PrimitiveContextScope() { SetPrimitiveContext(previous_); }
  PrimitiveContextScope(const PrimitiveContextScope&) = delete;
  PrimitiveContextScope& operator=(const PrimitiveContextScope&) = delete;

 private:
  RenderContext* previous_;
};

// An inclusive range of grid indices.
struct IndexSpan {
  // The default range is empty: with low 0 and high -1 a loop from low to high does not run and
  // Count gives 0.
  int32_t low = 0;
  int32_t high = -1;
  int64_t Count() const { return high < low ? 0 : int64_t{high} - low + 1; }
};

// The indices from..to whose position origin + i step lies in low..high.
IndexSpan Visible(int32_t from, int32_t to, double origin, double step, double low, double high) {
  // Rounding inwards keeps only indices whose position is within the limits. With origin 100, step
  // 20 and limits 0 to 210, a is -5 and b is floor(5.5) = 5.
  const double a = std::ceil((low - origin) / step);
  const double b = std::floor((high - origin) / step);
  IndexSpan span;
  if (!(a <= b)) return span;  // also NaN
  // Clamping before the cast keeps huge quotients within int32_t. std::clamp needs its bounds in
  // order, so from may be at most 30001 and to at least -30001, which holds for values from
  // GridIndex. If from..to misses a..b, low ends up above high and the span counts as empty.
  span.low = static_cast<int32_t>(std::clamp(a, static_cast<double>(from), kIndexLimit + 1));
  span.high = static_cast<int32_t>(std::clamp(b, -kIndexLimit - 1, static_cast<double>(to)));
  return span;
}

int32_t LineCode(const GridLook& look) {
  return look.emphasised ? LineMetrics(0).emphasisedCode : 0;
}

// An emphasised dot takes two look-ups: the entry of its own style names the alternate style,
// whose entry holds the radius.
double DotRadius(const GridLook& look) {
  const int32_t style =
      look.emphasised ? PointMetrics(look.pointStyle).alternateCode : look.pointStyle;
  return PointMetrics(style).dotRadius;
}

void FillDot(int32_t x, int32_t y, double r) {
  // The half pixel moves the centre to the middle of the pixel: x = 10 with r = 2 spans 8.5 to
  // 12.5.
  FillCurrentEllipse(x - r + 0.5, y - r + 0.5, x + r + 0.5, y + r + 0.5);
}

bool DotShows(int32_t x, int32_t y, double reach, const ShortRect& view) {
  return x + reach >= view.left && x - reach <= view.right && y + reach >= view.top &&
         y - reach <= view.bottom;
}

// The view in ring units: whether the circle of radius k (an ellipse on
// screen) grown by reach pixels can meet it.
struct RingWindow {
  double nearest = 0.0;
  double farthest = 0.0;

  // Dividing each axis by its spacing turns the elliptical rings into circles, so plain distances
  // from the origin decide. With a view from 0 to 100 on both axes, origin (-40, 50), spacing 20
  // and no reach, left is 2, right 7, up 2.5 and down -2.5. The nearest point is then 2 away and
  // the farthest corner sqrt(49 + 6.25), about 7.43, so rings 2 to 7 meet the view.
  RingWindow(const ShortRect& view, PointD origin, PointD spacing, double reach) {
    const double left = (view.left - reach - origin.x) / spacing.x;
    const double right = (view.right + reach - origin.x) / spacing.x;
    const double up = (origin.y - (view.top - reach)) / spacing.y;
    const double down = (origin.y - (view.bottom + reach)) / spacing.y;
    // The near distance on an axis is 0 when the origin lies between the two edges, since the view
    // then reaches across that axis.
    const double nx = left > 0 ? left : (right < 0 ? -right : 0.0);
    const double ny = down > 0 ? down : (up < 0 ? -up : 0.0);
    const double fx = std::max(std::abs(left), std::abs(right));
    const double fy = std::max(std::abs(up), std::abs(down));
    nearest = std::sqrt(nx * nx + ny * ny);
    farthest = std::sqrt(fx * fx + fy * fy);
  }
  // The small slack keeps a ring that just touches the view from being lost to rounding.
  bool Meets(int32_t ring) const { return ring >= nearest - 1e-9 && ring <= farthest + 1e-9; }
};

// Directions every 15 degrees from 0 to 90.
struct Direction {
  double c;
  double s;
};
// The table is built on the first call and then reused. Entry i stands for i × 15 degrees;
// DrawRingDots reads entries 1 to 5 and mirrors them into the other quadrants.
const Direction* QuarterDirections() {
  static const Direction table[7] = {
      {1.0, 0.0},
      {std::cos(kPi / 12), std::sin(kPi / 12)},
      {std::cos(kPi / 6), 0.5},
      {std::cos(kPi / 4), std::sin(kPi / 4)},
      {0.5, std::sin(kPi / 3)},
      {std::cos(5 * kPi / 12), std::sin(5 * kPi / 12)},
      {0.0, 1.0},
  };
  return table;
}

// Each ring has 24 candidate dots: four on the axes and five in each quadrant. The sine is
// subtracted because screen y grows downwards.
void DrawRingDots(int32_t ring, PointD origin, PointD spacing, double r, const ShortRect& view) {
  const Direction* d = QuarterDirections();
  const double rx = ring * spacing.x;
  const double ry = ring * spacing.y;
  auto dot = [&](double c, double s) {
    const int16_t x = ToScreenCoordinate(origin.x + rx * c);
    const int16_t y = ToScreenCoordinate(origin.y - ry * s);
    // The extra pixel of reach covers the half-pixel shift in FillDot.
    if (DotShows(x, y, r + 1, view)) FillDot(x, y, r);
  };
  // The ends of the quarter lie on the axes: each is drawn once.
  dot(1, 0);
  dot(-1, 0);
  dot(0, 1);
  dot(0, -1);
  for (int i = 1; i < 6; ++i) {
    dot(d[i].c, d[i].s);
    dot(-d[i].c, d[i].s);
    dot(-d[i].c, -d[i].s);
    dot(d[i].c, -d[i].s);
  }
}

// Twelve lines through the origin every 15 degrees, slopes in grid units:
// those within 30 degrees of the horizontal cross the view's width, the
// others its height.
void DrawSpokes(PointD origin, PointD spacing, const ShortRect& view) {
  const double r3 = std::sqrt(3.0);
  const double shallow[5] = {-1 / r3, -(2 - r3), 0.0, 2 - r3, 1 / r3};           // tan
  const double steep[7] = {1.0, 1 / r3, 2 - r3, 0.0, -(2 - r3), -1 / r3, -1.0};  // cot
  // Converts a slope from grid units to the screen: with spacing (20, 10) the 45 degree spoke
  // rises 0.5 pixels per pixel.
  const double ratio = spacing.y / spacing.x;
  for (double t : shallow) {
    const double slope = t * ratio;
    // a and b are the heights at which the spoke crosses the left and right edges. If both lie
    // above or both below the view, the spoke is skipped.
    const double a = origin.y - slope * (view.left - origin.x);
    const double b = origin.y - slope * (view.right - origin.x);
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    if (std::max(a, b) < view.top || std::min(a, b) > view.bottom) continue;
    DrawCurrentLine(view.left, a, view.right, b);
  }
  for (double c : steep) {
    // Near-vertical spokes use the cotangent, which stays finite where the tangent would not; a
    // and b are now x positions on the top and bottom edges.
    const double run = c / ratio;
    const double a = origin.x + run * (origin.y - view.top);
    const double b = origin.x + run * (origin.y - view.bottom);
    // Extreme spacings can push the ratio to zero or infinity, and such a spoke is left out.
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    if (std::max(a, b) < view.left || std::min(a, b) > view.right) continue;
    DrawCurrentLine(a, view.top, b, view.bottom);
  }
}

}  // namespace

// NaN is tested first because it would pass both limit checks and reach the cast. Halves round up:
// 2.5 gives 3 and -2.5 gives -2.
int16_t GridIndex(double units) {
  if (std::isnan(units)) return 0;
  if (units >= kIndexLimit) return static_cast<int16_t>(kIndexLimit);
  if (units <= -kIndexLimit) return static_cast<int16_t>(-kIndexLimit);
  return static_cast<int16_t>(std::floor(units + 0.5));
}

// Draws nothing without a context, with an empty view, or with an unusable spacing or origin.
// Lines and dots are independent, and dots come second so that they lie on top. The stroke for
// lines is set here, but the colour is the caller's.
void DrawGridLines(const ShortRect& view, PointD spacing, const GridLook& look, PointD origin,
                   RenderContext* context, const ShortRect& indices) {
  if (context == nullptr || view.IsEmpty() || !UsableSpacing(spacing) || !Finite(origin)) return;
  PrimitiveContextScope scope(context);
  if (look.lines) {
    const double width = LineMetrics(LineCode(look)).penWidth;
    SetPrimitiveStroke(2, width);
    // Half the pen plus one pixel keeps a line whose centre is just outside the view while its
    // edge still shows; a width of 3 gives 2.5.
    const double reach = width / 2 + 1;
    const IndexSpan columns = Visible(indices.left, indices.right, origin.x, spacing.x,
                                      view.left - reach, view.right + reach);
    // Each position is computed from the index rather than by adding steps, so rounding errors do
    // not build up across the view.
    for (int32_t i = columns.low; i <= columns.high; ++i) {
      const int16_t x = ToScreenCoordinate(origin.x + i * spacing.x);
      DrawCurrentLine(x, view.top, x, view.bottom);
    }
    // Rows count upward: row j lies at origin.y - j spacing.y.
    const IndexSpan rows = Visible(indices.bottom, indices.top, -origin.y, spacing.y,
                                   -(view.bottom + reach), -(view.top - reach));
    // The y axis was negated to reuse Visible. With origin.y 100, spacing 20, a view from 0 to 210
    // and no reach, the rows run from -5 at y = 200 to 5 at y = 0.
    for (int32_t j = rows.low; j <= rows.high; ++j) {
      const int16_t y = ToScreenCoordinate(origin.y - j * spacing.y);
      DrawCurrentLine(view.left, y, view.right, y);
    }
  }
  if (look.dots) {
    const double r = DotRadius(look);
    const double reach = r + 1;
    const IndexSpan columns = Visible(indices.left, indices.right, origin.x, spacing.x,
                                      view.left - reach, view.right + reach);
    const IndexSpan rows = Visible(indices.bottom, indices.top, -origin.y, spacing.y,
                                   -(view.bottom + reach), -(view.top - reach));
    // Dots closer than a pixel would only cover the view; a broken
    // spacing does not get billions of them.
    const int64_t area =
        (int64_t{view.right} - view.left + 1) * (int64_t{view.bottom} - view.top + 1);
    // Each count can reach tens of thousands, so the product needs the 64 bits that Count returns.
    // Lines already drawn stay, and the scope still restores the context on this return.
    if (columns.Count() * rows.Count() > area) return;
    for (int32_t j = rows.low; j <= rows.high; ++j) {
      const int16_t y = ToScreenCoordinate(origin.y - j * spacing.y);
      for (int32_t i = columns.low; i <= columns.high; ++i) {
        FillDot(ToScreenCoordinate(origin.x + i * spacing.x), y, r);
      }
    }
  }
}

void PolarRingRange(const ShortRect& rings, int32_t* first, int32_t* last) {
  // The largest absolute column and row give the farthest corner. For columns 2 to 5 and rows -1
  // to 3 that is (5, 3) at about 5.83, so outer is 6; only the columns exclude the origin, so
  // inner is 2.
  const int32_t x = std::max(std::abs(int32_t{rings.left}), std::abs(int32_t{rings.right}));
  const int32_t y = std::max(std::abs(int32_t{rings.top}), std::abs(int32_t{rings.bottom}));
  const int32_t outer =
      static_cast<int32_t>(std::floor(std::sqrt(double(x) * x + double(y) * y))) + 1;
  // Distance from the origin to the rectangle along each axis (rows run
  // upward: bottom is the lowest).
  const int32_t dx = rings.left > 0 ? rings.left : (rings.right < 0 ? -rings.right : 0);
  const int32_t dy = rings.bottom > 0 ? rings.bottom : (rings.top < 0 ? -rings.top : 0);
  int32_t inner = 1;
  if (dx != 0 && dy != 0) {
    inner = static_cast<int32_t>(std::floor(std::sqrt(double(dx) * dx + double(dy) * dy)));
  } else if (dx != 0 || dy != 0) {
    // One of the two is zero here, so the sum is the distance itself.
    inner = dx + dy;
  }
  // Either pointer may be null when the caller needs only one end.
  if (first != nullptr) *first = std::max(inner, 1);
  if (last != nullptr) *last = outer;
}

// The rings to try come from the index rectangle, while RingWindow drops those that miss the view.
// Spokes ignore the ring range and run across the whole view.
void DrawGrid(const ShortRect& rings, RenderContext* context, const ShortRect& view, PointD spacing,
              const GridLook& look, PointD origin) {
  if (context == nullptr || view.IsEmpty() || !UsableSpacing(spacing) || !Finite(origin)) return;
  PrimitiveContextScope scope(context);
  int32_t first = 1;
  int32_t last = 0;
  PolarRingRange(rings, &first, &last);
  if (look.lines) {
    const double width = LineMetrics(LineCode(look)).penWidth;
    SetPrimitiveStroke(2, width);
    const RingWindow window(view, origin, spacing, width / 2 + 1);
    // With indices within ±30000, last is at most 42427, so the loop stays bounded; Meets spares
    // the drawing of rings that cannot show.
    for (int32_t k = first; k <= last; ++k) {
      if (!window.Meets(k)) continue;
      DrawCurrentEllipse(origin.x - k * spacing.x, origin.y - k * spacing.y,
                         origin.x + k * spacing.x, origin.y + k * spacing.y);
    }
    DrawSpokes(origin, spacing, view);
  }
  if (look.dots) {
    const double r = DotRadius(look);
    const RingWindow window(view, origin, spacing, r + 1);
    for (int32_t k = first; k <= last; ++k) {
      if (window.Meets(k)) DrawRingDots(k, origin, spacing, r, view);
    }
  }
}

// Screen y grows downwards, so rows are negated: with origin.y 100 and spacing 20, a top of 0
// gives row 5 and a bottom of 210 gives row -6. A zero spacing yields infinities or NaN, which
// GridIndex maps to its limits or 0; the drawing functions then refuse that spacing.
ShortRect GridIndexRect(PointD origin, PointD spacing, const ShortRect& paint) {
  return ShortRect{GridIndex((paint.left - origin.x) / spacing.x),
                   static_cast<int16_t>(-GridIndex((paint.top - origin.y) / spacing.y)),
                   GridIndex((paint.right - origin.x) / spacing.x),
                   static_cast<int16_t>(-GridIndex((paint.bottom - origin.y) / spacing.y))};
}

// The object must be a coordinate system, because the result of AsCoordSystem is read directly;
// Draw and DrawSelection test this first.
void DrawGridInRect(GObj* obj, RenderContext* context, bool selection) {
  if (obj == nullptr || context == nullptr) return;
  const CoordSystem* system = AsCoordSystem(obj);
  const PointD origin = system->origin;
  const PointD spacing{system->gridX, system->gridY};
  // The paint area limits which indices are drawn, while the clip rectangle is the view that the
  // lines span.
  const ShortRect indices = GridIndexRect(origin, spacing, context->paintRect);
  GridLook look;
  // A style that is neither of these two leaves both flags false, and nothing is drawn.
  look.lines = system->gridStyle == kGridLines;
  look.dots = system->gridStyle == kGridDots;
  look.pointStyle = obj->pointStyle;
  look.emphasised = selection;
  if (system->gridForm == kGridPolar) {
    DrawGrid(indices, context, context->clipRect, spacing, look, origin);
  } else {
    DrawGridLines(context->clipRect, spacing, look, origin, context, indices);
  }
}

void CoordSystemDrawing::Draw(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !IsCoordSystem(obj)) return;
  // Saved outside the try block so that the restore at the end also runs after a caught bad_alloc,
  // which just cuts the drawing short.
  const PrimitivePenState saved = PrimitivePenState::Save();
  try {
    ObjectDrawScope scope(context, obj);
    const bool emphasized = (obj->displayFlags & kDisplayEmphasized) != 0;
    // The grid keeps full strength whatever the object's opacity.
    SetPrimitiveColor(emphasized ? context->markColour : obj->color,
                      DisplayAlphaFactor(obj->genus, obj->displayFlags));
    // Holds only until lines are drawn, when the grid function sets the width from LineMetrics.
    SetPrimitiveStroke(2, 1.0);
    DrawGridInRect(obj, context, false);
  } catch (const std::bad_alloc&) {
  }
  PrimitivePenState::Restore(saved);
}

// Takes the same path as Draw but with the highlight colour at full opacity. Passing true selects
// the emphasised line code and the alternate dot style.
void CoordSystemDrawing::DrawSelection(DrawContext* dc, GObj* obj) {
  RenderContext* context = AsRenderContext(dc);
  if (context == nullptr || obj == nullptr || !IsCoordSystem(obj)) return;
  const PrimitivePenState saved = PrimitivePenState::Save();
  try {
    ObjectDrawScope scope(context, obj);
    SetPrimitiveColor(context->highlight, 1.0);
    SetPrimitiveStroke(2, 3.0);
    DrawGridInRect(obj, context, true);
  } catch (const std::bad_alloc&) {
  }
  PrimitivePenState::Restore(saved);
}

}  // namespace vel
