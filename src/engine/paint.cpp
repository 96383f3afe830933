/*
 * Repaints the current sketch by walking its layer rings from layer 1 up and calling the class
 * draw slots of objects that meet the area. A screen paint also gathers the sketch's extent,
 * paints the overlays after the layers and schedules a scroll range update when the extent
 * changed; the other two modes go through DrawScaled and do none of this. While a paint runs,
 * sketch->paintArea holds the inflated area, which DrawLayerSelections uses when given no
 * rectangle. DrawTrace widens sketch->pendingRedraw, and while that is not empty the painter
 * composites the layer buffers.
 */
#include "engine/paint.h"

#include <algorithm>
#include <cstddef>

#include "engine/class_table.h"
#include "engine/dirty_rect.h"
#include "engine/draw_context.h"
#include "engine/engine_context.h"
#include "engine/overlays.h"
#include "engine/screen_geometry.h"
#include "engine/selection.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/text_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch.h"

namespace vel {
namespace {

// PaintSketch leaves out layer 0, though DrawLayerSelections and DrawTrace accept it.
constexpr int32_t kFirstPaintedLayer = 1;
// Objects drawn after the rest of their layer (display flag 1), per layer.
constexpr int32_t kMaxDrawnLast = 2;
// The command class that offers to clear traces.
constexpr int32_t kTraceCommandClass = 13;

int32_t PaintMargin() {
  return std::clamp(DocumentSvc().Preferences().paintMargin, 0, 1000);
}

// Grown by the margin on every side, saturating at the 16-bit limits; an
// empty rectangle stays empty.
ShortRect Inflated(ShortRect rect, int32_t margin) {
  if (!rect.IsEmpty()) ShortRect::InsetSaturating(&rect, -margin, -margin);
  return rect;
}

bool IsShown(const GObj* obj) {
  return obj->defined != 0 && obj->hidden == 0;
}

// Used for the extent and the clip groups; whether an object is drawn depends on screenRect and
// the label instead.
ShortRect BoundsOf(const GObj* obj, const GObjClass* cls) {
  return cls->usesExtentRect ? obj->extentRect : obj->screenRect;
}

ShortRect LabelRectOf(const GObj* obj) {
  ShortRect label;
  if (!TextSvc().GetLabelRect(obj, &label)) return ShortRect::Empty();
  return label;
}

void PaintLabelIfDue(DrawContext* dc, GObj* obj, const GObjClass* cls) {
  if (obj->label.shown && cls->NeedsLabelUpdate && cls->NeedsLabelUpdate(obj)) {
    TextSvc().PaintLabel(dc, obj);
  }
}

// Traces and overlays drawn outside a repaint wait in the layer buffers.
bool LayerBuffersPending(const DrawContext* dc, const Sketch* sketch) {
  return dc->DrawingMode() < kDrawingModeWithLayers && !sketch->pendingRedraw.IsEmpty();
}

int32_t CompositeLevelBefore(int32_t layer) {
  return layer == kFirstPaintedLayer ? kCompositeBelowLayers : kCompositeUpToTop;
}

// Visits a layer's ring from its head forward. A ring broken by bad links
// ends the walk; the table size bounds it against cycles that miss the head.
template <typename Visit>
void WalkRing(Sketch* sketch, int32_t layer, Visit visit) {
  const ObjRef head = sketch->layerRings[layer];
  ObjRef ref = head;
  for (size_t n = sketch->objects.size(); ref > 0 && n > 0; --n) {
    GObj* obj = ObjectAt(ref);
    if (obj == nullptr) break;
    // Read before the visit, so that a visit that relinks the object does not divert the walk.
    const ObjRef next = obj->ringNext;
    visit(obj);
    // Tested before moving on, so the head is not visited twice; a ring of one object ends here at
    // once.
    if (next == head) break;
    ref = next;
  }
}

struct ScreenLayerPass {
  Sketch* sketch;
  DrawContext* dc;
  ShortRect area;
  ShortRect* extent;
};

// Layer 4 has mode 0, so the selected look goes below its objects; layer 1 has mode 1 and gets it
// on top; layer 3 has mode 2, where selected objects skip their plain drawing but keep trace and
// label.
void PaintLayerOnScreen(const ScreenLayerPass& pass, int32_t layer) {
  const int32_t layerMode = kLayerPaintModes[layer];
  bool started = false;
  bool anySelected = false;
  GObj* drawnLast[kMaxDrawnLast] = {};
  int32_t drawnLastCount = 0;
  WalkRing(pass.sketch, layer, [&](GObj* obj) {
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || !IsShown(obj)) return;
    const ShortRect label = LabelRectOf(obj);
    // The extent is gathered here so that it costs no walk of its own.
    UnionRect(pass.extent, BoundsOf(obj, cls));
    UnionRect(pass.extent, label);
    ShortRect painted = obj->screenRect;
    UnionRect(&painted, label);
    // Objects outside the area leave only now, because they count for the extent all the same.
    if (!ShortRect::Overlaps(painted, pass.area)) return;
    // The first object that meets the area opens the layer, so a layer with nothing to draw costs
    // no compositing and no selection walk.
    if (!started) {
      started = true;
      if (LayerBuffersPending(pass.dc, pass.sketch)) {
        pass.dc->CompositeLayers(CompositeLevelBefore(layer));
      }
      if (layerMode == 0) DrawLayerSelections(layer, pass.dc, &pass.area);
    }
    const bool selected = IsSelected(obj);
    anySelected = anySelected || selected;
    if (layerMode != 2 || !selected) {
      // With three flagged objects A, B and C in ring order, A and B are put aside and C is drawn
      // in its place; the loop after the walk draws B, then A, which ends on top.
      if ((obj->displayFlags & kDisplayDrawLast) != 0 && drawnLastCount < kMaxDrawnLast) {
        drawnLast[drawnLastCount++] = obj;
      } else if (cls->Draw) {
        cls->Draw(pass.dc, obj);
      }
    }
    if (obj->traced && obj->traceState != 0) DrawTrace(obj, pass.dc, layer);
    PaintLabelIfDue(pass.dc, obj, cls);
  });
  while (drawnLastCount > 0) {
    GObj* obj = drawnLast[--drawnLastCount];
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls->Draw) cls->Draw(pass.dc, obj);
  }
  if (layerMode != 0 && anySelected) DrawLayerSelections(layer, pass.dc, &pass.area);
}

