// List order after redefinition, the groups of a point's dependents, and
// the choice the Split/Merge row offers.
#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/objects/redefine.h"
#include "engine/objects/redefine_internal.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Marks share the generation field with list positions. RenumberObjectList leaves passCounter at
// the highest position, so after numbering ten objects the next mark is 11 and equals none of
// them.
uint32_t FreshMark(Sketch& sketch) {
  return ++sketch.passCounter;
}

// Depth-first search upwards that stops at the first hit. It overwrites the generation field of
// the parents it visits, so list positions must be renumbered before they are used again.
bool AncestorWalk(Sketch& sketch, GObj* obj, GObj* candidate, uint32_t mark) {
  const int32_t count = ParentCount(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    GObj* parent = ParentAt(sketch, obj, i);
    // A parent reached by a second route has been searched already; skipping it keeps shared
    // ancestors from being walked repeatedly.
    if (parent == nullptr || parent->generation == mark) continue;
    if (parent == candidate) return true;
    parent->generation = mark;
    if (AncestorWalk(sketch, parent, candidate, mark)) return true;
  }
  return false;
}

uint32_t RowFlags(const GObj* obj) {
  const ConstraintDesc* row = GetConstraint(obj->row);
  return row != nullptr ? row->rowFlags : 0;
}

// Both ends of the range count. SplitGroups keeps such dependents together in one group.
bool IsCoordinateGenus(const GObj* obj) {
  return obj->genus >= 33 && obj->genus <= 35;
}

// Finds the representative of a group and shortens the path on the way. With 3 pointing to 2, 2 to
// 1 and 1 to 0, looking up 3 points it straight at 1 and returns 0.
int32_t Find(std::vector<int32_t>& parent, int32_t i) {
  while (parent[static_cast<size_t>(i)] != i) {
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    i = parent[static_cast<size_t>(i)];
  }
  return i;
}

bool HasParent(Sketch& sketch, const GObj* obj, const GObj* parent) {
  return sketch.heap.IndexOf(obj->parents, static_cast<uint32_t>(parent->self)) >= 0;
}

// Whether the object's row may be split from its definition when it is
// the only one selected.
bool SplittableFromDefinition(Sketch& sketch, GObj* obj, bool shiftHeld) {
  if (ClassOf(obj) != ObjectClass::Point && ClassOf(obj) != ObjectClass::Picture) return false;
  if (ClassOf(obj) == ObjectClass::Picture &&
      GetPictureRedefineHooks(sketch).moveOrigin == nullptr) {
    return false;
  }
  if (ParentCount(sketch, obj) == 0) return false;
  // Shift widens the offer from rows flagged as splittable to any row that is not free.
  return (RowFlags(obj) & kRowSplitsFromParents) != 0 ||
         (shiftHeld && RowOf(*obj) != ConstraintRow::Free);
}

bool IsFreePoint(const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Point && RowOf(*obj) == ConstraintRow::Free;
}
bool IsFreePicture(Sketch& sketch, const GObj* obj) {
  return ClassOf(obj) == ObjectClass::Picture && ParentCount(sketch, obj) == 0;
}

}  // namespace

std::vector<GObj*> UniqueDependents(Sketch& sketch, const GObj* obj) {
  std::vector<GObj*> out;
  uint32_t count = 0;
  // Only the count is wanted here; the items are read one at a time below.
  sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* dependent = sketch.At(
        static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    if (dependent != nullptr && std::find(out.begin(), out.end(), dependent) == out.end()) {
      out.push_back(dependent);
    }
  }
  return out;
}

std::vector<GObj*> RedefineSelection(Sketch& sketch) {
  std::vector<GObj*> out;
  const size_t limit = sketch.objects.size();
  // The limit ends the walk even if the selection links form a loop, as no more objects can be
  // selected than exist.
  for (GObj* at = sketch.At(sketch.selectionHead); at != nullptr && out.size() < limit;
       at = sketch.At(at->nextSelected)) {
    out.push_back(at);
  }
  return out;
}

bool IsMergeablePath(const GObj* obj) {
  return obj->genus < kFirstCompoundGenus && GenusIsA(obj->genus, Genus::Path) == 1 &&
         PathClassOf(obj) != nullptr;
}

// Writes 1, 2, 3 and so on into generation, so that two objects can be compared by place in the
// list. The numbers hold only until the list changes or an ancestor search overwrites them with
// marks.
void RenumberObjectList(Sketch& sketch) {
  uint32_t position = 0;
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr; at = sketch.At(at->next)) {
    at->generation = ++position;
  }
  sketch.passCounter = position;
}

