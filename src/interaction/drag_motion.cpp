/*
 * Moves a planned set of objects with the pointer, one frame at a time. BeginDragMotion gets the
 * plan, saves the movers' states, records the undo step and marks traced objects; SetDragTarget
 * stores the newest pointer place; AdvanceDrag puts each mover back to its saved state and maps it
 * by the whole displacement since the press, so rounding and snapping do not pile up from frame to
 * frame. All of this shares g_drag, so one drag runs at a time, and EndDragMotion frees it. The
 * saved states form one buffer without an index, so saving and restoring must walk the plan alike.
 */
#include "interaction/drag_motion.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "constructions/class_access.h"
#include "constructions/point.h"
#include "engine/base/constants.h"
#include "engine/base/object_class.h"
#include "engine/base/refresh_class.h"
#include "engine/geometry/angles.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/command_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_state.h"
#include "interaction/alignment_snap.h"

namespace vel {
namespace {

// Below this squared length the press lies on the centre: nothing scales.
constexpr double kDegenerate = 0.0004;
constexpr int32_t kArrowRotateVariant = 2;
constexpr int32_t kArrowDilateVariant = 3;
// Command classes whose state follows what was dragged.
constexpr RefreshClass kDragCommandClasses[] = {RefreshClass::SelectionDetail,
                                                RefreshClass::Motion};
// Drive states the drag gives the traced objects it moves, so that they
// leave their trace while dragged: moved by the pointer (by screen position or
// otherwise), or following parents that move.
constexpr int32_t kDragMovesByPosition = 4;
constexpr int32_t kDragMovesOther = 6;
constexpr int32_t kDragParentsMove = 2;

// A default-constructed value means no drag, and FreeDrag returns to it. The drag owns plan and
// order and frees them with FreeMemory; the GObj pointers are borrowed from the sketch.
struct DragState {
  bool active = false;
  // The sketch whose objects the plan names: the frame ticks of other
  // sketches leave the drag alone.
  const Sketch* sketch = nullptr;
  bool firstCapture = false;
  // May be null, in which case the drag runs without alignment to neighbours.
  GObj* pressed = nullptr;
  // Ends at an entry whose object is kNoObject; the order list below ends at a null object
  // instead.
  MovePlanEntry* plan = nullptr;
  MarkedObject* order = nullptr;
  PointD start;
  PointD target;
  // The axis inside is null except when an axis is dragged by its tick label; the target is then
  // kept in axis units along that axis.
  AxisDragData axis;
  int32_t mode = kDragTranslate;
  PointD centre;
  // The movers' states as they were at the press, packed end to end in plan order.
  std::vector<uint8_t> states;
  bool constrain = false;
  std::vector<GObj*> snapCandidates;
  // The objects whose drive state the drag set, with the state it set.
  struct Driven {
    ObjRef ref;
    // Compared on release, so that another object found under the same reference is left alone.
    uint32_t serial;
    int32_t state;
  };
  std::vector<Driven> driven;
};

DragState g_drag;

// Entries without the flag stay in the plan because others may take their motion from them.
bool Moves(const MovePlanEntry& entry) {
  return (entry.flags & kPlanFree) != 0;
}

// The entry keeps the state as raw bytes, so MotionState must stay trivially copyable and fit into
// work.
MotionState ReadState(const MovePlanEntry& entry) {
  MotionState state;
  std::memcpy(&state, entry.work, sizeof(state));
  return state;
}
void WriteState(MovePlanEntry* entry, const MotionState& state) {
  std::memcpy(entry->work, &state, sizeof(state));
}

// One object's state between the object and the buffer: save copies it
// out, restore back in; the bytes used, or -1.
int32_t TransferOne(Sketch& sketch, GObj* obj, uint8_t* at, int32_t room, bool save) {
  const GObjClass* cls = GetClass(obj->classIndex);
  // A class without saved state uses no bytes, which is not a failure.
  if (cls == nullptr || cls->TransferState == nullptr) return 0;
  TransferContext context(sketch);
  context.op = kTransferCopy;
  context.advance = 1;
  TransferEndpoint object;
  object.kind = kEndpointObject;
  object.object = obj->self;
  TransferEndpoint memory;
  memory.kind = kEndpointMemory;
  memory.position = at;
  memory.size = room;
  context.source = save ? object : memory;
  context.destination = save ? memory : object;
  if (IsFailure(cls->TransferState(&context))) return -1;
  // The transfer moves the memory endpoint's position forward, so its distance from the start is
  // the number of bytes used.
  const TransferEndpoint& moved = save ? context.destination : context.source;
  return static_cast<int32_t>(moved.position - at);
}

int32_t StateSize(Sketch& sketch, GObj* obj) {
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls == nullptr || cls->TransferState == nullptr) return 0;
  TransferContext context(sketch);
  context.op = kTransferSize;
  context.source.kind = kEndpointObject;
  context.source.object = obj->self;
  context.destination.kind = kEndpointMemory;
  // Starts at -1, so a class that reports success without giving a size still counts as a failure
  // in SavePlanStates.
  context.destination.size = -1;
  if (IsFailure(cls->TransferState(&context))) return -1;
  return context.destination.size;
}

// BeginDragPlan: the movers' states, in plan order.
Status SavePlanStates(Sketch& sketch) {
  // The first pass adds up the sizes so that the buffer is allocated once; the second fills it.
  // Both skip missing objects and entries that do not move, as AdvanceDrag does when it reads the
  // bytes back.
  size_t total = 0;
  for (const MovePlanEntry* e = g_drag.plan; e->object != kNoObject; ++e) {
    GObj* obj = sketch.At(e->object);
    if (obj == nullptr || !Moves(*e)) continue;
    const int32_t size = StateSize(sketch, obj);
    if (size < 0) return kStatusOutOfMemory;
    total += static_cast<size_t>(size);
  }
  try {
    g_drag.states.assign(total, 0);
  } catch (...) {
    return kStatusOutOfMemory;
  }
  size_t at = 0;
  for (const MovePlanEntry* e = g_drag.plan; e->object != kNoObject; ++e) {
    GObj* obj = sketch.At(e->object);
    if (obj == nullptr || !Moves(*e)) continue;
    // Each object is offered only the room that is left: of 40 bytes, a first object that uses 24
    // leaves 16 for the next.
    const int32_t used =
        TransferOne(sketch, obj, g_drag.states.data() + at, static_cast<int32_t>(total - at), true);
    if (used < 0) return kStatusOutOfMemory;
    at += static_cast<size_t>(used);
  }
  return kStatusOk;
}

// The movers as one chain, for the undo step.
GObj* MoverChain(const Sketch& sketch) {
  // Overwrites the movers' nextInChain links, so any chain they were in before is lost;
  // BeginDragMotion calls this after the plan has been made from the request's chain. Null when
  // nothing moves.
  GObj* head = nullptr;
  GObj* tail = nullptr;
  for (const MovePlanEntry* e = g_drag.plan; e->object != kNoObject; ++e) {
    GObj* obj = sketch.At(e->object);
    if (obj == nullptr || !Moves(*e)) continue;
    obj->nextInChain = kNoObject;
    if (tail == nullptr) {
      head = obj;
    } else {
      tail->nextInChain = obj->self;
    }
    tail = obj;
  }
  return head;
}

bool IsMover(const GObj* obj) {
  for (const MovePlanEntry* e = g_drag.plan; e != nullptr && e->object != kNoObject; ++e) {
    // The first entry for the object decides, and an entry without the free flag counts as staying
    // put.
    if (e->object == obj->self) return Moves(*e);
  }
  return false;
}

// BuildSnapCandidates: texts, buttons and pictures that stay put.
void BuildSnapCandidates(const Sketch& sketch) {
  g_drag.snapCandidates.clear();
  GObj* pressed = g_drag.pressed;
  if (g_drag.mode != kDragTranslate || pressed == nullptr || !SnapsByPlacement(pressed) ||
      pressed->defined == 0 || pressed->hidden != 0) {
    return;
  }
  // Bounds the walk by the number of objects, so a loop in the next links cannot hang it.
  size_t steps = sketch.objects.size();
  for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr && steps-- > 0;
       obj = sketch.At(obj->next)) {
    if (obj == pressed || obj->hidden != 0 || !SnapsByPlacement(obj) || IsMover(obj)) continue;
    g_drag.snapCandidates.push_back(obj);
  }
}

