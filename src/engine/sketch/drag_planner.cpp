// The planning walk: grabbed objects are queued, and each object taken from
// the queue decides from its parents' behaviour codes and their plans
// whether it is a given that moves, moves with a group of identical
// constructions, follows, or moves as a whole, queueing parents and
// dependents as it goes.
#include "engine/sketch/drag_planner.h"

#include <cstddef>
#include <new>

#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Merge bits of the actions, indexed by action code.
constexpr uint32_t kActionBits[8] = {0, 8, 2, 1, 16, 0, 0, 0};

// Turns a behaviour code into a mask bit for EnqueueParents; codes come from DragBehaviorCode and
// so stay within 0 to 7.
constexpr uint32_t Bit(int32_t code) {
  return 1u << code;
}

// Locus rows whose last parent is the traced object again and is left out
// of the census.
bool CensusLeavesOutLastParent(ConstraintRow row) {
  return row == ConstraintRow::Locus || row == ConstraintRow::ValueLocus ||
         row == ConstraintRow::TransformLocus;
}

// Takes a census counter, where 2 and 3 both mean that at least one parent with the code is in the
// plan.
bool InMixedOrPlanned(int32_t counter) {
  return counter == 2 || counter == 3;
}

bool IsFreeCalculation(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Calculation && RowOf(*obj) == ConstraintRow::Free;
}

}  // namespace

// Must succeed before Plan, which refuses to run without both arrays. One holds the addresses of
// the record blocks, the other one representative object per group number.
bool DragPlanner::Begin() {
  blocks_ = PagedArray::Create(8, static_cast<int32_t>(sizeof(void*)), 16, kAllocZero);
  groups_ = PagedArray::Create(50, static_cast<int32_t>(sizeof(ObjRef)), 50, kAllocZero);
  return blocks_ != nullptr && groups_ != nullptr;
}

// Takes the record numbers off the objects first, because the records that name those objects are
// gone once the blocks are freed.
void DragPlanner::ReleasePlanStorage() {
  for (int32_t n = 1; n <= recordCount_; ++n) {
    PlanRecord* rec = RecordAt(n);
    if (rec == nullptr) continue;
    GObj* obj = sketch_.At(rec->object);
    // Clears the mark only while it still holds this record's number, so a value put there by
    // someone else stays.
    if (obj != nullptr && obj->marks == static_cast<uint32_t>(n)) obj->marks = 0;
  }
  if (blocks_ != nullptr) {
    // Rounded up, so that a partly filled last block is freed too.
    const int32_t blockCount = (recordCount_ + kRecordsPerBlock - 1) / kRecordsPerBlock;
    for (int32_t b = 0; b < blockCount; ++b) {
      auto* slot = static_cast<void**>(PagedArray::At(b, blocks_));
      if (slot != nullptr) {
        FreeMemory(*slot);
        *slot = nullptr;
      }
    }
  }
  blockAddresses_.clear();
  PagedArray::Free(blocks_);
  PagedArray::Free(groups_);
  blocks_ = nullptr;
  groups_ = nullptr;
  recordCount_ = 0;
  groupCount_ = 0;
  queueHead_ = queueTail_ = 0;
  orderHead_ = orderTail_ = 0;
}

// A record does not hold its own number; it is read back from the object's marks. The marks must
// therefore stay untouched while a plan is being made. 0 means no record.
int32_t DragPlanner::NumberOf(const PlanRecord* rec) const {
  if (rec == nullptr) return 0;
  GObj* obj = sketch_.At(rec->object);
  return obj == nullptr ? 0 : static_cast<int32_t>(obj->marks);
}