// Unlike the screen pass this has no drawn-last objects, traces or selected look; ring order alone
// decides what covers what.
void PaintLayerScaled(Sketch* sketch, DrawContext* dc, const ShortRect& area, int32_t layer,
                      int32_t mode, OutputRecord* output) {
  WalkRing(sketch, layer, [&](GObj* obj) {
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || cls->DrawScaled == nullptr || !IsShown(obj)) return;
    if (mode == kPaintSelection && !IsSelected(obj)) return;
    const ShortRect label = LabelRectOf(obj);
    ShortRect painted = obj->screenRect;
    UnionRect(&painted, label);
    if (!ShortRect::Overlaps(painted, area)) return;
    if (LayerBuffersPending(dc, sketch)) dc->CompositeLayers(CompositeLevelBefore(layer));
    if (mode == kPaintSelection) {
      ShortRect clip = BoundsOf(obj, cls);
      UnionRect(&clip, label);
      dc->BeginClipGroup(clip);
    }
    cls->DrawScaled(dc, obj, output);
    PaintLabelIfDue(dc, obj, cls);
    if (mode == kPaintSelection) dc->EndClipGroup();
  });
}

}  // namespace

void PaintSketch(DrawContext* dc, const ShortRect* rect, int32_t mode, OutputRecord* output) {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr || dc == nullptr) return;
  if (mode != kPaintScreen && mode != kPaintOutput && mode != kPaintSelection) return;
  EnsureScreenGeometry();
  ShortRect requested = rect ? *rect : ShortRect::Empty();
  if (requested.IsEmpty()) {
    if (mode != kPaintSelection) return;
    requested = kFullCanvas;
  }
  const ShortRect previousArea = sketch->paintArea;
  ShortRect newExtent = ShortRect::Empty();
  ShortRect editor;
  if (TextSvc().GetEditorRect(sketch, &editor)) newExtent = editor;
  sketch->paintArea = Inflated(requested, PaintMargin());
  const ShortRect area = sketch->paintArea;

  for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount; ++layer) {
    if (mode == kPaintScreen) {
      PaintLayerOnScreen(ScreenLayerPass{sketch, dc, area, &newExtent}, layer);
    } else {
      PaintLayerScaled(sketch, dc, area, layer, mode, output);
    }
  }
  // Catches traces drawn after the last compositing, and buffers still pending when no object met
  // the area.
  if (LayerBuffersPending(dc, sketch)) dc->CompositeLayers(kCompositeUpToTop);

  if (mode == kPaintScreen) {
    PaintOverlays(requested, dc);
    if (!(newExtent == sketch->extent)) {
      sketch->extent = newExtent;
      ShellSvc().ScheduleScrollRangeUpdate(sketch->document);
    }
  }
  // The early returns all lie above the change of paintArea, so none of them skips putting the old
  // value back; a paint nested in another relies on that.
  sketch->paintArea = previousArea;
}

