/*
 * Holds the process-wide output state and computes scale, margin, page spans and centring for a
 * job. ComputeOutputScale fills the settings from the sketch's stored extent, so that extent must
 * be current; CountOutputPages then relies on the filled values. Each change of scale also resizes
 * the shared drawing metrics, which stay changed until SetOutputScale(nullptr) or
 * RestoreScreenScaling puts them back.
 */
#include "render/output_state.h"

#include <algorithm>
#include <cmath>

#include "constructions/style_metrics.h"
#include "engine/objects/table_object.h"
#include "engine/paint/button_metrics.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "render/render_ports.h"

namespace vel {
namespace {

OutputState g_output;
int32_t g_screenDpi = 96;

// Truncates toward zero where ClampRound16 rounds. NaN is the only value unequal to itself; it
// becomes 0 because converting it to an integer is undefined.
int16_t Clamp16(double v) {
  if (!(v == v)) return 0;
  return static_cast<int16_t>(std::clamp(v, -30000.0, 30000.0));
}

// At least one sketch unit, so that page counts never divide by zero.
int16_t PageSpan(int16_t pageSize, double scale) {
  // Rounds up, so a partly used last unit still belongs to the page.
  const int16_t span = Clamp16(std::ceil(pageSize / scale));
  return span < 1 ? int16_t{1} : span;
}

ShortRect GrownExtent(const Sketch* sketch, int32_t margin) {
  ShortRect extent = sketch->extent;
  if (extent.IsEmpty()) return ShortRect::Empty();
  ShortRect::InsetSaturating(&extent, -margin, -margin);
  return extent;
}

}  // namespace

OutputState& CurrentOutputState() {
  return g_output;
}

void OutputRecord::Init() {
  scalePercent = 100.0;
  fitToPage = 0;
  noMargin = 0;
  visibleAreaOnly = 1;
}

int32_t ScreenPixelsPerInch() {
  return g_screenDpi;
}
void SetScreenPixelsPerInch(int32_t dpi) {
  // The value is used as a divisor, so zero and negative input fall back to 96.
  g_screenDpi = dpi > 0 ? dpi : 96;
}

void RescaleDrawingMetrics(double scale) {
  // Table spacing and cell margins grow with the output like the pens.
  CurrentTableMetrics() = ScaledTableMetrics(scale);
  // Buttons draw their bevels and strip at the output's size.
  CurrentButtonMetrics() = ScaledButtonMetrics(scale);
  TheRenderPorts().Host().RescaleMetrics(scale);
}

void DrawingHost::RescaleMetrics(double scale) {
  ScaleMarkShapes(scale);
}

int32_t ClampRound16(double v) {
  if (!(v == v)) return 0;
  if (v >= 30000) return 30000;
  if (v <= -30000) return -30000;
  // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
  return static_cast<int32_t>(std::floor(v + 0.5));
}

// Sets the scale but does not make output active. When the extent is empty, the page spans are
// still filled in while the centring keeps its earlier values.
void ComputeOutputScale(OutputRecord* settings, Sketch* sketch) {
  if (sketch == nullptr) {
    g_output.scale = 1.0;
    return;
  }
  if (settings == nullptr) return;
  const double e = static_cast<double>(settings->dpi) / ScreenPixelsPerInch();
  // The margin is a quarter inch in device pixels: 75 at 300 dpi.
  const int32_t d = settings->noMargin != 0 ? 0 : settings->dpi / 4;
  const ShortRect& extent = sketch->extent;
  if (settings->fitToPage != 0 && !extent.IsEmpty()) {
    const double w = e * (extent.right - extent.left);
    const double h = e * (extent.bottom - extent.top);
    if (w > 0 && h > 0) {
      // Takes the tighter of the two directions. At 300 dpi on a 96 dpi screen e is 3.125; an
      // extent 500 wide gives w = 1562.5, and a page of 2400 less two margins of 75 gives 2250 ×
      // 100 / 1562.5 = 144 percent. The scale is then 4.5, and 500 × 4.5 = 2250 fills the space.
      settings->scalePercent = std::min((settings->pageWidth - 2.0 * d) * 100 / w,
                                        (settings->pageHeight - 2.0 * d) * 100 / h);
    }
  }
  double scale = e * settings->scalePercent / 100;
  // A scale that is not positive would send every page count through a
  // division by zero; the device ratio is the sound fallback.
  if (!(scale > 0) || !std::isfinite(scale)) scale = e > 0 ? e : 1.0;
  g_output.scale = scale;
  RescaleDrawingMetrics(scale);
  // Rounding the margin down while PageSpan rounds up keeps a fitted sketch on one page: 75 / 4.5
  // gives 16, so the grown width is 532, within the span of 534.
  settings->margin = Clamp16(std::floor(d / scale));
  const ShortRect grown = GrownExtent(sketch, settings->margin);
  settings->pageWidthSketch = PageSpan(settings->pageWidth, scale);
  settings->pageHeightSketch = PageSpan(settings->pageHeight, scale);
  if (grown.IsEmpty()) return;
  const int32_t pw = settings->pageWidthSketch;
  const int32_t ph = settings->pageHeightSketch;
  // Division rounded up: a width of 200 on pages of 100 needs 2, a width of 201 needs 3.
  const int32_t across = (grown.right - grown.left - 1) / pw + 1;
  const int32_t down = (grown.bottom - grown.top - 1) / ph + 1;
  // Half of the unused space goes before the extent: two pages of 100 for a width of 150 leave 50,
  // so centreX is 25.
  settings->centreX = Clamp16((across * pw + grown.left - grown.right) / 2);
  settings->centreY = Clamp16((down * ph + grown.top - grown.bottom) / 2);
}

int32_t CountOutputPages(Sketch* sketch, const OutputRecord* settings, int16_t* across,
                         int16_t* down) {
  int16_t a = 0;
  int16_t d = 0;
  if (sketch != nullptr && settings != nullptr) {
    const ShortRect grown = GrownExtent(sketch, settings->margin);
    if (!grown.IsEmpty()) {
      // Spans are 0 in a fresh record, so they are raised to 1 before dividing.
      const int32_t pw = std::max<int32_t>(1, settings->pageWidthSketch);
      const int32_t ph = std::max<int32_t>(1, settings->pageHeightSketch);
      a = static_cast<int16_t>((grown.right - grown.left - 1) / pw + 1);
      d = static_cast<int16_t>((grown.bottom - grown.top - 1) / ph + 1);
    }
  }
  if (across) *across = a;
  if (down) *down = d;
  return (a < 1 || d < 1) ? 0 : int32_t{a} * d;
}

void SetOutputScale(OutputRecord* settings) {
  if (settings == nullptr) {
    g_output.active = 0;
    g_output.scale = 1.0;
    TheRenderPorts().Shell().SetDefaultDrawingMetrics();
    ScaleMarkShapes(1.0);
    CurrentTableMetrics() = ScaledTableMetrics(1.0);
    CurrentButtonMetrics() = ButtonMetrics{};
    return;
  }
  // Whole-number division: 300 dpi over 96 gives 3, where ComputeOutputScale uses 3.125. A dpi
  // below the screen's gives 0, and the scale then falls back to 1.
  const int32_t ratio = settings->dpi / ScreenPixelsPerInch();
  double scale = ratio * settings->scalePercent / 100;
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
  g_output.scale = scale;
  RescaleDrawingMetrics(scale);
  settings->pageWidthSketch = PageSpan(settings->pageWidth, scale);
  settings->pageHeightSketch = PageSpan(settings->pageHeight, scale);
  g_output.active = 1;
}

// The scale and metrics are reset first, so that the layouts and values refreshed below are worked
// out at screen size.
void RestoreScreenScaling(Sketch* sketch) {
  g_output.scale = 1.0;
  g_output.active = 0;
  g_output.printing = 0;
  TheRenderPorts().Shell().SetDefaultDrawingMetrics();
  ScaleMarkShapes(1.0);
  CurrentTableMetrics() = ScaledTableMetrics(1.0);
  CurrentButtonMetrics() = ButtonMetrics{};
  g_output.offsetX = 0;
  g_output.offsetY = 0;
  if (sketch != nullptr) {
    for (GObj* obj : sketch->objects) {
      if (obj == nullptr) continue;
      const GObjClass* cls = GetClass(obj->classIndex);
      if (cls != nullptr && cls->ResetLayout != nullptr) cls->ResetLayout(*sketch, obj);
    }
    RecomputeAll(*sketch);
  }
}

}  // namespace vel