// Creates the record of an object that has none yet and ties the two together through obj->marks.
// Numbers start at 1, leaving 0 free to mean none in marks and in the list links. Records live in
// blocks of fixed size, so their addresses hold while more are added.
PlanRecord* DragPlanner::PlanRecordNew(GObj* obj) {
  if (obj == nullptr || blocks_ == nullptr || recordCount_ >= (1 << 30)) return nullptr;
  const int32_t index = recordCount_;
  if (index % kRecordsPerBlock == 0) {
    auto* slot = static_cast<void**>(PagedArray::At(index / kRecordsPerBlock, blocks_));
    if (slot == nullptr) return nullptr;
    auto* block = static_cast<PlanRecord*>(
        AllocWithReserve(sizeof(PlanRecord) * kRecordsPerBlock, kAllocZero));
    if (block == nullptr) return nullptr;
    try {
      // The address is noted before the slot takes the block over; if that throws, nothing else
      // owns the block and it is freed here.
      blockAddresses_.push_back(block);
    } catch (const std::bad_alloc&) {
      FreeMemory(block);
      return nullptr;
    }
    *slot = block;
  }
  ++recordCount_;
  PlanRecord* rec = RecordAt(recordCount_);
  if (rec == nullptr) {
    --recordCount_;
    return nullptr;
  }
  // Zeroed memory alone would not do: orderNext has to start at -1, the sign of a record not yet
  // processed, while 0 means the end of the order.
  new (rec) PlanRecord();
  rec->object = obj->self;
  obj->marks = static_cast<uint32_t>(recordCount_);
  return rec;
}

int32_t DragPlanner::Code(const GObj* obj, int32_t position) const {
  return DragBehaviorCode(obj->row, mode_, position);
}

// Links are record numbers, with 0 at both ends. The caller must make sure the record is not
// queued already, which EnqueuePlanAction tells from its pendingAction.
void DragPlanner::AppendToQueue(PlanRecord* rec) {
  const int32_t n = NumberOf(rec);
  rec->queueNext = 0;
  rec->queuePrev = queueTail_;
  if (PlanRecord* tail = RecordAt(queueTail_)) {
    tail->queueNext = n;
  } else {
    queueHead_ = n;
  }
  queueTail_ = n;
}

PlanRecord* DragPlanner::TakeQueueHead() {
  PlanRecord* rec = RecordAt(queueHead_);
  if (rec == nullptr) {
    queueHead_ = queueTail_ = 0;
    return nullptr;
  }
  queueHead_ = rec->queueNext;
  if (PlanRecord* next = RecordAt(queueHead_)) {
    next->queuePrev = 0;
  } else {
    queueTail_ = 0;
  }
  // Cleared so that the record can be queued again later; an object may be processed more than
  // once.
  rec->queueNext = rec->queuePrev = 0;
  return rec;
}

// Setting orderNext to 0 or a number also takes it off -1, which is how RunPlanAction knows not to
// append the record a second time.
void DragPlanner::AppendToOrder(PlanRecord* rec) {
  const int32_t n = NumberOf(rec);
  rec->orderNext = 0;
  rec->orderPrev = orderTail_;
  if (PlanRecord* tail = RecordAt(orderTail_)) {
    tail->orderNext = n;
  } else {
    orderHead_ = n;
  }
  orderTail_ = n;
}

