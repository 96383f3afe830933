/*
 * Turns typed or measured coordinates into plotted points and keeps the records of the two
 * plotting dialogs consistent while they are open. Each command fills a record from the current
 * system or the selection, runs its dialog and, once accepted, resolves the record into a
 * constraint row, a parents block and, for typed numbers, a parameter block. A PointStep carries
 * these through CreatePointBatch into PlottedPointStep, which makes the object within one undo
 * step. The change callbacks rely on the previous mode, path and value kept in the record, so they
 * have to run on the same record from one edit to the next.
 */
#include "commands/graph/plotted_points.h"

#include <cmath>
#include <initializer_list>

#include "commands/command_ports.h"
#include "commands/string_lists.h"
#include "constructions/axis.h"
#include "constructions/class_access.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/base/string_list.h"
#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/batch.h"
#include "engine/objects/creation_list.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/dialog_services.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/services/sketch_defaults.h"
#include "engine/services/view_services.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"

namespace vel {
namespace {

// The program's conversion factors (not the nearest doubles of pi / 180).
constexpr double kDegreesToRadians = 0.017453292519943334;
constexpr double kRadiansToDegrees = 57.295779513082195;
// The default angle of a polar point in radians: pi / 4 cut to 14 decimals.
constexpr double kQuarterPi = 0.78539816339745;
constexpr double kDefaultDegrees = 45.0;

constexpr int32_t kAngleUnitRadians = 0;

// The plotted-point genus names the undo step.

// The alert without an axis (StringList::Message) and the out-of-range question.
constexpr int32_t kMissingAxisTitle = 204;
constexpr int32_t kMissingAxisText = 205;
constexpr int32_t kMessageOutsideRange = 152;

constexpr int32_t kArgumentBits = 0x3FFFFFFF;
// Room for two doubles of two words each, enough when both coordinates are typed.
constexpr int32_t kParamWords = 4;

// Any unit other than radians counts as degrees, so a further angle unit would need changes
// wherever this test picks a conversion.
bool Degrees(const Sketch& sketch) {
  return sketch.defaults.angleUnit != kAngleUnitRadians;
}

// A value object's value; false when it has none or it is not finite.
bool FiniteValue(const Sketch& sketch, const GObj* obj, double* value) {
  // On false, *value may already have been overwritten with a number that is not finite, so
  // callers must not go on using it as a coordinate.
  return obj != nullptr && obj->defined && ReadObjectValue(sketch, obj, value) &&
         std::isfinite(*value);
}

// A coordinate's value: its object's (0 without a finite one) or the typed one.
double CoordinateValue(const Sketch& sketch, ObjRef object, double typed) {
  // Without an object the typed number is returned as it is, even when it is not finite.
  if (object == kNoObject) return typed;
  double value = 0.0;
  return FiniteValue(sketch, sketch.At(object), &value) ? value : 0.0;
}

// Passes false where the calls that may make a system pass true, so there may be no current
// system; callers put the result through IsCoordSystem before using it.
GObj* CurrentSystem(Sketch& sketch) {
  return FindDefaultCoordSystem(sketch, kGridSquare, 0, 0, false, nullptr, false, nullptr, nullptr);
}

// Runs a dialog with the active modeless dialog disabled, as a modal dialog
// of its own.
template <typename Record>
int32_t RunDialog(int32_t (CommandDialogs::*runner)(Sketch&, Record*), Sketch& sketch,
                  Record* record) {
  // The token has to reach RestoreActiveDialog, so an early return between the two calls would
  // leave the modeless dialog disabled.
  void* token = DialogSvc().DisableActiveDialog();
  const int32_t answer = (CommandPorts(sketch.modules).Dialogs().*runner)(sketch, record);
  DialogSvc().RestoreActiveDialog(token);
  return answer;
}

// What one point is made from: its constraint row and two heap blocks, where handle 0 means no
// block. The step owns the blocks until they are passed to CreateObjectWithDefaults.
struct PointStep {
  int32_t row;
  HeapHandle parents;
  HeapHandle params;
};

// A step with the sketch its point is made in.
struct PointBatch {
  Sketch* sketch;
  PointStep* step;
};

// The one object of a plotting batch; a new shown point shows its label
// when new points are labelled.
GObj* PlottedPointStep(int32_t /*i*/, void* data, uint32_t* flags) {
  auto* batch = static_cast<PointBatch*>(data);
  PointStep* step = batch->step;
  uint16_t status = 0;
  GObj* point = CreateObjectWithDefaults(*batch->sketch, step->row, step->parents, kShown, nullptr,
                                         step->params, true, false, &status);
  // Cleared even when no point came back, because the creation call has taken the blocks over;
  // otherwise CreatePointBatch would free them a second time.
  step->parents = 0;
  step->params = 0;
  if (point == nullptr) return nullptr;
  // A reused point is reported as existing, or as shown when the call brought it back into view.
  // It leaves here, so the automatic label is for newly made points.
  if ((status & kCreateReused) != 0) {
    *flags = (status & kCreateReshown) != 0 ? kShownForList : kExistingObject;
    return point;
  }
  *flags = kCreatedForList;
  if (point->hidden == kShown) LabelSvc().AutoShowPointLabel(batch->sketch, point);
  return point;
}

// Creates the point of the step in one batch; it ends up the selection.
GObj* CreatePointBatch(Sketch& sketch, PointStep* step) {
  PointBatch batch{&sketch, step};
  GObj* point = CreateObjectBatch(sketch, true, false, 1, &PlottedPointStep, &CreationRollback,
                                  &batch, UndoTextCode(Genus::PlottedPoint, false));
  // Releases blocks still held when the batch ended before reaching the step; after the step has
  // run both handles are 0.
  sketch.heap.Free(&step->parents);
  sketch.heap.Free(&step->params);
  if (point == nullptr) return nullptr;
  ClearSelection(sketch);
  GObj::RecomputeAndInvalidate(sketch, point);
  SelectObject(sketch, point);
  return point;
}

// Builds the parents block in the order given and skips nulls, so positions shift: a typed first
// and a measured second coordinate give the second object, then the system. A failed append frees
// the partial block and gives 0, so callers get the full list or nothing.
HeapHandle Parents(Sketch& sketch, std::initializer_list<GObj*> objects) {
  HeapHandle block = 0;
  for (GObj* obj : objects) {
    if (obj == nullptr) continue;
    if (sketch.heap.AppendPointer(&block, static_cast<uint32_t>(obj->self)) != 1) {
      sketch.heap.Free(&block);
      return 0;
    }
  }
  return block;
}

// A shown, defined horizontal axis of the coordinate system.
GObj* ShownXAxis(const Sketch& sketch, GObj* system) {
  GObj* horizontal = nullptr;
  GObj* vertical = nullptr;
  if (!IsCoordSystem(system) || !coord::AxesOf(sketch, system, &horizontal, &vertical)) {
    return nullptr;
  }
  // The class test has to come first, since AsAxis is meant for axes only.
  if (!IsAxis(horizontal) || AsAxis(horizontal)->horizontal != 1) return nullptr;
  return horizontal->defined && horizontal->hidden == kShown ? horizontal : nullptr;
}

// Whether a defined, shown path shows in the visible area.
bool VisiblePathExists(Sketch& sketch) {
  // The walk compares screenRect with the visible area, so the screen geometry must be brought up
  // to date first.
  EnsureScreenGeometry(sketch);
  for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
    if (GenusIsA(obj->genus, Genus::Path) && obj->defined && obj->hidden == kShown &&
        ShortRect::Overlaps(obj->screenRect, sketch.visibleRect)) {
      return true;
    }
  }
  return false;
}

bool AskForAxes() {
  const char16_t* title = ListStringText(StringList::Message, kMissingAxisTitle);
  const char16_t* text = ListStringText(StringList::Message, kMissingAxisText);
  return ShellSvc().ShowMessageBox(kMessageBoxYesNo, text != nullptr ? text : u"", 0,
                                   title != nullptr ? title : u"");
}

// Finds the path a value is plotted on when none was selected: the x axis
// of the current system, else (with a visible path to pick) none; false
// when there is nothing to plot on and the user declined new axes.
bool FindDefaultPath(Sketch& sketch, PlotValueRecord* record) {
  // True does not promise a path in the record: with a visible path but no usable axis the field
  // stays empty and the user picks one in the dialog.
  if (GObj* axis = ShownXAxis(sketch, CurrentSystem(sketch))) {
    record->path = axis->self;
    return true;
  }
  if (VisiblePathExists(sketch)) return true;
  if (!AskForAxes()) return false;
  GObj* system =
      FindDefaultCoordSystem(sketch, kGridSquare, 0, 0, true, nullptr, false, nullptr, nullptr);
  if (GObj* axis = ShownXAxis(sketch, system)) {
    record->path = axis->self;
    return true;
  }
  return VisiblePathExists(sketch);
}

// The bounded range of a path: false for paths that take any value.
bool BoundedRange(const Sketch& sketch, GObj* path, double* low, double* high, bool* openAbove) {
  const PathClass* cls = PathClassOf(path);
  // A class without a domain function sets no limits, just like the closed and unbounded kinds
  // below. On false the outputs are not a range and must not be used as one.
  if (cls == nullptr || cls->ParameterDomain == nullptr) return false;
  const int32_t kind = cls->ParameterDomain(sketch, path);
  if (kind == kDomainClosed || kind == kDomainUnbounded) return false;
  *openAbove = kind == kDomainStartOnly;
  // Without PointAtNormalized the range is taken as 0 to 1, or 0 to infinity when only the start
  // is bounded.
  if (cls->PointAtNormalized == nullptr) {
    *low = 0.0;
    *high = *openAbove ? HUGE_VAL : 1.0;
    return true;
  }
  int32_t status = 0;
  PointD domain{};
  // Called here for its domain output: x is the lower end and y the upper one. For a path open
  // above, y is replaced by infinity.
  cls->PointAtNormalized(sketch, path, nullptr, &status, &domain);
  *low = domain.x;
  *high = *openAbove ? HUGE_VAL : domain.y;
  return true;
}

}  // namespace

