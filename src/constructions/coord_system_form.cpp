// Changing the grid form and the axes' pi-based ticks, as one history step
// that exchanges its saved values with the live ones. A square grid keeps
// its second unit point on the first unit's distance (rows UnitPointSquare
// and UnitPointSquare2, hidden); a rectangular one lets the user drag it
// (rows UnitPointRect and UnitPointRect2, shown).
#include <algorithm>
#include <cstring>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/coord_system_internal.h"
#include "constructions/point.h"
#include "engine/base/little_endian.h"
#include "engine/base/refresh_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/paint/flash.h"
#include "engine/services/command_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_record.h"

namespace vel {
namespace {

// The undo payload, little-endian: system, form, hidden, unit point,
// position (two doubles at 16), its hidden value, its row, reselect flag,
// the two trig flags, four bytes of padding.
constexpr uint32_t kUndoPayloadBytes = 56;
constexpr int32_t kFlashShow = 3;

// Command-state classes that show the grid form and the trig axes.
constexpr RefreshClass kFormCommandClasses[] = {RefreshClass::Grid, RefreshClass::Selection};

// What a form change does to the vertical axis's unit point.
struct FormPlan {
  GObj* unitPoint = nullptr;  // null: no redefinition
  // The ConstraintRow as an index, the form in which the undo payload and the point's row field
  // hold it.
  int32_t row = 0;
  int32_t hidden = 0;
  // Nonzero makes the unit point the only selected object once the step is made; PlanForm asks for
  // this only for the rectangular form, where the point can be dragged.
  int32_t reselect = 0;
};

// Trig values are brought to 0 or 1 before they are compared, so that 1 and another nonzero value
// do not count as a change.
int32_t Flag(int32_t value) {
  return value != 0 ? 1 : 0;
}

// The unit point an axis of row Axis runs through.
GObj* UnitPointOf(const Sketch& sketch, const GObj* axis) {
  // Only row Axis is treated as having a unit point, its parent 1; for other axis rows the answer
  // is null, and Redefine then refuses.
  if (RowOf(*axis) != ConstraintRow::Axis || ParentCount(sketch, axis) < 2) return nullptr;
  GObj* point = ParentAt(sketch, axis, 1);
  return point != nullptr && ClassOf(point) == ObjectClass::Point ? point : nullptr;
}

// The row a unit point may change to keeps its parent: rows UnitPointSquare and
// UnitPointRect hang on the other unit point, UnitPointSquare2 and
// UnitPointRect2 on the other axis.
bool SameParentKind(ConstraintRow row, ConstraintRow target) {
  // Changing a row leaves the parent list alone, so the new row must expect the kind of parent the
  // point already has. UnitPointRect may become UnitPointSquare, but not UnitPointSquare2.
  const bool onPoint =
      target == ConstraintRow::UnitPointSquare || target == ConstraintRow::UnitPointRect;
  if (onPoint) return row == ConstraintRow::UnitPointSquare || row == ConstraintRow::UnitPointRect;
  return row == ConstraintRow::UnitPointSquare2 || row == ConstraintRow::UnitPointRect2;
}

// The vertical unit point redefined as `row`; false when the axis has no
// unit point that can take that row.
bool Redefine(const Sketch& sketch, const GObj* vertical, ConstraintRow row, int32_t hidden,
              int32_t reselect, FormPlan* plan) {
  GObj* point = UnitPointOf(sketch, vertical);
  if (point == nullptr) return false;
  // The point already has the wanted row: the change is possible and the plan stays empty, so its
  // position, visibility and selection are left alone.
  if (RowOf(*point) == row) return true;
  if (!SameParentKind(RowOf(*point), row)) return false;
  plan->unitPoint = point;
  plan->row = ToIndex(row);
  plan->hidden = hidden;
  plan->reselect = reselect;
  return true;
}

// Decides from the rows of the two axes whether the form can be had, and fills the plan when the
// vertical unit point must change row. It modifies nothing in the sketch, which lets SetGridForm
// use it for dry runs.
bool PlanForm(const Sketch& sketch, const GObj* h, const GObj* v, int32_t form, FormPlan* plan) {
  switch (form) {
    case kGridPolar:
      // Polar leaves the unit point on its current row. Going from rectangular to polar and then
      // to square therefore still finds UnitPointRect and redefines it at the second step.
      return true;
    case kGridSquare:
      if (RowOf(*h) == ConstraintRow::UnitCircleAxis) return true;
      if (RowOf(*h) == ConstraintRow::Axis) {
        return RowOf(*v) == ConstraintRow::Axis &&
               Redefine(sketch, v, ConstraintRow::UnitPointSquare, kHiddenUnderNewObject, 0, plan);
      }
      if (RowOf(*h) == ConstraintRow::AxisUnitLength) {
        return RowOf(*v) == ConstraintRow::Axis
                   ? Redefine(sketch, v, ConstraintRow::UnitPointSquare2, kHiddenUnderNewObject, 0,
                              plan)
                   : Redefine(sketch, v, ConstraintRow::UnitPointSquare, kHiddenUnderNewObject, 0,
                              plan);
      }
      return false;
    case kGridRectangular:
      if (RowOf(*h) == ConstraintRow::Axis)
        return Redefine(sketch, v, ConstraintRow::UnitPointRect, kShown, 1, plan);
      if (RowOf(*h) == ConstraintRow::AxisUnitLength) {
        // A vertical axis of this row has no unit point to redefine, so the plan stays empty and
        // only the form changes.
        return RowOf(*v) == ConstraintRow::AxisUnitLength ||
               Redefine(sketch, v, ConstraintRow::UnitPointRect2, kShown, 1, plan);
      }
      return false;
    default:
      return false;
  }
}

// Offsets must match ReadUndo exactly. Four 32-bit words fill bytes 0 to 15, the doubles 16 to 31,
// five more words 32 to 51, and the padding word brings the total to the 56 of kUndoPayloadBytes.
void WriteUndo(uint8_t* p, const CoordSystemUndo& u) {
  le::Put32(p, static_cast<uint32_t>(u.system));
  le::Put32(p + 4, static_cast<uint32_t>(u.gridForm));
  le::Put32(p + 8, static_cast<uint32_t>(u.hidden));
  le::Put32(p + 12, static_cast<uint32_t>(u.unitPoint));
  le::PutDouble(p + 16, u.unitPosition.x);
  le::PutDouble(p + 24, u.unitPosition.y);
  le::Put32(p + 32, static_cast<uint32_t>(u.unitHidden));
  le::Put32(p + 36, static_cast<uint32_t>(u.unitRow));
  le::Put32(p + 40, static_cast<uint32_t>(u.reselect));
  le::Put32(p + 44, static_cast<uint32_t>(u.trigX));
  le::Put32(p + 48, static_cast<uint32_t>(u.trigY));
  le::Put32(p + 52, 0);
}

// Reads all of the fields without a length check, so the caller must first make sure that the
// payload has kUndoPayloadBytes.
CoordSystemUndo ReadUndo(const uint8_t* p) {
  CoordSystemUndo u;
  u.system = static_cast<ObjRef>(le::Get32(p));
  u.gridForm = static_cast<int32_t>(le::Get32(p + 4));
  u.hidden = static_cast<int32_t>(le::Get32(p + 8));
  u.unitPoint = static_cast<ObjRef>(le::Get32(p + 12));
  u.unitPosition.x = le::GetDouble(p + 16);
  u.unitPosition.y = le::GetDouble(p + 24);
  u.unitHidden = static_cast<int32_t>(le::Get32(p + 32));
  u.unitRow = static_cast<int32_t>(le::Get32(p + 36));
  u.reselect = static_cast<int32_t>(le::Get32(p + 40));
  u.trigX = static_cast<int32_t>(le::Get32(p + 44));
  u.trigY = static_cast<int32_t>(le::Get32(p + 48));
  return u;
}

// Pushes the step and performs it at once; false when it cannot be made.
bool RecordFormChange(Sketch& sketch, const CoordSystemUndo& undo, UndoKind kind) {
  UndoDescriptor descriptor;
  descriptor.nameId = UndoNameOf(kind);
  descriptor.genusSelector = kGenusSelectorNone;
  uint8_t* write = nullptr;
  // Room for one header word and the payload, 4 + 56 = 60 bytes; Close below gets the end of
  // exactly that span.
  UndoRecord* record = UndoRecord::Create(&sketch, descriptor, 0, 4 + kUndoPayloadBytes, &write);
  if (record == nullptr) return false;
  le::Put32(write, UndoHeaderWord(kind, kUndoPayloadBytes));
  WriteUndo(write + 4, undo);
  UndoRecord::Close(record, write + 4 + kUndoPayloadBytes);
  PushUndoRecord(sketch, record, true);
  return true;
}

// A range test on indexes: it relies on the unit point rows standing together in ConstraintRow,
// from UnitPointX to UnitPointRect2.
bool IsUnitPointRow(int32_t row) {
  return row >= ToIndex(ConstraintRow::UnitPointX) && row <= ToIndex(ConstraintRow::UnitPointRect2);
}

void SwapUnitPoint(Sketch& sketch, CoordSystemUndo* undo) {
  GObj* point = sketch.At(undo->unitPoint);
  // A step without a unit point ends here, as does one whose object is no longer a point or whose
  // row is out of range. Nothing has been swapped yet, so the record stays as it was.
  if (point == nullptr || ClassOf(point) != ObjectClass::Point || !IsUnitPointRow(undo->unitRow)) {
    return;
  }
  Point* p = AsPoint(point);
  // The stored position is copied out before the live one overwrites it; the move further down
  // still needs it.
  const PointD target = undo->unitPosition;
  undo->unitPosition = PointD{p->x, p->y};
  if (undo->unitHidden != point->hidden) {
    const int32_t old = point->hidden;
    GObj::SetHiddenState(sketch, point, undo->unitHidden, false);
    undo->unitHidden = old;
  }
  // Invalidated before the row and position change, while the point is still at its old place.
  InvalidateObject(sketch, point);
  const int32_t oldRow = point->row;
  point->row = undo->unitRow;
  undo->unitRow = oldRow;
  // The structure stamp moves only when the row really differs, since a swap between equal rows
  // leaves the construction as it was.
  if (point->row != oldRow) ++sketch.structureStamp;
  if (RowOf(*point) == ConstraintRow::UnitPointSquare ||
      RowOf(*point) == ConstraintRow::UnitPointSquare2) {
    // It follows the other unit again.
    GObj::Recompute(sketch, point, nullptr, false);
  } else {
    // A row that does not follow the other unit takes the saved position. Undoing a change from
    // rectangular to square thus puts the point back where it had been dragged.
    Point::MoveTo(sketch, point, 1, nullptr, false, target.x, target.y);
  }
  if (undo->reselect != 0) {
    // This happens once per record: the flag is cleared and then written back to the payload, so
    // undoing and redoing the step later leave the selection alone.
    ClearSelection(sketch);
    SelectObject(sketch, point);
    undo->reselect = 0;
  }
  // Last, so that the axis and whatever else hangs on the point see its final row and position.
  GObj::RecomputeDependents(sketch, point);
}

// Both axes' trig flags; true when one changed.
bool SwapTrigFlags(Sketch& sketch, GObj* system, CoordSystemUndo* undo) {
  GObj* h = nullptr;
  GObj* v = nullptr;
  if (!coord::AxesOf(sketch, system, &h, &v)) return false;
  bool changed = false;
  // Both old flags are read before either axis is set, because they become the stored values for
  // the next swap. If the axes cannot be found, the record keeps its flags.
  const int32_t oldX = Flag(AsAxis(h)->trig);
  const int32_t oldY = Flag(AsAxis(v)->trig);
  if (Flag(undo->trigX) != oldX) changed |= axis::SetTrigScale(sketch, Flag(undo->trigX), h);
  if (Flag(undo->trigY) != oldY) changed |= axis::SetTrigScale(sketch, Flag(undo->trigY), v);
  undo->trigX = oldX;
  undo->trigY = oldY;
  return changed;
}

// Undo and redo run the same code, so the direction is ignored. Each run writes the swapped-out
// values back into the payload: after a change from square to rectangular it holds square, and
// after the undo rectangular.
int32_t ApplyFormUndo(Sketch& sketch, const UndoSubRecord& sub, bool /*undo*/) {
  if (sub.length < kUndoPayloadBytes) return kStatusMalformed;
  CoordSystemUndo state = ReadUndo(sub.payload);
  // Checked before anything is swapped, so a record whose system is gone fails with sketch and
  // payload unchanged.
  if (!IsCoordSystem(sketch.At(state.system))) return kStatusMissingBlock;
  coord::SwapUndoState(sketch, &state);
  WriteUndo(sub.payload, state);
  return kStatusOk;
}

}  // namespace

void InstallCoordSystemUndo() {
  // One handler serves all four kinds; they differ in the name of the step, not in how it is
  // applied.
  for (UndoKind kind :
       {UndoKind::PolarGrid, UndoKind::SquareGrid, UndoKind::RectGrid, UndoKind::AxisChange}) {
    RegisterUndoKind(kind, UndoKindHandler{&ApplyFormUndo, nullptr});
  }
}

namespace coord {

int32_t SetGridForm(Sketch& sketch, GObj* obj, bool dryRun, int32_t trigY, int32_t form,
                    int32_t trigX) {
  GObj* h = nullptr;
  GObj* v = nullptr;
  if (!AxesOf(sketch, obj, &h, &v) || form < kGridPolar || form > kGridRectangular) return 0;
  const CoordSystem* cs = AsCoordSystem(obj);
  // A dry run asks about the form alone: keeping the current one is possible whatever trig flags
  // are passed.
  if (dryRun && form == cs->gridForm) return 1;
  trigX = Flag(trigX);
  trigY = Flag(trigY);
  const bool changed =
      trigX != Flag(AsAxis(h)->trig) || trigY != Flag(AsAxis(v)->trig) || form != cs->gridForm;
  FormPlan plan;
  // The plan is made only for a new form. With the form kept it stays empty, and the step swaps
  // just the trig flags.
  if (form != cs->gridForm && !PlanForm(sketch, h, v, form, &plan)) return 0;
  if (dryRun || !changed) return 1;

  CoordSystemUndo undo;
  undo.system = obj->self;
  undo.gridForm = form;
  // The system's current visibility is stored, so the first swap finds no difference and leaves it
  // as it is.
  undo.hidden = obj->hidden;
  if (plan.unitPoint != nullptr) {
    undo.unitPoint = plan.unitPoint->self;
    // The live position is the target, so a point redefined to a rectangular row stays where it is
    // until the user drags it.
    undo.unitPosition = PointD{AsPoint(plan.unitPoint)->x, AsPoint(plan.unitPoint)->y};
    undo.unitHidden = plan.hidden;
    undo.unitRow = plan.row;
    undo.reselect = plan.reselect;
  }
  undo.trigX = trigX;
  undo.trigY = trigY;
  // The grid forms (polar, square, rectangular) name their steps in order.
  const UndoKind kind = form == cs->gridForm
                            ? UndoKind::AxisChange
                            : static_cast<UndoKind>(ToIndex(UndoKind::PolarGrid) + form);
  // The sketch changes while the record is pushed, through ApplyFormUndo; nothing before this line
  // has modified it.
  return RecordFormChange(sketch, undo, kind) ? 1 : 0;
}

void SwapUndoState(Sketch& sketch, CoordSystemUndo* undo) {
  GObj* obj = undo != nullptr ? sketch.At(undo->system) : nullptr;
  if (!IsCoordSystem(obj)) return;
  CoordSystem* cs = AsCoordSystem(obj);
  const int32_t oldForm = cs->gridForm;
  // An out-of-range form in the record keeps the live one, and the record then receives that form
  // too.
  cs->gridForm =
      undo->gridForm >= kGridPolar && undo->gridForm <= kGridRectangular ? undo->gridForm : oldForm;
  undo->gridForm = oldForm;
  bool hiddenChanged = false;
  if (undo->hidden != obj->hidden) {
    const int32_t old = obj->hidden;
    GObj::SetHiddenState(sketch, obj, undo->hidden, false);
    undo->hidden = old;
    hiddenChanged = true;
  }
  // The unit point and the trig flags go first, so that the recompute below works from the new
  // units.
  SwapUnitPoint(sketch, undo);
  const bool trigChanged = SwapTrigFlags(sketch, obj, undo);
  if (cs->gridForm != oldForm || trigChanged) {
    for (RefreshClass c : kFormCommandClasses) CommandSvc().MarkCommandClassDirty(c);
    GObj::RecomputeAndInvalidate(sketch, obj);
  }
  // A hidden grid shows for a moment what its new form looks like.
  const bool polarChanged = (oldForm == kGridPolar) != (cs->gridForm == kGridPolar);
  if (obj->hidden != kShown && !hiddenChanged && polarChanged) {
    const int32_t hidden = obj->hidden;
    GObj::SetHiddenState(sketch, obj, kShown, false);
    // The chain is cut after this object, so the flash does not run on into objects left over from
    // an earlier chain.
    obj->nextInChain = kNoObject;
    FlashObjects(sketch, kFlashShow, obj, 0);
    GObj::SetHiddenState(sketch, obj, hidden, false);
  }
}

}  // namespace coord

int32_t ChangeTrigScale(Sketch& sketch, GObj* axisObj, int32_t trig) {
  if (!IsAxis(axisObj)) return 0;
  trig = Flag(trig);
  if (Flag(AsAxis(axisObj)->trig) == trig) return 0;
  // An axis with exactly one system takes the history step. With none, or with two different ones,
  // FindCoordinateSystem returns null and the axis is set directly below.
  if (GObj* system = FindCoordinateSystem(sketch, axisObj)) {
    int32_t trigX = 0;
    int32_t trigY = 0;
    // SetGridForm expects flags for both axes, so the live pair is read and only this axis's flag
    // replaced; the other keeps its value.
    coord::TrigAxes(sketch, &trigX, &trigY, system);
    GObj* h = nullptr;
    GObj* v = nullptr;
    const bool sorted = coord::AxesOf(sketch, system, &h, &v);
    const bool horizontal = sorted ? axisObj == h : AsAxis(axisObj)->horizontal != 0;
    (horizontal ? trigX : trigY) = trig;
    // Passing the current form makes this an AxisChange step: no unit point is redefined and only
    // the flag differs.
    if (coord::SetGridForm(sketch, system, false, trigY, AsCoordSystem(system)->gridForm, trigX) !=
        0) {
      return 1;
    }
  }
  // Also reached when SetGridForm returns 0, so the axis still gets its new scale.
  axis::SetTrigScale(sketch, trig, axisObj);
  uint32_t count = 0;
  // With no single system to go through, each coordinate system directly on this axis is
  // recomputed here, which covers an axis shared by two.
  sketch.heap.GetBlockData(axisObj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* dependent = sketch.At(static_cast<ObjRef>(
        sketch.heap.GetPointerAt(axisObj->dependents, static_cast<int32_t>(i))));
    if (IsCoordSystem(dependent)) GObj::RecomputeAndInvalidate(sketch, dependent);
  }
  return 1;
}

}  // namespace vel