// Asks for an action on an object. An object waits in the queue at most once, so a second request
// is merged into the one still pending. A group of -1 means no opinion on the group. False means
// failure (a bad argument or no memory) and ends the plan; true may also mean that nothing had to
// change.
bool DragPlanner::EnqueuePlanAction(int32_t action, GObj* obj, GObj* from, int32_t group) {
  if (obj == nullptr || action <= kActionNone || action > kActionGrabbed) return false;
  PlanRecord* rec = RecordOf(obj);
  if (rec == nullptr) {
    rec = PlanRecordNew(obj);
    if (rec == nullptr) return false;
    if (action == kActionGrabbed) {
      const int32_t own = Code(obj, 0);
      // Such an object keeps the grabbed action, for which RunPlanAction does no more than put it
      // in the order. With kPlanSelfMoving as its sole flag it passes nothing on to dependents and
      // counts as unplanned in a census. Other grabbed objects start as an ordinary move.
      if (own == kDragCodeSelfMoving || own == kDragCodeNoMotion) {
        rec->flags = kPlanSelfMoving;
      } else {
        action = kActionMove;
      }
    }
  }
  const int32_t pending = rec->pendingAction;
  // A grabbed action still waiting gives way to the new request without a merge. The record is in
  // the queue already, so it is not appended again.
  if (pending == kActionGrabbed) {
    rec->pendingAction = static_cast<uint16_t>(action);
    rec->group = static_cast<int16_t>(group);
    return true;
  }
  if (pending == action && rec->group == group) return true;
  // A driver has been settled as a given that the drag moves, so moving it again would add
  // nothing.
  if (action == kActionMove && (rec->flags & kPlanDriver) != 0) return true;
  // No pending action means not in the queue: Plan clears the action as it takes a record out, and
  // this is the one place that appends.
  if (pending == kActionNone) {
    AppendToQueue(rec);
    rec->pendingAction = static_cast<uint16_t>(action);
    if (group >= 0) rec->group = static_cast<int16_t>(group);
    return true;
  }
  int32_t result = action;
  if (action == kActionFollow && (rec->flags & kPlanWithGroup) != 0) {
    const PlanRecord* fromRec = RecordOf(from);
    if (fromRec != nullptr && fromRec->group == rec->group) {
      // A follower of a parent moving in its own group moves with the group.
      if ((fromRec->flags & kPlanWithGroup) != 0) return true;
      if ((rec->flags & kPlanDriver) == 0) result = kActionMoveWithGroup;
    }
  }
  // Action codes 1, 2 and 3 carry bits 8, 2 and 1. Codes 2 and 3 together give 3, a motion with
  // the group if the groups agree; with another group they fall through to the whole motion. Codes
  // 1 and 3 give 9, which is a whole motion whatever the group.
  const uint32_t bits = kActionBits[pending & 7] | kActionBits[result & 7];
  if (bits == 3 && (group == -1 || group == rec->group)) {
    result = kActionMoveWithGroup;
  } else if ((bits & 1) != 0 && (bits & (2 | 8)) != 0) {
    // Following and moving at once: only a rigid motion satisfies both.
    result = kActionWhole;
    group = 0;
  }
  // Apart from the grabbed case above, a pending action is not replaced by one with a lower code,
  // and the group sent with the lower one is dropped as well.
  if (result < pending) return true;
  rec->pendingAction = static_cast<uint16_t>(result);
  if (group >= 0) rec->group = static_cast<int16_t>(group);
  return true;
}

// Requests the action for each parent whose behaviour code is in codeMask, from the last parent to
// the first. allowUnplanned matters for codes 4 and 5 alone: without it, parents with those codes
// are left out unless they already have a record. Parents with codes 0 to 3 are brought into the
// plan either way. False means a failure, not that no parent matched.
bool DragPlanner::EnqueueParents(GObj* obj, uint32_t codeMask, int32_t action, int32_t group,
                                 bool allowUnplanned) {
  for (int32_t i = ParentCount(sketch_, obj) - 1; i >= 0; --i) {
    GObj* parent = ParentAt(sketch_, obj, i);
    if (parent == nullptr) continue;
    const int32_t code = Code(obj, i);
    if ((codeMask & Bit(code)) == 0) continue;
    const bool planned = RecordOf(parent) != nullptr;
    if (code == kDragCodeSelfMoving) {
      // Values are never dragged through: a parameter never, another
      // calculation only when the plan already moves it.
      if (ClassOf(parent) == ObjectClass::Calculation &&
          (RowOf(*parent) == ConstraintRow::Free || !planned)) {
        continue;
      }
      // A calculation keeps its shape trivially (its values count for
      // nothing in the census); it must not pull in the measurements it
      // reads, or through them the points they measure.
      if (!planned && (!allowUnplanned || ClassOf(obj) == ObjectClass::Calculation)) continue;
    }
    if (code == 4 && !planned && !allowUnplanned) continue;
    // Notes who pulls the parent into group motion, creating its record early to have a place for
    // it. A later claim replaces an earlier one. The census checks the claimer of code 1 parents,
    // and WholeAction uses it to find the object that must become whole too.
    if (action == kActionMoveWithGroup) {
      PlanRecord* prec = RecordOf(parent);
      if (prec == nullptr) prec = PlanRecordNew(parent);
      if (prec == nullptr) return false;
      prec->claimer = obj->self;
    }
    if (!EnqueuePlanAction(action, parent, nullptr, group)) return false;
  }
  return true;
}

