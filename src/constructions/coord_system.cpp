// The coordinate-system class: its CoordinateSystem row evaluator, creation record, class
// slots and the frame reader that plotted points and measurements use.
#include "constructions/coord_system.h"

#include <cmath>
#include <cstring>

#include "constructions/axis.h"
#include "constructions/class_access.h"
#include "constructions/coord_system_internal.h"
#include "constructions/mark_slot_ops.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// The grid reaches well past any view; its screen rectangle says so.
constexpr ShortRect kGridScreenRect{-20000, -20000, 20000, 20000};
// Command-state classes that show the marked coordinate system.
constexpr RefreshClass kGridCommandClasses[] = {RefreshClass::Grid, RefreshClass::Selection,
                                                RefreshClass::ShowHide};
constexpr int32_t kLineStyleLegacyDots = 1;
constexpr int32_t kLineStyleDotted = 2;

// Shared by the whole program rather than kept per sketch. SetGridMetrics replaces all three
// values together, so a caller changing one should start from CurrentGridMetrics.
GridMetrics g_metrics;

// NaN and infinity fail isfinite, zero and negative lengths fail the comparison, so a unit that
// passes can be divided by and stepped along.
bool UsableUnit(double unit) {
  return std::isfinite(unit) && unit > 0.0;
}

// Horizontal and vertical axis among two parents: the first one claiming to
// be horizontal is the x axis.
bool SortAxes(GObj* first, GObj* second, GObj** horizontal, GObj** vertical) {
  if (!IsAxis(first) || !IsAxis(second)) return false;
  // The parents trade places only when the second alone claims to be horizontal. If both claim it,
  // or neither does, parent order decides and parent 0 becomes the x axis.
  const bool swap = AsAxis(first)->horizontal == 0 && AsAxis(second)->horizontal != 0;
  *horizontal = swap ? second : first;
  *vertical = swap ? first : second;
  return true;
}

bool IsMarkedSystem(const Sketch& sketch, const GObj* obj) {
  return sketch.markSlots[static_cast<size_t>(kMarkSlotCoordSystem)].object == obj->self;
}

// Installed as the coordSystemFrame hook. The outputs are written only on success, so a caller
// must test the result before reading them.
bool FrameOf(const GObj* system, PointD* origin, double* unitX, double* unitY) {
  if (!IsCoordSystem(system) || !system->defined) return false;
  const CoordSystem* cs = AsCoordSystem(system);
  *origin = cs->origin;
  *unitX = cs->unitX;
  *unitY = cs->unitY;
  return true;
}

// A dot grid reports 18, which is the 2 of a line grid plus the bit worth 16.
uint32_t StyleAttributes(const Sketch&, GObj* obj) {
  return IsCoordSystem(obj) && AsCoordSystem(obj)->gridStyle == kGridDots ? 18u : 2u;
}

int32_t DefaultColorSlot(const Sketch&, GObj*) {
  return 8;
}

}  // namespace

// The size test matters as much as the class: AsCoordSystem is an unchecked cast, and a record
// shorter than CoordSystem would be read past its end.
bool IsCoordSystem(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::CoordSystem &&
         obj->allocatedSize >= sizeof(CoordSystem);
}

const GridMetrics& CurrentGridMetrics() {
  return g_metrics;
}

void SetGridMetrics(const GridMetrics& metrics) {
  g_metrics = metrics;
}

