/*
 * Moves the settings of four Properties pages between an object and the page's block of dialog
 * fields. For each page one function sets field types and ranges, another loads the block from the
 * object and stores it back; the getters at the end hand these out as rows. Opacity and Marker add
 * a live function that returns 1 when the page must be written again. Opacity alone changes the
 * object while the sheet is open, so it keeps the old values in spare words of the block for
 * Release. The others write on Store, where old values must reach the run before they are
 * overwritten.
 */
#include "properties/style_page_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "constructions/angle_marker.h"
#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/tick_mark.h"
#include "engine/base/constraint_row.h"
#include "engine/base/object_class.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/strings/messages.h"
#include "properties/properties_run.h"
#include "values/table.h"
#include "values/table_entries.h"

namespace vel {
namespace {

// Appearance bits of the class: the boundary can be switched, the object
// has an opacity.
constexpr uint32_t kBoundarySwitches = 0x20;
constexpr uint32_t kHasOpacity = 0x40;
// The field states the pages use: editable, shown disabled, hidden.
constexpr int32_t kLive = kFieldEnabled | kFieldShown | 0x4 | 0x8;
constexpr int32_t kEditable = kFieldEnabled | kFieldShown | 0x4;
// Without kFieldEnabled the opacity code neither stores nor restores the percent, so greying that
// field also protects the object.
constexpr int32_t kGreyed = kFieldShown;
// The message that offers radians for a pi-based axis.
constexpr int32_t kRadiansForTrigAxisMessage = 143;

// Gives 0 for a class without an entry or without the hook, which greys the percent and hides the
// boundary box on load.
uint32_t AttributesOf(const Sketch& sketch, GObj* obj) {
  const GObjClass* c = GetClass(obj->classIndex);
  return c != nullptr && c->GetStyleAttributes != nullptr ? c->GetStyleAttributes(sketch, obj) : 0;
}

// ---------------------------------------------------------------------------
// Opacity. The percent field's lower word keeps the opacity the object had
// when the page loaded, the boundary field's upper word its boundary flag.

void InitOpacityPageFields(DialogField* block) {
  block[kOpacityFieldPercent] = {kFieldReal, kEditable, {}, 0, 0};
  block[kOpacityFieldBoundary] = {kFieldCheckBox, kEditable, {}, 0, 0};
}

bool Outlined(const GObj* obj) {
  return (obj->styleFlags & kStyleOutlined) != 0;
}

// Returns early when nothing changes, so repeated live calls with the same box do not invalidate
// the object again.
void SetOutlined(Sketch& sketch, GObj* obj, bool on) {
  if (Outlined(obj) == on) return;
  obj->styleFlags = on ? obj->styleFlags | kStyleOutlined : obj->styleFlags & ~kStyleOutlined;
  InvalidateObject(sketch, obj);
}

// The fields into the object; the opacity clamps to what the boundary
// allows.
void ApplyOpacity(PropertiesRun& run, GObj* obj, const DialogField* block) {
  Sketch& sketch = run.RunSketch();
  // A hidden box says nothing about the object, so its value is used only while the field is
  // shown. The boundary is set before the opacity because the opacity's lower limit depends on it.
  if ((block[kOpacityFieldBoundary].flags & kFieldShown) != 0) {
    SetOutlined(sketch, obj, block[kOpacityFieldBoundary].value.i != 0);
  }
  if ((block[kOpacityFieldPercent].flags & kFieldEnabled) != 0) {
    const double percent = block[kOpacityFieldPercent].value.d;
    // A typed 45 is passed on as 0.45; a NaN or an infinity becomes 0 here, ahead of the clamp.
    GObj::SetOpacity(sketch, obj, static_cast<float>(std::isfinite(percent) ? percent / 100 : 0));
  }
}

// Rounds to four decimals of a percent: 0.3f times 100 is about 30.0000012, times 1e4 about
// 300000.012, which rounds to 300000 and divides back to 30.
double PercentOf(const GObj* obj) {
  // Whole percents stay whole: 0.3f shows as 30, not 30.000001.
  return std::round(static_cast<double>(obj->opacity) * 100 * 1e4) / 1e4;
}

// Load takes the snapshot that Release puts back, so a Release is meaningful only on a block that
// was loaded from the same object.
void TransferOpacityPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  Sketch& sketch = run.RunSketch();
  DialogField& percent = block[kOpacityFieldPercent];
  DialogField& boundary = block[kOpacityFieldBoundary];
  switch (mode) {
    case PageTransfer::Load: {
      const uint32_t attributes = AttributesOf(sketch, obj);
      percent.flags = (attributes & kHasOpacity) != 0 ? kLive : kGreyed;
      percent.value.d = (attributes & kHasOpacity) != 0 ? PercentOf(obj) : 0;
      // The float's own bits are kept, not the percent, so Cancel gives back exactly the same
      // opacity with no rounding on the way.
      percent.lower = std::bit_cast<int32_t>(obj->opacity);
      boundary.flags = (attributes & kBoundarySwitches) != 0 ? kEditable : 0;
      boundary.value.i = Outlined(obj) ? 1 : 0;
      boundary.upper = boundary.value.i;
      break;
    }
    case PageTransfer::Store:
      ApplyOpacity(run, obj, block);
      break;
    case PageTransfer::Release:
      // The boundary first: it decides how low the opacity may go.
      if ((boundary.flags & kFieldShown) != 0) SetOutlined(sketch, obj, boundary.upper != 0);
      // Tests the same flag as ApplyOpacity, so what the preview could not change is not written
      // back either.
      if ((percent.flags & kFieldEnabled) != 0) {
        GObj::SetOpacity(sketch, obj, std::bit_cast<float>(percent.lower));
      }
      break;
  }
}

// Applies the block to the object, then reads the opacity back. If 5 was typed and the object took
// 10, the field becomes 10 and the result is 1. A typed NaN equals nothing, so it is replaced too.
int32_t LiveOpacityPage(PropertiesRun& run, GObj* obj, DialogField* block) {
  ApplyOpacity(run, obj, block);
  DialogField& percent = block[kOpacityFieldPercent];
  if ((percent.flags & kFieldEnabled) == 0) return 0;
  // What the object took is what the page shows.
  const double taken = PercentOf(obj);
  if (taken == percent.value.d) return 0;
  percent.value.d = taken;
  return 1;
}

// ---------------------------------------------------------------------------
// Marker.

void InitMarkerPageFields(DialogField* block) {
  // All five fields start editable; LoadMarkerPage then hides those that do not belong to the
  // object's type.
  for (int32_t i = kMarkerFieldKind; i <= kMarkerFieldPointsBack; ++i) block[i].flags = kEditable;
  block[kMarkerFieldKind].kind = kFieldRadioGroup;
  block[kMarkerFieldKind].upper = 3;
  block[kMarkerFieldStrokes].kind = kFieldSelection;
  block[kMarkerFieldStrokes].lower = 0;
  // The selection is a zero-based index while the object holds a count from 1, hence the minus one
  // here and the shifts in load and store.
  block[kMarkerFieldStrokes].upper = kTickMaxCount - 1;
  block[kMarkerFieldDirection].kind = kFieldCheckBox;
  block[kMarkerFieldShape].kind = kFieldRadioGroup;
  block[kMarkerFieldShape].upper = kTickStyleLast;
  block[kMarkerFieldPointsBack].kind = kFieldRadioGroup;
  block[kMarkerFieldPointsBack].upper = 1;
}

bool IsTickMark(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::TickMark;
}

// One block serves two object types. The fields of the other type get flags 0 and their values are
// left as they are. A count of 3 loads as index 2, and a count of 0 is clamped to 1 and loads as
// index 0.
void LoadMarkerPage(GObj* obj, DialogField* block) {
  if (IsTickMark(obj)) {
    const TickMarkSettings& data = AsTickMark(obj)->data;
    block[kMarkerFieldStrokes].value.i = std::clamp(data.count, 1, kTickMaxCount) - 1;
    block[kMarkerFieldShape].value.i = std::clamp(data.style, 0, kTickStyleLast);
    block[kMarkerFieldShape].flags = kEditable;
    // The sense is inverted: the second button, index 1, means pointsForward is 0. StoreTickMark
    // turns it round again.
    block[kMarkerFieldPointsBack].value.i = data.pointsForward != 0 ? 0 : 1;
    block[kMarkerFieldPointsBack].flags = data.style != 0 ? kEditable : kGreyed;
    block[kMarkerFieldKind].flags = 0;
    block[kMarkerFieldDirection].flags = 0;
    return;
  }
  const AngleMarker* m = AsAngleMarker(obj);
  block[kMarkerFieldKind].value.i = MarkerKindOfRow(obj->row);
  block[kMarkerFieldKind].flags = kEditable;
  block[kMarkerFieldStrokes].value.i = std::clamp(m->arcCount, 1, kTickMaxCount) - 1;
  block[kMarkerFieldDirection].value.i = (m->flags & 1) != 0 ? 1 : 0;
  block[kMarkerFieldDirection].flags = kEditable;
  block[kMarkerFieldShape].flags = 0;
  block[kMarkerFieldPointsBack].flags = 0;
}

// True when the marker changed.
bool StoreAngleMarker(PropertiesRun& run, GObj* obj, const DialogField* block) {
  AngleMarker* m = AsAngleMarker(obj);
  // The old bytes must be handed over before the assignments below; afterwards the run would keep
  // the new values and OK's undo step would restore nothing.
  run.KeepField(obj, &m->arcCount, sizeof m->arcCount);
  run.KeepField(obj, &m->flags, sizeof m->flags);
  run.KeepField(obj, &obj->row, sizeof obj->row);
  const int32_t strokes = std::clamp(block[kMarkerFieldStrokes].value.i + 1, 1, kTickMaxCount);
  // Only bit 0 belongs to this page, so the other bits survive: flags of 6 with the box ticked
  // become 7.
  const int32_t flags = (m->flags & ~1) | (block[kMarkerFieldDirection].value.i != 0 ? 1 : 0);
  const int32_t row = MarkerRowOfKind(block[kMarkerFieldKind].value.i);
  // What the user set is what new markers get.
  SetDefaultMarkerSettings(strokes, flags & 1);
  // The defaults are set before this test, so storing an untouched page still makes this marker's
  // settings the ones new markers get.
  if (m->arcCount == strokes && m->flags == flags && obj->row == row) return false;
  m->arcCount = strokes;
  m->flags = flags;
  obj->row = row;
  if (!run.InToolSketch()) GObj::RecomputeAndInvalidate(run.RunSketch(), obj);
  return true;
}

// Returns whether the tick mark changed. Unlike an angle marker it hands nothing to KeepField; the
// ordinary case goes through TickMark::ChangeStyle instead.
bool StoreTickMark(PropertiesRun& run, GObj* obj, const DialogField* block) {
  // Works on a copy of the whole settings, so whatever the page does not show is carried over
  // unchanged.
  TickMarkSettings style = AsTickMark(obj)->data;
  style.count = std::clamp(block[kMarkerFieldStrokes].value.i + 1, 1, kTickMaxCount);
  style.style = std::clamp(block[kMarkerFieldShape].value.i, 0, kTickStyleLast);
  style.pointsForward = block[kMarkerFieldPointsBack].value.i != 0 ? 0 : 1;
  const TickMarkSettings& now = AsTickMark(obj)->data;
  if (style.count == now.count && style.style == now.style &&
      style.pointsForward == now.pointsForward) {
    return false;
  }
  // In a tool's sketch and for an object just created no undo is recorded, so the settings are
  // written directly. The tool's sketch also skips the recompute.
  if (run.InToolSketch() || obj == run.UndoExempt()) {
    AsTickMark(obj)->data = style;
    if (!run.InToolSketch()) GObj::RecomputeAndInvalidate(run.RunSketch(), obj);
    return true;
  }
  return TickMark::ChangeStyle(run.RunSketch(), obj, style);
}

void TransferMarkerPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  switch (mode) {
    case PageTransfer::Load:
      LoadMarkerPage(obj, block);
      break;
    case PageTransfer::Store: {
      const bool changed =
          IsTickMark(obj) ? StoreTickMark(run, obj, block) : StoreAngleMarker(run, obj, block);
      // Runs after the marker itself has been brought up to date, and is skipped when the store
      // reported no change.
      if (changed && !run.InToolSketch()) GObj::RecomputeDependents(run.RunSketch(), obj);
      break;
    }
    case PageTransfer::Release:
      break;
  }
}

