#pragma once
// The angle-mark gesture: a press where straight directions meet (on a
// point with at least two directions leaving it, or on a straight object
// that another one crosses) and a drag into one of the angles marks that
// angle with an angle marker. While the gesture runs a preview arc is
// painted from a paint overlay; on release the marker and the points it
// needs are made as one batch through a creation list.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/handles.h"
#include "engine/paint/overlays.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"
#include "interaction/angle_rays.h"

namespace vel {

class PointerStateMachine;

struct DrawContext;

// Cursor kind while a gesture follows the pointer.
inline constexpr int32_t kCursorAngleGesture = 29;
// Kinds of press QualifyAnglePress reports.
inline constexpr int32_t kAnglePressCrossing = 0;
inline constexpr int32_t kAnglePressVertex = 1;

// One gesture, made at the press and freed when it ends. The overlay comes
// first: the paint callback finds the record from it.
struct AngleMarkGesture {
  PaintOverlay overlay;
  int32_t showing = 0;
  double wideRadius = 0.0;  // extension arc of a wide vertex mark; 0 none
  double wideStart = 0.0;
  double wideEnd = 0.0;
  ShortRect extent;  // area of the preview
  ObjRef selectObject = kNoObject;
  int32_t directed = 0;
  int32_t reversed = 0;
  PointD centre;
  double radius = 0.0;
  AngleRay firstRay;
  AngleRay secondRay;
  int32_t exchanged = 0;
  ObjRef vertexPoint = kNoObject;
  ObjRef pressedStraight = kNoObject;
  PointD pressPoint;
  double pressParameter = 0.0;
  ObjRef lineVertex = kNoObject;
  int32_t started = 0;
  int32_t side = 0;
  ScreenPoint lastPointer;
  int32_t sideChanges = 0;
  double crossingParameter = 0.0;
  // Whether the selected object is emphasized by this gesture now.
  bool emphasized = false;
};

// 1 with *kind (kAnglePressVertex or kAnglePressCrossing) when a press on
// the object can start a gesture; with a press point the object must be
// hit there.
int32_t QualifyAnglePress(Sketch& sketch, const ScreenPoint* press, GObj* obj, int32_t* kind);
// 1 with *gesture when a gesture began, else 0 with *gesture null.
int32_t BeginAngleMarkGesture(Sketch& sketch, bool select, GObj* obj, AngleMarkGesture** gesture,
                              ScreenPoint press);
// Follows the pointer; answers whether a mark is shown.
int32_t StepAngleMarkGesture(PointerStateMachine& machine, Sketch& sketch, ScreenPoint pointer,
                             AngleMarkGesture* gesture);
// The overlay's paint callback.
void DrawAngleMarkGesture(PaintOverlay* overlay, const ShortRect& rect, DrawContext* dc);
void FreeAngleMarkGesture(AngleMarkGesture* gesture);
// Makes the marker and the points it needs into the creation list: 1 with
// *marker, or 0 with the list cut back to its former length. The gesture
// is freed in both cases.
int32_t CreateAngleMark(Sketch& sketch, AngleMarkGesture* gesture, HeapHandle* list, GObj** marker);
// The angle two meeting straights make: their crossing and one point on
// each (each found when one lies there, else made) appended to the list:
// 1 with the three points, or 0 with the list cut back.
int32_t FindOrCreateAngleOfStraights(Sketch& sketch, GObj* a, GObj* b, HeapHandle* list,
                                     GObj** first, GObj** vertex, GObj** second);
// A click on a marker: one more arc, after 4 back to 1; without Shift the
// count also becomes the default of new markers.
void CycleAngleMarkCount(Sketch& sketch, GObj* marker, int32_t flags);

// Drawing the preview arcs needs the drawing library, which registers the
// painter; without one nothing is drawn.
struct AngleArcRequest {
  PointD centre;
  int32_t headDirection = 0;
  double penWidth = 1.0;
  double opacity = 1.0;
  bool hasColour = false;  // false: the faint highlight pie
  uint32_t colour = 0;
  uint8_t flags = 0;
  double radius = 0.0;
  double start = 0.0;
  double end = 0.0;
};
using AngleArcPainter = void (*)(DrawContext* dc, const AngleArcRequest& arc);
struct AngleArcPainterHook {
  AngleArcPainter paint = nullptr;
};

}  // namespace vel
