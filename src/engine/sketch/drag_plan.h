#pragma once
// Drag planning: which givens a drag moves, which of them move rigidly
// together, and in which order the motion code updates them. Only free
// objects really move; everything else is recomputed from its parents.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/base/status.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/recompute.h"

namespace vel {

// The mode of the arrow tool; every caller other than the pointer drag
// plans in translate mode.
enum DragMode : int32_t {
  kDragTranslate = 0,
  kDragRotate = 1,
  kDragDilate = 2,
};
inline constexpr int32_t kDragModeCount = 3;

// Drag behaviour codes of a row, one per parent position (position 4 and
// beyond share the last code). Codes 0 to 4 say when a parent is pulled
// into the motion of its dependent; these three never pull by themselves.
inline constexpr int32_t kDragCodeSelfMoving = 5;  // the object moves by itself
inline constexpr int32_t kDragCodeNever = 6;       // never queued by the planner
inline constexpr int32_t kDragCodeNoMotion = 7;    // the link carries no motion

// Flags of planned objects, in the order list and in the move plan.
inline constexpr uint16_t kPlanFollower = 0x01;      // reached as a follower
inline constexpr uint16_t kPlanWithGroup = 0x02;     // moves with its group
inline constexpr uint16_t kPlanFree = 0x04;          // a given the drag moves directly
inline constexpr uint16_t kPlanDriver = 0x08;        // drives other entries
inline constexpr uint16_t kPlanWhole = 0x10;         // moved as a whole
inline constexpr uint16_t kPlanKeepsShape = 0x20;    // keeps its shape
inline constexpr uint16_t kPlanSelfMoving = 0x40;    // moves by itself
inline constexpr uint16_t kPlanMovingFlags = 0x0E;   // entries of the move plan
inline constexpr uint16_t kPlanCountedFlags = 0x4E;  // entries counted as moving
// What an entry that moves by itself becomes in the move plan.
inline constexpr uint16_t kPlanSelfMovingDriver = kPlanSelfMoving | kPlanDriver | kPlanFree;

// One entry of a move plan. The working bytes belong to the motion code.
struct MovePlanEntry {
  ObjRef object = kNoObject;
  int16_t leader = -1;       // index of the entry that drives this one, -1 for a driver
  uint16_t drivenCount = 0;  // number of entries this one drives
  uint16_t flags = 0;        // kPlan* flags
  uint16_t reserved = 0;
  int32_t differentGroup = 0;  // 1 when the leader is in another group
  uint8_t work[88] = {};
};
static_assert(sizeof(MovePlanEntry) == 104, "move plan entries are 104 bytes");

// The behaviour code of a row for a parent position in a mode; 6 (never
// queued) for an unknown row, mode or position, or a code outside 0..7.
int32_t DragBehaviorCode(int32_t row, int32_t mode, int32_t position);

// Plans a drag of the chain of grabbed objects (linked through
// nextInChain). 1 with both outputs, terminated by a null object; 0 with
// both set to null when no plan exists. The caller frees both arrays with
// FreeMemory. The move plan runs from the last mover back to the first;
// the order list holds every reached object once, parents first.
int32_t PlanDrag(const Sketch& sketch, int32_t mode, GObj* chain, MovePlanEntry** plan,
                 MarkedObject** order);
// The same as a status: 0, or 138 for a drag that cannot be planned.
Status PlanDragStatus(const Sketch& sketch, int32_t mode, GObj* chain, MovePlanEntry** plan,
                      MarkedObject** order);

// The chain's objects and everything that depends on them (through links
// that carry motion) in sketch order, null-terminated: flags 0x0C mark
// chain objects, 0x01 their dependents. 1 when the list was allocated;
// 0 with *out null. Free the list with FreeMemory.
int32_t CollectMarkedObjects(const Sketch& sketch, GObj* chain, MarkedObject** out);

}  // namespace vel
