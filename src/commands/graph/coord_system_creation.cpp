/*
 * Builds a coordinate system from whatever the selection supplies, and shows or hides a system
 * with the objects that serve it. CreateCoordinateSystem puts the requested form, the units and
 * the given objects into a CreationRecord; the object batch then calls CreationStep, which makes
 * the first missing object each time until the system itself is made. The record is the only state
 * the steps share, so the number of steps has to match what it lacks. SetGridShown works on a
 * finished system: it gathers axes, origin and unit points, chains those whose visibility has to
 * change, and records them as one undo step.
 */
#include "commands/graph/coord_system_creation.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/point.h"
#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/services/sketch_defaults.h"
#include "engine/services/template_field_services.h"
#include "engine/services/view_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// New systems' appearance.
constexpr int32_t kSystemLineStyle = 2;
constexpr int32_t kSystemLineWidth = 0;

// Data shown around the origin keeps this much room to the view's edge.
constexpr double kFitMargin = 1.1;
// Scales further apart than this make a fitted grid rectangular.
constexpr double kMaxSquareRatio = 10.0;
constexpr double kMinimumDefaultUnit = 10.0;

// The axes' names are made when the system is complete.
constexpr int32_t kAxisLabelLevel = 3;
constexpr int32_t kLabelBufferSize = 64;

// The construction so far: what the selection gave and what the batch made.
struct CreationRecord {
  // A null object pointer means "still to be made"; CreationStep picks its work by these pointers
  // alone. With a unit circle only the circle and the axes are used.
  Sketch* sketch = nullptr;
  GObj* circle = nullptr;  // the unit circle
  GObj* origin = nullptr;
  GObj* xUnit = nullptr;
  GObj* xAxis = nullptr;
  GObj* yUnit = nullptr;
  GObj* yAxis = nullptr;
  bool unitObjects = true;  // clear only with a unit circle
  bool xUnitIsLength = false;
  int32_t form = kGridSquare;
  int32_t trigX = 0;
  int32_t trigY = 0;
  double xUnitLength = 0.0;
  double yUnitLength = 0.0;
};

bool IsPoint(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::Point) != 0;
}

bool IsLength(const GObj* obj) {
  return GenusIsA(obj->genus, Genus::Segment) != 0 ||
         GenusIsA(obj->genus, Genus::DistanceValue) != 0;
}

HeapHandle ParentBlock(Sketch& sketch, std::initializer_list<GObj*> parents) {
  HeapHandle block = 0;
  for (GObj* parent : parents) {
    // A null parent, such as an object that could not be made, gives 0 just as a failed append
    // does, and the partly filled block is freed.
    if (parent == nullptr ||
        sketch.heap.AppendPointer(&block, static_cast<uint32_t>(parent->self)) != 1) {
      sketch.heap.Free(&block);
      return 0;
    }
  }
  return block;
}

HeapHandle DoubleBlock(Sketch& sketch, double value) {
  HeapHandle block = 0;
  if (sketch.heap.AllocCounted(2, &block, 2) != 1) return 0;
  uint32_t count = 0;
  StoreParameterDouble(sketch.heap.GetBlockData(block, &count), value);
  return block;
}

// One object of a row; reuses an identical construction when there is one.
GObj* MakeStep(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents,
               int32_t hidden, void* init, HeapHandle params, uint32_t* flags) {
  HeapHandle block = ParentBlock(sketch, parents);
  if (block == 0) {
    // The parameter block was allocated by the caller before this call, so it must be freed here
    // when no object will take it.
    sketch.heap.Free(&params);
    return nullptr;
  }
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(sketch, ToIndex(row), block, hidden, init, params, true,
                                       false, &status);
  if (obj == nullptr) return nullptr;
  // The flag tells the batch whether the object is new, was already there, or was there and has
  // been shown again.
  if ((status & kCreateReused) != 0) {
    *flags = (status & kCreateReshown) != 0 ? kShownForList : kExistingObject;
  } else {
    *flags = kCreatedForList;
  }
  return obj;
}

