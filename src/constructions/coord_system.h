#pragma once
// Coordinate systems (ObjectClass::CoordSystem): two axes, a grid in polar, square or
// rectangular form drawn as lines or dots, snapping to that grid, and the
// choice of the system the Graph commands use when none is named.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct TransferContext;

enum GridForm : int32_t { kGridPolar = 0, kGridSquare = 1, kGridRectangular = 2 };
enum GridStyle : int32_t { kGridLines = 0, kGridDots = 1 };

struct CoordSystem : GObj {
  PointD origin;
  double unitX = 0.0;  // pixels per unit
  double unitY = 0.0;
  double gridX = 0.0;  // grid spacing, pixels
  double gridY = 0.0;
  int32_t gridForm = kGridSquare;
  int32_t gridStyle = kGridLines;
  int32_t reclaimMark = 0;
  int32_t wasDefined = 0;
};
static_assert(IsObjectRecord<CoordSystem>());

bool IsCoordSystem(const GObj* obj);
inline CoordSystem* AsCoordSystem(GObj* obj) {
  return static_cast<CoordSystem*>(obj);
}
inline const CoordSystem* AsCoordSystem(const GObj* obj) {
  return static_cast<const CoordSystem*>(obj);
}

// The creation record of a coordinate system.
struct CoordSystemSettings {
  int32_t gridForm = kGridSquare;
  int32_t gridStyle = kGridLines;
};

// The undo payload of the grid changes (UndoKind::PolarGrid to AxisChange); applying it swaps every
// stored value with the live one, so applying it again undoes it.
struct CoordSystemUndo {
  ObjRef system = kNoObject;
  int32_t gridForm = 0;
  int32_t hidden = 0;
  ObjRef unitPoint = kNoObject;  // the unit point to redefine, or none
  PointD unitPosition;
  int32_t unitHidden = 0;
  int32_t unitRow = 0;
  int32_t reselect = 0;
  int32_t trigX = 0;
  int32_t trigY = 0;
};

// Drawing metrics at scale 1: minimum grid spacing, polar cell area,
// minimum polar spacing.
struct GridMetrics {
  double minGridSpacing = 35.0;
  double polarCellArea = 500.0;
  double minPolarSpacing = 15.0;
};
const GridMetrics& CurrentGridMetrics();
void SetGridMetrics(const GridMetrics& metrics);

namespace coord {

void Evaluate(Sketch& sketch, GObj* obj, GObj** parents);  // row CoordinateSystem
int32_t Init(Sketch& sketch, GObj* obj, void* initData);   // initData: CoordSystemSettings
Status TransferClassData(TransferContext* context);
int32_t HitTest(Sketch& sketch, ScreenPoint p, GObj* obj);

void AdjustGridSpacing(const Sketch& sketch, GObj* obj);
void SnapToGrid(const GObj* obj, PointD* point);
// 1 when the change is possible (dry run) or was made.
int32_t SetGridForm(Sketch& sketch, GObj* obj, bool dryRun, int32_t trigY, int32_t form,
                    int32_t trigX);
void SwapUndoState(Sketch& sketch, CoordSystemUndo* undo);
// Whether the grid form shows pi-based ticks; both axes' flags out.
bool TrigAxes(const Sketch& sketch, int32_t* trigX, int32_t* trigY, const GObj* obj);
// The horizontal and vertical axis (either may be parent 0).
bool AxesOf(const Sketch& sketch, const GObj* obj, GObj** horizontal, GObj** vertical);

}  // namespace coord

// The sketch's marked coordinate system while the sketch snaps to
// its grid and the system is defined; null otherwise.
GObj* SnappingCoordSystem(const Sketch& sketch);

// The coordinate system an object belongs to (itself, or reached through
// its dependents and their axes); none when there is none or two.
GObj* FindCoordinateSystem(const Sketch& sketch, GObj* obj);
// Nonzero when changed.
int32_t ChangeTrigScale(Sketch& sketch, GObj* axis, int32_t trig);

// Shown, or hidden while both of its axes are shown.
bool AxesVisible(const Sketch& sketch, const GObj* system);

// Builds a coordinate system of the form in the sketch, fitted to the
// optional ranges, and marks it; installed by the Graph commands
// (Modules::Hooks<CoordSystemCreatorHook>). Null until then.
using CoordSystemCreator = GObj* (*)(Sketch& sketch, int32_t trigX, int32_t form, int32_t trigY,
                                     const double* xRange, const double* yRange);
struct CoordSystemCreatorHook {
  CoordSystemCreator create = nullptr;
};
GObj* FindDefaultCoordSystem(Sketch& sketch, int32_t form, int32_t trigX, int32_t trigY,
                             bool create, bool* created, bool searchOthers, const double* xRange,
                             const double* yRange);

void InstallCoordSystemClass(Modules& modules);

}  // namespace vel
