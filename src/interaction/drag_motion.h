#pragma once
// The drag of objects with the arrow tool. The pointer only stores its
// newest position; every frame tick applies the whole displacement from
// the press point to the target, starting each time from the states saved
// at the press, so a drag back to the press point restores the objects
// exactly. One drag runs at a time, in the sketch it began in.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/undo_record.h"

namespace vel {

struct Sketch;

// The displacement one plan entry follows, kept in the entry's working bytes.
struct MotionState {
  int32_t mode = kDragTranslate;
  double dx = 0.0;  // translate
  double dy = 0.0;
  double cosine = 1.0;  // rotate
  double sine = 0.0;
  double factor = 1.0;  // dilate
  double cx = 0.0;      // rotate and dilate: the centre
  double cy = 0.0;
};
static_assert(sizeof(MotionState) <= sizeof(MovePlanEntry::work),
              "a motion state fits the working bytes of a plan entry");

// Questions the drag asks of classes and marks that live in other
// libraries, each field filled in the program's modules by the module that
// answers it; an absent answer disables what needs it.
struct DragMotionHooks {
  // The scale and offset of the tick label of the axis under the point.
  bool (*axisTickLabel)(const Sketch& sketch, GObj* axis, PointD point, double* scale,
                        double* offset) = nullptr;
  // Snaps a point to its coordinate system's grid when the sketch snaps.
  void (*snapToGrid)(Sketch& sketch, GObj* point) = nullptr;
  // Maps a motion state through the transformation that drives a pre-image.
  bool (*mapMotionState)(const Sketch& sketch, GObj* transformation, const MotionState& in,
                         MotionState* out) = nullptr;
  // The marked centre of rotate and dilate drags in the sketch.
  bool (*findCenter)(Sketch& sketch, int32_t mode, PointD* centre) = nullptr;
  // The text baseline of a text object, in sketch pixels.
  bool (*textBaseline)(GObj* text, int32_t* baseline) = nullptr;
};
// The record of the program's modules.
const DragMotionHooks& GetDragMotionHooks();

// The drag mode of the arrow tool's variant: 2 rotates, 3 dilates.
int32_t DragModeForArrowVariant(int32_t variant);

// The step a drag leaves in the history is named "平移" (moving objects),
// so that the Undo item names a move rather than a hide (name 0).
inline constexpr uint16_t kDragUndoNameId = 22;

struct DragRequest {
  GObj* pressed = nullptr;  // the object under the press
  GObj* chain = nullptr;    // the grabbed objects, through nextInChain
  GObj* axis = nullptr;     // the axis of a tick-label drag, or null
  int32_t mode = kDragTranslate;
  ScreenPoint press;
  UndoDescriptor undo{.nameId = kDragUndoNameId};
};

// What a tick-label drag converts pointer positions with.
struct AxisDragData {
  GObj* axis = nullptr;
  double scale = 1.0;
  double offset = 0.0;
  // The axis's unit length when the drag began; 0 reads the current one.
  // The drag changes the unit, so a conversion by the current unit would
  // depend on the path the pointer took.
  double unit = 0.0;
};

// BeginDragMotion: plans the drag, saves the movers' states, pushes one
// undo step and starts the frame timer. 0 when the drag runs; 138 when it
// cannot be planned, 100 when memory runs out, 20 without a centre for a
// rotate or dilate drag or without a tick label under an axis press. On
// failure nothing moved and nothing stays allocated.
Status BeginDragMotion(Sketch& sketch, const DragRequest& request);
// SetDragTarget: stores the newest pointer position (sketch coordinates),
// converted for a tick-label drag, and the 15-degree constraint key.
void SetDragTarget(PointD target, bool constrain);
// AdvanceDrag: one frame. Returns the area the step changed (also added
// to the sketch's dirty rectangle); empty when no drag runs.
ShortRect AdvanceDrag(Sketch& sketch);
// EndDragMotion: ends the drag and frees its state.
void EndDragMotion();
bool IsDragActive();
// The plan of the running drag (null when none), for the code that keeps
// other motions off its objects.
const MovePlanEntry* ActiveDragPlan();
// Every object the running drag of the sketch recomputes, parents first
// (null when no drag of it runs): what a view paints live while it lasts.
const MarkedObject* ActiveDragOrder(const Sketch& sketch);

// PointerToAxisUnits: the conversion of a tick-label drag; only the
// coordinate along the axis changes.
PointD PointerToAxisUnits(const Sketch& sketch, PointD pointer, const AxisDragData& axis,
                          PointD start);

// The point maps of the three modes (PointMapFn over a MotionState).
int32_t MapByMotionState(const double* source, double* destination, int32_t count, void* argument);

}  // namespace vel