// Measures from the press, not from the previous frame, to match the restored states it is applied
// to. An unmoved pointer gives a zero shift, a factor of 1 or, away from the centre, a zero turn.
MotionState DragDisplacement() {
  MotionState state;
  state.mode = g_drag.mode;
  state.cx = g_drag.centre.x;
  state.cy = g_drag.centre.y;
  if (g_drag.mode == kDragTranslate) {
    state.dx = g_drag.target.x - g_drag.start.x;
    state.dy = g_drag.target.y - g_drag.start.y;
    return state;
  }
  const double sx = g_drag.start.x - g_drag.centre.x;
  const double sy = g_drag.start.y - g_drag.centre.y;
  const double tx = g_drag.target.x - g_drag.centre.x;
  const double ty = g_drag.target.y - g_drag.centre.y;
  const double s2 = sx * sx + sy * sy;
  if (g_drag.mode == kDragDilate) {
    // The factor is the target's projection on the line from centre to press, so sideways movement
    // does not count. With the centre at 0,0 and the press at 10,0, a target at 20,5 gives 200 /
    // 100 = 2, and one at -10,0 gives -1, a flip through the centre.
    state.factor = std::fabs(s2) <= kDegenerate ? 1.0 : (sx * tx + sy * ty) / s2;
    return state;
  }
  const double lengths = std::sqrt(s2 * (tx * tx + ty * ty));
  // With the press or the pointer exactly on the centre there is no angle, and cosine and sine
  // keep MotionState's initial values. Otherwise they come from the dot and cross products: 10,0
  // to 0,5 gives lengths 50, cosine 0 and sine 1.
  if (lengths > 0.0 && std::isfinite(lengths)) {
    state.cosine = (sx * tx + sy * ty) / lengths;
    state.sine = (sx * ty - sy * tx) / lengths;
  }
  return state;
}