PointD VisibleCentre(const Sketch& sketch) {
  ViewSvc().UpdateSketchVisibleRect(sketch);
  // Falls back from the visible rectangle to the canvas and then to 0, 0. Dividing by 2.0 keeps
  // the half pixel: edges 0 and 801 give 400.5.
  ShortRect area = sketch.visibleRect;
  if (area.IsEmpty()) area = sketch.canvas;
  if (area.IsEmpty()) return PointD{0.0, 0.0};
  return PointD{(area.left + area.right) / 2.0, (area.top + area.bottom) / 2.0};
}

GObj* MakeOrigin(Sketch& sketch, uint32_t* flags) {
  uint16_t status = 0;
  GObj* origin = CreateObjectWithDefaults(sketch, ConstraintRow::Free, 0, kShown, nullptr, 0, true,
                                          false, &status);
  if (origin == nullptr) return nullptr;
  const PointD centre = VisibleCentre(sketch);
  // The origin has no parents, so nothing else gives it a position: it is made as a free point,
  // moved to the centre, and then turned into an origin point.
  Point::MoveTo(sketch, origin, 1, nullptr, false, centre.x, centre.y);
  SetGenus(*origin, Genus::OriginPoint);
  *flags = kCreatedForList;
  return origin;
}

GObj* MakeSystem(CreationRecord* r, uint32_t* flags) {
  CoordSystemSettings systemSettings{r->form, kGridLines};
  GObj* system = MakeStep(*r->sketch, ConstraintRow::CoordinateSystem, {r->xAxis, r->yAxis}, kShown,
                          &systemSettings, 0, flags);
  if (system == nullptr) return nullptr;
  SetMark(*r->sketch, kSlotCoordSystem, system, nullptr, false);
  char16_t name[kLabelBufferSize];
  for (GObj* axis : {r->xAxis, r->yAxis}) {
    // The returned text is not used; the call is made for its effect on the axis.
    TemplateFieldSvc().GetLabelText(r->sketch, axis, kAxisLabelLevel, name, kLabelBufferSize);
  }
  return system;
}

// The batch's generator: each call makes the first missing object.
GObj* CreationStep(int32_t /*i*/, void* data, uint32_t* flags) {
  // The index is ignored. Each result is stored in the record before it is returned, which is what
  // moves the next call on to the following object.
  auto* r = static_cast<CreationRecord*>(data);
  Sketch& sketch = *r->sketch;
  const bool rectangular = r->form == kGridRectangular;
  // The circle is the single parent of both axes, so no origin or unit objects are made. The first
  // axis setting is 1 for the x axis and 0 for the y axis, here and below.
  if (!r->unitObjects) {
    if (r->xAxis == nullptr) {
      AxisSettings axisSettings{1, r->trigX};
      return r->xAxis = MakeStep(sketch, ConstraintRow::UnitCircleAxis, {r->circle}, kShown,
                                 &axisSettings, 0, flags);
    }
    if (r->yAxis == nullptr) {
      AxisSettings axisSettings{0, r->trigY};
      return r->yAxis = MakeStep(sketch, ConstraintRow::UnitCircleAxis, {r->circle}, kShown,
                                 &axisSettings, 0, flags);
    }
    return MakeSystem(r, flags);
  }
  if (r->origin == nullptr) return r->origin = MakeOrigin(sketch, flags);
  if (r->xUnit == nullptr) {
    return r->xUnit = MakeStep(sketch, ConstraintRow::UnitPointX, {r->origin}, kShown, nullptr,
                               DoubleBlock(sketch, r->xUnitLength), flags);
  }
  // The x axis comes before the y unit because, with a length as the x unit, the y unit is built
  // on the axis.
  if (r->xAxis == nullptr) {
    AxisSettings axisSettings{1, r->trigX};
    return r->xAxis = MakeStep(
               sketch, r->xUnitIsLength ? ConstraintRow::AxisUnitLength : ConstraintRow::Axis,
               {r->origin, r->xUnit}, kShown, &axisSettings, 0, flags);
  }
  if (r->yUnit == nullptr) {
    // A square grid's y unit follows the x unit and is not the user's to
    // drag; a rectangular grid's is.
    const int32_t hidden = rectangular ? kShown : kHiddenUnderNewObject;
    const HeapHandle params = DoubleBlock(sketch, r->yUnitLength);
    // With a length as x unit there is no unit point to hang the y unit on, so the x axis is its
    // parent; otherwise the x unit point is.
    if (r->xUnitIsLength) {
      return r->yUnit = MakeStep(
                 sketch,
                 rectangular ? ConstraintRow::UnitPointRect2 : ConstraintRow::UnitPointSquare2,
                 {r->xAxis}, hidden, nullptr, params, flags);
    }
    return r->yUnit = MakeStep(
               sketch, rectangular ? ConstraintRow::UnitPointRect : ConstraintRow::UnitPointSquare,
               {r->xUnit}, hidden, nullptr, params, flags);
  }
  if (r->yAxis == nullptr) {
    AxisSettings axisSettings{0, r->trigY};
    return r->yAxis = MakeStep(
               sketch, IsPoint(r->yUnit) ? ConstraintRow::Axis : ConstraintRow::AxisUnitLength,
               {r->origin, r->yUnit}, kShown, &axisSettings, 0, flags);
  }
  return MakeSystem(r, flags);
}