GObj* CreatePlottedPoint(Sketch& sketch, PlotPointRecord* record) {
  if (record == nullptr) return nullptr;
  const bool polar = record->mode == kPlotPolar;
  // Has to happen before typed[] is filled, because the point's parameters hold radians: 90
  // degrees is stored as about 1.5708.
  if (polar && Degrees(sketch)) record->secondValue *= kDegreesToRadians;
  GObj* objects[2] = {sketch.At(record->firstObject), sketch.At(record->secondObject)};
  const double typed[2] = {record->firstValue, record->secondValue};
  double extents[2] = {0.0, 0.0};
  bool hasExtent[2] = {false, false};
  for (int32_t i = 0; i < 2; ++i) {
    double value = typed[i];
    // For a measured coordinate FiniteValue replaces the typed number with the object's value. A
    // coordinate without a finite value passes a null extent below, so it has no part in fitting
    // the system.
    hasExtent[i] =
        objects[i] != nullptr ? FiniteValue(sketch, objects[i], &value) : std::isfinite(value);
    extents[i] = std::fabs(value);
  }
  // Relies on eight consecutive rows starting at PlotFixedXY: 4 more for polar, 2 more when the
  // first coordinate is an object, 1 more when the second is. A measured radius with a typed angle
  // gives 4 + 2 + 0, the row 6 after PlotFixedXY.
  const int32_t row = ToIndex(ConstraintRow::PlotFixedXY) + (polar ? 4 : 0) +
                      (objects[0] != nullptr ? 2 : 0) + (objects[1] != nullptr ? 1 : 0);
  GObj* system = FindDefaultCoordSystem(sketch, polar ? kGridPolar : kGridSquare, 0, 0, true,
                                        nullptr, false, hasExtent[0] ? &extents[0] : nullptr,
                                        hasExtent[1] ? &extents[1] : nullptr);
  if (system == nullptr) return nullptr;
  PointStep step{row, Parents(sketch, {objects[0], objects[1], system}), 0};
  if (step.parents == 0) return nullptr;
  // Two measured coordinates need no parameter block, so the handle stays 0.
  if (objects[0] == nullptr || objects[1] == nullptr) {
    if (sketch.heap.AllocCounted(kParamWords, &step.params, kParamWords) != 1) {
      sketch.heap.Free(&step.parents);
      return nullptr;
    }
    uint32_t count = 0;
    uint32_t* words = sketch.heap.GetBlockData(step.params, &count);
    int32_t at = 0;
    for (int32_t i = 0; i < 2; ++i) {
      // Typed numbers are packed from the front: with a measured first coordinate, the typed
      // second one goes into words 0 and 1, not 2 and 3.
      if (objects[i] == nullptr) StoreParameterDouble(words + 2 * at++, typed[i]);
    }
  }
  return CreatePointBatch(sketch, &step);
}

