// Identical constructions are reused instead of created twice, and objects
// that coincide by construction (a point on both lines, an image of an
// image) are found without computing anything.
#include <cmath>
#include <cstring>

#include "engine/base/constants.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/construction_hooks.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

GObj* ItemAt(const Sketch& sketch, HeapHandle block, int32_t i) {
  return sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(block, i)));
}

// Order counts here: the blocks are compared without allowing a reversal.
bool ParamsEqualItemwise(const Sketch& sketch, HeapHandle a, HeapHandle b) {
  return sketch.heap.CompareBlocks(a, b, false, nullptr) != 0;
}

// The angle of a rotation by a fixed angle: atan2 of its stored screen sine
// and cosine (the first two doubles of the block).
bool RotationAngle(const Sketch& sketch, HeapHandle params, double* angle) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(params, &count);
  // Two doubles fill four 32-bit words, so a shorter block holds no angle.
  if (items == nullptr || count < 4) return false;
  double sine = 0.0;
  double cosine = 0.0;
  // The block is an array of words, so the doubles are copied out rather than read through a cast
  // pointer.
  std::memcpy(&sine, items, 8);
  std::memcpy(&cosine, items + 2, 8);
  *angle = std::atan2(sine, cosine);
  return std::isfinite(*angle);
}

// Rounding can leave a sum just below or just above a whole number of turns, so both ends are
// accepted: 1.9999999999999 turns leaves 0.9999999999999 and passes. Zero and negative whole turns
// pass too.
bool IsWholeTurn(double angle) {
  const double turns = angle / kTwoPi;
  const double frac = std::fabs(turns - std::trunc(turns));
  return frac < 1e-12 || frac > 0.999999999999;
}

// Bits 0 to 3 say that the object lies on parent 0 to 3; bits 4 to 7 say that it passes through
// parent 0 to 3. A row without a description has no incidence.
bool IncidentBit(const GObj* obj, int32_t bit) {
  const ConstraintDesc* desc = GetConstraint(obj->row);
  return desc != nullptr && (desc->incidence & (1u << bit)) != 0;
}

}  // namespace

// Parent 0 is left out of the comparison on purpose: the two objects may be images of different
// pre-images, and IncidentByConstruction goes on to compare those. Parents are compared by handle,
// so two distinct objects at the same place count as different.
int32_t GObj::SameConstruction(const Sketch& sketch, const GObj* a, const GObj* b) {
  if (a->row != b->row) return 0;
  const ConstraintDesc* desc = GetConstraint(a->row);
  if (desc == nullptr || desc->transformKind == 27) return 0;
  const int32_t count = ParentCount(sketch, a);
  if (count != ParentCount(sketch, b)) return 0;
  for (int32_t i = 1; i < count; ++i) {
    if (sketch.heap.GetPointerAt(a->parents, i) != sketch.heap.GetPointerAt(b->parents, i)) {
      return 0;
    }
  }
  if (Hooks(sketch).sameTransformParams) {
    return Hooks(sketch).sameTransformParams(sketch, desc->transformKind, a->params, b->params) ? 1
                                                                                                : 0;
  }
  return ParamsEqualItemwise(sketch, a->params, b->params) ? 1 : 0;
}

// The order of arguments matters: a is the object passed through and b the one lying on it. If
// line L passes through P, and both are carried over by the same reflection, the images have no
// direct link; SameConstruction matches them, the walk steps back to L and P, and the incidence is
// found there. The guard bounds the walk even if the parents formed a loop.
int32_t IncidentByConstruction(const Sketch& sketch, const GObj* a, const GObj* b) {
  // Images of the same transformation are incident when their pre-images are.
  for (int guard = 0; a != nullptr && b != nullptr && guard < 1 << 20; ++guard) {
    const int32_t countA = ParentCount(sketch, a);
    for (int32_t i = 0; i < 4 && i < countA; ++i) {
      if (IncidentBit(a, 4 + i) && ParentAt(sketch, a, i) == b) return 1;
    }
    const int32_t countB = ParentCount(sketch, b);
    for (int32_t i = 0; i < 4 && i < countB; ++i) {
      if (IncidentBit(b, i) && ParentAt(sketch, b, i) == a) return 1;
    }
    // An object is not incident with itself. Without this test equal objects would step back
    // together through all their pre-images.
    if (a == b || !GObj::SameConstruction(sketch, a, b)) return 0;
    a = ParentAt(sketch, a, 0);
    b = ParentAt(sketch, b, 0);
  }
  return 0;
}

