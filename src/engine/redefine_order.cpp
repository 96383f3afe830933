// List order after redefinition, the groups of a point's dependents, and
// the choice the Split/Merge row offers.
#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/class_table.h"
#include "engine/constraint_table.h"
#include "engine/construction_hooks.h"
#include "engine/engine_context.h"
#include "engine/genus_table.h"
#include "engine/path_class.h"
#include "engine/redefine.h"
#include "engine/redefine_internal.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"

namespace vel {
namespace {

// Draws on the same counter as CollectDependents, so marks and stamps of different passes do not
// meet. Without a sketch the mark is 0.
uint32_t FreshMark() {
  Sketch* sketch = CurrentSketch();
  return sketch != nullptr ? ++sketch->passCounter : 0;
}

// Depth-first search up the parents. Each one visited is stamped, so an ancestor shared by several
// branches is searched once; the mark must therefore be fresh, or unvisited parents would be
// skipped. The candidate itself is not stamped, because the walk ends on meeting it.
bool AncestorWalk(GObj* obj, GObj* candidate, uint32_t mark) {
  const int32_t count = ParentCount(obj);
  for (int32_t i = 0; i < count; ++i) {
    GObj* parent = ParentAt(obj, i);
    if (parent == nullptr || parent->generation == mark) continue;
    if (parent == candidate) return true;
    parent->generation = mark;
    if (AncestorWalk(parent, candidate, mark)) return true;
  }
  return false;
}

uint32_t RowFlags(const GObj* obj) {
  const ConstraintDesc* row = GetConstraint(obj->row);
  return row != nullptr ? row->rowFlags : 0;
}

bool IsCoordinateGenus(const GObj* obj) {
  return obj->genus >= 33 && obj->genus <= 35;
}

// Finds the root of a group and shortens the way for later calls by pointing each visited entry at
// its grandparent. With 3 to 2 to 1 to 0, a search from 3 sets 3 to 1, goes on to 1 and ends at 0.
int32_t Find(std::vector<int32_t>& parent, int32_t i) {
  while (parent[static_cast<size_t>(i)] != i) {
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    i = parent[static_cast<size_t>(i)];
  }
  return i;
}

bool HasParent(const GObj* obj, const GObj* parent) {
  return CurrentHeap().IndexOf(obj->parents, static_cast<uint32_t>(parent->self)) >= 0;
}

// Whether the object's row may be split from its definition when it is
// the only one selected.
bool SplittableFromDefinition(GObj* obj, bool shiftHeld) {
  if (obj->classIndex != kClassPoint && obj->classIndex != kClassPicture) return false;
  if (obj->classIndex == kClassPicture && GetPictureRedefineHooks().moveOrigin == nullptr) {
    return false;
  }
  if (ParentCount(obj) == 0) return false;
  // Either the row itself permits the split, or Shift asks for it on a row that is not already
  // free.
  return (RowFlags(obj) & kRowRedefine8) != 0 || (shiftHeld && obj->row != kRowFree);
}

bool IsFreePoint(const GObj* obj) {
  return obj->classIndex == kClassPoint && obj->row == kRowFree;
}
bool IsFreePicture(const GObj* obj) {
  return obj->classIndex == kClassPicture && ParentCount(obj) == 0;
}

}  // namespace

// Returns each dependent once, at its first place in the list. The result is a copy, so callers
// may reorder objects or change dependents while they go through it.
std::vector<GObj*> UniqueDependents(const GObj* obj) {
  std::vector<GObj*> out;
  uint32_t count = 0;
  CurrentHeap().GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* dependent = ObjectAt(
        static_cast<ObjRef>(CurrentHeap().GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    if (dependent != nullptr && std::find(out.begin(), out.end(), dependent) == out.end()) {
      out.push_back(dependent);
    }
  }
  return out;
}

std::vector<GObj*> RedefineSelection() {
  std::vector<GObj*> out;
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr) return out;
  // No selection can be longer than the object table, so this bound ends the loop even if the
  // selection links form a ring.
  const size_t limit = sketch->objects.size();
  for (GObj* at = ObjectAt(sketch->selectionHead); at != nullptr && out.size() < limit;
       at = ObjectAt(at->nextSelected)) {
    out.push_back(at);
  }
  return out;
}

bool IsMergeablePath(const GObj* obj) {
  return obj->genus < kFirstCompoundGenus && GenusIsA(obj->genus, kGenusPath) == 1 &&
         PathClassOf(obj) != nullptr;
}

// Writes each object's list position, from 1, into generation, the field that also holds pass
// marks. Setting the counter to the last position keeps the two apart: five objects get 1 to 5 and
// the next mark is 6. It wipes the marks of a walk in progress, so it must not be called inside
// one.
void RenumberObjectList() {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr) return;
  uint32_t position = 0;
  for (GObj* at = ObjectAt(sketch->firstObject); at != nullptr; at = ObjectAt(at->next)) {
    at->generation = ++position;
  }
  sketch->passCounter = position;
}