// Takes the givens the selection form names; false when one is missing.
bool TakeGivens(const Sketch& sketch, int32_t selectionForm, CreationRecord* r) {
  std::vector<GObj*> points;
  std::vector<GObj*> lengths;
  GObj* first = sketch.At(sketch.selectionHead);
  const size_t limit = sketch.objects.size();
  for (GObj* at = first; at != nullptr && points.size() + lengths.size() < limit;
       at = sketch.At(at->nextSelected)) {
    // Sorting by kind lets points and lengths be selected in any mix; only the order within each
    // kind matters below.
    if (IsPoint(at)) {
      points.push_back(at);
    } else if (IsLength(at)) {
      lengths.push_back(at);
    }
  }
  // A unit circle settles everything, so the other bits of the form are not looked at.
  if ((selectionForm & kSelectionUnitCircle) != 0) {
    if (first == nullptr || GenusIsA(first->genus, Genus::Circle) == 0) return false;
    r->circle = first;
    r->unitObjects = false;
    return true;
  }
  if ((selectionForm & kSelectionOrigin) != 0) {
    if (points.empty()) return false;
    r->origin = points[0];
  }
  if ((selectionForm & kSelectionXUnitPoint) != 0) {
    // The first point in the list is the origin, so the x unit needs a second one.
    if (points.size() < 2) return false;
    r->xUnit = points[1];
  }
  const bool yLength = (selectionForm & kSelectionYLength) != 0;
  if ((selectionForm & kSelectionXLength) != 0) {
    // With two lengths the first in the list is the y unit and the second the x unit; a lone x
    // length is the first.
    const size_t at = yLength ? 1 : 0;
    if (lengths.size() <= at) return false;
    r->xUnit = lengths[at];
    r->xUnitIsLength = true;
    // Two separate lengths give the axes independent scales, so this overrides the form the caller
    // asked for.
    if (yLength) r->form = kGridRectangular;
  }
  if (yLength) {
    if (lengths.empty()) return false;
    r->yUnit = lengths[0];
  }
  return true;
}

// Units that show the extents around the origin with a margin.
void FitUnits(const Sketch& sketch, const double* xExtent, const double* yExtent,
              CreationRecord* r) {
  // Without a document or a visible rectangle to measure, the default units stay.
  if (sketch.document == nullptr || ViewSvc().UpdateSketchVisibleRect(sketch) == 0) return;
  const ShortRect& area = sketch.visibleRect;
  const double halfWidth = (area.right - area.left) / 2.0;
  const double halfHeight = (area.bottom - area.top) / 2.0;
  if (!(halfWidth > 0.0) || !(halfHeight > 0.0)) return;
  // m and u are how many units fit between the centre and the edge: half a width of 400 at 40
  // pixels a unit gives 10.
  double m = halfWidth / r->xUnitLength;
  double u = halfHeight / r->yUnitLength;
  double xUnit = r->xUnitLength;
  double yUnit = r->yUnitLength;
  // A polar grid has one scale, so only the x extent counts.
  if (r->form == kGridPolar) {
    if (m >= *xExtent) return;
    xUnit = yUnit = halfWidth / (kFitMargin * *xExtent);
  } else {
    if (m >= *xExtent && u >= *yExtent) return;
    // An axis that already shows its extent keeps its range; only the other is widened. With m =
    // 10, u = 7.5 and extents 20 and 5, m becomes 22 and u stays 7.5, giving units of 400 / 22 =
    // 18.2 and 300 / 7.5 = 40.
    m = std::max(m, kFitMargin * *xExtent);
    u = std::max(u, kFitMargin * *yExtent);
    xUnit = halfWidth / m;
    yUnit = halfHeight / u;
    if (m / u > kMaxSquareRatio || u / m > kMaxSquareRatio) {
      r->form = kGridRectangular;
    } else {
      // The smaller unit shows both extents. Above, 22 / 7.5 is about 2.9, so both units become
      // 18.2; an x extent of 200 makes m 220, the ratio about 29, and the grid rectangular.
      xUnit = yUnit = std::min(xUnit, yUnit);
    }
  }
  // Extents too large for any unit leave the default.
  if (!(xUnit > 0.0) || !(yUnit > 0.0) || !std::isfinite(xUnit) || !std::isfinite(yUnit)) return;
  r->xUnitLength = xUnit;
  r->yUnitLength = yUnit;
}