// The 15-degree constraint: a free point at the end of one straight object
// turns about the other end, which stays.
void ConstrainAngle(Sketch& sketch, GObj* obj) {
  if (ClassOf(obj) != ObjectClass::Point || RowOf(*obj) != ConstraintRow::Free || obj->defined == 0)
    return;
  GObj* other = Point::FindOtherEndpoint(sketch, obj);
  // If the other end moves as well, there is no fixed end to measure the angle from.
  if (other == nullptr || other->defined == 0 || IsMover(other)) return;
  PointD p{AsPoint(obj)->x, AsPoint(obj)->y};
  if (SnapAngle15(&p, PointD{AsPoint(other)->x, AsPoint(other)->y}) == 0) return;
  Point::MoveTo(sketch, obj, 1, nullptr, false, p.x, p.y);
}

void AlignToNeighbour(Sketch& sketch) {
  GObj* pressed = g_drag.pressed;
  if (g_drag.snapCandidates.empty() || pressed == nullptr || pressed->defined == 0) return;
  // Measured after the movers have been placed for this frame, so AdvanceDrag must call this
  // behind its loop.
  const ShortRect dragged = SnapRect(sketch, pressed);
  GObj* neighbour = FindSnapNeighbour(sketch, dragged, g_drag.snapCandidates);
  if (neighbour == nullptr) return;
  int32_t baselineDelta = 0;
  int32_t neighbourBaseline = 0;
  int32_t ownBaseline = 0;
  const auto textBaseline = GetDragMotionHooks().textBaseline;
  const bool texts =
      textBaseline != nullptr && GenusIsA(GObj::GetEffectiveGenus(sketch, pressed), Genus::Text) &&
      GenusIsA(GObj::GetEffectiveGenus(sketch, neighbour), Genus::Text) &&
      textBaseline(neighbour, &neighbourBaseline) && textBaseline(pressed, &ownBaseline);
  // The offset that brings the pressed text to its neighbour's baseline: baselines of 120 for the
  // neighbour and 117 for the pressed text give 3.
  if (texts) baselineDelta = neighbourBaseline - ownBaseline;
  int32_t dx = 0;
  int32_t dy = 0;
  AlignmentOffset(SnapRect(sketch, neighbour), dragged, texts ? &baselineDelta : nullptr, &dx, &dy);
  if (dx == 0 && dy == 0) return;
  // The mode keeps its default, which must be neither rotate nor dilate for MapByMotionState to
  // apply dx and dy.
  MotionState shift;
  shift.dx = dx;
  shift.dy = dy;
  // The other visible movers that snap by placement shift along with the pressed one, which keeps
  // their spacing. The shift is not saved; the next frame starts again from the saved states.
  for (const MovePlanEntry* e = g_drag.plan; e->object != kNoObject; ++e) {
    GObj* obj = sketch.At(e->object);
    if (obj == nullptr || !Moves(*e) || obj->defined == 0 || obj->hidden != 0 ||
        !SnapsByPlacement(obj)) {
      continue;
    }
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls != nullptr && cls->ApplyPointMap != nullptr) {
      cls->ApplyPointMap(sketch, obj, obj, &shift, &MapByMotionState);
    }
  }
}