void CmdPlotPoints(Sketch* sketch, int32_t argument) {
  if ((argument & kArgumentBits) != 0 || sketch == nullptr) return;
  GObj* system = CurrentSystem(*sketch);
  ViewSvc().RequestViewUpdate(sketch, 0);
  PlotPointRecord record;
  const bool polar = IsCoordSystem(system) && AsCoordSystem(system)->gridForm == kGridPolar;
  record.mode = polar ? kPlotPolar : kPlotRectangular;
  // Equal modes at the start keep the first completion callback from converting anything.
  record.previousMode = record.mode;
  record.firstValue = 1.0;
  // The angle is proposed in the unit the user works in; CreatePlottedPoint does the conversion to
  // radians later.
  record.secondValue = !polar ? 1.0 : Degrees(*sketch) ? kDefaultDegrees : kQuarterPi;
  if (RunDialog(&CommandDialogs::PlotPoint, *sketch, &record) == 1)
    CreatePlottedPoint(*sketch, &record);
}

int32_t PlotPointFieldsChanged(Sketch& sketch, PlotPointRecord* record) {
  if (record == nullptr) return 0;
  int32_t changed = 0;
  const bool first = record->firstObject == kNoObject;
  const bool second = record->secondObject == kNoObject;
  // Both old coordinates are read before either field is written, because each new one depends on
  // the pair. Radius 2 at 30 degrees becomes about 1.732 and 1.
  const double a = CoordinateValue(sketch, record->firstObject, record->firstValue);
  const double b = CoordinateValue(sketch, record->secondObject, record->secondValue);
  if (record->previousMode == kPlotPolar && record->mode == kPlotRectangular) {
    const double theta = Degrees(sketch) ? b * kDegreesToRadians : b;
    // Typed fields alone are rewritten. A field filled by an object keeps it, and that object's
    // value still counts in converting the other field.
    if (first) record->firstValue = a * std::cos(theta);
    if (second) record->secondValue = a * std::sin(theta);
    changed = 1;
  } else if (record->previousMode == kPlotRectangular && record->mode == kPlotPolar) {
    double theta = 0.0;
    // Dividing by a zero first coordinate is avoided here: the direction is straight up, or
    // straight down for a negative second coordinate.
    if (a == 0.0) {
      theta = b >= 0.0 ? kHalfPi : -kHalfPi;
    } else {
      theta = std::atan(b / a);
      // atan covers the right half plane alone, so the left half is turned by pi and the lower
      // right quadrant by a full turn. (-1, -1) gives 45 + 180 = 225 degrees and (1, -1) gives -45
      // + 360 = 315.
      if (a < 0.0) {
        theta += kPi;
      } else if (b < 0.0) {
        theta += kTwoPi;
      }
    }
    if (Degrees(sketch)) theta *= kRadiansToDegrees;
    if (first) record->firstValue = std::sqrt(a * a + b * b);
    if (second) record->secondValue = theta;
    changed = 1;
  }
  // Remembering the mode after converting makes a repeated call in the same mode leave the numbers
  // alone.
  record->previousMode = record->mode;
  // Runs after the conversion, so the coordinates already match the mode. Clearing plotNow makes
  // one press give one point, and the object fields are emptied for the next one.
  if (record->plotNow != 0) {
    CreatePlottedPoint(sketch, record);
    record->plotNow = 0;
    record->firstObject = kNoObject;
    record->secondObject = kNoObject;
    changed = 1;
  }
  return changed;
}