// Sums up, for each of the codes 0 to 4, whether the parents with that code are in the plan, and
// whether the planned ones move in step with this object. The actions choose their case from this
// summary.
ParentCensus DragPlanner::CountParentBehaviours(GObj* obj) {
  ParentCensus census;
  const PlanRecord* rec = RecordOf(obj);
  const int32_t ownGroup = rec != nullptr ? rec->group : 0;
  int32_t count = ParentCount(sketch_, obj);
  if (CensusLeavesOutLastParent(RowOf(*obj)) && count > 0) --count;
  bool planned[5] = {};
  bool unplanned[5] = {};
  for (int32_t i = 0; i < count; ++i) {
    GObj* parent = ParentAt(sketch_, obj, i);
    if (parent == nullptr) continue;
    const int32_t code = Code(obj, i);
    if (code < 0 || code > 4) continue;
    const PlanRecord* prec = RecordOf(parent);
    // A parent that merely moves by itself counts as unplanned. The test is for equality, so once
    // such a parent also becomes a follower it counts as planned.
    if (prec == nullptr || prec->flags == kPlanSelfMoving) {
      unplanned[code] = true;
      continue;
    }
    planned[code] = true;
    // What ties a planned parent depends on its code: under code 1 it must be claimed by this
    // object, under codes 0, 2 and 3 it must share the group, and code 4 is not checked.
    bool tied = true;
    if (code == 1) {
      tied = prec->claimer == obj->self;
    } else if (code != 4) {
      tied = prec->group == ownGroup;
    }
    if (!tied) census.untied = true;
  }
  for (int32_t c = 0; c < 5; ++c) {
    // 0 means no parent with the code, 1 that all are outside the plan, 2 some in and some out, 3
    // all in it. A test for 2 or more thus asks whether any is planned.
    census.counter[c] = planned[c] ? (unplanned[c] ? 2 : 3) : (unplanned[c] ? 1 : 0);
  }
  return census;
}

// Queues the parents that must move for the object to keep its shape, leaving their groups as they
// are. With counters {0, 0, 3, 1, 0} the mask takes codes 0, 1, 2, 3 and 5, so the unplanned code
// 3 parents are pulled in; since c[3] is 1 the object does not get kPlanKeepsShape, and unplanned
// code 5 parents stay out.
bool DragPlanner::ShapeStep(GObj* obj, PlanRecord* rec, const ParentCensus& census) {
  const int32_t* c = census.counter;
  uint32_t mask = Bit(0) | Bit(kDragCodeSelfMoving);
  if (c[2] > 1) mask |= Bit(1) | Bit(2) | Bit(3);
  if ((c[1] > 1 && census.untied) || c[3] > 1) mask |= Bit(1) | Bit(3);
  if (c[4] > 1) mask |= Bit(1) | Bit(3) | Bit(4);
  const bool keepsShape = c[2] != 1 && c[4] != 1 && c[4] != 2 && c[3] != 1;
  if (keepsShape) rec->flags |= kPlanKeepsShape;
  return EnqueueParents(obj, mask, kActionMove, -1, keepsShape);
}