// A null predecessor means the front of the list. Nothing happens if either object is unlinked or
// the object is already in place. Moving A behind C in A, B, C makes B the first object, gives B,
// C, A and makes A the last.
void MoveObjectAfter(Sketch& sketch, GObj* obj, GObj* predecessor) {
  if (obj == nullptr || obj == predecessor || !GObj::IsLinked(obj)) return;
  if (predecessor != nullptr && !GObj::IsLinked(predecessor)) return;
  // For a null predecessor the object must really have no previous reference; a reference that
  // does not resolve also reads as null.
  if (sketch.At(obj->prev) == predecessor && (predecessor != nullptr || obj->prev == kNoObject)) {
    return;
  }
  // Out of the list, then in after the predecessor (rings stay as they are).
  GObj* prev = sketch.At(obj->prev);
  GObj* next = sketch.At(obj->next);
  if (prev != nullptr) {
    prev->next = next != nullptr ? next->self : kNoObject;
  } else {
    sketch.firstObject = next != nullptr ? next->self : kNoObject;
  }
  if (next != nullptr) {
    next->prev = prev != nullptr ? prev->self : kNoObject;
  } else {
    sketch.lastObject = prev != nullptr ? prev->self : kNoObject;
  }
  // Looked up only once the object is out of the list, so that it cannot become its own neighbour.
  GObj* after =
      predecessor != nullptr ? sketch.At(predecessor->next) : sketch.At(sketch.firstObject);
  obj->prev = predecessor != nullptr ? predecessor->self : kNoObject;
  obj->next = after != nullptr ? after->self : kNoObject;
  if (predecessor != nullptr) {
    predecessor->next = obj->self;
  } else {
    sketch.firstObject = obj->self;
  }
  if (after != nullptr) {
    after->prev = obj->self;
  } else {
    sketch.lastObject = obj->self;
  }
  RenumberObjectList(sketch);
  ++sketch.changeCounter;
  ++sketch.structureStamp;
  if (Hooks(sketch).onRelinkedAfterParents) Hooks(sketch).onRelinkedAfterParents(sketch, obj);
}

// Moves the object only when a parent stands behind it, and then just past the last one: at place
// 2 with parents at 1 and 5, it goes behind the one at 5. Returns true only if it moved.
bool EnsureAfterParents(Sketch& sketch, GObj* obj) {
  if (obj == nullptr || !GObj::IsLinked(obj)) return false;
  // Ancestor searches may have left marks in generation, so the places are numbered anew before
  // they are compared.
  RenumberObjectList(sketch);
  GObj* last = nullptr;
  const int32_t count = ParentCount(sketch, obj);
  for (int32_t i = 0; i < count; ++i) {
    GObj* parent = ParentAt(sketch, obj, i);
    if (parent == nullptr || !GObj::IsLinked(parent)) continue;
    if (last == nullptr || parent->generation > last->generation) last = parent;
  }
  if (last == nullptr || last->generation < obj->generation) return false;
  MoveObjectAfter(sketch, obj, last);
  return true;
}

void EnsureDependentsOrder(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return;
  for (GObj* dependent : UniqueDependents(sketch, obj)) {
    // Goes deeper only below a dependent that moved, since one that kept its place is no further
    // back than before. The recursion needs parents without cycles; two objects that depended on
    // each other would keep moving past one another.
    if (EnsureAfterParents(sketch, dependent)) EnsureDependentsOrder(sketch, dependent);
  }
}

// Tells whether the candidate stands anywhere above the object. An object does not count as its
// own ancestor. It changes the generation marks but not the structure.
bool IsAncestor(Sketch& sketch, GObj* obj, GObj* candidate) {
  if (obj == nullptr || candidate == nullptr || obj == candidate) return false;
  return AncestorWalk(sketch, obj, candidate, FreshMark(sketch));
}

std::vector<int32_t> SplitGroups(Sketch& sketch, GObj* point, std::vector<GObj*>* dependents) {
  *dependents = UniqueDependents(sketch, point);
  const auto n = static_cast<int32_t>(dependents->size());
  // A union-find over the dependents: each starts as its own group, and join links two groups
  // together.
  std::vector<int32_t> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  auto join = [&](int32_t a, int32_t b) {
    parent[static_cast<size_t>(Find(parent, a))] = Find(parent, b);
  };
  const std::vector<GObj*>& deps = *dependents;
  int32_t coordinateGroup = -1;
  for (int32_t i = 0; i < n; ++i) {
    GObj* d = deps[static_cast<size_t>(i)];
    if (IsCoordinateGenus(d)) {
      if (coordinateGroup < 0) {
        coordinateGroup = i;
      } else {
        join(i, coordinateGroup);
      }
    }
    if ((RowFlags(d) & kRowSplitsWithSiblings) == 0) continue;
    const int32_t count = ParentCount(sketch, d);
    for (int32_t p = 0; p < count; ++p) {
      GObj* other = ParentAt(sketch, d, p);
      // The point itself is a parent of every dependent, so counting it would join them all.
      if (other == nullptr || other == point) continue;
      // Looking back is enough, since a shared parent is found from the later of the two. With
      // flagged dependents {P, A}, {P, B} and {P, A} of point P, the third joins the first and the
      // groups are 0, 1, 0.
      for (int32_t j = 0; j < i; ++j) {
        GObj* earlier = deps[static_cast<size_t>(j)];
        if ((RowFlags(earlier) & kRowSplitsWithSiblings) != 0 && HasParent(sketch, earlier, other))
          join(i, j);
      }
    }
  }
  // Number the groups in the order of their first dependent.
  std::vector<int32_t> group(static_cast<size_t>(n), -1);
  std::vector<int32_t> number(static_cast<size_t>(n), -1);
  int32_t groups = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t root = Find(parent, i);
    if (number[static_cast<size_t>(root)] < 0) number[static_cast<size_t>(root)] = groups++;
    group[static_cast<size_t>(i)] = number[static_cast<size_t>(root)];
  }
  return group;
}