// Looks from each of the two objects in turn, first at parents it passes through, then at points
// that depend on it. A caller that has one shared point passes it as `excluded` to get another.
// When nothing is found, *point is not written.
int32_t FindSharedIncidentPoint(const Sketch& sketch, const GObj* a, const GObj* b,
                                const GObj* excluded, GObj** point) {
  const GObj* pair[2][2] = {{a, b}, {b, a}};
  for (const auto& order : pair) {
    const GObj* first = order[0];
    const GObj* second = order[1];
    const int32_t count = ParentCount(sketch, first);
    for (int32_t i = 0; i < 4 && i < count; ++i) {
      GObj* parent = ParentAt(sketch, first, i);
      if (parent == nullptr || parent == excluded || !IncidentBit(first, 4 + i)) continue;
      if (IncidentByConstruction(sketch, second, parent)) {
        *point = parent;
        return 1;
      }
    }
    uint32_t dependents = 0;
    sketch.heap.GetBlockData(first->dependents, &dependents);
    for (uint32_t i = 0; i < dependents; ++i) {
      GObj* candidate = ItemAt(sketch, first->dependents, static_cast<int32_t>(i));
      if (candidate == nullptr || candidate == excluded ||
          ClassOf(candidate) != ObjectClass::Point) {
        continue;
      }
      // Being a dependent does not prove that the point lies on the object, so incidence is tested
      // against both.
      if (IncidentByConstruction(sketch, first, candidate) &&
          IncidentByConstruction(sketch, second, candidate)) {
        *point = candidate;
        return 1;
      }
    }
  }
  return 0;
}