// Makes the object move as a whole in group 0. If another object had claimed it for group motion,
// that one can no longer count on the group and is made whole first, while the claimer is still
// known.
bool DragPlanner::WholeAction(GObj* obj, PlanRecord* rec, const ParentCensus& census) {
  if ((rec->flags & kPlanWithGroup) != 0 && rec->claimer != kNoObject) {
    GObj* claimer = sketch_.At(rec->claimer);
    if (claimer != nullptr && !EnqueuePlanAction(kActionWhole, claimer, nullptr, 0)) return false;
  }
  rec->group = 0;
  rec->claimer = kNoObject;
  // An assignment, not an addition: the group, driver, free and follower marks are all dropped,
  // and just kPlanSelfMoving survives.
  rec->flags = static_cast<uint16_t>(kPlanWhole | (rec->flags & kPlanSelfMoving));
  if (!EnqueueParents(obj, Bit(0) | Bit(kDragCodeSelfMoving), kActionMove, 0, false)) {
    return false;
  }
  return ShapeStep(obj, rec, census);
}

// Settles whether the object is a given that the drag moves itself or must move as a whole. It
// becomes whole when it is self-moving at position 0, has a code 0 parent, has a planned parent
// with code 2, 3 or 4, or has a planned code 1 parent that it did not claim.
bool DragPlanner::MoveAction(GObj* obj, PlanRecord* rec, const ParentCensus& census) {
  const int32_t* c = census.counter;
  if (Code(obj, 0) == kDragCodeSelfMoving) {
    if (!EnqueueParents(obj, Bit(kDragCodeSelfMoving), kActionMove, 0, false)) return false;
    return WholeAction(obj, rec, census);
  }
  if (c[2] >= 2 || c[3] >= 2 || c[4] >= 2) return WholeAction(obj, rec, census);
  if (c[0] != 0) {
    if (!EnqueueParents(obj, Bit(0), kActionMove, 0, false)) return false;
    return WholeAction(obj, rec, census);
  }
  GObj* first = ParentAt(sketch_, obj, 0);
  PlanRecord* firstRec = RecordOf(first);
  // A fully planned pre-image is accepted if this object claimed it on an earlier visit;
  // processing the object again then does not turn it whole.
  if (c[1] == 2 || (c[1] == 3 && (firstRec == nullptr || firstRec->claimer != obj->self))) {
    return WholeAction(obj, rec, census);
  }
  // A given that the drag moves itself.
  if (rec->claimer != kNoObject) {
    // As a given, the object no longer moves on behalf of its claimer, so the link is cut and the
    // claimer has to move as a whole.
    GObj* claimer = sketch_.At(rec->claimer);
    rec->claimer = kNoObject;
    if (claimer != nullptr && !EnqueuePlanAction(kActionWhole, claimer, nullptr, 0)) return false;
  }
  constexpr uint16_t kGiven = kPlanWhole | kPlanDriver | kPlanWithGroup;
  // An object without parents gets 0x10 + 0x08 + 0x02 + 0x20 = 0x3A here, and kPlanFree below
  // makes it 0x3E.
  rec->flags = (c[2] == 0 && c[3] == 0 && c[4] == 0) ? (kGiven | kPlanKeepsShape) : kGiven;
  rec->group = 0;
  if (c[1] == 0) {
    if (c[0] == 0) rec->flags |= kPlanFree;
    return true;
  }
  // An image: its pre-image moves with the group of identical images.
  const int32_t group = FindIdenticalConstructionGroup(obj);
  if (group == 0) return false;
  firstRec = RecordOf(first);
  // The pre-image is already in this group from an earlier visit and need not be queued again.
  if (c[1] != 1 && firstRec != nullptr && firstRec->group == group) return true;
  if (first != nullptr) {
    if (firstRec == nullptr) firstRec = PlanRecordNew(first);
    if (firstRec == nullptr) return false;
    // Set before queueing, so that a merge with an action already waiting sees equal groups and
    // does not turn into a whole motion.
    firstRec->group = static_cast<int16_t>(group);
    firstRec->claimer = obj->self;
  }
  return EnqueueParents(obj, Bit(1), kActionMoveWithGroup, group, false);
}