bool PlotPointPickTest(const GObj* obj, int32_t field, const PlotPointRecord& record) {
  if (obj == nullptr || GenusIsA(obj->genus, Genus::Value) == 0) return false;
  const ObjRef current = field == kPlotFirstField ? record.firstObject : record.secondObject;
  // An unknown field is refused, and so is the object already in the field; the same object may
  // still fill the other field.
  return (field == kPlotFirstField || field == kPlotSecondField) && obj->self != current;
}

int32_t PlotPointPickAccept(GObj* obj, int32_t field, PlotPointRecord* record) {
  if (record == nullptr || !PlotPointPickTest(obj, field, *record)) return 0;
  (field == kPlotFirstField ? record->firstObject : record->secondObject) = obj->self;
  return field + 1;
}

bool IsInPlotDomain(const Sketch& sketch, double value, GObj* path, GObj* valueObject) {
  // A value object's number takes the place of the passed value, and an object without a finite
  // number lies in no domain.
  if (valueObject != nullptr && !FiniteValue(sketch, valueObject, &value)) return false;
  if (path == nullptr || std::isnan(value)) return false;
  double low = 0.0;
  double high = 0.0;
  bool openAbove = false;
  if (!BoundedRange(sketch, path, &low, &high, &openAbove)) return !std::isinf(value);
  return value >= low && value <= high;
}