namespace coord {

bool AxesOf(const Sketch& sketch, const GObj* obj, GObj** horizontal, GObj** vertical) {
  if (!IsCoordSystem(obj) || ParentCount(sketch, obj) < 2) return false;
  return SortAxes(ParentAt(sketch, obj, 0), ParentAt(sketch, obj, 1), horizontal, vertical);
}

// Both flags are zeroed first, so they can be read even when the result is false. A polar grid
// needs both axes to be trig, the other forms only the horizontal one: flags 1 and 0 give false
// for polar but true for square.
bool TrigAxes(const Sketch& sketch, int32_t* trigX, int32_t* trigY, const GObj* obj) {
  *trigX = 0;
  *trigY = 0;
  GObj* h = nullptr;
  GObj* v = nullptr;
  if (!AxesOf(sketch, obj, &h, &v)) return false;
  *trigX = AsAxis(h)->trig != 0 ? 1 : 0;
  *trigY = AsAxis(v)->trig != 0 ? 1 : 0;
  if (AsCoordSystem(obj)->gridForm == kGridPolar) return *trigX != 0 && *trigY != 0;
  return *trigX != 0;
}

void Evaluate(Sketch& sketch, GObj* obj, GObj** parents) {
  if (!IsCoordSystem(obj)) {
    if (obj != nullptr) obj->defined = 0;
    return;
  }
  CoordSystem* cs = AsCoordSystem(obj);
  GObj* h = nullptr;
  GObj* v = nullptr;
  // The order of the tests matters: the parent count is checked before parents[0] and parents[1]
  // are read, and h and v are set only once SortAxes succeeds.
  bool defined = ParentCount(sketch, obj) >= 2 && SortAxes(parents[0], parents[1], &h, &v) &&
                 h->defined != 0 && v->defined != 0;
  if (defined) {
    // The origin comes from parent 0 whichever direction it runs, while the units come from the
    // sorted axes. These fields are stored before they are checked, so they mean something only
    // while the object is defined.
    const Axis* first = AsAxis(parents[0]);
    cs->origin = first->origin;
    cs->unitX = AsAxis(h)->unitLength;
    cs->unitY = AsAxis(v)->unitLength;
    // A grid needs a finite positive unit each way (a unit circle of
    // infinite radius read from a file has none).
    defined = UsableUnit(cs->unitX) && UsableUnit(cs->unitY) && std::isfinite(cs->origin.x) &&
              std::isfinite(cs->origin.y);
  }
  if (defined) {
    // The spacing starts again from one unit at each evaluation, so what AdjustGridSpacing did
    // last time does not carry over into this one.
    cs->gridX = cs->unitX;
    cs->gridY = cs->unitY;
    obj->screenRect = kGridScreenRect;
    AdjustGridSpacing(sketch, obj);
  }
  obj->defined = defined ? 1 : 0;
  // Commands are marked dirty only when the state flips, not at each recompute while dragging.
  // wasDefined is updated even if the sketch is not displayed or the system not marked.
  if (cs->wasDefined != obj->defined) {
    cs->wasDefined = obj->defined;
    if (IsDisplayedSketch(&sketch) && IsMarkedSystem(sketch, obj)) {
      for (RefreshClass c : kGridCommandClasses) CommandSvc().MarkCommandClassDirty(c);
    }
  }
}

int32_t Init(Sketch&, GObj* obj, void* initData) {
  if (obj == nullptr) return 1;  // the creation record owns nothing
  if (!IsCoordSystem(obj)) return 0;
  CoordSystemSettings data;
  // Without initData the defaults of CoordSystemSettings stand, a square grid of lines. Otherwise
  // initData must hold a whole settings record.
  if (initData != nullptr) std::memcpy(&data, initData, sizeof data);
  CoordSystem* cs = AsCoordSystem(obj);
  // Values outside the enum fall back instead of being stored: form 7 becomes square, and a style
  // other than 1 becomes lines.
  cs->gridForm = data.gridForm >= kGridPolar && data.gridForm <= kGridRectangular ? data.gridForm
                                                                                  : kGridSquare;
  cs->gridStyle = data.gridStyle == kGridDots ? kGridDots : kGridLines;
  // Older documents said "dots" through the line style.
  if (obj->lineStyle == kLineStyleLegacyDots && cs->gridStyle == kGridLines) {
    // Changing the line style as well means the old marker is gone afterwards, so a later switch
    // to lines is not taken for dots again.
    cs->gridStyle = kGridDots;
    obj->lineStyle = kLineStyleDotted;
  }
  cs->reclaimMark = 0;
  // Starting at 0 makes the first successful evaluation count as a change.
  cs->wasDefined = 0;
  obj->extentRect = ShortRect{};
  return 1;
}

}  // namespace coord

void InstallCoordSystemClass(Modules& modules) {
  GObjClass* cls = MutableClass(ObjectClass::CoordSystem);
  cls->instanceSize = InstanceSizeOf<CoordSystem>();
  cls->HitTest = &coord::HitTest;
  cls->Init = &coord::Init;
  cls->TransferClassData = &coord::TransferClassData;
  cls->NeedsLabelUpdate = &ClassSlotFalse;
  cls->DefaultOpacity = &DefaultOpacityOne;
  cls->GetStyleAttributes = &StyleAttributes;
  cls->GetDefaultColorSlot = &DefaultColorSlot;
  // The evaluator belongs to the constraint row, not to the class slots filled above.
  MutableConstraint(ConstraintRow::CoordinateSystem)->Evaluate = &coord::Evaluate;

  modules.Hooks<ClassAccess>().Set(&ClassAccess::coordSystemFrame, &FrameOf);

  InstallCoordSystemUndo();
  modules.Hooks<MarkSlotListeners>().Set(&MarkSlotListeners::findDefaultCoordSystem,
                                         &FindOtherCoordSystem);
}

}  // namespace vel