// Works in two stages. The first looks for an object with the same row and matching parents among
// the parents' dependents; the second, for some kinds only, finds an object that must coincide
// with the result though it was built differently. Null means that the caller has to create a new
// object. Without a first parent there is no dependents list to search, so the answer is null.
GObj* FindIdenticalConstruction(const Sketch& sketch, DedupKind kind, HeapHandle parents,
                                HeapHandle params, int32_t row, void* initData, bool auxiliary,
                                int32_t* reversed) {
  if (reversed) *reversed = 0;
  if ((kind == DedupKind::AuxiliaryMeasurement || kind == DedupKind::AuxiliaryExpression) &&
      !auxiliary)
    return nullptr;
  GObj* parent0 = ItemAt(sketch, parents, 0);
  if (parent0 == nullptr) return nullptr;
  const ConstraintDesc* desc = GetConstraint(row);
  if (desc == nullptr) return nullptr;

  // The same test for every candidate, whichever dependents list it came
  // from; reports whether the candidate runs reversed.
  auto matches = [&](const GObj* candidate, int32_t* wasReversed) {
    *wasReversed = 0;
    if (candidate == nullptr || candidate->row != row) return false;
    // Auxiliary kinds reuse only objects whose hidden state is 2 or more; one that is visible or
    // has state 1 is passed over.
    if ((kind == DedupKind::AuxiliaryMeasurement || kind == DedupKind::AuxiliaryExpression) &&
        candidate->hidden <= 1)
      return false;
    if (kind == DedupKind::SameFirstParent) return ParentAt(sketch, candidate, 0) == parent0;
    const bool allowReverse =
        kind == DedupKind::EitherOrder || kind == DedupKind::StraightsCrossing;
    if (!sketch.heap.CompareBlocks(parents, candidate->parents, allowReverse, wasReversed)) {
      return false;
    }
    switch (kind) {
      case DedupKind::SameTransform:
      case DedupKind::Rotation:
        return Hooks(sketch).sameTransformParams
                   ? Hooks(sketch).sameTransformParams(sketch, desc->transformKind, params,
                                                       candidate->params)
                   : ParamsEqualItemwise(sketch, params, candidate->params);
      case DedupKind::SameParams:
        return ParamsEqualItemwise(sketch, params, candidate->params);
      case DedupKind::AuxiliaryExpression:
        // With no hook to compare expressions, nothing matches and a new object is made.
        return Hooks(sketch).sameExpression != nullptr &&
               Hooks(sketch).sameExpression(sketch, candidate, params, initData);
      case DedupKind::TickMark:
        return !*wasReversed && Hooks(sketch).sameTickMark != nullptr &&
               Hooks(sketch).sameTickMark(sketch, candidate, initData);
      default:
        return true;
    }
  };
  auto found = [&](GObj* candidate, int32_t wasReversed) {
    // A crossing of straights also matches in either order, but only EitherOrder reports the
    // reversal; for the other kinds *reversed stays 0.
    if (reversed && kind == DedupKind::EitherOrder) *reversed = wasReversed;
    return candidate;
  };

  // The answer is the first match in the first parent's dependents. A match
  // has the same parents (SameFirstParent aside), so it is a dependent of each of
  // them: a shared given of a tool applied many times collects thousands of
  // dependents, and searching the shortest list instead keeps every new
  // object's search short.
  GObj* shortest = parent0;
  uint32_t shortestCount = 0;
  sketch.heap.GetBlockData(parent0->dependents, &shortestCount);
  if (kind != DedupKind::SameFirstParent) {
    uint32_t parentCount = 0;
    sketch.heap.GetBlockData(parents, &parentCount);
    // Stops as soon as a parent has no dependents, since no match can then exist. With 5000
    // dependents on the first parent and 3 on the second, only those 3 are examined. A tie keeps
    // the first parent, which needs no second search.
    for (uint32_t k = 1; k < parentCount && shortestCount > 0; ++k) {
      GObj* parent = ItemAt(sketch, parents, static_cast<int32_t>(k));
      if (parent == nullptr) continue;
      uint32_t count = 0;
      sketch.heap.GetBlockData(parent->dependents, &count);
      if (count < shortestCount) {
        shortest = parent;
        shortestCount = count;
      }
    }
  }
  bool searchFirstParent = true;
  if (shortest != parent0) {
    GObj* only = nullptr;
    int32_t onlyReversed = 0;
    bool several = false;
    for (uint32_t i = 0; i < shortestCount && !several; ++i) {
      GObj* candidate = ItemAt(sketch, shortest->dependents, static_cast<int32_t>(i));
      int32_t wasReversed = 0;
      // Skips the match already found if the list names it again, so it isn't counted as several.
      // While there is no match yet, this passes over null candidates.
      if (candidate == only || !matches(candidate, &wasReversed)) continue;
      if (only != nullptr) {
        several = true;
      } else {
        only = candidate;
        onlyReversed = wasReversed;
      }
    }
    // A single match here is the only one in the first parent's list too, so it is the same answer
    // that a search there would give.
    if (only != nullptr && !several) return found(only, onlyReversed);
    // No match: the first parent's list has none either. Several (rare):
    // the first parent's order decides.
    searchFirstParent = several;
  }
  if (searchFirstParent) {
    uint32_t dependentCount = 0;
    sketch.heap.GetBlockData(parent0->dependents, &dependentCount);
    for (uint32_t i = 0; i < dependentCount; ++i) {
      GObj* candidate = ItemAt(sketch, parent0->dependents, static_cast<int32_t>(i));
      int32_t wasReversed = 0;
      if (matches(candidate, &wasReversed)) return found(candidate, wasReversed);
    }
  }

  GObj* parent1 = ItemAt(sketch, parents, 1);
  GObj* parent2 = ItemAt(sketch, parents, 2);
  // No object of the same row fits. What is returned from here on may have another row and other
  // parents, but takes the same place.
  switch (kind) {
    case DedupKind::StraightsCrossing: {
      GObj* point = nullptr;
      if (parent1 && FindSharedIncidentPoint(sketch, parent0, parent1, nullptr, &point))
        return point;
      return nullptr;
    }
    case DedupKind::LineCircleCrossing:
    case DedupKind::CirclesCrossing: {
      if (parent1 == nullptr || !parent0->defined || !parent1->defined) return nullptr;
      GObj* first = nullptr;
      if (!FindSharedIncidentPoint(sketch, parent0, parent1, nullptr, &first)) return nullptr;
      // A line and a circle, or two circles, can meet twice, so a shared point may be the other
      // crossing. The hook decides whether it is the one this row asks for; without a hook no
      // point is reused.
      auto confirm = [&](GObj* candidate) {
        return Hooks(sketch).confirmIntersection != nullptr &&
               Hooks(sketch).confirmIntersection(sketch, candidate, row, parents);
      };
      if (confirm(first)) return first;
      GObj* second = nullptr;
      // The first point was the wrong crossing, so the search is repeated with it excluded.
      if (FindSharedIncidentPoint(sketch, parent0, parent1, first, &second) && confirm(second)) {
        return second;
      }
      return nullptr;
    }
    case DedupKind::Rotation: {
      double angle = 0.0;
      if (!RotationAngle(sketch, params, &angle)) return nullptr;
      GObj* current = parent0;
      // Steps back through fixed rotations that share the second parent, adding up their angles.
      // For a quarter turn of an object already turned three times by 90°, the sum runs 90, 180,
      // 270, 360 and the unturned original is returned. The test comes before the first step, so a
      // rotation by a whole turn gives parent0 itself. Angles come from atan2, so 270° counts as
      // −90° and a sum may close at 0 instead.
      for (int guard = 0; current != nullptr && guard < 1 << 20; ++guard) {
        if (IsWholeTurn(angle)) return current;
        if (RowOf(*current) != ConstraintRow::RotateFixed ||
            ParentAt(sketch, current, 1) != parent1)
          return nullptr;
        double step = 0.0;
        if (!RotationAngle(sketch, current->params, &step)) return nullptr;
        angle += step;
        current = ParentAt(sketch, current, 0);
      }
      return nullptr;
    }
    case DedupKind::Reflection:
      // Reflecting an image in its own mirror again gives back its pre-image. The mirror must be
      // the same object, not just one in the same position.
      if (RowOf(*parent0) == ConstraintRow::Reflect && ParentAt(sketch, parent0, 1) == parent1) {
        return ParentAt(sketch, parent0, 0);
      }
      return nullptr;
    case DedupKind::TranslationByVector:
      // Moving the vector's start by the vector lands on its end: from (1, 1) to (4, 2) the shift
      // is (3, 1), which takes (1, 1) to (4, 2). When start and end are one object the shift is
      // zero and the pre-image stays where it is.
      if (parent0 == parent1) return parent2;
      if (parent1 != nullptr && parent1 == parent2) return parent0;
      return nullptr;
    case DedupKind::TransformedPoint:
      if (parent1 != nullptr && parent1 == parent2) return parent0;
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace vel
