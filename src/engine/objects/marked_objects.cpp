// The simple walk of undo and redefinition: a chain of objects and
// everything that depends on them through links that carry motion, in
// sketch order, ready for RecomputeMarkedObjects.
#include <cstddef>

#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr uint32_t kMarkChain = 0x0C;
constexpr uint32_t kMarkDependent = 0x01;

// Objects whose marks this walk set, so that every mark is cleared even for
// objects outside the sketch list.
struct MarkedSet {
  GObj** items = nullptr;
  size_t count = 0;
  size_t capacity = 0;

  bool Push(GObj* obj) {
    if (count == capacity) {
      const size_t grown = capacity == 0 ? 64 : capacity * 2;
      void* block = items;
      if (!ReallocWithReserve(true, grown * sizeof(GObj*), &block)) return false;
      items = static_cast<GObj**>(block);
      capacity = grown;
    }
    items[count++] = obj;
    return true;
  }
  void ClearMarksAndFree() {
    for (size_t i = 0; i < count; ++i) items[i]->marks = 0;
    FreeMemory(items);
    items = nullptr;
    count = capacity = 0;
  }
};

// Whether the dependent takes motion from the object (translate codes).
bool MovesWith(const Sketch& sketch, const GObj* dependent, const GObj* obj) {
  const int32_t count = ParentCount(sketch, dependent);
  for (int32_t p = 0; p < count; ++p) {
    if (ParentAt(sketch, dependent, p) == obj &&
        DragBehaviorCode(dependent->row, kDragTranslate, p) != kDragCodeNoMotion) {
      return true;
    }
  }
  return false;
}

// MarkDependents, with an explicit work list instead of recursion so that
// long construction chains cannot exhaust the stack.
bool MarkDependents(const Sketch& sketch, MarkedSet* set, size_t from) {
  for (size_t at = from; at < set->count; ++at) {
    GObj* obj = set->items[at];
    const int32_t count = sketch.heap.GetBlockInfo(obj->dependents).count;
    for (int32_t i = count - 1; i >= 0; --i) {
      GObj* dependent =
          sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, i)));
      if (dependent == nullptr || (dependent->marks & kMarkDependent) != 0) continue;
      if (!MovesWith(sketch, dependent, obj)) continue;
      // A chain object is already on the list; its dependents get walked once.
      // Listed before marking, so that a failure leaves no mark behind.
      if (dependent->marks == 0 && !set->Push(dependent)) return false;
      dependent->marks |= kMarkDependent;
    }
  }
  return true;
}

}  // namespace

int32_t CollectMarkedObjects(const Sketch& sketch, GObj* chain, MarkedObject** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  const size_t limit = sketch.objects.size();

  MarkedSet set;
  size_t steps = 0;
  for (GObj* at = chain; at != nullptr && steps < limit; at = sketch.At(at->nextInChain), ++steps) {
    if ((at->marks & kMarkChain) == kMarkChain) break;  // the chain came back on itself
    if (at->marks == 0 && !set.Push(at)) {
      set.ClearMarksAndFree();
      return 0;
    }
    at->marks |= kMarkChain;
  }
  if (!MarkDependents(sketch, &set, 0)) {
    set.ClearMarksAndFree();
    return 0;
  }

  size_t marked = 0;
  steps = 0;
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr && steps < limit;
       at = sketch.At(at->next), ++steps) {
    if (at->marks != 0) ++marked;
  }
  auto* list =
      static_cast<MarkedObject*>(AllocWithReserve(sizeof(MarkedObject) * (marked + 1), kAllocZero));
  if (list == nullptr) {
    set.ClearMarksAndFree();
    return 0;
  }
  size_t written = 0;
  steps = 0;
  for (GObj* at = sketch.At(sketch.firstObject); at != nullptr && steps < limit && written < marked;
       at = sketch.At(at->next), ++steps) {
    if (at->marks == 0) continue;
    list[written].object = at;
    list[written].flags = static_cast<uint16_t>(at->marks & (kMarkChain | kMarkDependent));
    ++written;
  }
  list[written].object = nullptr;
  list[written].flags = 0;
  set.ClearMarksAndFree();
  *out = list;
  return 1;
}

}  // namespace vel