// A null predecessor means the front of the list. Moving B after C in A, B, C, D gives A, C, B, D.
void MoveObjectAfter(GObj* obj, GObj* predecessor) {
  Sketch* sketch = CurrentSketch();
  if (sketch == nullptr || obj == nullptr || obj == predecessor || !GObj::IsLinked(obj)) return;
  if (predecessor != nullptr && !GObj::IsLinked(predecessor)) return;
  // Already in place. For the front, prev must really be kNoObject, since a reference that cannot
  // be resolved would also compare equal to a null predecessor.
  if (ObjectAt(obj->prev) == predecessor && (predecessor != nullptr || obj->prev == kNoObject)) {
    return;
  }
  // Out of the list, then in after the predecessor (rings stay as they are).
  GObj* prev = ObjectAt(obj->prev);
  GObj* next = ObjectAt(obj->next);
  if (prev != nullptr) {
    prev->next = next != nullptr ? next->self : kNoObject;
  } else {
    sketch->firstObject = next != nullptr ? next->self : kNoObject;
  }
  if (next != nullptr) {
    next->prev = prev != nullptr ? prev->self : kNoObject;
  } else {
    sketch->lastObject = prev != nullptr ? prev->self : kNoObject;
  }
  // Looked up after the removal, so it cannot be the moved object itself.
  GObj* after =
      predecessor != nullptr ? ObjectAt(predecessor->next) : ObjectAt(sketch->firstObject);
  obj->prev = predecessor != nullptr ? predecessor->self : kNoObject;
  obj->next = after != nullptr ? after->self : kNoObject;
  if (predecessor != nullptr) {
    predecessor->next = obj->self;
  } else {
    sketch->firstObject = obj->self;
  }
  if (after != nullptr) {
    after->prev = obj->self;
  } else {
    sketch->lastObject = obj->self;
  }
  // Positions in generation are valid again after every move; the raised structure stamp makes the
  // recompute plan, built for the old order, be built anew.
  RenumberObjectList();
  ++sketch->changeCounter;
  ++sketch->structureStamp;
  if (Hooks().onRelinkedAfterParents) Hooks().onRelinkedAfterParents(obj);
}

// Moves the object directly behind the last of its parents if that one stands later, and tells
// whether it moved. With parents at 2 and 7, an object at 5 goes behind 7, while one at 9 stays.
// Parents outside the list have no position and are passed over.
bool EnsureAfterParents(GObj* obj) {
  if (obj == nullptr || !GObj::IsLinked(obj)) return false;
  RenumberObjectList();
  GObj* last = nullptr;
  const int32_t count = ParentCount(obj);
  for (int32_t i = 0; i < count; ++i) {
    GObj* parent = ParentAt(obj, i);
    if (parent == nullptr || !GObj::IsLinked(parent)) continue;
    if (last == nullptr || parent->generation > last->generation) last = parent;
  }
  if (last == nullptr || last->generation < obj->generation) return false;
  MoveObjectAfter(obj, last);
  return true;
}

