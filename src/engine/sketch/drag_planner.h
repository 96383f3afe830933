#pragma once
// The working state of one drag planning: a plan record per reached object
// (found through the object's `marks` field), the work queue, the
// processing order and the registry of identical-construction groups.
// PlanDrag (drag_plan.h) is the one entry point; the steps are exposed for
// tests.
#include <cstdint>
#include <vector>

#include "engine/memory/paged_array.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"

namespace vel {

// Actions a queued object must take.
enum PlanAction : uint16_t {
  kActionNone = 0,
  kActionMove = 1,
  kActionMoveWithGroup = 2,
  kActionFollow = 3,
  kActionWhole = 4,
  kActionGrabbed = 5,
};

// Plan record state bits.
inline constexpr uint16_t kStateDependentsQueued = 0x1;
inline constexpr uint16_t kStateOutput = 0x2;
inline constexpr uint16_t kStateGroupLeader = 0x4;

// Record links are record numbers (1-based); 0 ends a list and -1 marks a
// record that is not in the processing order yet.
struct PlanRecord {
  ObjRef object = kNoObject;
  int32_t orderNext = -1;
  int32_t orderPrev = 0;
  int32_t queueNext = 0;
  int32_t queuePrev = 0;
  ObjRef claimer = kNoObject;
  int16_t group = 0;
  uint16_t pendingAction = kActionNone;
  uint16_t flags = 0;
  uint16_t state = 0;
};

// Census of an object's parents by behaviour code 0 to 4: 0 none with the
// code, 1 all unplanned or moving by themselves, 3 all planned, 2 mixed.
struct ParentCensus {
  int32_t counter[5] = {};
  bool untied = false;
};

inline constexpr int32_t kRecordsPerBlock = 64;
// Group numbers are 16-bit.
inline constexpr int32_t kMaxGroupNumber = 32767;

class DragPlanner {
 public:
  // Plans over the objects of the sketch given.
  DragPlanner(const Sketch& sketch, int32_t mode) : sketch_(sketch), mode_(mode) {}
  ~DragPlanner() { ReleasePlanStorage(); }
  DragPlanner(const DragPlanner&) = delete;
  DragPlanner& operator=(const DragPlanner&) = delete;

  // Creates the record and group arrays; false when memory runs out.
  bool Begin();
  // Queues the grabbed chain and works the queue; false on failure.
  bool Plan(GObj* chain);
  // Releases everything and clears the marks of every object that got a
  // record. Safe to call twice.
  void ReleasePlanStorage();

  // The object's record, or null (a stale `marks` value is never trusted).
  PlanRecord* RecordOf(const GObj* obj) {
    if (obj == nullptr || obj->marks == 0 || obj->marks > static_cast<uint32_t>(recordCount_)) {
      return nullptr;
    }
    PlanRecord* rec = RecordAt(static_cast<int32_t>(obj->marks));
    return rec != nullptr && rec->object == obj->self ? rec : nullptr;
  }
  PlanRecord* PlanRecordNew(GObj* obj);
  bool EnqueuePlanAction(int32_t action, GObj* obj, GObj* from, int32_t group);
  bool EnqueueParents(GObj* obj, uint32_t codeMask, int32_t action, int32_t group,
                      bool allowUnplanned);
  ParentCensus CountParentBehaviours(GObj* obj);
  bool RunPlanAction(GObj* obj, int32_t action);
  bool PropagateToDependents(GObj* obj);
  // The group number, 1 and up; 0 when the registry cannot grow.
  int32_t FindIdenticalConstructionGroup(GObj* obj);

  // The order list (null on failure) and the number of its entries that
  // move (flags 0x4E).
  MarkedObject* OrderPlannedObjects(int32_t* movingCount);
  // The move plan from an order list, or null when some mover has no
  // leader, nothing moves, or memory runs out. Rewrites the flags of
  // entries that move by themselves into drivers.
  MovePlanEntry* BuildMovePlan(MarkedObject* order, int32_t movingCount);

  int32_t mode() const { return mode_; }
  int32_t recordCount() const { return recordCount_; }

 private:
  // Looked up for every parent and dependent link the planning follows:
  // straight through the blocks' addresses.
  PlanRecord* RecordAt(int32_t number) {
    if (number < 1 || number > recordCount_) return nullptr;
    const auto index = static_cast<size_t>(number - 1);
    return blockAddresses_[index / kRecordsPerBlock] + index % kRecordsPerBlock;
  }
  int32_t NumberOf(const PlanRecord* rec) const;
  int32_t Code(const GObj* obj, int32_t position) const;
  void AppendToQueue(PlanRecord* rec);
  PlanRecord* TakeQueueHead();
  void AppendToOrder(PlanRecord* rec);
  bool MoveAction(GObj* obj, PlanRecord* rec, const ParentCensus& census);
  bool GroupAction(GObj* obj, PlanRecord* rec, const ParentCensus& census);
  bool FollowAction(GObj* obj, PlanRecord* rec, const ParentCensus& census);
  bool WholeAction(GObj* obj, PlanRecord* rec, const ParentCensus& census);
  bool ShapeStep(GObj* obj, PlanRecord* rec, const ParentCensus& census);
  bool IsPlanned(const GObj* obj);
  int32_t PropagationCode(const GObj* dependent, const GObj* obj) const;

  const Sketch& sketch_;
  int32_t mode_;
  PagedArray* blocks_ = nullptr;  // addresses of the record blocks
  // The same addresses, in order, for the lookups.
  std::vector<PlanRecord*> blockAddresses_;
  PagedArray* groups_ = nullptr;  // group number -> registered object
  int32_t recordCount_ = 0;
  int32_t groupCount_ = 0;
  int32_t queueHead_ = 0;
  int32_t queueTail_ = 0;
  int32_t orderHead_ = 0;
  int32_t orderTail_ = 0;
};

// Removes entries that drive nothing and are not free givens, repeatedly,
// keeping the leader indexes and driven counts right. count is updated.
void PruneMovePlan(MovePlanEntry* plan, int32_t* count);

}  // namespace vel