int32_t StepsToMake(const CreationRecord& r) {
  // Two axes and the system.
  if (!r.unitObjects) return 3;
  // Origin, two units, two axes and the system, less what was given: a selected origin and x unit
  // point leave four. The count must agree with CreationStep, which would otherwise stop short of
  // the system or go past it.
  int32_t count = 6;
  for (const GObj* given : {r.origin, r.xUnit, r.yUnit}) {
    if (given != nullptr) --count;
  }
  return count;
}

GObj* CreateForFinder(Sketch& sketch, int32_t trigX, int32_t form, int32_t trigY,
                      const double* xExtent, const double* yExtent) {
  // Selection form 0 ignores the current selection and so lets the extents set the units.
  return CreateCoordinateSystem(sketch, trigX, form, trigY, 0, false, true, xExtent, yExtent);
}

void AddToChain(GObj* obj, std::vector<GObj*>* chain) {
  // An object listed twice would be linked twice in SetGridShown, and the chain could then point
  // back to itself.
  for (GObj* at : *chain) {
    if (at == obj) return;
  }
  chain->push_back(obj);
}

// Whether every shown dependent is an axis or a unit point: then the object
// goes with its system.
bool OnlyServesAxes(const Sketch& sketch, const GObj* obj) {
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* dependent = sketch.At(
        static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    // Hidden dependents do not hold an object back. An origin that is also the centre of a shown
    // circle does stay, because the circle is neither an axis nor a unit point.
    if (dependent == nullptr || dependent == obj || dependent->hidden != kShown) continue;
    // Relies on the unit point rows standing together in ConstraintRow, from UnitPointX to
    // UnitPointRect2.
    const bool unitPoint = RowOf(dependent) >= ConstraintRow::UnitPointX &&
                           RowOf(dependent) <= ConstraintRow::UnitPointRect2;
    if (!IsAxis(dependent) && !unitPoint) return false;
  }
  return true;
}

}  // namespace

double DefaultCoordSystemUnit(const Sketch& sketch) {
  // Raised by tens to at least 10 pixels: 0.5 would go to 5 and then 50.
  double unit = PixelsPerLengthUnit(sketch.defaults.lengthUnit);
  while (unit < kMinimumDefaultUnit) unit *= 10.0;
  return unit;
}