// Groups are numbered from 0 without gaps, so the highest number plus one is their count.
int32_t SplitGroupCount(Sketch& sketch, GObj* point) {
  if (point == nullptr) return 0;
  std::vector<GObj*> dependents;
  const std::vector<int32_t> group = SplitGroups(sketch, point, &dependents);
  return group.empty() ? 0 : *std::max_element(group.begin(), group.end()) + 1;
}

bool AnalyzeSplitMerge(Sketch& sketch, bool shiftHeld, SplitMergeOffer* offer, GObj** first,
                       GObj** second) {
  *offer = SplitMergeOffer{};
  *first = *second = nullptr;
  const std::vector<GObj*> selected = RedefineSelection(sketch);
  if (selected.empty()) return false;
  if (selected.size() == 1) {
    GObj* obj = selected[0];
    // With fewer than two groups there is nothing to divide the point into, and the search for an
    // offer goes on.
    if (IsFreePoint(obj) && SplitGroupCount(sketch, obj) >= 2) {
      *offer = {kTextSplitPoint, 0, CommandAction::Split, kSplitPoint};
      *first = obj;
      return true;
    }
    if (SplittableFromDefinition(sketch, obj, shiftHeld)) {
      const bool own = (RowFlags(obj) & kRowSplitsFromParents) != 0;
      *offer = {own ? kTextSplitFrom : kTextSplitFromDefinition, own ? 6 : 1, CommandAction::Split,
                kSplitFromDefinition};
      *first = obj;
      return true;
    }
  }
  if (selected.size() == 2) {
    GObj* a = selected[0];
    GObj* b = selected[1];
    // The selection is newest first, so the object selected last is tried as the mover before the
    // other one.
    for (int32_t pass = 0; pass < 2; ++pass) {
      GObj* mover = pass == 0 ? a : b;
      GObj* target = pass == 0 ? b : a;
      if (IsFreePoint(mover) && ClassOf(target) == ObjectClass::Point &&
          !IsAncestor(sketch, mover, target) && !IsAncestor(sketch, target, mover)) {
        *offer = {kTextMergePoints, 0, CommandAction::Merge, kMergePoints};
        *first = mover;
        *second = target;
        return true;
      }
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
      GObj* mover = pass == 0 ? a : b;
      GObj* target = pass == 0 ? b : a;
      // A path that depends on the mover is refused, because attaching the point would make it
      // depend on itself.
      if (IsFreePoint(mover) && IsMergeablePath(target) && !IsAncestor(sketch, target, mover)) {
        *offer = {kTextMergeOnto, 7, CommandAction::Merge, kMergeOntoPath};
        *first = mover;
        *second = target;
        return true;
      }
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
      GObj* mover = pass == 0 ? a : b;
      GObj* target = pass == 0 ? b : a;
      if (IsFreePicture(sketch, mover) && ClassOf(target) == ObjectClass::Point &&
          !IsAncestor(sketch, target, mover) &&
          GetPictureRedefineHooks(sketch).moveOrigin != nullptr) {
        *offer = {kTextMergeOnto, 8, CommandAction::Merge, kMergePictureOntoPoint};
        *first = mover;
        *second = target;
        return true;
      }
    }
  }
  // A point selected with all its parents and nothing else: split it from them.
  for (GObj* point : selected) {
    if (ClassOf(point) != ObjectClass::Point || (RowFlags(point) & kRowSplitsFromParents) == 0)
      continue;
    const int32_t count = ParentCount(sketch, point);
    bool fits = count > 0;
    for (int32_t i = 0; fits && i < count; ++i) {
      GObj* parent = ParentAt(sketch, point, i);
      fits = parent != nullptr &&
             std::find(selected.begin(), selected.end(), parent) != selected.end();
    }
    // Together with the loop above this asks for an exact match. For a point with parents A and B,
    // selecting all three fits, while leaving out B or adding C does not.
    for (GObj* other : selected) {
      if (fits && other != point && !HasParent(sketch, point, other)) fits = false;
    }
    if (fits) {
      *offer = {kTextSplitFrom, 7, CommandAction::Split, kSplitFromDefinition};
      *first = point;
      return true;
    }
    // Only the first splittable point in the selection is examined; if it does not fit, no offer
    // is made.
    break;
  }
  return false;
}

// Reports the offer without acting on it. The caller may pass null when only the yes or no is of
// interest.
bool SplitMergeState(Sketch& sketch, bool shiftHeld, SplitMergeOffer* out) {
  SplitMergeOffer local;
  SplitMergeOffer* offer = out != nullptr ? out : &local;
  GObj* first = nullptr;
  GObj* second = nullptr;
  return AnalyzeSplitMerge(sketch, shiftHeld, offer, &first, &second);
}

}  // namespace vel