// Moves the object along with its group for as long as its parents allow it. Depending on the
// census it is moved directly, falls back to a whole motion, or hands the group motion on to its
// parents.
bool DragPlanner::GroupAction(GObj* obj, PlanRecord* rec, const ParentCensus& census) {
  const int32_t* c = census.counter;
  // Nothing in the plan conflicts with the object and it has no code 0 or 1 parent, so it can take
  // the group's motion itself, or pass it to parents that move by themselves.
  if (!census.untied && c[0] == 0 && c[1] == 0 && c[2] <= 1 && c[3] <= 1 && c[4] <= 1) {
    rec->flags |= kPlanWithGroup;
    if (Code(obj, 0) == kDragCodeSelfMoving) {
      return EnqueueParents(obj, Bit(kDragCodeSelfMoving), kActionMoveWithGroup, rec->group, false);
    }
    rec->flags |= kPlanFree;
    return true;
  }
  if (c[3] >= 2 || (c[2] >= 2 && c[1] != 0) || census.untied) {
    return WholeAction(obj, rec, census);
  }
  const int32_t group = rec->group;
  // Replaces earlier flags. Group 0 is also the group of whole motions, so its members carry
  // kPlanWhole as well and may earn kPlanKeepsShape below.
  rec->flags = group == 0 ? (kPlanWhole | kPlanWithGroup) : kPlanWithGroup;
  if (!EnqueueParents(obj, Bit(0), kActionMoveWithGroup, group, false)) return false;
  if (c[1] == 1) {
    // The code 1 parents join the group of identical images, which differs in general from the
    // object's own group.
    const int32_t imageGroup = FindIdenticalConstructionGroup(obj);
    if (imageGroup == 0) return false;
    if (!EnqueueParents(obj, Bit(1), kActionMoveWithGroup, imageGroup, false)) return false;
    rec->state = kStateGroupLeader;
  }
  // True when no code 4 parent is left outside the plan; one that is would rule out keeping the
  // shape.
  const bool loose = c[4] == 0 || c[4] == 3;
  if (c[2] >= 2) {
    if (!EnqueueParents(obj, Bit(2) | Bit(3), kActionMoveWithGroup, group, false)) return false;
    if (group == 0 && loose) rec->flags |= kPlanKeepsShape;
  } else if (c[3] >= 2) {
    if (!EnqueueParents(obj, Bit(3), kActionMoveWithGroup, group, false)) return false;
    if (group == 0 && loose && c[2] == 0) rec->flags |= kPlanKeepsShape;
  } else if (c[2] == 0 && c[3] == 0 && loose && group == 0) {
    rec->flags |= kPlanKeepsShape;
  }
  // Reached with at least one code 4 parent planned; those still unplanned are passed over, as
  // allowUnplanned is false.
  if (c[4] >= 2) return EnqueueParents(obj, Bit(4), kActionMoveWithGroup, group, false);
  return true;
}

