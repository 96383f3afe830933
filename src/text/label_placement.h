#pragma once
// Where a shown label sits: its anchor on the object, the offset of its
// box from the anchor (chosen automatically around points, kept within
// reach of the anchor when dragged), its rectangle, and the label drag.
// Measuring is the layout's: it is handed in as a routine.
#include <cstdint>
#include <vector>

#include "engine/base/short_rect.h"

namespace vel {

struct GObj;
struct Sketch;
struct PointD;

// Lays the object's label out and stores its size (width, height); the
// object is the sketch's.
using LabelMeasureFn = void (*)(const Sketch* sketch, GObj* obj);
struct LabelMeasurerHook {
  LabelMeasureFn measure = nullptr;
};

// The offset for a box of w x h around an anchor crossed in the given
// directions (radians): the middle of the widest free gap, slightly
// favouring the lower right. (8, 5) when nothing crosses.
void ChooseLabelOffset(std::vector<double> angles, int32_t w, int32_t h, int32_t* x, int32_t* y);
// Keeps a box top-left offset within reach of its anchor.
void ClampLabelOffset(int32_t* x, int32_t* y, int32_t w, int32_t h);
// Whole pixels, clamped to +-30000.
int32_t WholePixel(double v);

// Anchor and box of a shown label after a change of object or text; a
// label on a path finds its anchor through the sketch (none: it stays).
void UpdateLabelPosition(const Sketch* sketch, GObj* obj);
// False when the label is not shown (hidden, undefined or unshown).
bool GetLabelRect(const Sketch* sketch, GObj* obj, ShortRect* out);
// Shows or hides the label; with a point the box's lower-right corner goes
// one pixel above and left of it. A small polygon with an automatic label
// shows or hides its vertices' labels instead, when they read well. Showing
// a placeholder label gives the object a display label first; a change of
// the shown state marks the document modified.
void ShowLabel(Sketch* sketch, GObj* obj, bool show, const int32_t* point, bool invalidate);
// The shown flag, or for such a polygon whether all its vertices show theirs.
bool IsLabelShown(const Sketch* sketch, const GObj* obj);
// Shows the labels the object's name is made of: its parents', through
// parents that are themselves named after theirs.
void ShowParentLabels(Sketch* sketch, GObj* obj);
// A derived label at its lowest level shows the labels it is made of;
// any other label above the placeholders shows itself.
void RefreshDerivedLabels(Sketch* sketch, GObj* obj);
// A new visible point shows its label when the sketch labels points.
void AutoShowPointLabel(Sketch* sketch, GObj* obj);

// One label drag at a time, of an object of the sketch (null: no drag):
// the drag works on that sketch until it ends. End records the move for
// undo when it moved.
void BeginLabelDrag(Sketch* sketch, GObj* obj, int32_t x, int32_t y);
void DragLabelTo(int32_t x, int32_t y);
void EndLabelDrag(int32_t x, int32_t y);
bool LabelDragActive();

}  // namespace vel