void EnsureDependentsOrder(GObj* obj) {
  if (obj == nullptr) return;
  for (GObj* dependent : UniqueDependents(obj)) {
    // Goes deeper only where a dependent moved, since one that stayed cannot have passed its own
    // dependents. The recursion ends because parents form no loop.
    if (EnsureAfterParents(dependent)) EnsureDependentsOrder(dependent);
  }
}

bool IsAncestor(GObj* obj, GObj* candidate) {
  if (obj == nullptr || candidate == nullptr || obj == candidate) return false;
  return AncestorWalk(obj, candidate, FreshMark());
}

// Divides the point's dependents into groups that must stay together when the point is split. Each
// starts as its own group, and groups are joined when a reason is found. The returned numbers run
// parallel to *dependents.
std::vector<int32_t> SplitGroups(GObj* point, std::vector<GObj*>* dependents) {
  *dependents = UniqueDependents(point);
  const auto n = static_cast<int32_t>(dependents->size());
  std::vector<int32_t> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  auto join = [&](int32_t a, int32_t b) {
    parent[static_cast<size_t>(Find(parent, a))] = Find(parent, b);
  };
  const std::vector<GObj*>& deps = *dependents;
  int32_t coordinateGroup = -1;
  for (int32_t i = 0; i < n; ++i) {
    GObj* d = deps[static_cast<size_t>(i)];
    // All dependents of these genera share one group, whatever their row flags; the first one
    // found stands for it.
    if (IsCoordinateGenus(d)) {
      if (coordinateGroup < 0) {
        coordinateGroup = i;
      } else {
        join(i, coordinateGroup);
      }
    }
    if ((RowFlags(d) & kRowRedefine20) == 0) continue;
    const int32_t count = ParentCount(d);
    for (int32_t p = 0; p < count; ++p) {
      GObj* other = ParentAt(d, p);
      if (other == nullptr || other == point) continue;
      // Two dependents belong together when both rows carry the flag and they share a parent
      // besides the point. Comparing with earlier ones is enough, as each pair comes up when its
      // later member is reached.
      for (int32_t j = 0; j < i; ++j) {
        GObj* earlier = deps[static_cast<size_t>(j)];
        if ((RowFlags(earlier) & kRowRedefine20) != 0 && HasParent(earlier, other)) join(i, j);
      }
    }
  }
  // Number the groups in the order of their first dependent.
  std::vector<int32_t> group(static_cast<size_t>(n), -1);
  std::vector<int32_t> number(static_cast<size_t>(n), -1);
  int32_t groups = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t root = Find(parent, i);
    // A root gets its number when first met, so numbers start at 0 without gaps. If dependents 0
    // and 2 of four are joined, the result is 0, 1, 0, 2.
    if (number[static_cast<size_t>(root)] < 0) number[static_cast<size_t>(root)] = groups++;
    group[static_cast<size_t>(i)] = number[static_cast<size_t>(root)];
  }
  return group;
}

int32_t SplitGroupCount(GObj* point) {
  if (point == nullptr) return 0;
  std::vector<GObj*> dependents;
  const std::vector<int32_t> group = SplitGroups(point, &dependents);
  // Numbering without gaps makes the highest number plus one the count: 0, 1, 0, 2 gives 3.
  return group.empty() ? 0 : *std::max_element(group.begin(), group.end()) + 1;
}

