// Entry point of drag planning: plan, order, build the move plan, and leave
// nothing attached to the objects whatever the outcome.
#include "engine/sketch/drag_plan.h"

#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/drag_planner.h"
#include "engine/sketch/sketch.h"

namespace vel {

int32_t DragBehaviorCode(int32_t row, int32_t mode, int32_t position) {
  const ConstraintDesc* desc = GetConstraint(row);
  if (desc == nullptr || mode < 0 || mode >= kDragModeCount || position < 0) return kDragCodeNever;
  // Each mode has five codes in a row, so mode 1 with position 6 reads index 1 * 5 + 4 = 9.
  const int32_t code = desc->dragBehavior[mode * 5 + (position < 4 ? position : 4)];
  // Keeps the result within 0 to 7, which the planner relies on when it shifts a mask bit by the
  // code.
  return code >= 0 && code <= kDragCodeNoMotion ? code : kDragCodeNever;
}

int32_t PlanDrag(const Sketch& sketch, int32_t mode, GObj* chain, MovePlanEntry** plan,
                 MarkedObject** order) {
  // Cleared before the arguments are checked, so even a refused call leaves null in whichever
  // output it was given.
  if (plan != nullptr) *plan = nullptr;
  if (order != nullptr) *order = nullptr;
  if (plan == nullptr || order == nullptr || mode < 0 || mode >= kDragModeCount) return 0;
  DragPlanner planner(sketch, mode);
  if (!planner.Begin() || !planner.Plan(chain)) return 0;
  int32_t moving = 0;
  MarkedObject* list = planner.OrderPlannedObjects(&moving);
  if (list == nullptr) return 0;
  // This also rewrites flags in the list: objects that move by themselves come back in the order
  // list as kPlanSelfMovingDriver. On failure the list is still owned here and must be freed.
  MovePlanEntry* entries = planner.BuildMovePlan(list, moving);
  if (entries == nullptr) {
    FreeMemory(list);
    return 0;
  }
  *plan = entries;
  *order = list;
  return 1;
}

Status PlanDragStatus(const Sketch& sketch, int32_t mode, GObj* chain, MovePlanEntry** plan,
                      MarkedObject** order) {
  return PlanDrag(sketch, mode, chain, plan, order) != 0 ? kStatusOk : kStatusCannotPlanDrag;
}

}  // namespace vel