ShortRect DragOrderBounds(Sketch& sketch) {
  ShortRect bounds;
  for (const MarkedObject* m = g_drag.order; m != nullptr && m->object != nullptr; ++m) {
    AddScreenBounds(sketch, m->object, &bounds);
  }
  return bounds;
}

// Only traced objects need the state; the others paint as they did, and
// objects that a running motion already drives keep theirs.
void MarkDriven(GObj* obj, int32_t state) {
  if (obj == nullptr || obj->traced == 0 || obj->traceState != 0) return;
  obj->traceState = state;
  g_drag.driven.push_back({obj->self, obj->serial, state});
}

void MarkDragDriven(const Sketch& sketch) {
  // Movers are marked before the order list. MarkDriven skips objects whose state is already set,
  // so an object in both lists keeps its mover's state.
  for (const MovePlanEntry* e = g_drag.plan; e->object != kNoObject; ++e) {
    GObj* obj = sketch.At(e->object);
    if (obj == nullptr || !Moves(*e)) continue;
    const GObjClass* cls = GetClass(obj->classIndex);
    MarkDriven(obj,
               cls != nullptr && cls->movesByPosition ? kDragMovesByPosition : kDragMovesOther);
  }
  for (const MarkedObject* m = g_drag.order; m != nullptr && m->object != nullptr; ++m) {
    MarkDriven(m->object, kDragParentsMove);
  }
}

// Only states the drag set and nobody changed since go back to 0.
void ReleaseDragDriven() {
  // BeginDragMotion sets the sketch before it marks anything, so without a sketch there is nothing
  // to release.
  if (g_drag.sketch == nullptr) return;
  for (const DragState::Driven& d : g_drag.driven) {
    GObj* obj = g_drag.sketch->At(d.ref);
    if (obj != nullptr && obj->serial == d.serial && obj->traceState == d.state)
      obj->traceState = 0;
  }
}

void FreeDrag() {
  // Needs the sketch and the driven list, so it must come before the reset below.
  ReleaseDragDriven();
  FreeMemory(g_drag.plan);
  FreeMemory(g_drag.order);
  g_drag = DragState{};
}

}  // namespace

const DragMotionHooks& GetDragMotionHooks() {
  return ProgramModules().Hooks<DragMotionHooks>().Get();
}

int32_t DragModeForArrowVariant(int32_t variant) {
  if (variant == kArrowRotateVariant) return kDragRotate;
  if (variant == kArrowDilateVariant) return kDragDilate;
  return kDragTranslate;
}

// The count selects what source holds: 0 a length, negative a direction angle, positive that many
// x,y pairs. Returns 1 when mapped and 0 when a pointer is missing.
int32_t MapByMotionState(const double* source, double* destination, int32_t count, void* argument) {
  if (source == nullptr || destination == nullptr || argument == nullptr) return 0;
  const MotionState& m = *static_cast<const MotionState*>(argument);
  if (count == 0) {  // a length
    // A length stays positive under a flip: a factor of -2 turns 3 into 6. Translation and
    // rotation leave it alone.
    destination[0] = m.mode == kDragDilate ? source[0] * std::fabs(m.factor) : source[0];
    return 1;
  }
  if (count < 0) {  // a direction angle
    double angle = source[0];
    if (m.mode == kDragRotate) angle += std::atan2(m.sine, m.cosine);
    // A negative factor flips the figure through the centre, which turns directions by half a
    // turn.
    if (m.mode == kDragDilate && m.factor < 0.0) angle += kPi;
    destination[0] = angle;
    return 1;
  }
  for (int32_t i = 0; i < count; ++i) {
    // Both coordinates are read before either is written, so source and destination may be the
    // same array.
    const double x = source[2 * i];
    const double y = source[2 * i + 1];
    double nx = x + m.dx;
    double ny = y + m.dy;
    if (m.mode == kDragRotate) {
      nx = m.cx + m.cosine * (x - m.cx) - m.sine * (y - m.cy);
      ny = m.cy + m.sine * (x - m.cx) + m.cosine * (y - m.cy);
    } else if (m.mode == kDragDilate) {
      nx = m.cx + m.factor * (x - m.cx);
      ny = m.cy + m.factor * (y - m.cy);
    }
    destination[2 * i] = nx;
    destination[2 * i + 1] = ny;
  }
  return 1;
}

