#include "engine/paint/paint.h"

#include <algorithm>
#include <cstddef>

#include "engine/base/refresh_class.h"
#include "engine/paint/draw_context.h"
#include "engine/paint/overlays.h"
#include "engine/paint/paint_index.h"
#include "engine/paint/paint_split.h"
#include "engine/runtime/clock.h"
#include "engine/services/command_services.h"
#include "engine/services/document_services.h"
#include "engine/services/editor_services.h"
#include "engine/services/label_services.h"
#include "engine/services/shell_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr int32_t kFirstPaintedLayer = 1;
// Objects drawn after the rest of their layer (display flag 1), per layer.
constexpr int32_t kMaxDrawnLast = 2;
// The command class that offers to clear traces.

int32_t PaintMargin() {
  return std::clamp(DocumentSvc().Preferences().paintMargin, 0, 1000);
}

// Grown by the margin on every side, saturating at the 16-bit limits; an
// empty rectangle stays empty.
ShortRect Inflated(ShortRect rect, int32_t margin) {
  if (!rect.IsEmpty()) ShortRect::InsetSaturating(&rect, -margin, -margin);
  return rect;
}

// How far beyond the painted area a line or circle still counts as
// touching it: room for the widest pen, its antialiasing and an emphasis.
constexpr int32_t kPassByMargin = 32;

// Lines and circles cover little of their bounding boxes: a repaint of a
// small rectangle skips those that pass it by, so that its cost does not
// grow with the sketch outside it. Traced objects are left to the repaint
// as before, since drawing them also lays down their traces.
bool PassesBy(Sketch& sketch, GObj* obj, const GObjClass* cls, const ShortRect& label,
              const ShortRect& area) {
  const ObjectClass kind = ClassOf(obj);
  if (kind != ObjectClass::Straight && kind != ObjectClass::Circle) return false;
  if (cls->HitTestRect == nullptr || obj->traced) return false;
  if (ShortRect::Overlaps(label, area)) return false;
  ShortRect grown = area;
  ShortRect::InsetSaturating(&grown, -kPassByMargin, -kPassByMargin);
  return cls->HitTestRect(sketch, &grown, obj) == 0;
}

bool IsShown(const GObj* obj) {
  return obj->defined != 0 && obj->hidden == 0;
}

ShortRect BoundsOf(const GObj* obj, const GObjClass* cls) {
  return cls->usesExtentRect ? obj->extentRect : obj->screenRect;
}

ShortRect LabelRectOf(const Sketch* sketch, const GObj* obj) {
  ShortRect label;
  if (!LabelSvc().GetLabelRect(sketch, obj, &label)) return ShortRect::Empty();
  return label;
}

void PaintLabelIfDue(Sketch& sketch, DrawContext* dc, GObj* obj, const GObjClass* cls) {
  if (obj->label.shown && cls->NeedsLabelUpdate && cls->NeedsLabelUpdate(sketch, obj)) {
    LabelSvc().PaintLabel(dc, obj);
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
    GObj* obj = sketch->At(ref);
    if (obj == nullptr) break;
    const ObjRef next = obj->ringNext;
    visit(obj);
    if (next == head) break;
    ref = next;
  }
}

// Decides, step by step, what a screen pass draws: every step (a plain
// paint), the still steps of one band, or the live steps with the bands
// composited between them.
class StepGate {
 public:
  StepGate() = default;
  StepGate(const PaintSplit* split, int32_t band, DrawContext* dc)
      : split_(split), band_(band), dc_(dc) {}

  bool Splitting() const { return split_ != nullptr; }
  bool Live() const { return split_ != nullptr && band_ < 0; }

  bool Take(int32_t layer, int32_t phase, uint32_t index) {
    if (split_ == nullptr) return true;
    const PaintSplit::Place place = split_->Classify(layer, phase, index);
    if (band_ >= 0) return !place.live && place.band == band_;
    if (!place.live) return false;
    CompositeBandsBelow(place.band);
    return true;
  }
  // The live pass ends with the bands above its last step.
  void Finish() {
    if (Live()) CompositeBandsBelow(split_->BandCount());
  }

