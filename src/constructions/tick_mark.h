#pragma once
// Tick marks (ObjectClass::TickMark): one to four strokes across a path, or directed
// marks along it, at a position in the path's own parametrisation.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct TransferContext;
inline constexpr int32_t kTickMaxCount = 4;

// Pointer flags a count cycle reads (the Shift bits) and the selection
// flag of creation.
inline constexpr int32_t kTickKeepDefaultFlags = 0x123;
inline constexpr int32_t kTickExtendSelection = 0x2;
// The shape commands' argument: values and the keep-defaults bit.
inline constexpr int32_t kTickStyleLast = 3;
inline constexpr int32_t kTickPointForward = 4;
inline constexpr int32_t kTickPointBack = 5;
inline constexpr int32_t kTickKeepDefaults = 0x100;
// Dragging phases.
inline constexpr int32_t kTickDragPress = 2;
inline constexpr int32_t kTickDragMove = 3;
// Undo step kinds.
inline constexpr int32_t kTickUndoCreated = 0;
inline constexpr int32_t kTickUndoChanged = 1;
inline constexpr int32_t kTickUndoShown = 2;

// The class data: what documents store and a new mark is made from.
struct TickMarkSettings {
  double position = 0.0;
  int32_t count = 1;
  int32_t style = 0;          // 0 strokes; 1, 2, 3 directed shapes
  int32_t pointsForward = 1;  // styles 1-3: along the path's direction
};

struct TickMark : GObj {
  TickMarkSettings data;
  PointD centre;
  PointD axis;  // along the path, of length s (reversed for marks pointing back)
  ScreenPoint screenCentre;
  ScreenPoint quad[4];

  static int32_t Init(Sketch& sketch, GObj* obj, void* initData);
  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static Status TransferClassData(TransferContext* context);
  static uint32_t GetStyleAttributes(const Sketch& sketch, GObj* obj);
  static int32_t GetDefaultColorSlot(const Sketch& sketch, GObj* obj);
  // The identical-construction test: equal positions, counts and styles,
  // and equal flags unless the style is 0.
  static bool SameClassData(const TickMarkSettings& stored, const GObj* obj);
  // Count + 1, 4 wrapping to 1, as one undo step; unless a Shift bit
  // (kTickKeepDefaultFlags) of the pointer flags is set the new count also
  // becomes the default of new marks.
  static void CycleCount(Sketch& sketch, GObj* obj, int32_t pointerFlags);

  // The path's nearest parameter to a screen point; false when the path
  // has no nearest-point operation.
  static bool ParameterAtScreenPoint(const Sketch& sketch, ScreenPoint point, GObj* path,
                                     double* parameter);
  // A mark with the default count, style and flag on the path where it
  // comes nearest to the point, as one undo step, selected (alone unless
  // bit kTickExtendSelection of the flags is set). Null when the path
  // takes no marks or the mark cannot be made.
  static GObj* CreateOnPath(Sketch& sketch, GObj* path, ScreenPoint point, int32_t selectionFlags);
  // Phase kTickDragPress records the mark's class data for undo; each
  // kTickDragMove moves the mark to the path's parameter nearest the point.
  static void DragAlongPath(Sketch& sketch, int32_t phase, GObj* mark, ScreenPoint point);
  // The shape commands: the low byte 0-3 sets the style, 4 and 5 the
  // direction flag (4 along the path); unless bit kTickKeepDefaults is set
  // the value also becomes the default. Every selected mark that changes
  // does so in one undo step. Without a sketch only the defaults change.
  static void SetStyleOfSelection(Sketch* sketch, int32_t argument);
  // Count, style and direction of one mark as an undoable change (the
  // marker page of the object properties); false when nothing changed.
  static bool ChangeStyle(Sketch& sketch, GObj* mark, const TickMarkSettings& style);
  // Pushes an undo step for the mark: its class data is exchanged with
  // `data` (the mark's own when null) whenever the step is undone or
  // redone. With perform the step is applied at once. kind is
  // kTickUndoCreated or kTickUndoChanged, the latter with kTickUndoShown
  // when the change also showed the mark. False when memory ran out.
  static bool RecordChange(Sketch& sketch, GObj* mark, const TickMarkSettings* data, int32_t kind,
                           bool perform);
};
static_assert(IsObjectRecord<TickMark>());

inline TickMark* AsTickMark(GObj* obj) {
  return static_cast<TickMark*>(obj);
}
inline const TickMark* AsTickMark(const GObj* obj) {
  return static_cast<const TickMark*>(obj);
}
bool HasTickMarkLayout(const GObj* obj);

// Application defaults for new marks.
TickMarkSettings DefaultTickMarkSettings();
void SetDefaultTickMarkSettings(const TickMarkSettings& tickSettings);

// The point and direction of a path at a parameter; false outside the
// path's domain or where the path is undefined.
bool PathPointAndDirection(const Sketch& sketch, GObj* path, double parameter, PointD* point,
                           PointD* direction);

void EvaluateTickMark(Sketch& sketch, GObj* obj, GObj** parents);
void InstallTickMarkClass(Modules& modules);

}  // namespace vel