// The tests run in order of preference and the first that fits decides. For a merge, first is the
// object that moves and second its target; for a split, second stays null. All three pointers are
// written at once, so none may be null.
bool AnalyzeSplitMerge(bool shiftHeld, SplitMergeOffer* offer, GObj** first, GObj** second) {
  *offer = SplitMergeOffer{};
  *first = *second = nullptr;
  const std::vector<GObj*> selected = RedefineSelection();
  if (selected.empty()) return false;
  if (selected.size() == 1) {
    GObj* obj = selected[0];
    // A free point needs two groups at least, since with one there would be nothing to divide.
    if (IsFreePoint(obj) && SplitGroupCount(obj) >= 2) {
      *offer = {kTextSplitPoint, 0, kActionSplit, kSplitPoint};
      *first = obj;
      return true;
    }
    if (SplittableFromDefinition(obj, shiftHeld)) {
      const bool own = (RowFlags(obj) & kRowRedefine8) != 0;
      *offer = {own ? kTextSplitFrom : kTextSplitFromDefinition, own ? 6 : 1, kActionSplit,
                kSplitFromDefinition};
      *first = obj;
      return true;
    }
  }
  if (selected.size() == 2) {
    GObj* a = selected[0];
    GObj* b = selected[1];
    // Tries both role assignments, so the order of selection matters only when both fit; then the
    // first selected object is the mover.
    for (int32_t pass = 0; pass < 2; ++pass) {
      GObj* mover = pass == 0 ? a : b;
      GObj* target = pass == 0 ? b : a;
      // Neither point may depend on the other, because a merge would then make an object its own
      // ancestor.
      if (IsFreePoint(mover) && target->classIndex == kClassPoint && !IsAncestor(mover, target) &&
          !IsAncestor(target, mover)) {
        *offer = {kTextMergePoints, 0, kActionMerge, kMergePoints};
        *first = mover;
        *second = target;
        return true;
      }
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
      GObj* mover = pass == 0 ? a : b;
      GObj* target = pass == 0 ? b : a;
      // A path built on the point is refused, as placing the point on it would close a loop of
      // parents.
      if (IsFreePoint(mover) && IsMergeablePath(target) && !IsAncestor(target, mover)) {
        *offer = {kTextMergeOnto, 7, kActionMerge, kMergeOntoPath};
        *first = mover;
        *second = target;
        return true;
      }
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
      GObj* mover = pass == 0 ? a : b;
      GObj* target = pass == 0 ? b : a;
      if (IsFreePicture(mover) && target->classIndex == kClassPoint && !IsAncestor(target, mover) &&
          GetPictureRedefineHooks().moveOrigin != nullptr) {
        *offer = {kTextMergeOnto, 8, kActionMerge, kMergePictureOntoPoint};
        *first = mover;
        *second = target;
        return true;
      }
    }
  }
  // A point selected with all its parents and nothing else: split it from them.
  for (GObj* point : selected) {
    // Points whose row lacks the flag are passed over; the first that has it is the only one
    // examined.
    if (point->classIndex != kClassPoint || (RowFlags(point) & kRowRedefine8) == 0) continue;
    const int32_t count = ParentCount(point);
    bool fits = count > 0;
    for (int32_t i = 0; fits && i < count; ++i) {
      GObj* parent = ParentAt(point, i);
      fits = parent != nullptr &&
             std::find(selected.begin(), selected.end(), parent) != selected.end();
    }
    // The loop above asked that every parent be selected, this one that nothing else is. For a
    // point with parents A and B, selecting it with both fits; leaving out B or adding C does not.
    for (GObj* other : selected) {
      if (fits && other != point && !HasParent(point, other)) fits = false;
    }
    if (fits) {
      *offer = {kTextSplitFrom, 7, kActionSplit, kSplitFromDefinition};
      *first = point;
      return true;
    }
    break;
  }
  return false;
}

// Answers for callers that need no objects, and accepts a null out when only the yes or no is
// wanted.
bool SplitMergeState(bool shiftHeld, SplitMergeOffer* out) {
  SplitMergeOffer local;
  SplitMergeOffer* offer = out != nullptr ? out : &local;
  GObj* first = nullptr;
  GObj* second = nullptr;
  if (CurrentSketch() == nullptr) {
    *offer = SplitMergeOffer{};
    return false;
  }
  return AnalyzeSplitMerge(shiftHeld, offer, &first, &second);
}

}  // namespace vel