 private:
  void CompositeBandsBelow(int32_t band) {
    while (composited_ < band) dc_->CompositeBand(composited_++);
  }

  const PaintSplit* split_ = nullptr;
  int32_t band_ = -1;
  DrawContext* dc_ = nullptr;
  int32_t composited_ = 0;
};

// The objects of one layer that may meet the painted area, in ring order
// (from the paint index); null: the whole ring.
struct LayerHits {
  const PaintIndex::Hit* begin = nullptr;
  const PaintIndex::Hit* end = nullptr;
};

// Visits the layer's objects with their ring places: the hits when there
// are some, otherwise the whole ring.
template <typename Visit>
void ForLayerObjects(Sketch* sketch, int32_t layer, const LayerHits* hits, Visit visit) {
  if (hits != nullptr) {
    for (const PaintIndex::Hit* h = hits->begin; h != hits->end; ++h)
      visit(h->object, h->ringIndex);
    return;
  }
  uint32_t index = 0;
  WalkRing(sketch, layer, [&](GObj* obj) { visit(obj, index++); });
}

void DrawLayerSelectionsGated(Sketch* sketch, int32_t layer, DrawContext* dc, const ShortRect& area,
                              StepGate* gate, int32_t phase, const LayerHits* hits = nullptr) {
  // Nothing selected: no ring to walk.
  if (sketch->selectionHead == kNoObject) return;
  bool prepared = false;
  int32_t previousMode = kDrawFormDevice;
  ForLayerObjects(sketch, layer, hits, [&](GObj* obj, uint32_t at) {
    if (!IsSelected(obj) || !obj->defined) return;
    if (!ShortRect::Overlaps(obj->screenRect, area)) return;
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || cls->DrawSelection == nullptr) return;
    if (!gate->Take(layer, phase, at)) return;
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

// One screen paint, resumable between objects: the layer and ring position
// it has reached and what the layer has done so far.
struct ScreenWalk {
  Sketch* sketch = nullptr;
  DrawContext* dc = nullptr;
  ShortRect area;
  ShortRect* extent = nullptr;
  StepGate* gate = nullptr;
  PaintProgress* at = nullptr;
  // The objects that may meet the area, by layer (the paint index); null:
  // every ring walked whole.
  const std::vector<PaintIndex::Hit>* hits = nullptr;
  const std::array<uint32_t, 13>* starts = nullptr;
};

// How often a paint in pieces looks at the clock, in objects.
constexpr uint32_t kClockEvery = 32;

// Paints the layer from the walk's position; false when the deadline
// stopped it before the end.
bool PaintLayerOnScreen(const ScreenWalk& walk, int32_t layer, int64_t deadline) {
  PaintProgress& at = *walk.at;
  const int32_t layerMode = kLayerPaintModes[layer];
  LayerHits layerHits;
  if (walk.hits != nullptr) {
    const PaintIndex::Hit* first = walk.hits->data();
    layerHits.begin = first + (*walk.starts)[static_cast<size_t>(layer)];
    layerHits.end = first + (*walk.starts)[static_cast<size_t>(layer) + 1];
  }
  const LayerHits* hits = walk.hits != nullptr ? &layerHits : nullptr;
  const auto visit = [&](GObj* obj, uint32_t index) {
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls != nullptr && IsShown(obj)) {
      const ShortRect label = LabelRectOf(walk.sketch, obj);
      // The extent is gathered here so that it costs no walk of its own
      // (the paint index keeps it when the walk is culled).
      if (hits == nullptr) {
        UnionRect(walk.extent, BoundsOf(obj, cls));
        UnionRect(walk.extent, label);
      }
      const ShortRect screen = obj->screenRect;
      ShortRect painted = obj->screenRect;
      UnionRect(&painted, label);
      if (ShortRect::Overlaps(painted, walk.area) &&
          !PassesBy(*walk.sketch, obj, cls, label, walk.area)) {
        if (!at.started) {
          at.started = true;
          if (!walk.gate->Splitting() && LayerBuffersPending(walk.dc, walk.sketch)) {
            walk.dc->CompositeLayers(CompositeLevelBefore(layer));
          }
          if (layerMode == 0) {
            DrawLayerSelectionsGated(walk.sketch, layer, walk.dc, walk.area, walk.gate,
                                     kStepSelectionBefore, hits);
          }
        }
        const bool selected = IsSelected(obj);
        at.anySelected = at.anySelected || selected;
        const bool putAside = (layerMode != 2 || !selected) &&
                              (obj->displayFlags & kDisplayEmphasized) != 0 &&
                              at.drawnLastCount < kMaxDrawnLast;
        if (putAside) {
          at.drawnLast[at.drawnLastCount] = obj->self;
          at.drawnLastIndex[at.drawnLastCount] = index;
          ++at.drawnLastCount;
        }
        if (walk.gate->Take(layer, kStepInPlace, index)) {
          if ((layerMode != 2 || !selected) && !putAside && cls->Draw) cls->Draw(walk.dc, obj);
          if (obj->traced && obj->traceState != 0) DrawTrace(*walk.sketch, obj, walk.dc, layer);
          PaintLabelIfDue(*walk.sketch, walk.dc, obj, cls);
        }
        // Drawing may lay an object out anew (a caption's box): the index
        // looks at it again.
        if (!(obj->screenRect == screen)) MarkPaintChange(*walk.sketch, obj->self);
      }
    }
  };
  if (hits != nullptr) {
    for (const PaintIndex::Hit* h = hits->begin; h != hits->end; ++h)
      visit(h->object, h->ringIndex);
  } else {
    const ObjRef head = walk.sketch->layerRings[layer];
    ObjRef ref = at.ringIndex == 0 ? head : at.next;
    uint32_t sinceClock = 0;
    // The table size bounds the walk across pieces against cycles that
    // miss the head.
    const size_t limit = walk.sketch->objects.size();
    while (ref > 0 && at.ringIndex < limit) {
      GObj* obj = walk.sketch->At(ref);
      if (obj == nullptr) break;
      if (deadline != 0 && ++sinceClock >= kClockEvery) {
        sinceClock = 0;
        if (TimeReached(deadline)) {
          at.next = ref;
          return false;
        }
      }
      const ObjRef next = obj->ringNext;
      visit(obj, at.ringIndex++);
      if (next == head) break;
      ref = next;
    }
  }
  while (at.drawnLastCount > 0) {
    --at.drawnLastCount;
    GObj* obj = walk.sketch->At(at.drawnLast[at.drawnLastCount]);
    const GObjClass* cls = obj != nullptr ? GetClass(obj->classIndex) : nullptr;
    if (cls != nullptr && cls->Draw &&
        walk.gate->Take(layer, kStepDrawnLast, at.drawnLastIndex[at.drawnLastCount])) {
      cls->Draw(walk.dc, obj);
    }
  }
  if (layerMode != 0 && at.anySelected) {
    DrawLayerSelectionsGated(walk.sketch, layer, walk.dc, walk.area, walk.gate, kStepSelectionAfter,
                             hits);
  }
  return true;
}

// Paints layers from the walk's position on; false when the deadline
// stopped it.
bool WalkScreenLayers(const ScreenWalk& walk, int64_t deadline) {
  PaintProgress& at = *walk.at;
  for (; at.layer < kLayerCount; ++at.layer) {
    if (!PaintLayerOnScreen(walk, at.layer, deadline)) return false;
    at.ringIndex = 0;
    at.next = kNoObject;
    at.started = false;
    at.anySelected = false;
    at.drawnLastCount = 0;
  }
  return true;
}

// A whole screen paint that walks only the objects the paint index finds
// near the area, when it finds few enough; the index's extent stands for
// what the walk of every ring would have gathered.
void CulledScreenWalk(ScreenWalk walk) {
  std::vector<PaintIndex::Hit> hits;
  std::array<uint32_t, 13> starts{};
  PaintIndex& index = PaintIndexOf(*walk.sketch);
  if (!index.Query(*walk.sketch, walk.area, &hits, &starts)) {
    WalkScreenLayers(walk, 0);
    return;
  }
  walk.hits = &hits;
  walk.starts = &starts;
  WalkScreenLayers(walk, 0);
  UnionRect(walk.extent, index.Extent());
}

// The start of a screen paint: the extent begins as the in-place editor's
// rectangle.
ShortRect StartingExtent(Sketch* sketch) {
  ShortRect extent = ShortRect::Empty();
  ShortRect editor;
  if (EditorSvc().GetEditorRect(sketch, &editor)) extent = editor;
  return extent;
}

// The end of a screen paint: pending trace buffers, overlays and the extent.
void FinishScreenPaint(Sketch* sketch, DrawContext* dc, const ShortRect& requested,
                       const ShortRect& extent) {
  if (LayerBuffersPending(dc, sketch)) dc->CompositeLayers(kCompositeUpToTop);
  PaintOverlays(sketch, requested, dc);
  if (!(extent == sketch->extent)) {
    sketch->extent = extent;
    ShellSvc().ScheduleScrollRangeUpdate(sketch->document);
  }
}

// A split pass over the rectangle in screen mode (band ≥ 0: that band's
// still steps; -1: the live steps).
void PaintSplitPass(Sketch* sketch, DrawContext* dc, const ShortRect* rect, const PaintSplit& split,
                    int32_t band) {
  if (dc == nullptr || rect == nullptr || rect->IsEmpty()) return;
  EnsureScreenGeometry(*sketch);
  const ShortRect previousArea = sketch->paintArea;
  sketch->paintArea = Inflated(*rect, PaintMargin());
  StepGate gate(&split, band, dc);
  ShortRect extent = StartingExtent(sketch);
  PaintProgress progress;
  progress.layer = kFirstPaintedLayer;
  CulledScreenWalk(ScreenWalk{sketch, dc, sketch->paintArea, &extent, &gate, &progress});
  gate.Finish();
  if (band < 0) {
    PaintOverlays(sketch, *rect, dc);
    if (!(extent == sketch->extent)) {
      sketch->extent = extent;
      ShellSvc().ScheduleScrollRangeUpdate(sketch->document);
    }
  }
  sketch->paintArea = previousArea;
}

void PaintLayerScaled(Sketch* sketch, DrawContext* dc, const ShortRect& area, int32_t layer,
                      int32_t mode, OutputRecord* output) {
  WalkRing(sketch, layer, [&](GObj* obj) {
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls == nullptr || cls->DrawScaled == nullptr || !IsShown(obj)) return;
    if (mode == kPaintSelection && !IsSelected(obj)) return;
    const ShortRect label = LabelRectOf(sketch, obj);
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
    PaintLabelIfDue(*sketch, dc, obj, cls);
    if (mode == kPaintSelection) dc->EndClipGroup();
  });
}

}  // namespace

