/*
 * Keeps a sketch's marks: which objects serve as centre, mirror, vector, angle, ratio, distance or
 * coordinate system, plus marks held as bits on many objects at once. SetMark fills a table slot,
 * and on a group's last slot UpdateMarkGroup derives the header from the members and
 * ClearMarkFamily drops rival angle or ratio marks; so a group's last slot must be set last.
 * OnMarkedObjectChanged keeps slots, bits and counts in step as objects leave and return.
 * FindOrMarkCenter and FindOrMarkMirror read the marks and choose an object when none is usable.
 */
#include "constructions/mark_slot_ops.h"

#include <cmath>
#include <limits>

#include "constructions/angle_marker.h"
#include "constructions/circle.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "engine/base/refresh_class.h"
#include "engine/geometry/line_geometry.h"
#include "engine/objects/batch.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/sketch.h"

namespace vel {

// clang-format off
const std::array<MarkSlotDesc, kMarkSlotTableCount> kMarkSlotTable = {{
    {4, 0x07},    // 0 centre
    {7, 0x07},    // 1 mirror
    {-1, 0x01},   // 2 vector (header)
    {4, 0x02},    // 3 vector end
    {4, 0x06},    // 4 vector start
    {-1, 0x09},   // 5 angle by three points (header)
    {4, 0x0a},    // 6 arm point B
    {4, 0x0a},    // 7 vertex
    {4, 0x0e},    // 8 arm point A
    {-1, 0x09},   // 9 angle by two rays or segments (header)
    {89, 0x0a},   // 10 first
    {89, 0x0e},   // 11 second
    {44, 0x0f},   // 12 angle value
    {74, 0x0f},   // 13 angle marker
    {46, 0x17},   // 14 ratio value
    {-1, 0x11},   // 15 ratio of two segments (header)
    {7, 0x12},    // 16 denominator
    {7, 0x16},    // 17 numerator
    {-1, 0x11},   // 18 ratio of three points (header)
    {4, 0x12},    // 19 point C
    {4, 0x12},    // 20 point B
    {4, 0x16},    // 21 point A
    {43, 0x07},   // 22 distance
    {43, 0x07},   // 23 vertical distance
    {34, 0x07},   // 24 coordinate system
}};
// clang-format on

namespace {

const MarkSlotListeners& Listeners(const Sketch& sketch) {
  return sketch.modules.Hooks<MarkSlotListeners>().Get();
}

// Command-state classes that show the marked coordinate system.
constexpr RefreshClass kCoordSystemCommandClasses[] = {RefreshClass::Selection, RefreshClass::Grid,
                                                       RefreshClass::ShowHide};

// True for the slots described by kMarkSlotTable. The bit-mark slots are handled by range before
// this test, because their record holds a count instead of an object reference.
bool InTable(int32_t slot) {
  return slot >= 0 && slot < kMarkSlotTableCount;
}

// Indexes the table without a check, so the slot must have passed InTable first.
uint32_t FlagsOf(int32_t slot) {
  return kMarkSlotTable[static_cast<size_t>(slot)].flags;
}

// The low three bits must all be set: slot 12 (0x0f) gives 7 and stands alone, while slot 11
// (0x0e) gives 6 and is the last member of the group headed by slot 9.
bool IsOneSlotGroup(int32_t slot) {
  return (FlagsOf(slot) & 0x07) == 0x07;
}

// The header and the last member of a multi-slot group.
void GroupBounds(int32_t slot, int32_t* header, int32_t* last) {
  // Walks down to the first-of-group flag and up to the last-of-group flag. Slot 7 steps back over
  // 6 to header 5 and forward to 8, giving the bounds 5 and 8.
  int32_t h = slot;
  while (h > 0 && (FlagsOf(h) & kSlotGroupFirst) == 0) --h;
  int32_t l = slot;
  while (l < kMarkSlotTableCount - 1 && (FlagsOf(l) & kSlotGroupLast) == 0) ++l;
  *header = h;
  *last = l;
}

// Scans just the table slots, since a bit-mark slot keeps a number of objects in the same field
// and could match a reference by accident.
bool StandsInSlot(const MarkSlots& slots, ObjRef ref) {
  for (int32_t i = 0; i < kMarkSlotTableCount; ++i) {
    if (slots[static_cast<size_t>(i)].object == ref) return true;
  }
  return false;
}

// Derives the bit from the slots instead of simply clearing it, because one object can stand in
// several: a group's first member is also named by its header, and one distance can fill both 22
// and 23. Call it after the slot record has changed.
void RecomputeInSlotBit(const MarkSlots& slots, GObj* obj) {
  if (obj == nullptr) return;
  if (StandsInSlot(slots, obj->self)) {
    obj->objectFlags |= kObjectInMarkSlot;
  } else {
    obj->objectFlags &= ~kObjectInMarkSlot;
  }
}

// Slots outside 2 to 23, which are the centre, the mirror and the coordinate system, are not
// reported to the dialog.
void TellDialog(Sketch& sketch, int32_t slot, bool marked) {
  if (slot >= 2 && slot <= 23 && Listeners(sketch).dialogMark != nullptr) {
    Listeners(sketch).dialogMark(sketch, slot, marked);
  }
}

void RefreshCoordSystemCommands(const Sketch& sketch) {
  if (!IsDisplayedSketch(&sketch)) return;
  for (RefreshClass c : kCoordSystemCommandClasses) CommandSvc().MarkCommandClassDirty(c);
}

// With allowHidden, an object hidden by the user passes, but one hidden in another way is still
// refused.
bool Visible(const GObj* obj, bool allowHidden) {
  if (obj->hidden == kShown) return true;
  return allowHidden && obj->hidden == kHiddenByUser;
}

// Shows a hidden object (with undo) and marks it with announce.
GObj* ShowAndMark(Sketch& sketch, int32_t slot, GObj* obj) {
  if (obj->hidden != kShown) GObj::SetHidden(sketch, obj, kShown, true);
  SetMark(sketch, slot, obj, nullptr, true);
  return obj;
}

// Falls back to (100, 100) while the visible rectangle is empty. Dividing by 2.0 keeps halves:
// left 0 and right 801 give 400.5.
PointD ViewCentre(const Sketch& sketch) {
  if (sketch.visibleRect.IsEmpty()) return PointD{100.0, 100.0};
  const ShortRect& r = sketch.visibleRect;
  return PointD{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
}

bool Inside(const ShortRect& r, double x, double y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Callers must go on with the returned pointer, which comes from RecordCreateUndo, and must expect
// null when creation fails.
GObj* CreateFreePointAt(Sketch& sketch, PointD at) {
  uint16_t status = 0;
  GObj* obj = CreateObjectWithDefaults(sketch, ConstraintRow::Free, 0, kShown, nullptr, 0, true,
                                       false, &status);
  if (obj == nullptr) return nullptr;
  Point::MoveTo(sketch, obj, 1, nullptr, false, at.x, at.y);
  return RecordCreateUndo(sketch, status, obj, true);
}

// The origin of a coordinate system: the point its first axis hangs on,
// the centre point of a circle by centre, or a new free point at the centre
// of any other circle that passes the hidden test.
GObj* CoordSystemOrigin(Sketch& sketch, GObj* system, bool allowHidden) {
  GObj* axis = ParentCount(sketch, system) > 0 ? ParentAt(sketch, system, 0) : nullptr;
  GObj* first =
      axis != nullptr && ParentCount(sketch, axis) > 0 ? ParentAt(sketch, axis, 0) : nullptr;
  if (first == nullptr) return nullptr;
  if (ClassOf(first) == ObjectClass::Point) return first;
  if (ClassOf(first) != ObjectClass::Circle) return nullptr;
  // Circles built by centre have the centre point as their first parent, so that point is reused
  // and no new one is made.
  if (RowOf(*first) == ConstraintRow::CircleCenterPoint ||
      RowOf(*first) == ConstraintRow::CircleCenterRadius) {
    return ParentCount(sketch, first) > 0 ? ParentAt(sketch, first, 0) : nullptr;
  }
  // The hidden test comes before creation, so a circle that fails it leaves no new point in the
  // sketch.
  if (!first->defined || !Visible(first, allowHidden)) return nullptr;
  const Circle* circle = AsCircle(first);
  return CreateFreePointAt(sketch, PointD{circle->cx, circle->cy});
}

}  // namespace

const MarkSlotListeners& GetMarkSlotListeners(const Sketch& sketch) {
  return Listeners(sketch);
}

void ClearMarkSlot(Sketch& sketch, int32_t slot, GObj* obj) {
  if (slot < 0 || slot >= kMarkSlotCount) return;
  MarkSlot& record = sketch.markSlots[static_cast<size_t>(slot)];
  // The object has to be looked up before the record is emptied, or its in-slot bit could not be
  // recomputed below.
  if (obj == nullptr) obj = sketch.At(record.object);
  record.object = kNoObject;
  record.state = kSlotEmpty;
  RecomputeInSlotBit(sketch.markSlots, obj);
}

// Returns 1 when the mark stands and 0 when it is refused: a null object, a slot outside both
// ranges, a header slot (genus -1), or an object whose genus does not fit the slot.
int32_t SetMark(Sketch& sketch, int32_t slot, GObj* obj, GObj* source, bool announce) {
  MarkSlots* slots = &sketch.markSlots;
  if (obj == nullptr) return 0;
  if (slot >= kFirstBitMark && slot <= kLastBitMark) {
    const uint32_t bit = 1u << (slot - kFirstBitMark);
    // An object that already carries the bit is not counted twice, which keeps the slot's count
    // equal to the number of marked objects.
    if ((obj->objectFlags & bit) == 0) {
      obj->objectFlags |= bit;
      ++(*slots)[static_cast<size_t>(slot)].object;
    }
    return 1;
  }
  if (!InTable(slot)) return 0;
  const int32_t genus = kMarkSlotTable[static_cast<size_t>(slot)].genus;
  if (genus < 0 || !GenusIsA(obj->genus, genus)) return 0;
  // The two distance slots act as a short queue. Marking A puts it in both 22 and 23; marking B
  // then moves A to 22 and puts B in 23; marking C leaves B in 22 and C in 23.
  if (slot == kSlotDistanceVertical) {
    const MarkSlot& vertical = (*slots)[kSlotDistanceVertical];
    GObj* previous = sketch.At(vertical.object);
    if (previous != nullptr && vertical.state == kSlotComplete) {
      SetMark(sketch, kSlotDistance, previous, nullptr, false);
    } else if ((*slots)[kSlotDistance].state == kSlotEmpty) {
      SetMark(sketch, kSlotDistance, obj, nullptr, false);
    }
  }
  if (slot == kSlotCoordSystem) RefreshCoordSystemCommands(sketch);
  MarkSlot& record = (*slots)[static_cast<size_t>(slot)];
  if (record.object != obj->self) {
    // The old object is fetched before the record is overwritten and its bit recomputed
    // afterwards. A distance just moved from 23 to 22 therefore keeps its bit.
    GObj* old = sketch.At(record.object);
    record.object = obj->self;
    record.state = kSlotComplete;
    obj->objectFlags |= kObjectInMarkSlot;
    RecomputeInSlotBit(*slots, old);
  }
  const uint32_t flags = FlagsOf(slot);
  // The header is rebuilt only at the last member. Doing it after slot 6 alone, with 7 and 8 still
  // empty, would make UpdateMarkGroup wipe slot 6 again.
  if ((flags & kSlotGroupLast) != 0 && !IsOneSlotGroup(slot)) UpdateMarkGroup(sketch, slot);
  // Only one angle and one ratio description stay marked at a time, and the rivals go once the new
  // group has reached its last slot.
  if ((flags & (kSlotAngleFamily | kSlotRatioFamily)) != 0 &&
      ((flags & kSlotGroupLast) != 0 || IsOneSlotGroup(slot))) {
    ClearMarkFamily(sketch, slot);
  }
  if (announce) AnnounceMarkGroup(sketch, slot, source);
  TellDialog(sketch, slot, IsMarked(sketch, slot));
  return 1;
}

// Gives the header the lowest state among its members, and the first member's object when that
// state is complete. For a one-slot group there is nothing to derive, so it just informs the
// dialog.
void UpdateMarkGroup(Sketch& sketch, int32_t slot) {
  MarkSlots* slots = &sketch.markSlots;
  if (!InTable(slot)) return;
  if (IsOneSlotGroup(slot)) {
    TellDialog(sketch, slot, (*slots)[static_cast<size_t>(slot)].state == kSlotComplete);
    return;
  }
  int32_t header = 0;
  int32_t last = 0;
  GroupBounds(slot, &header, &last);
  int32_t state = kSlotComplete;
  for (int32_t i = header + 1; i <= last; ++i) {
    state = std::min(state, (*slots)[static_cast<size_t>(i)].state);
  }
  MarkSlot& head = (*slots)[static_cast<size_t>(header)];
  GObj* oldHeadObject = sketch.At(head.object);
  head.state = state;
  if (state == kSlotComplete) {
    // The header borrows the first member's object, so slot 5 names arm point B from slot 6 and
    // not the vertex. GetMarkedPoint has to allow for this.
    head.object = (*slots)[static_cast<size_t>(header + 1)].object;
  } else {
    head.object = kNoObject;
  }
  RecomputeInSlotBit(*slots, oldHeadObject);
  if (GObj* now = sketch.At(head.object)) now->objectFlags |= kObjectInMarkSlot;
  // One empty member makes the whole group useless, so the others are emptied too. The header
  // already lost its object above.
  if (state == kSlotEmpty) {
    for (int32_t i = header + 1; i <= last; ++i) ClearMarkSlot(sketch, i, nullptr);
  }
  TellDialog(sketch, header, state == kSlotComplete);
}

// For slot 12 this keeps 12 and empties 5 to 11 and 13; for slot 17 it keeps 15 to 17 and empties
// 14 and 18 to 21. Slots with neither family flag, such as the distances, change nothing.
void ClearMarkFamily(Sketch& sketch, int32_t slot) {
  const MarkSlots* slots = &sketch.markSlots;
  if (!InTable(slot)) return;
  const uint32_t family = FlagsOf(slot) & (kSlotAngleFamily | kSlotRatioFamily);
  if (family == 0) return;
  int32_t header = slot;
  int32_t last = slot;
  if (!IsOneSlotGroup(slot)) GroupBounds(slot, &header, &last);
  for (int32_t i = 0; i < kMarkSlotTableCount; ++i) {
    if (i >= header && i <= last) continue;
    if ((FlagsOf(i) & family) == 0) continue;
    // Both fields are tested because the header of an incomplete group has no object yet can hold
    // a state other than empty.
    if ((*slots)[static_cast<size_t>(i)].object == kNoObject &&
        (*slots)[static_cast<size_t>(i)].state == kSlotEmpty) {
      continue;
    }
    ClearMarkSlot(sketch, i, nullptr);
  }
}

// For a bit mark, takes the bit from every object that has it. For a table slot, empties that one
// record and leaves the rest of its group alone; IsMarked reads the header, so the header slot is
// the one that unmarks a group.
void ClearMark(Sketch& sketch, int32_t slot) {
  MarkSlots* slots = &sketch.markSlots;
  if (slot >= kFirstBitMark && slot <= kLastBitMark) {
    const uint32_t bit = 1u << (slot - kFirstBitMark);
    for (GObj* obj : sketch.objects) {
      if (obj == nullptr || (obj->objectFlags & bit) == 0) continue;
      obj->objectFlags &= ~bit;
      MarkSlot& record = (*slots)[static_cast<size_t>(slot)];
      if (record.object > 0) --record.object;
    }
    return;
  }
  if (!InTable(slot)) return;
  ClearMarkSlot(sketch, slot, nullptr);
  TellDialog(sketch, slot, false);
}

// Any member may be asked about, as the answer comes from its header. Bit-mark slots give false
// here; BitMarkCount serves them.
bool IsMarked(const Sketch& sketch, int32_t slot) {
  const MarkSlots* slots = &sketch.markSlots;
  if (!InTable(slot)) return false;
  int32_t header = slot;
  if (!IsOneSlotGroup(slot)) {
    int32_t last = slot;
    GroupBounds(slot, &header, &last);
  }
  return (*slots)[static_cast<size_t>(header)].state == kSlotComplete;
}

// A slot can name an object without being complete, for instance after event 1 or 2 in
// OnMarkedObjectChanged, so the state is checked before the reference is used.
GObj* MarkedSlotObject(const Sketch& sketch, int32_t slot) {
  if (slot < 0 || slot >= kMarkSlotCount) return nullptr;
  const MarkSlot& record = sketch.markSlots[static_cast<size_t>(slot)];
  return record.state == kSlotComplete ? sketch.At(record.object) : nullptr;
}

int32_t BitMarkCount(const Sketch& sketch, int32_t slot) {
  if (slot < kFirstBitMark || slot > kLastBitMark) return 0;
  return sketch.markSlots[static_cast<size_t>(slot)].object;
}

void AnnounceMarkGroup(Sketch& sketch, int32_t slot, GObj* source) {
  if (!InTable(slot) || (FlagsOf(slot) & kSlotGroupLast) == 0) return;
  int32_t header = slot;
  int32_t last = slot;
  if (!IsOneSlotGroup(slot)) GroupBounds(slot, &header, &last);
  // Skips the header of a multi-slot group, since its object repeats the first member's and would
  // be shown twice.
  const int32_t first = header == last ? header : header + 1;
  GObj* objects[3] = {};
  int32_t count = 0;
  for (int32_t i = first; i <= last && count < 3; ++i) {
    if (GObj* obj = MarkedSlotObject(sketch, i)) objects[count++] = obj;
  }
  const bool valueSlot = slot == kSlotAngleValue || slot == kSlotRatioValue ||
                         slot == kSlotDistance || slot == kSlotDistanceVertical;
  // For a measured value, the feedback shows the source object in place of the value itself, even
  // if the slot yielded no object.
  if (valueSlot && source != nullptr) {
    objects[0] = source;
    if (count == 0) count = 1;
  }
  if (Listeners(sketch).showFeedback != nullptr)
    Listeners(sketch).showFeedback(sketch, slot, objects, count);
}

// Event 0 removes the object from its slots for good. Events 1 and 2 leave the reference in place
// and store the event number as the slot's state, so that event 3 can find the slot and complete
// it again.
void OnMarkedObjectChanged(Sketch& sketch, GObj* obj, int32_t event) {
  MarkSlots* slots = &sketch.markSlots;
  if (obj == nullptr) return;
  // A coordinate system that gave slot 24 away while the history held it
  // takes the slot back when it returns.
  if (IsCoordSystem(obj)) {
    CoordSystem* system = AsCoordSystem(obj);
    if (event == 1 || event == 2) {
      system->reclaimMark = 0;
    } else if (event == 3 && system->reclaimMark != 0) {
      system->reclaimMark = 0;
      SetMark(sketch, kSlotCoordSystem, obj, nullptr, false);
    }
  }
  constexpr uint32_t kBitMarks = (1u << (kLastBitMark - kFirstBitMark + 1)) - 1;
  // This early exit must follow the coordinate system step: a system whose slot went to another
  // may no longer carry the in-slot bit when it returns.
  if ((obj->objectFlags & (kObjectInMarkSlot | kBitMarks)) == 0) return;
  const MarkSlotListeners& listeners = Listeners(sketch);
  if ((*slots)[kSlotCoordSystem].object == obj->self) {
    RefreshCoordSystemCommands(sketch);
    // Handing the slot to another system here changes the record, so the loop below no longer
    // finds this object in slot 24.
    if ((event == 1 || event == 2) && listeners.findDefaultCoordSystem != nullptr) {
      if (GObj* other = listeners.findDefaultCoordSystem(sketch, obj)) {
        SetMark(sketch, kSlotCoordSystem, other, nullptr, false);
      }
    }
  }
  bool found = false;
  // The loop does not stop at the first match, since an object can stand in several slots. On
  // event 0 for slot 6, header 5 matches first and is refilled from slot 6; then slot 6 itself is
  // emptied and the update clears the whole group.
  for (int32_t i = 0; i < kMarkSlotTableCount; ++i) {
    MarkSlot& record = (*slots)[static_cast<size_t>(i)];
    if (record.object != obj->self) continue;
    found = true;
    if (event == 0) {
      record.object = kNoObject;
      record.state = kSlotEmpty;
    } else {
      record.state = event == 3 ? kSlotComplete : event;
    }
    UpdateMarkGroup(sketch, i);
  }
  // On event 3 without a match, the slot was taken by another object in the meantime, so the bit
  // would be stale.
  if (event == 0 || (event == 3 && !found)) RecomputeInSlotBit(*slots, obj);
  // A custom tool being stepped hears its objects come back too; the mark
  // stays.
  if (event == 3 && (obj->objectFlags & (1u << (kLastBitMark - kFirstBitMark))) != 0 &&
      listeners.toolStepObjectChanged != nullptr) {
    listeners.toolStepObjectChanged(event, obj);
  }
  if (event != 3) {
    for (int32_t slot = kFirstBitMark; slot <= kLastBitMark; ++slot) {
      const uint32_t bit = 1u << (slot - kFirstBitMark);
      if ((obj->objectFlags & bit) == 0) continue;
      // The listener for the last bit mark can refuse by returning false; the bit and the count
      // then both stay.
      if (slot == kLastBitMark && listeners.toolStepObjectChanged != nullptr &&
          !listeners.toolStepObjectChanged(event, obj)) {
        continue;
      }
      obj->objectFlags &= ~bit;
      MarkSlot& record = (*slots)[static_cast<size_t>(slot)];
      if (record.object > 0) --record.object;
    }
  }
}

// Not a pure query: for the coordinate system slot, CoordSystemOrigin may create a free point. The
// result is a defined point that passes the hidden test, or null.
GObj* GetMarkedPoint(Sketch& sketch, bool allowHidden, int32_t slot) {
  GObj* obj = MarkedSlotObject(sketch, slot);
  if (obj == nullptr || !obj->defined) return nullptr;
  GObj* result = obj;
  switch (slot) {
    // The three-point headers hold their first listed member, B for the angle and C for the ratio,
    // so the point that can act as centre is fetched from its own slot.
    case kSlotAngle3:
      result = MarkedSlotObject(sketch, kSlotVertex);
      break;
    case kSlotRatio3:
      result = MarkedSlotObject(sketch, kSlotRatioA);
      break;
    case kSlotAngleMarker:
      result = AngleMarker::Vertex(sketch, obj);
      break;
    case kSlotCoordSystem:
      result = CoordSystemOrigin(sketch, obj, allowHidden);
      break;
    default:
      break;
  }
  if (result == nullptr || !result->defined || ClassOf(result) != ObjectClass::Point)
    return nullptr;
  if (!Visible(result, allowHidden)) return nullptr;
  return result;
}

GObj* FindOrMarkCenter(Sketch& sketch, TransformCommandKind kind) {
  if (GObj* centre = MarkedSlotObject(sketch, kSlotCentre); centre != nullptr && centre->defined)
    return centre;
  // The whole list of candidates is tried among shown objects before any object hidden by the user
  // is considered. A three-point angle comes first for a rotation but last for a dilation.
  for (bool allowHidden : {false, true}) {
    GObj* found = nullptr;
    if (kind == TransformCommandKind::Rotate) {
      found = GetMarkedPoint(sketch, allowHidden, kSlotAngle3);
      if (found == nullptr) found = GetMarkedPoint(sketch, allowHidden, kSlotAngleMarker);
    }
    if (found == nullptr) found = GetMarkedPoint(sketch, allowHidden, kSlotCoordSystem);
    if (found == nullptr) found = GetMarkedPoint(sketch, allowHidden, kSlotRatio3);
    if (found == nullptr && kind == TransformCommandKind::Dilate)
      found = GetMarkedPoint(sketch, allowHidden, kSlotAngle3);
    if (found != nullptr) return ShowAndMark(sketch, kSlotCentre, found);
  }
  const PointD centre = ViewCentre(sketch);
  const ShortRect visible = sketch.visibleRect;
  // The first pass takes shown points inside the visible rectangle, edges included. The second
  // takes any defined point, however hidden, and ShowAndMark then makes it visible.
  for (int pass = 0; pass < 2; ++pass) {
    GObj* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
      if (ClassOf(obj) != ObjectClass::Point || !obj->defined) continue;
      const double x = AsPoint(obj)->x;
      const double y = AsPoint(obj)->y;
      if (pass == 0 && (obj->hidden != kShown || !Inside(visible, x, y))) continue;
      // Squared distance is enough for comparing: from (100, 100) the point (103, 104) scores 25.
      // On a tie the strict comparison keeps the earlier object in the list.
      const double d = (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y);
      if (d < bestDistance) {
        bestDistance = d;
        best = obj;
      }
    }
    if (best != nullptr) return ShowAndMark(sketch, kSlotCentre, best);
  }
  GObj* made = CreateFreePointAt(sketch, centre);
  if (made == nullptr) return nullptr;
  SetMark(sketch, kSlotCentre, made, nullptr, true);
  return made;
}

// Unlike the centre search, this creates nothing and returns null when no straight object or axis
// qualifies. Position on screen is no condition, only a preference for the nearest.
GObj* FindOrMarkMirror(Sketch& sketch) {
  if (GObj* mirror = MarkedSlotObject(sketch, kSlotMirror); mirror != nullptr && mirror->defined)
    return mirror;
  const PointD c = ViewCentre(sketch);
  for (int pass = 0; pass < 2; ++pass) {
    GObj* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
      if (ClassOf(obj) != ObjectClass::Straight && ClassOf(obj) != ObjectClass::Axis) continue;
      // The first pass wants shown lines; the second also accepts those hidden by the user, but no
      // other hidden state.
      if (!obj->defined || (pass == 0 ? obj->hidden != kShown : obj->hidden > kHiddenByUser)) {
        continue;
      }
      LineGeometry line;
      int32_t lineKind = 0;
      int32_t chord = 0;
      if (!GObj::GetLineGeometry(obj, &line, &lineKind, &chord)) continue;
      double d = 0.0;
      // A vertical line has no slope, and dividing by dx would fail, so its distance is just the
      // horizontal gap.
      if (line.dx == 0.0) {
        d = std::fabs(line.x0 - c.x);
      } else {
        const double m = line.dy / line.dx;
        // Distance to the infinite line, even for a segment. With a line through (0, 0), dx 4 and
        // dy 3, m is 0.75; from (100, 100) that gives |75 - 100| / 1.25 = 20.
        d = std::fabs(m * (c.x - line.x0) + (line.y0 - c.y)) / std::sqrt(m * m + 1.0);
      }
      if (d < bestDistance) {
        bestDistance = d;
        best = obj;
      }
    }
    if (best != nullptr) return ShowAndMark(sketch, kSlotMirror, best);
  }
  return nullptr;
}

// Until this has run, the hook is not set from here and slots would not follow objects that leave
// or return.
void InstallMarkSlots(Modules& modules) {
  modules.Hooks<ConstructionHooks>().Set(&ConstructionHooks::onMarkedObjectChanged,
                                         &OnMarkedObjectChanged);
}

}  // namespace vel