int32_t PlotValueFieldsChanged(const Sketch& sketch, PlotValueRecord* record) {
  if (record == nullptr) return 0;
  double value = record->value;
  bool available = std::isfinite(value);
  if (record->valueObject != kNoObject) {
    available = FiniteValue(sketch, sketch.At(record->valueObject), &value);
  }
  const int32_t availability = available ? 1 : 0;
  // The old value is compared only when one is available. A NaN is not equal to itself, so
  // comparing it would report a change on each call.
  if (record->lastPath == record->path && record->lastAvailable == availability &&
      (!available || record->lastValue == value)) {
    return 0;
  }
  record->lastPath = record->path;
  record->lastAvailable = availability;
  record->lastValue = value;
  GObj* path = sketch.At(record->path);
  record->rangeState = kPlotRangeNone;
  record->rangeOpenAbove = 0;
  bool bounded = false;
  if (path != nullptr) {
    double low = 0.0;
    double high = 0.0;
    bool openAbove = false;
    bounded = BoundedRange(sketch, path, &low, &high, &openAbove);
    if (!available) {
      record->rangeState = kPlotRangeUnavailable;
    } else if (bounded) {
      record->rangeMin = low;
      record->rangeMax = high;
      record->rangeOpenAbove = openAbove ? 1 : 0;
      record->rangeState = value >= low && value <= high ? kPlotRangeInside : kPlotRangeOutside;
    }
  }
  // Once a path is chosen, only a typed number can disable the button. On a path from 0 to 1 a
  // typed 1.5 disables it, while an object measuring 1.5 leaves it enabled and CmdPlotValue asks
  // before plotting.
  const bool typedOutside = record->valueObject == kNoObject &&
                            (!available || (bounded && record->rangeState == kPlotRangeOutside));
  record->plotState = path == nullptr || typedOutside ? kPlotButtonDisabled : kPlotButtonEnabled;
  return 1;
}

bool PlotValuePickTest(const GObj* obj, const PlotValueRecord& record) {
  if (obj == nullptr) return false;
  // Paths are tested before values, and PlotValuePickAccept must keep the same order, or an object
  // could be tested for one field and stored in the other.
  if (GenusIsA(obj->genus, Genus::Path) != 0) return obj->self != record.path;
  return GenusIsA(obj->genus, Genus::Value) != 0 && obj->self != record.valueObject;
}

int32_t PlotValuePickAccept(const Sketch& sketch, GObj* obj, PlotValueRecord* record) {
  if (record == nullptr || !PlotValuePickTest(obj, *record)) return 0;
  int32_t field = kPlotValueField;
  if (GenusIsA(obj->genus, Genus::Path) != 0) {
    record->path = obj->self;
    field = kPlotPathField;
  } else {
    record->valueObject = obj->self;
  }
  PlotValueFieldsChanged(sketch, record);
  return field + 1;
}

void CmdPlotValue(Sketch* sketch, int32_t /*argument*/) {
  if (sketch == nullptr) return;
  PlotValueRecord record;
  // The selection list is newest first: the last match is the earliest.
  const size_t limit = sketch->objects.size();
  // Bounds the walk by the number of objects, so it ends even if the selection links formed a
  // loop.
  size_t seen = 0;
  for (GObj* at = sketch->At(sketch->selectionHead); at != nullptr && seen < limit;
       at = sketch->At(at->nextSelected), ++seen) {
    if (GenusIsA(at->genus, Genus::Value) != 0) record.valueObject = at->self;
    if (GenusIsA(at->genus, Genus::Path) != 0) record.path = at->self;
  }
  if (record.path == kNoObject && !FindDefaultPath(*sketch, &record)) return;
  PlotValueFieldsChanged(*sketch, &record);
  if (RunDialog(&CommandDialogs::PlotValue, *sketch, &record) != 1) return;
  // Handles are looked up only after the dialog has closed, because picking may have changed them
  // in the record.
  GObj* path = sketch->At(record.path);
  GObj* valueObject = sketch->At(record.valueObject);
  if (path == nullptr) return;
  if (!IsInPlotDomain(*sketch, record.value, path, valueObject) &&
      !EngineMessageBox(false, kMessageOutsideRange, 0)) {
    return;
  }
  PointStep step{ToIndex(ConstraintRow::PointAtValue), 0, 0};
  if (valueObject != nullptr) {
    step.parents = Parents(*sketch, {valueObject, path});
  } else {
    // A typed value that is not a number has no point to plot.
    if (!std::isfinite(record.value)) return;
    step.row = ToIndex(ConstraintRow::PointAtFixedValue);
    step.parents = Parents(*sketch, {path});
    if (step.parents != 0 && sketch->heap.AllocCounted(2, &step.params, 2) == 1) {
      uint32_t count = 0;
      StoreParameterDouble(sketch->heap.GetBlockData(step.params, &count), record.value);
    }
    // A typed point without its number must not be created, so a failed allocation drops the
    // parents too, and the one test below catches both failures.
    if (step.params == 0) sketch->heap.Free(&step.parents);
  }
  if (step.parents == 0) return;
  CreatePointBatch(*sketch, &step);
}

}  // namespace vel