void PaintSketch(Sketch& target, DrawContext* dc, const ShortRect* rect, int32_t mode,
                 OutputRecord* output) {
  Sketch* sketch = &target;
  if (dc == nullptr) return;
  if (mode != kPaintScreen && mode != kPaintOutput && mode != kPaintSelection) return;
  EnsureScreenGeometry(target);
  ShortRect requested = rect ? *rect : ShortRect::Empty();
  if (requested.IsEmpty()) {
    if (mode != kPaintSelection) return;
    requested = kFullCanvas;
  }
  const ShortRect previousArea = sketch->paintArea;
  sketch->paintArea = Inflated(requested, PaintMargin());
  const ShortRect area = sketch->paintArea;

  if (mode == kPaintScreen) {
    ShortRect extent = StartingExtent(sketch);
    StepGate everything;
    PaintProgress progress;
    progress.layer = kFirstPaintedLayer;
    CulledScreenWalk(ScreenWalk{sketch, dc, area, &extent, &everything, &progress});
    FinishScreenPaint(sketch, dc, requested, extent);
  } else {
    for (int32_t layer = kFirstPaintedLayer; layer < kLayerCount; ++layer) {
      PaintLayerScaled(sketch, dc, area, layer, mode, output);
    }
    if (LayerBuffersPending(dc, sketch)) dc->CompositeLayers(kCompositeUpToTop);
  }
  sketch->paintArea = previousArea;
}