GObj* CreateCoordinateSystem(Sketch& sketch, int32_t trigX, int32_t form, int32_t trigY,
                             int32_t selectionForm, bool selectAfter, bool withUndo,
                             const double* xExtent, const double* yExtent) {
  CreationRecord r;
  r.sketch = &sketch;
  // A form outside the known range becomes a square grid.
  r.form = form >= kGridPolar && form <= kGridRectangular ? form : kGridSquare;
  r.trigX = trigX != 0 ? 1 : 0;
  r.trigY = trigY != 0 ? 1 : 0;
  r.xUnitLength = r.yUnitLength = DefaultCoordSystemUnit(sketch);
  // FitUnits reads through both pointers, so both must be given. Units are fitted only when the
  // selection supplies nothing.
  if (selectionForm == 0 && xExtent != nullptr && yExtent != nullptr) {
    FitUnits(sketch, xExtent, yExtent, &r);
  }
  // Comes before the batch, so a selection that lacks a named given ends the call with nothing
  // created.
  if (!TakeGivens(sketch, selectionForm, &r)) return nullptr;
  const int32_t undoText =
      withUndo ? UndoTextCode(Genus::CoordSystem, false) : static_cast<int32_t>(kNoUndoText);
  GObj* result = CreateObjectBatch(sketch, selectAfter, false, StepsToMake(r), &CreationStep,
                                   &CreationRollback, &r, undoText);
  if (!IsCoordSystem(result)) return nullptr;
  result->lineStyle = kSystemLineStyle;
  result->lineWidth = kSystemLineWidth;
  SetMark(sketch, kSlotCoordSystem, result, nullptr, false);
  return result;
}

void SetGridShown(Sketch& sketch, GObj* system, bool show) {
  if (!IsCoordSystem(system)) return;
  // Only objects in exactly this state change. Showing takes up those the user hid, so the y unit
  // of a square grid, created as kHiddenUnderNewObject, stays out of sight.
  const int32_t from = show ? kHiddenByUser : kShown;
  std::vector<GObj*> candidates;
  candidates.push_back(system);
  GObj* horizontal = nullptr;
  GObj* vertical = nullptr;
  if (coord::AxesOf(sketch, system, &horizontal, &vertical)) {
    auto servesOnlyAxes = [&sketch, show](const GObj* obj) {
      // The test applies to hiding alone; showing brings back origin and unit points whatever else
      // uses them.
      return show || OnlyServesAxes(sketch, obj);
    };
    // Axes of a unit circle are left out: their parent is the circle, not an origin.
    if (RowOf(*horizontal) == ConstraintRow::Axis ||
        RowOf(*horizontal) == ConstraintRow::AxisUnitLength) {
      GObj* origin = ParentAt(sketch, horizontal, 0);
      if (origin != nullptr && servesOnlyAxes(origin)) AddToChain(origin, &candidates);
    }
    for (GObj* axis : {horizontal, vertical}) {
      AddToChain(axis, &candidates);
      // On an AxisUnitLength axis the second parent is a length, which does not belong to the grid
      // and keeps its visibility.
      if (RowOf(*axis) != ConstraintRow::Axis) continue;
      GObj* unit = ParentAt(sketch, axis, 1);
      if (unit != nullptr && servesOnlyAxes(unit)) AddToChain(unit, &candidates);
    }
  }
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (GObj* obj : candidates) {
    if (obj->hidden != from) continue;
    // Clears a link left from earlier use, so the last object ends the chain.
    obj->nextInChain = kNoObject;
    if (tail == nullptr) {
      head = obj;
    } else {
      tail->nextInChain = obj->self;
    }
    tail = obj;
  }
  if (head == nullptr) return;
  // Must come before the selection is saved below, or the changed objects would be selected again
  // at the end.
  for (GObj* at = head; at != nullptr; at = sketch.At(at->nextInChain)) {
    if (IsSelected(at)) DeselectObject(sketch, at);
  }
  std::vector<ObjRef> selected;
  const size_t limit = sketch.objects.size();
  for (GObj* at = sketch.At(sketch.selectionHead); at != nullptr && selected.size() < limit;
       at = sketch.At(at->nextSelected)) {
    selected.push_back(at->self);
  }
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(show ? UndoKind::Shown : UndoKind::Hidden);
  // No line here writes the hidden state; the chain is handed over under the Shown or Hidden name.
  RecordObjectChainUndo(sketch, descriptor, true, head);
  ClearSelection(sketch);
  // The list is newest first: the oldest goes back first to keep the order.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    GObj* obj = sketch.At(*it);
    // References were saved rather than pointers, so each object is looked up afresh and skipped
    // if it is no longer linked.
    if (obj != nullptr && GObj::IsLinked(obj)) SelectObject(sketch, obj);
  }
}

void InstallCoordSystemCreation(Modules& modules) {
  modules.Hooks<CoordSystemCreatorHook>().Install({&CreateForFinder});
}

}  // namespace vel
