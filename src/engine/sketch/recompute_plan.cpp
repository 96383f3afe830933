#include "engine/sketch/recompute_plan.h"

#include <new>

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/recompute_step.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Objects fetched this far ahead of their turn arrive in time, even from
// memory other processes keep busy (8 was too short on a loaded machine).
constexpr size_t kFetchAhead = 32;

void FetchObject(const GObj* obj) {
  // The two header lines a recompute reads and the line where the class
  // data starts, which holds all that the point, straight and circle
  // evaluators write.
  const auto* bytes = reinterpret_cast<const char*>(obj);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + 64);
  __builtin_prefetch(bytes + sizeof(GObj));
}

// The header lines the build reads: the row, the list link and the parents.
void FetchHeader(const GObj* obj) {
  const auto* bytes = reinterpret_cast<const char*>(obj);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + 64);
}

// Exactly n, unless what is there already is within twice that.
template <typename T>
void Reserve(std::vector<T>* v, size_t n) {
  if (v->capacity() >= n && v->capacity() / 2 <= n) return;
  std::vector<T>().swap(*v);
  v->reserve(n);
}

// The list walk a plan stands for, from `from` on: the fallback when no plan
// can be made, and the way on once an evaluation has changed the structure.
void WalkFrom(Sketch& sketch, GObj* from) {
  for (GObj* at = from; at != nullptr; at = sketch.At(at->next))
    GObj::Recompute(sketch, at, nullptr, true);
}

}  // namespace

void RecomputePlan::Clear() {
  std::vector<Step>().swap(steps_);
  std::vector<GObj*>().swap(parents_);
  built_ = false;
}