void PaintSketchBand(Sketch& sketch, DrawContext* dc, const ShortRect* rect,
                     const PaintSplit& split, int32_t band) {
  if (band < 0 || band >= split.BandCount()) return;
  PaintSplitPass(&sketch, dc, rect, split, band);
}

void PaintSketchLive(Sketch& sketch, DrawContext* dc, const ShortRect* rect,
                     const PaintSplit& split) {
  PaintSplitPass(&sketch, dc, rect, split, -1);
}

void BeginPaintInPieces(Sketch& sketch, PaintProgress* progress, const ShortRect* rect) {
  if (progress == nullptr) return;
  *progress = PaintProgress{};
  if (rect == nullptr || rect->IsEmpty()) return;
  progress->requested = *rect;
  progress->layer = kFirstPaintedLayer;
  progress->extent = StartingExtent(&sketch);
  progress->done = false;
}

bool PaintNextPiece(Sketch& target, DrawContext* dc, PaintProgress* progress, int64_t deadline) {
  Sketch* sketch = &target;
  if (progress == nullptr || progress->done) return true;
  if (dc == nullptr) {
    progress->done = true;
    return true;
  }
  // A recompute between two pieces may have left the screen copies behind.
  EnsureScreenGeometry(target);
  const ShortRect previousArea = sketch->paintArea;
  sketch->paintArea = Inflated(progress->requested, PaintMargin());
  StepGate everything;
  const bool complete = WalkScreenLayers(
      ScreenWalk{sketch, dc, sketch->paintArea, &progress->extent, &everything, progress},
      deadline);
  if (complete) {
    FinishScreenPaint(sketch, dc, progress->requested, progress->extent);
    progress->done = true;
  }
  sketch->paintArea = previousArea;
  return complete;
}

