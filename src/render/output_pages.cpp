/*
 * Finds the part of a sketch that goes to output, cuts it into pages and paints one of them.
 * ComputeOutputExtent stores the extent in the sketch, OutputPageRect grows it by the margin and
 * steps through the page grid, and DrawOutputPage turns the page's corner into the output offset
 * before painting. The scale, margin, page spans and centring must have been computed before a
 * page is drawn.
 */
#include "render/output_pages.h"

#include <algorithm>

#include "engine/geometry/extent.h"
#include "engine/paint/paint.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/sketch.h"
#include "render/render_context.h"
#include "render/render_ports.h"

namespace vel {
namespace {

// The construction row of coordinate systems.

void Unite(ShortRect* into, const ShortRect& add) {
  if (add.IsEmpty()) return;
  // An empty target is replaced, not united, so that its meaningless edges cannot stretch the
  // result.
  if (into->IsEmpty()) {
    *into = add;
  } else {
    ShortRect::Union(into, add);
  }
}

ShortRect CoordinateSystemsExtent(const Sketch* sketch) {
  ShortRect out;
  for (const GObj* obj : sketch->objects) {
    if (obj == nullptr || RowOf(*obj) != ConstraintRow::CoordinateSystem) continue;
    if (obj->hidden != 0 || obj->defined == 0) continue;
    Unite(&out, obj->screenRect);
    Unite(&out, obj->extentRect);
  }
  return out;
}

}  // namespace

bool ComputeOutputExtent(Sketch* sketch, int32_t visibleAreaOnly) {
  if (sketch == nullptr) return false;
  OutputState& output = CurrentOutputState();
  // Output counts as active while the extent is measured; the earlier value is put back at the
  // end, so a call during output does not switch it off.
  const int32_t wasActive = output.active;
  output.active = 1;
  ShortRect extent;
  GetSketchExtent(*sketch, 0, 1, visibleAreaOnly, &extent);
  ShortRect editor;
  if (TheRenderPorts().Editor().GetEditorRect(sketch, &editor)) Unite(&extent, editor);
  // Works on a copy, so cutting the traces to the visible area leaves the pending redraw rectangle
  // alone.
  ShortRect traces = sketch->pendingRedraw;
  if (!traces.IsEmpty() && ShortRect::Intersect(sketch->visibleRect, &traces)) {
    Unite(&extent, traces);
  }
  if (extent.IsEmpty()) extent = CoordinateSystemsExtent(sketch);
  sketch->extent = extent;
  output.active = wasActive;
  return !extent.IsEmpty();
}

bool SelectionExtentMatchesSketch(Sketch* sketch, ShortRect* withLimit, ShortRect* withoutLimit) {
  if (sketch == nullptr) return false;
  // ComputeOutputExtent writes its result into the sketch, so the stored extent is saved around
  // the two trial runs.
  const ShortRect stored = sketch->extent;
  ComputeOutputExtent(sketch, 1);
  const ShortRect a = sketch->extent;
  ComputeOutputExtent(sketch, 0);
  const ShortRect b = sketch->extent;
  sketch->extent = stored;
  if (withLimit) *withLimit = a;
  if (withoutLimit) *withoutLimit = b;
  return a == b;
}

bool OutputPageRect(const Sketch* sketch, const OutputRecord* settings, int32_t pageNumber,
                    ShortRect* page) {
  if (sketch == nullptr || settings == nullptr) return false;
  ShortRect grown = sketch->extent;
  if (grown.IsEmpty()) return false;
  ShortRect::InsetSaturating(&grown, -settings->margin, -settings->margin);
  const int32_t pw = settings->pageWidthSketch > 0 ? settings->pageWidthSketch : 1;
  const int32_t ph = settings->pageHeightSketch > 0 ? settings->pageHeightSketch : 1;
  // The centring shift starts the grid before the extent. With a grown extent from 0 to 150, page
  // width 100 and centreX 25, page 1 covers -25 to 75 and page 2 covers 75 to 175; page 3 would
  // start at 175, beyond 150, so it wraps to the next row.
  const int32_t firstX = grown.left - settings->centreX;
  int32_t x = firstX;
  int32_t y = grown.top - settings->centreY;
  // Bounded: a page number beyond the layout wraps rows a bounded number
  // of times before y leaves the 16-bit range.
  for (int32_t n = 1; n < pageNumber && y < 40000; ++n) {
    x += pw;
    if (x >= grown.right) {
      x = firstX;
      y += ph;
    }
  }
  if (page) {
    auto c = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
    *page = ShortRect{c(x), c(y), c(x + pw), c(y + ph)};
  }
  return true;
}

void SetupOutputPage(RenderContext* context, const OutputRecord* settings) {
  if (context == nullptr || settings == nullptr) return;
  HdcModeGuard guard(context);
  const double scale = CurrentOutputState().scale;
  // Turns the page span back into device pixels: 400 units at scale 2 give 800.
  const ShortRect page = ShortRect::FromEdges(0, 0, ClampRound16(settings->pageWidthSketch * scale),
                                              ClampRound16(settings->pageHeightSketch * scale));
  // Set before FillBackground, which fills paintRect.
  context->clipRect = page;
  context->paintRect = page;
  if (context->hdc != nullptr) context->hdc->IntersectClipRect(page);
  context->FillBackground();
}

void DrawOutputPage(Sketch* sketch, RenderContext* context, OutputRecord* settings) {
  if (sketch == nullptr || context == nullptr || settings == nullptr) return;
  StopActivities(0);
  ShortRect page;
  if (!OutputPageRect(sketch, settings, settings->pageNumber, &page)) return;
  OutputState& output = CurrentOutputState();
  // Moves the page's corner to the device origin: with page.left = 75, a point at x = 75 maps to
  // (75 - 75) × scale = 0.
  output.offsetX = static_cast<int16_t>(-page.left);
  output.offsetY = static_cast<int16_t>(-page.top);
  SetupOutputPage(context, settings);
  context->sketch = sketch;
  output.active = 1;
  PaintSketch(*sketch, context, &page, kPaintOutput, settings);
  output.active = 0;
}

}  // namespace vel
