#pragma once
// Angle markers (ObjectClass::AngleMarker): concentric arcs, or squares for a right angle,
// at the vertex of three points A, V, B. The row says which of the two
// angles between the arms is marked. Angles are in radians in the screen's
// sense (clockwise as seen on the screen); positive sweeps run clockwise.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

class Modules;

struct TransferContext;

struct AngleMarker : GObj {
  int32_t arcCount;  // first: the opacity floor reads it there
  int32_t flags;     // bit 0: the outermost mark carries a direction tick
  PointD vertex;
  double startAngle;
  double endAngle;
  double sweep;
  double startPseudoAngle;
  double endPseudoAngle;
  int32_t rightAngle;
  double firstRadius;
  double spacing;

  static int32_t Init(Sketch& sketch, GObj* obj, void* initData);
  static int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);
  static int32_t HitTestRect(Sketch& sketch, const ShortRect* rect, GObj* obj);
  static Status TransferClassData(TransferContext* context);
  static float DefaultOpacity(const Sketch& sketch, GObj* obj);
  static uint32_t GetStyleAttributes(const Sketch& sketch, GObj* obj);
  static int32_t GetDefaultColorSlot(const Sketch& sketch, GObj* obj);
  static int32_t GetAnchorPoint(Sketch& sketch, GObj* obj, int32_t outside, ScreenPoint* out);
  // The radius of the outermost mark.
  static double OuterRadius(const GObj* obj);
  // The second parent of a marker row in the sketch, else null.
  static GObj* Vertex(const Sketch& sketch, const GObj* obj);
  // Whether a measurement's label of the marked angle needs the angle sign;
  // *startsWithSign tells a label that already carries one.
  static bool LabelNeedsAngleSign(const GObj* obj, bool* startsWithSign);
};
static_assert(IsObjectRecord<AngleMarker>());

// The class data a new marker takes (creation record and defaults).
struct AngleMarkerSettings {
  int32_t arcCount = 1;
  int32_t flags = 0;
};

inline AngleMarker* AsAngleMarker(GObj* obj) {
  return static_cast<AngleMarker*>(obj);
}
inline const AngleMarker* AsAngleMarker(const GObj* obj) {
  return static_cast<const AngleMarker*>(obj);
}
bool HasAngleMarkerLayout(const GObj* obj);

// Application defaults for new markers.
AngleMarkerSettings DefaultMarkerSettings();
void SetDefaultMarkerSettings(int32_t arcCount, int32_t flags);
// Marker kind index 0-3 and rows MarkMinorAngle to MarkAngleCw.
int32_t MarkerRowOfKind(int32_t kind);
int32_t MarkerKindOfRow(int32_t row);

// The marker commands: a marker's number of arcs (1-4) and flags, which
// also become the defaults of new markers.
void MarkerStyleCommand(Sketch& sketch, GObj* marker, int32_t arcCount, int32_t flags);

// What a construction on two straights that share an endpoint builds: the
// far point of the first, the shared vertex and the far point of the
// second (selected in this order), and with kPairMakesMarker the angle
// marker on them too.
inline constexpr int32_t kPairMakesPoints = 0;
inline constexpr int32_t kPairMakesMarker = 1;
struct ObjectPairResult {
  GObj* firstFar = nullptr;
  GObj* vertex = nullptr;
  GObj* secondFar = nullptr;
  GObj* marker = nullptr;
};
// The object-pair construction of the construct commands, which finds or
// makes the points as one undo step (and takes back what it made when a
// step fails); runsToVertex tells that the shared point is the object's
// second defining point. Nonzero on success.
using ObjectPairConstruction = int32_t (*)(Sketch& sketch, int32_t context, GObj* first,
                                           bool firstRunsToVertex, GObj* second,
                                           bool secondRunsToVertex, ObjectPairResult* out);
// The interaction library installs it
// (Modules::Hooks<ObjectPairConstructionHook>); without one nothing is built.
struct ObjectPairConstructionHook {
  ObjectPairConstruction construct = nullptr;
};
// Finds the endpoint two rays or segments share (a ray only by its start)
// and hands the pair to the object-pair construction; false when they
// share none or the construction fails.
bool ConstructFromSharedEndpoint(Sketch& sketch, GObj* first, GObj* second, int32_t context,
                                 ObjectPairResult* out);

void EvaluateAngleMarker(Sketch& sketch, GObj* obj, GObj** parents);
void InstallAngleMarkerClass(Modules& modules);

}  // namespace vel