void PaintSelectionPicture(Sketch& sketch, DrawContext* dc, OutputRecord* output) {
  ViewSvc().UpdateActiveViewVisibleRect(sketch);
  PaintSketch(sketch, dc, &kFullCanvas, kPaintSelection, output);
}

void DrawLayerSelections(Sketch& sketch, int32_t layer, DrawContext* dc, const ShortRect* rect) {
  if (dc == nullptr || layer < 0 || layer >= kLayerCount) return;
  EnsureScreenGeometry(sketch);
  StepGate everything;
  DrawLayerSelectionsGated(&sketch, layer, dc, rect ? *rect : sketch.paintArea, &everything,
                           kStepSelectionAfter);
}

void DrawTrace(Sketch& target, GObj* obj, DrawContext* dc, int32_t layer) {
  Sketch* sketch = &target;
  if (obj == nullptr || dc == nullptr) return;
  if (layer < 0 || layer >= kLayerCount) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->Draw == nullptr) return;
  if (!dc->BeginTraceDrawing(layer)) return;
  cls->Draw(dc, obj);
  dc->EndTraceDrawing();
  EnsureScreenGeometry(target);
  const bool wasEmpty = sketch->pendingRedraw.IsEmpty();
  UnionRect(&sketch->pendingRedraw, Inflated(obj->screenRect, PaintMargin()));
  if (wasEmpty && !sketch->pendingRedraw.IsEmpty() && IsDisplayedSketch(sketch)) {
    CommandSvc().MarkCommandClassDirty(RefreshClass::Traces);
  }
}

}  // namespace vel