// Checks an object again after one of its parents got a motion. An object moving with a group
// stays that way as long as its planned parents move in step with it, and otherwise becomes whole.
bool DragPlanner::FollowAction(GObj* obj, PlanRecord* rec, const ParentCensus& census) {
  const int32_t* c = census.counter;
  if ((rec->flags & kPlanWithGroup) != 0) {
    bool whole = InMixedOrPlanned(c[2]) || InMixedOrPlanned(c[3]) || InMixedOrPlanned(c[4]);
    if (!whole && c[0] != 0) {
      for (int32_t i = 0; i < ParentCount(sketch_, obj) && !whole; ++i) {
        GObj* parent = ParentAt(sketch_, obj, i);
        if (parent == nullptr || Code(obj, i) != 0) continue;
        const PlanRecord* prec = RecordOf(parent);
        if (prec == nullptr || prec->flags == kPlanSelfMoving) continue;
        // A planned code 0 parent is in step if it is in the same group and itself moves with that
        // group.
        whole = prec->group != rec->group || (prec->flags & kPlanWithGroup) == 0;
      }
    }
    if (!whole && c[1] != 0) {
      const int32_t group = FindIdenticalConstructionGroup(obj);
      if (group == 0) return false;
      const PlanRecord* firstRec = RecordOf(ParentAt(sketch_, obj, 0));
      // The pre-image must be in the group of this very construction; in another one, image and
      // pre-image would not move alike.
      whole = firstRec == nullptr || firstRec->group != group;
    }
    if (whole && !WholeAction(obj, rec, census)) return false;
  } else if ((rec->flags & kPlanWhole) != 0 && (rec->flags & kPlanKeepsShape) == 0) {
    if (!ShapeStep(obj, rec, census)) return false;
  }
  if ((rec->flags & kPlanSelfMoving) != 0 && (rec->flags & kPlanFollower) == 0) {
    // Moved by itself until now; its dependents must follow its new values.
    rec->state &= static_cast<uint16_t>(~kStateDependentsQueued);
    // With this flag the record no longer equals plain kPlanSelfMoving, so RunPlanAction goes on
    // to the dependents and later censuses count the object as planned.
    rec->flags |= kPlanFollower;
  }
  return true;
}

// Carries out one action taken from the queue, then spreads the motion to the dependents if that
// has not been done. False ends the whole plan.
bool DragPlanner::RunPlanAction(GObj* obj, int32_t action) {
  PlanRecord* rec = RecordOf(obj);
  if (rec == nullptr) return false;
  // First time processed: the object takes its place in the order now, whatever the action then
  // decides. The follower mark is set beforehand, so actions that assign the flags afresh drop it
  // again.
  if (rec->orderNext == -1) {
    AppendToOrder(rec);
    if (action != kActionGrabbed) rec->flags |= kPlanFollower;
  }
  // Taken before the action runs, since the action itself changes the records of the parents.
  const ParentCensus census = CountParentBehaviours(obj);
  bool ok = true;
  switch (action) {
    case kActionMove:
      ok = MoveAction(obj, rec, census);
      break;
    case kActionMoveWithGroup:
      ok = GroupAction(obj, rec, census);
      break;
    case kActionFollow:
      ok = FollowAction(obj, rec, census);
      break;
    case kActionWhole:
      ok = WholeAction(obj, rec, census);
      break;
    default:
      break;
  }
  if (!ok) return false;
  // Dependents are queued once per object, unless FollowAction clears the state bit. An object
  // that merely moves by itself does not pull them along.
  if (rec->flags == kPlanSelfMoving || (rec->state & kStateDependentsQueued) != 0 ||
      IsFreeCalculation(obj)) {
    return true;
  }
  return PropagateToDependents(obj);
}

// Finds the code of the first link from obj to the dependent that carries motion; an object can be
// a parent at several positions. -1 means that the dependent is not affected.
int32_t DragPlanner::PropagationCode(const GObj* dependent, const GObj* obj) const {
  const int32_t count = ParentCount(sketch_, dependent);
  for (int32_t p = 0; p < count; ++p) {
    if (ParentAt(sketch_, dependent, p) != obj) continue;
    int32_t code = Code(dependent, p);
    if (code == kDragCodeNoMotion) continue;
    if ((RowOf(*dependent) == ConstraintRow::Locus ||
         RowOf(*dependent) == ConstraintRow::TransformLocus) &&
        p == 1) {
      // A locus moves with its path unless its driver runs on that path.
      const GObj* driver = ParentAt(sketch_, dependent, 2);
      if (driver != nullptr && RowOf(*driver) != ConstraintRow::PointOnPath &&
          ParentAt(sketch_, driver, 0) != obj) {
        code = 0;
      }
    }
    return code;
  }
  return -1;
}