// A tick mark's direction means something only for the directed shapes.
int32_t LiveMarkerPage(PropertiesRun& /*run*/, GObj* obj, DialogField* block) {
  if (!IsTickMark(obj)) return 0;
  DialogField& direction = block[kMarkerFieldPointsBack];
  const int32_t state = block[kMarkerFieldShape].value.i != 0 ? kEditable : kGreyed;
  // Comparing first avoids needless rewrites: going from shape 0 to 2 enables the field and
  // returns 1, and the next read finds the same state and returns 0.
  if (direction.flags == state) return 0;
  direction.flags = state;
  return 1;
}

// ---------------------------------------------------------------------------
// Axis and Table.

void InitAxisPageFields(DialogField* block) {
  block[kAxisFieldPi].kind = kFieldRadioGroup;
  block[kAxisFieldPi].flags = kEditable;
  block[kAxisFieldPi].upper = 1;
}

void TransferAxisPage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  if (mode == PageTransfer::Load) {
    block[kAxisFieldPi].value.i = AsAxis(obj)->trig != 0 ? 1 : 0;
    return;
  }
  if (mode != PageTransfer::Store) return;
  Sketch& sketch = run.RunSketch();
  const int32_t pi = block[kAxisFieldPi].value.i != 0 ? 1 : 0;
  // Both sides are reduced to 0 or 1 before comparing. An unchanged choice leaves here, so storing
  // an untouched page never brings up the question about radians.
  if (pi == (AsAxis(obj)->trig != 0 ? 1 : 0)) return;
  // Within a coordinate system the grid's own step takes the scale back.
  if (FindCoordinateSystem(sketch, obj) == nullptr) {
    run.KeepField(obj, &AsAxis(obj)->trig, sizeof AsAxis(obj)->trig);
  }
  ChangeTrigScale(sketch, obj, pi);
  // An angle unit of 0 is radians, so there is nothing to offer when it is already set or when
  // pi-based ticks were turned off.
  if (pi == 0 || sketch.defaults.angleUnit == 0) return;
  // Kept before the question because the answer may overwrite it. If the user declines, the bytes
  // stay equal and the run records nothing for it.
  run.KeepDefault(&sketch.defaults.angleUnit, sizeof sketch.defaults.angleUnit);
  // Pi-based ticks read best with angles in radians: ask once.
  if (EngineMessageBox(false, kRadiansForTrigAxisMessage, 0)) {
    sketch.defaults.angleUnit = 0;
    // The angle unit belongs to the whole sketch, so recomputing the axis and its dependents would
    // not be enough.
    RecomputeAll(sketch);
  }
}