PointD PointerToAxisUnits(const Sketch& sketch, PointD pointer, const AxisDragData& axis,
                          PointD start) {
  PointD origin;
  double unit = 0.0;
  int32_t horizontal = 0;
  if (axis.axis == nullptr || axis.axis->defined == 0 || Access(sketch).axisFrame == nullptr ||
      !Access(sketch).axisFrame(axis.axis, &origin, &unit, &horizontal)) {
    return pointer;
  }
  // The unit taken at the press wins over the current one, so later frames keep dividing by the
  // same number.
  if (axis.unit != 0.0) unit = axis.unit;
  // A degenerate tick label or unit would scale by infinity: keep the pointer.
  if (axis.scale == 0.0 || unit == 0.0) return pointer;
  // Converts only the coordinate along the axis. Adding start cancels the subtraction in
  // DragDisplacement, so the shift itself is the result in axis units: with origin 100, offset 0,
  // scale 2, unit 50 and start 200, a pointer at 300 gives 2 + 200, hence dx = 2. On the other
  // axis the difference is reversed, so a y smaller than the origin's counts as positive.
  if (horizontal != 0) {
    pointer.x = (pointer.x - (origin.x + axis.offset)) / axis.scale / unit + start.x;
  } else {
    pointer.y = ((origin.y + axis.offset) - pointer.y) / axis.scale / unit + start.y;
  }
  return pointer;
}

// Replaces a drag that is still active. On any failure g_drag is idle again, with nothing left
// allocated for the drag.
Status BeginDragMotion(Sketch& sketch, const DragRequest& request) {
  if (g_drag.active) EndDragMotion();
  if (request.chain == nullptr) return kStatusCannotPlanDrag;
  g_drag.pressed = request.pressed;
  g_drag.axis.axis = request.axis;
  g_drag.start = g_drag.target =
      PointD{static_cast<double>(request.press.x), static_cast<double>(request.press.y)};
  g_drag.mode = kDragTranslate;
  // An axis drag takes precedence over the requested mode and runs as a translation.
  if (request.axis != nullptr) {
    const auto axisTickLabel = GetDragMotionHooks().axisTickLabel;
    if (axisTickLabel == nullptr || !axisTickLabel(sketch, request.axis, g_drag.start,
                                                   &g_drag.axis.scale, &g_drag.axis.offset)) {
      FreeDrag();
      return kStatusFailure;
    }
    PointD origin;
    int32_t horizontal = 0;
    // Stays 0 when no unit can be read here; PointerToAxisUnits then takes the unit the axis has
    // at that time.
    g_drag.axis.unit = 0.0;
    if (Access(sketch).axisFrame != nullptr) {
      Access(sketch).axisFrame(request.axis, &origin, &g_drag.axis.unit, &horizontal);
    }
  } else if (request.mode == kDragRotate || request.mode == kDragDilate) {
    g_drag.mode = request.mode;
    const auto findCenter = GetDragMotionHooks().findCenter;
    if (findCenter == nullptr || !findCenter(sketch, request.mode, &g_drag.centre)) {
      FreeDrag();
      return kStatusFailure;
    }
  }
  // Each step needs the one before: the plan says which states to save, and the undo step is
  // recorded from the movers while they are still unmoved. The first failure skips the rest.
  Status status = PlanDragStatus(sketch, g_drag.mode, request.chain, &g_drag.plan, &g_drag.order);
  if (status == kStatusOk) status = SavePlanStates(sketch);
  if (status == kStatusOk)
    status = RecordStateSwapUndo(sketch, request.undo, MoverChain(sketch), UndoKind::MotionSwap);
  if (status != kStatusOk) {
    FreeDrag();
    return status;
  }
  // Needs the finished plan, since movers are left out of the candidates. The list is built once
  // and serves the whole drag.
  BuildSnapCandidates(sketch);
  g_drag.active = true;
  g_drag.sketch = &sketch;
  MarkDragDriven(sketch);
  g_drag.firstCapture = true;
  g_drag.constrain = false;
  SketchStartFrameTimer(&sketch);
  return kStatusOk;
}

