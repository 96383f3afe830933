// The outputs of a drag plan: the order list (every reached object once,
// parents first) and the move plan (the movers, each driven by a leader
// that depends on it, from the last mover back to the first).
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/drag_planner.h"

namespace vel {
namespace {

bool HasParent(const Sketch& sketch, const GObj* obj, const GObj* parent) {
  const int32_t count = ParentCount(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    if (ParentAt(sketch, obj, i) == parent) return true;
  }
  return false;
}

}  // namespace

MarkedObject* DragPlanner::OrderPlannedObjects(int32_t* movingCount) {
  if (movingCount != nullptr) *movingCount = 0;
  const size_t bytes = sizeof(MarkedObject) * (static_cast<size_t>(recordCount_) + 1);
  auto* out = static_cast<MarkedObject*>(AllocWithReserve(bytes, kAllocZero));
  if (out == nullptr) return nullptr;
  for (int32_t i = 0; i <= recordCount_; ++i) new (&out[i]) MarkedObject{nullptr, 0};

  // The processing order is walked as a ring: an object leaves it once none
  // of its parents is still waiting in it. A full lap without progress means
  // a parent cycle, which no order can satisfy.
  int32_t remaining = 0;
  for (PlanRecord* rec = RecordAt(orderHead_); rec != nullptr; rec = RecordAt(rec->orderNext)) {
    if (++remaining > recordCount_) break;
  }
  int32_t written = 0;
  int32_t moving = 0;
  int32_t current = orderHead_;
  int32_t idle = 0;
  while (remaining > 0) {
    PlanRecord* rec = RecordAt(current);
    if (rec == nullptr) {
      FreeMemory(out);
      return nullptr;
    }
    GObj* obj = sketch_.At(rec->object);
    bool ready = obj != nullptr;
    for (int32_t i = 0; ready && i < ParentCount(sketch_, obj); ++i) {
      const PlanRecord* prec = RecordOf(ParentAt(sketch_, obj, i));
      ready = prec == nullptr || prec->flags == kPlanSelfMoving || prec->orderNext == -1 ||
              (prec->state & kStateOutput) != 0;
    }
    if (!ready) {
      if (obj == nullptr || ++idle > remaining) {
        FreeMemory(out);
        return nullptr;
      }
      current = rec->orderNext != 0 ? rec->orderNext : orderHead_;
      continue;
    }
    idle = 0;
    out[written].object = obj;
    out[written].flags = rec->flags;
    ++written;
    if ((rec->flags & kPlanCountedFlags) != 0) ++moving;
    rec->state |= kStateOutput;
    // Leave the ring; orderNext stays off -1, so the record counts as processed.
    const int32_t after = rec->orderNext;
    if (PlanRecord* prev = RecordAt(rec->orderPrev)) {
      prev->orderNext = after;
    } else {
      orderHead_ = after;
    }
    if (PlanRecord* nextRec = RecordAt(after)) {
      nextRec->orderPrev = rec->orderPrev;
    } else {
      orderTail_ = rec->orderPrev;
    }
    rec->orderNext = 0;
    rec->orderPrev = 0;
    current = after != 0 ? after : orderHead_;
    --remaining;
  }
  if (movingCount != nullptr) *movingCount = moving;
  return out;
}

MovePlanEntry* DragPlanner::BuildMovePlan(MarkedObject* order, int32_t movingCount) {
  if (order == nullptr || movingCount <= 0) return nullptr;
  // Find the last mover; objects that move by themselves become plain
  // drivers, whatever else planning marked on them.
  int32_t last = -1;
  int32_t found = 0;
  for (int32_t i = 0; order[i].object != nullptr && found < movingCount; ++i) {
    if ((order[i].flags & kPlanSelfMoving) != 0) order[i].flags = kPlanSelfMovingDriver;
    if ((order[i].flags & kPlanMovingFlags) != 0) {
      ++found;
      last = i;
    }
  }
  if (found == 0 || found > 32767) return nullptr;
  const size_t bytes = sizeof(MovePlanEntry) * (static_cast<size_t>(found) + 1);
  auto* plan = static_cast<MovePlanEntry*>(AllocWithReserve(bytes, kAllocZero));
  if (plan == nullptr) return nullptr;
  for (int32_t i = 0; i <= found; ++i) new (&plan[i]) MovePlanEntry();
  plan[found].object = kNoObject;

  int32_t count = 0;
  for (int32_t i = last; i >= 0; --i) {
    const MarkedObject& item = order[i];
    if ((item.flags & kPlanMovingFlags) == 0) continue;
    MovePlanEntry& entry = plan[count];
    entry.object = item.object->self;
    entry.flags = item.flags;
    if ((item.flags & kPlanDriver) == 0) {
      // The nearest later mover built on this one drives it.
      int32_t leader = -1;
      for (int32_t j = count - 1; j >= 0 && leader < 0; --j) {
        const GObj* candidate = sketch_.At(plan[j].object);
        if (candidate != nullptr && (plan[j].flags & kPlanSelfMoving) == 0 &&
            HasParent(sketch_, candidate, item.object)) {
          leader = j;
        }
      }
      if (leader < 0) {
        FreeMemory(plan);
        return nullptr;
      }
      entry.leader = static_cast<int16_t>(leader);
      ++plan[leader].drivenCount;
      const PlanRecord* own = RecordOf(item.object);
      const PlanRecord* lead = RecordOf(sketch_.At(plan[leader].object));
      const int32_t ownGroup = own != nullptr ? own->group : 0;
      const int32_t leadGroup = lead != nullptr ? lead->group : 0;
      entry.differentGroup = ownGroup != leadGroup ? 1 : 0;
    }
    ++count;
  }
  PruneMovePlan(plan, &count);
  plan[count] = MovePlanEntry();
  plan[count].object = kNoObject;
  if (count == 0) {
    // Nothing is left to move: the drag cannot be planned.
    FreeMemory(plan);
    return nullptr;
  }
  return plan;
}

void PruneMovePlan(MovePlanEntry* plan, int32_t* count) {
  if (plan == nullptr || count == nullptr || *count <= 0) return;
  int32_t i = 0;
  while (i < *count) {
    MovePlanEntry& entry = plan[i];
    if (entry.drivenCount != 0 || (entry.flags & kPlanFree) != 0) {
      ++i;
      continue;
    }
    const int32_t leader = entry.leader;
    std::memmove(&plan[i], &plan[i + 1],
                 sizeof(MovePlanEntry) * static_cast<size_t>(*count - i - 1));
    --*count;
    for (int32_t k = i; k < *count; ++k) {
      if (plan[k].leader > i) {
        --plan[k].leader;
      } else if (plan[k].leader == i) {
        // Only a malformed plan leads from an entry that drives nothing.
        plan[k].leader = -1;
      }
    }
    if (leader >= 0 && leader < i) {
      if (plan[leader].drivenCount > 0) --plan[leader].drivenCount;
      i = leader;  // the leader may now drive nothing
    }
  }
}

}  // namespace vel