bool RecomputePlan::Build(Sketch& sketch) {
  built_ = false;
  steps_.clear();
  parents_.clear();
  try {
    // One walk: the list runs through headers spread over the whole object
    // table, and a large sketch's do not stay in the cache for a second
    // walk. The table size bounds the steps, and the walk against a list
    // broken into a cycle; the parents are guessed at two an object (or as
    // many as the last plan had) and grow as needed.
    size_t budget = sketch.objects.size();
    Reserve(&steps_, budget);
    Reserve(&parents_, parents_.capacity() > 0 ? parents_.capacity() : 2 * budget);
    // The list mostly runs in table order (as a document is read or a
    // sketch made): the headers that far ahead in the table are fetched
    // while the walk waits on the one at hand.
    GObj* const* table = sketch.objects.data();
    const size_t tableSize = sketch.objects.size();
    for (GObj* at = sketch.At(sketch.firstObject); at != nullptr; at = sketch.At(at->next)) {
      if (budget-- == 0) {
        Clear();
        return false;
      }
      const size_t ahead = steps_.size() + 1 + kFetchAhead;
      if (ahead < tableSize && table[ahead] != nullptr) FetchHeader(table[ahead]);
      uint32_t count = 0;
      const uint32_t* items = sketch.heap.GetBlockData(at->parents, &count);
      const auto first = static_cast<uint32_t>(parents_.size());
      uint16_t flags = 0;
      for (uint32_t i = 0; i < count; ++i) {
        GObj* parent = sketch.At(static_cast<ObjRef>(items[i]));
        if (parent == nullptr) flags |= kStepDangling;
        parents_.push_back(parent);
      }
      const ConstraintDesc* desc = GetConstraint(at->row);
      if (detail::NeedsDefinedParents(desc)) flags |= kStepNeedsDefined;
      steps_.push_back(Step{at, at->parents, at->row, first, static_cast<uint16_t>(count), flags});
      PairWithPrevious();
    }
    // The plan lives as long as the sketch's structure: it keeps no more
    // than half as much again as it holds.
    if (steps_.capacity() > steps_.size() + steps_.size() / 2 + 16) steps_.shrink_to_fit();
    if (parents_.capacity() > parents_.size() + parents_.size() / 2 + 16) {
      parents_.shrink_to_fit();
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  stamp_ = sketch.structureStamp;
  built_ = true;
  return true;
}

void RecomputePlan::PairWithPrevious() {
  const size_t n = steps_.size();
  if (n < 2) return;
  Step& previous = steps_[n - 2];
  const Step& last = steps_[n - 1];
  if ((previous.flags & kStepPairSecond) != 0 || previous.parentCount != last.parentCount) return;
  const ConstraintDesc* a = GetConstraint(previous.row);
  const ConstraintDesc* b = GetConstraint(last.row);
  if (a == nullptr || b == nullptr || a->EvaluatePair == nullptr ||
      a->EvaluatePair != b->EvaluatePair || a->Evaluate == nullptr || b->Evaluate == nullptr) {
    return;
  }
  for (uint32_t i = 0; i < last.parentCount; ++i) {
    if (parents_[previous.firstParent + i] != parents_[last.firstParent + i]) return;
  }
  previous.flags |= kStepPairFirst;
  steps_[n - 1].flags |= kStepPairSecond;
}

bool RecomputePlan::RunPair(Sketch& sketch, size_t i) {
  const Step& step = steps_[i];
  const Step& next = steps_[i + 1];
  GObj* first = step.object;
  GObj* second = next.object;
  if (first->parents != step.parentsBlock || first->row != step.row ||
      second->parents != next.parentsBlock || second->row != next.row || first->givenIndex != -1 ||
      second->givenIndex != -1) {
    return false;
  }
  GObj** parents = parents_.data() + step.firstParent;
  const int32_t firstDefined =
      detail::ResolvedDefined(parents, step.parentCount, (step.flags & kStepDangling) == 0,
                              (step.flags & kStepNeedsDefined) != 0);
  const int32_t secondDefined =
      detail::ResolvedDefined(parents, next.parentCount, (next.flags & kStepDangling) == 0,
                              (next.flags & kStepNeedsDefined) != 0);
  ++first->recomputeCount;
  ++second->recomputeCount;
  first->defined = firstDefined;
  second->defined = secondDefined;
  const ConstraintDesc* firstRow = GetConstraint(step.row);
  const ConstraintDesc* secondRow = GetConstraint(next.row);
  if (firstDefined && secondDefined) {
    firstRow->EvaluatePair(sketch, first, second, parents);
  } else if (firstDefined) {
    firstRow->Evaluate(sketch, first, parents);
  } else if (secondDefined) {
    secondRow->Evaluate(sketch, second, parents);
  }
  // Neither is the other's parent: the labels follow as they would have
  // one object after the other.
  if (first->label.shown) detail::RefreshShownLabel(sketch, first);
  if (second->label.shown) detail::RefreshShownLabel(sketch, second);
  return true;
}

void RecomputePlan::Run(Sketch& sketch) {
  if ((!built_ || stamp_ != sketch.structureStamp) && !Build(sketch)) {
    WalkFrom(sketch, sketch.At(sketch.firstObject));
    return;
  }
  const size_t n = steps_.size();
  const Step* steps = steps_.data();
  GObj** parents = parents_.data();
  for (size_t i = 0; i < n; ++i) {
    if (i + kFetchAhead < n) FetchObject(steps[i + kFetchAhead].object);
    const Step& step = steps[i];
    GObj* obj = step.object;
    if ((step.flags & kStepPairFirst) != 0 && RunPair(sketch, i)) {
      // The second of the pair is done as well.
      ++i;
      obj = steps[i].object;
      if (i + kFetchAhead < n) FetchObject(steps[i + kFetchAhead].object);
    } else if (obj->parents != step.parentsBlock || obj->row != step.row) {
      built_ = false;
      GObj::Recompute(sketch, obj, nullptr, true);
    } else if (obj->givenIndex == -1) {
      ++obj->recomputeCount;
      detail::EvaluateResolved(sketch, obj, GetConstraint(step.row), parents + step.firstParent,
                               step.parentCount, (step.flags & kStepDangling) == 0,
                               (step.flags & kStepNeedsDefined) != 0, nullptr, true);
    }
    // An evaluation that changed the structure leaves the rest of the plan
    // stale: the list itself leads on.
    if (stamp_ != sketch.structureStamp) {
      built_ = false;
      WalkFrom(sketch, sketch.At(obj->next));
      return;
    }
  }
}

}  // namespace vel