bool DragPlanner::PropagateToDependents(GObj* obj) {
  PlanRecord* rec = RecordOf(obj);
  if (rec == nullptr) return false;
  const int32_t count = sketch_.heap.GetBlockInfo(obj->dependents).count;
  for (int32_t i = 0; i < count; ++i) {
    GObj* dependent =
        sketch_.At(static_cast<ObjRef>(sketch_.heap.GetPointerAt(obj->dependents, i)));
    if (dependent == nullptr) continue;
    const int32_t code = PropagationCode(dependent, obj);
    if (code < 0) continue;
    // A dependent linked by code 0 is offered this object's group; for other codes -1 leaves its
    // group alone.
    if (!EnqueuePlanAction(kActionFollow, dependent, obj, code == 0 ? rec->group : -1)) {
      return false;
    }
  }
  rec->state |= kStateDependentsQueued;
  return true;
}

// Returns the number of the group of constructions that differ from this one at most in their
// first parent, such as images of two points under the same transformation. If none matches, it
// registers obj as the representative of a new group, so a call can change the planner. 0 means
// failure, and the callers give up the plan.
int32_t DragPlanner::FindIdenticalConstructionGroup(GObj* obj) {
  const PlanRecord* rec = RecordOf(obj);
  if (rec == nullptr || groups_ == nullptr) return 0;
  const int32_t parentCount = ParentCount(sketch_, obj);
  for (int32_t number = 1; number <= groupCount_; ++number) {
    auto* slot = static_cast<ObjRef*>(PagedArray::At(number, groups_));
    GObj* other = slot != nullptr ? sketch_.At(*slot) : nullptr;
    const PlanRecord* otherRec = RecordOf(other);
    // The representative must still move with a group, and in the same one as obj; one that has
    // become whole since no longer matches.
    if (otherRec == nullptr || otherRec->group != rec->group ||
        (otherRec->flags & kPlanWithGroup) == 0 || other->row != obj->row ||
        ParentCount(sketch_, other) != parentCount) {
      continue;
    }
    bool same = true;
    // Starts at 1 because the first parent is the pre-image, which may differ.
    for (int32_t i = 1; i < parentCount && same; ++i) {
      same = sketch_.heap.GetPointerAt(other->parents, i) ==
             sketch_.heap.GetPointerAt(obj->parents, i);
    }
    if (same && sketch_.heap.CompareBlocks(other->params, obj->params, false, nullptr) != 0) {
      return number;
    }
  }
  // Records store the group as int16_t, so the numbering has to stop at a limit. Slot 0 stays
  // unused, as 0 is the failure result.
  if (groupCount_ >= kMaxGroupNumber) return 0;
  auto* slot = static_cast<ObjRef*>(PagedArray::At(groupCount_ + 1, groups_));
  if (slot == nullptr) return 0;
  *slot = obj->self;
  return ++groupCount_;
}

// Queues the grabbed chain and works through the queue until it is empty. Needs a successful
// Begin. After false the records are incomplete and must not be turned into a move plan.
bool DragPlanner::Plan(GObj* chain) {
  if (blocks_ == nullptr || groups_ == nullptr) return false;
  // A chain that comes back to an object already queued is cut there.
  for (GObj* at = chain; at != nullptr && RecordOf(at) == nullptr;
       at = sketch_.At(at->nextInChain)) {
    if (!EnqueuePlanAction(kActionGrabbed, at, nullptr, 0)) return false;
  }
  // Every object is processed a few times at most in a sound sketch; the
  // budget stops a corrupt table or parent cycle from planning forever.
  int64_t steps = 0;
  while (PlanRecord* rec = TakeQueueHead()) {
    const int32_t action = rec->pendingAction;
    // Cleared before the action runs, so that a request for the same object made meanwhile puts it
    // back in the queue.
    rec->pendingAction = kActionNone;
    GObj* obj = sketch_.At(rec->object);
    if (obj == nullptr) return false;
    // With 10 records the limit is 64 * 10 + 1024 = 1664 steps; it grows as records are added.
    if (++steps > 64 * static_cast<int64_t>(recordCount_) + 1024) return false;
    if (!RunPlanAction(obj, action)) return false;
  }
  return true;
}

}  // namespace vel