void PaintSelectionPicture(DrawContext* dc, OutputRecord* output) {
  ViewSvc().UpdateActiveViewVisibleRect();
  PaintSketch(dc, &kFullCanvas, kPaintSelection, output);
}

void DrawLayerSelections(int32_t layer, DrawContext* dc, const ShortRect* rect) {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr || dc == nullptr || layer < 0 || layer >= kLayerCount) return;
  EnsureScreenGeometry();
  const ShortRect area = rect ? *rect : sketch->paintArea;
  bool prepared = false;
  int32_t previousMode = kDrawFormDevice;
  WalkRing(sketch, layer, [&](GObj* obj) {
    if (!IsSelected(obj) || !obj->defined) return;
    if (!ShortRect::Overlaps(obj->screenRect, area)) return;
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || cls->DrawSelection == nullptr) return;
    // Set up at the first object to draw, so a layer without one leaves the context untouched; the
    // end undoes the steps in reverse, restoring the state in the form it was saved in.
    if (!prepared) {
      prepared = true;
      previousMode = dc->SetMode(kDrawFormDevice);
      dc->SaveState();
      dc->BeginSelectionDrawing(1);
    }
    cls->DrawSelection(dc, obj);
  });
  if (prepared) {
    dc->RestoreState();
    dc->SetMode(previousMode);
  }
}

void DrawTrace(GObj* obj, DrawContext* dc, int32_t layer) {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr || obj == nullptr || dc == nullptr) return;
  if (layer < 0 || layer >= kLayerCount) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->Draw == nullptr) return;
  if (!dc->BeginTraceDrawing(layer)) return;
  cls->Draw(dc, obj);
  dc->EndTraceDrawing();
  EnsureScreenGeometry();
  // The command class is marked only when pendingRedraw goes from empty to filled; further traces
  // just widen it. An empty screenRect stays empty when inflated and marks nothing.
  const bool wasEmpty = sketch->pendingRedraw.IsEmpty();
  UnionRect(&sketch->pendingRedraw, Inflated(obj->screenRect, PaintMargin()));
  if (wasEmpty && !sketch->pendingRedraw.IsEmpty() && IsCurrentDisplayed()) {
    CommandSvc().MarkCommandClassDirty(kTraceCommandClass);
  }
}

}  // namespace vel
