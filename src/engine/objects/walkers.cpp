// Walks use an explicit stack: long construction chains must not exhaust
// the thread's stack. Children are pushed first to last so that they are
// visited last to first, as a recursive walk would.
#include "engine/objects/walkers.h"

#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

struct WalkSlot {
  WalkCallback callback = nullptr;
  void* data = nullptr;
};

WalkSlot g_ancestors;
WalkSlot g_descendants;

void Walk(const Sketch& sketch, GObj* start, const WalkSlot& slot, HeapHandle GObj::*links) {
  if (start == nullptr || slot.callback == nullptr) return;
  std::vector<GObj*> stack{start};
  while (!stack.empty()) {
    GObj* obj = stack.back();
    stack.pop_back();
    if (!slot.callback(obj, slot.data)) continue;
    uint32_t count = 0;
    const uint32_t* items = sketch.heap.GetBlockData(obj->*links, &count);
    for (uint32_t i = 0; i < count; ++i) {
      if (GObj* next = sketch.At(static_cast<ObjRef>(items[i]))) stack.push_back(next);
    }
  }
}

void WalkLinksOf(const Sketch& sketch, GObj* obj, const WalkSlot& slot, HeapHandle GObj::*links,
                 bool includeSelf) {
  if (obj == nullptr) return;
  if (includeSelf) {
    Walk(sketch, obj, slot, links);
    return;
  }
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->*links, &count);
  for (uint32_t i = 0; i < count; ++i) {
    // Re-read through the heap base: a callback may have grown the arena.
    Walk(sketch, sketch.At(static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->*links, i))), slot,
         links);
  }
}

}  // namespace

void SetAncestorWalk(WalkCallback callback, void* data) {
  g_ancestors = {callback, data};
}
void SetDescendantWalk(WalkCallback callback, void* data) {
  g_descendants = {callback, data};
}

void WalkAncestorsRecursive(const Sketch& sketch, GObj* obj) {
  Walk(sketch, obj, g_ancestors, &GObj::parents);
}
void WalkDescendantsRecursive(const Sketch& sketch, GObj* obj) {
  Walk(sketch, obj, g_descendants, &GObj::dependents);
}

void WalkAncestors(const Sketch& sketch, GObj* obj, WalkCallback callback, void* data,
                   bool includeSelf) {
  SetAncestorWalk(callback, data);
  WalkLinksOf(sketch, obj, g_ancestors, &GObj::parents, includeSelf);
}

void WalkDescendants(const Sketch& sketch, GObj* obj, WalkCallback callback, void* data,
                     bool includeSelf) {
  SetDescendantWalk(callback, data);
  WalkLinksOf(sketch, obj, g_descendants, &GObj::dependents, includeSelf);
}

}  // namespace vel
