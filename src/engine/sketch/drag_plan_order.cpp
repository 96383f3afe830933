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
  // The order is the one a walk round the processing order as a ring gives,
  // taking out each object once none of its parents is still waiting in it:
  // an object leaves on the first lap by which every waiting parent has
  // left, on an earlier lap or earlier on the same one. That lap comes from
  // counts of unfinished parents, in time linear in the objects and their
  // parent links, and the list is then sorted by lap and place. A parent
  // cycle leaves some count above zero: no order can satisfy it.
  int32_t count = 0;
  for (PlanRecord* rec = RecordAt(orderHead_); rec != nullptr; rec = RecordAt(rec->orderNext)) {
    if (++count > recordCount_) return nullptr;  // the links loop
  }
  const size_t n = static_cast<size_t>(count);
  const size_t records = static_cast<size_t>(recordCount_) + 1;
  // Place by record number; per place the record number, the count of
  // waiting parents, the lap and the ready queue; the first child link per
  // place (two more at the end, for the sort by lap) and then the child
  // links themselves.
  auto* scratch =
      static_cast<int32_t*>(AllocWithReserve(sizeof(int32_t) * (records + 5 * n + 2), kAllocZero));
  if (scratch == nullptr) return nullptr;
  int32_t* placeOf = scratch;
  int32_t* numberAt = placeOf + records;
  int32_t* waiting = numberAt + n;
  int32_t* lap = waiting + n;
  int32_t* queue = lap + n;
  int32_t* firstChild = queue + n;
  int32_t* children = nullptr;
  MarkedObject* out = nullptr;
  auto fail = [&]() -> MarkedObject* {
    FreeMemory(children);
    FreeMemory(scratch);
    FreeMemory(out);
    return nullptr;
  };
  for (size_t i = 0; i < records; ++i) placeOf[i] = -1;
  int32_t placed = 0;
  for (int32_t number = orderHead_; placed < count; ++placed) {
    PlanRecord* rec = RecordAt(number);
    if (rec == nullptr || sketch_.At(rec->object) == nullptr) return fail();
    numberAt[placed] = number;
    placeOf[number] = placed;
    number = rec->orderNext;
  }
  // The place of the parent that holds an object back (one still waiting
  // in the order), -1 for a parent that does not, or -2 for one that
  // waits outside the order and so never leaves.
  auto waitingPlace = [&](const GObj* parent) -> int32_t {
    const PlanRecord* prec = RecordOf(parent);
    if (prec == nullptr || prec->flags == kPlanSelfMoving || prec->orderNext == -1 ||
        (prec->state & kStateOutput) != 0) {
      return -1;
    }
    const int32_t place = placeOf[parent->marks];
    return place >= 0 ? place : -2;
  };
  // Count the links: firstChild[p + 1] holds p's child count for now.
  size_t links = 0;
  for (int32_t place = 0; place < count; ++place) {
    const GObj* obj = sketch_.At(RecordAt(numberAt[place])->object);
    const int32_t parents = ParentCount(sketch_, obj);
    for (int32_t i = 0; i < parents; ++i) {
      const int32_t from = waitingPlace(ParentAt(sketch_, obj, i));
      if (from == -2) return fail();
      if (from < 0) continue;
      ++waiting[place];
      ++firstChild[from + 1];
      ++links;
    }
  }
  for (int32_t place = 0; place < count; ++place) firstChild[place + 1] += firstChild[place];
  children = static_cast<int32_t*>(
      AllocWithReserve(sizeof(int32_t) * (links > 0 ? links : 1), kAllocZero));
  if (children == nullptr) return fail();
  // Fill each parent's links, using the queue as its next free slot.
  for (int32_t place = 0; place < count; ++place) queue[place] = firstChild[place];
  for (int32_t place = 0; place < count; ++place) {
    const GObj* obj = sketch_.At(RecordAt(numberAt[place])->object);
    const int32_t parents = ParentCount(sketch_, obj);
    for (int32_t i = 0; i < parents; ++i) {
      const int32_t from = waitingPlace(ParentAt(sketch_, obj, i));
      if (from >= 0) children[queue[from]++] = place;
    }
  }
  // Leave in an order of parents first, finding each object's lap.
  int32_t head = 0;
  int32_t tail = 0;
  for (int32_t place = 0; place < count; ++place) {
    if (waiting[place] == 0) queue[tail++] = place;
  }
  int32_t lastLap = 0;
  while (head < tail) {
    const int32_t from = queue[head++];
    for (int32_t k = firstChild[from]; k < firstChild[from + 1]; ++k) {
      const int32_t child = children[k];
      // A parent later in the ring is passed before the child's own turn
      // comes again only on the next lap.
      const int32_t reach = lap[from] + (from > child ? 1 : 0);
      if (reach > lap[child]) lap[child] = reach;
      if (--waiting[child] == 0) queue[tail++] = child;
    }
    if (lap[from] > lastLap) lastLap = lap[from];
  }
  if (tail != count) return fail();

  const size_t bytes = sizeof(MarkedObject) * (n + 1);
  out = static_cast<MarkedObject*>(AllocWithReserve(bytes, kAllocZero));
  if (out == nullptr) return fail();
  for (size_t i = 0; i <= n; ++i) new (&out[i]) MarkedObject{nullptr, 0};
  // Sort by lap, keeping ring order within a lap: the queue now holds the
  // first output index of each lap.
  int32_t* lapStart = queue;  // lastLap + 2 <= count + 1 entries, over the first child links
  for (int32_t l = 0; l <= lastLap + 1; ++l) lapStart[l] = 0;
  for (int32_t place = 0; place < count; ++place) ++lapStart[lap[place] + 1];
  for (int32_t l = 0; l < lastLap; ++l) lapStart[l + 1] += lapStart[l];
  int32_t moving = 0;
  for (int32_t place = 0; place < count; ++place) {
    PlanRecord* rec = RecordAt(numberAt[place]);
    MarkedObject& item = out[lapStart[lap[place]]++];
    item.object = sketch_.At(rec->object);
    item.flags = rec->flags;
    if ((rec->flags & kPlanCountedFlags) != 0) ++moving;
    rec->state |= kStateOutput;
    // Out of the order; orderNext stays off -1, so the record counts as
    // processed.
    rec->orderNext = 0;
    rec->orderPrev = 0;
  }
  orderHead_ = 0;
  orderTail_ = 0;
  FreeMemory(children);
  FreeMemory(scratch);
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