void InitTablePageFields(DialogField* block) {
  block[kTableFieldTraceLastRow].kind = kFieldCheckBox;
  block[kTableFieldTraceLastRow].flags = kEditable;
}

void TransferTablePage(PropertiesRun& run, PageTransfer mode, GObj* obj, DialogField* block) {
  Table* table = AsTable(obj);
  if (mode == PageTransfer::Load) {
    block[kTableFieldTraceLastRow].value.i = table->followsValues != 0 ? 1 : 0;
  } else if (mode == PageTransfer::Store) {
    Sketch& sketch = run.RunSketch();
    // Must come before TableSetTraceLastRow, while the field still holds its old value.
    run.KeepField(obj, &table->followsValues, sizeof table->followsValues);
    TableSetTraceLastRow(sketch, table, block[kTableFieldTraceLastRow].value.i != 0,
                         IsToolGiven(sketch, obj));
  }
}

}  // namespace

// Rounds so that a fraction such as 0.1 is offered as a whole 10. Without an object the answer is
// 10, the stricter of the two limits.
double MinimumOpacityPercent(const Sketch& sketch, const GObj* obj) {
  return obj != nullptr ? std::round(GObj::MinimumOpacity(sketch, obj) * 100) : 10;
}

PropertyPageRow OpacityPageRow() {
  return {&TransferOpacityPage, &InitOpacityPageFields, &LiveOpacityPage};
}

PropertyPageRow MarkerPageRow() {
  return {&TransferMarkerPage, &InitMarkerPageFields, &LiveMarkerPage};
}

// No live function: the axis stays untouched until Store, which is why its transfer ignores
// Release. The Table row works the same way.
PropertyPageRow AxisPageRow() {
  return {&TransferAxisPage, &InitAxisPageFields, nullptr};
}

PropertyPageRow TablePageRow() {
  return {&TransferTablePage, &InitTablePageFields, nullptr};
}

}  // namespace vel