// Moves nothing itself. Several calls between two frames collapse into the last one, which
// AdvanceDrag then uses.
void SetDragTarget(PointD target, bool constrain) {
  if (!g_drag.active) return;
  g_drag.target = g_drag.axis.axis != nullptr && g_drag.sketch != nullptr
                      ? PointerToAxisUnits(*g_drag.sketch, target, g_drag.axis, g_drag.start)
                      : target;
  g_drag.constrain = constrain;
}

ShortRect AdvanceDrag(Sketch& sketch) {
  ShortRect changed;
  if (!g_drag.active || g_drag.sketch != &sketch) return changed;
  // The bounds before the move; joined with those after it, they also repaint the places the
  // objects leave.
  changed = DragOrderBounds(sketch);
  const MotionState own = DragDisplacement();
  // Read once per frame: the loop runs for every moved object.
  const DragMotionHooks hooks = GetDragMotionHooks();
  size_t cursor = 0;
  for (MovePlanEntry* e = g_drag.plan; e->object != kNoObject; ++e) {
    MotionState state = own;
    // The entry copies the motion of the plan entry at index leader, whose state must already be
    // written for this frame, so leaders have to come before their followers in the plan.
    if (e->leader >= 0) {
      const MovePlanEntry& leader = g_drag.plan[e->leader];
      state = ReadState(leader);
      GObj* transformation = sketch.At(leader.object);
      MotionState mapped;
      // Between different groups the leader's motion is first passed through the leading object,
      // and if the hook cannot map it the motion is used unchanged.
      if (e->differentGroup != 0 && hooks.mapMotionState != nullptr && transformation &&
          hooks.mapMotionState(sketch, transformation, state, &mapped)) {
        state = mapped;
      }
    }
    // Written before the test for movers, since a follower may read the state of an entry that
    // does not move itself.
    WriteState(e, state);
    GObj* obj = sketch.At(e->object);
    if (obj == nullptr || !Moves(*e)) continue;
    InvalidateObject(sketch, obj);
    // Back to the state at the press before mapping, because the displacement covers the whole
    // drag. The cursor stays in step only while the same entries are skipped as in SavePlanStates.
    const int32_t used = TransferOne(sketch, obj, g_drag.states.data() + cursor,
                                     static_cast<int32_t>(g_drag.states.size() - cursor), false);
    if (used > 0) cursor += static_cast<size_t>(used);
    const GObjClass* cls = GetClass(obj->classIndex);
    if (cls != nullptr && cls->ApplyPointMap != nullptr) {
      cls->ApplyPointMap(sketch, obj, obj, &state, &MapByMotionState);
    }
    // An axis drag has its target in axis units, so its points are not snapped to the grid.
    if (ClassOf(obj) == ObjectClass::Point && g_drag.axis.axis == nullptr &&
        hooks.snapToGrid != nullptr) {
      hooks.snapToGrid(sketch, obj);
    }
    // Follows the grid snap, so the angle has the last word when both apply.
    if (g_drag.constrain) ConstrainAngle(sketch, obj);
    ++obj->recomputeCount;
  }
  // Before the recompute, so that dependent objects are worked out from the aligned positions.
  AlignToNeighbour(sketch);
  RecomputeMarkedObjects(sketch, g_drag.order);
  ++sketch.changeCounter;
  g_drag.firstCapture = false;
  UnionRect(&changed, DragOrderBounds(sketch));
  AddDirtyRect(sketch, changed);
  return changed;
}

void EndDragMotion() {
  // Both values are read first because FreeDrag resets g_drag.
  const bool wasActive = g_drag.active;
  const Sketch* dragged = g_drag.sketch;
  FreeDrag();
  if (wasActive && IsDisplayedSketch(dragged)) {
    for (RefreshClass c : kDragCommandClasses) CommandSvc().MarkCommandClassDirty(c);
  }
}

bool IsDragActive() {
  return g_drag.active;
}

// The plan belongs to the drag, so the pointer must not be kept beyond EndDragMotion or the start
// of another drag.
const MovePlanEntry* ActiveDragPlan() {
  return g_drag.active ? g_drag.plan : nullptr;
}

const MarkedObject* ActiveDragOrder(const Sketch& sketch) {
  return g_drag.active && g_drag.sketch == &sketch ? g_drag.order : nullptr;
}

}  // namespace vel
