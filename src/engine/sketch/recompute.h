#pragma once
// Recompute in dependency order. The sketch list is kept so that every
// object follows its parents, so one forward pass with pass stamps collects
// every transitive dependent in a valid order; no graph sort is needed.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct Sketch;

// Collects the chain (from *head through nextInChain) and its dependents
// into one chain in list order; single: only the head object's dependents.
int32_t CollectDependents(Sketch& sketch, GObj** head, bool single);
// The object and its transitive dependents in list order, null-terminated;
// null when memory runs out. Free with FreeMemory.
GObj** CollectDependentsArray(Sketch& sketch, GObj* obj);
void RecomputeObjectList(Sketch& sketch, GObj* head);
void RecomputeObjectArray(Sketch& sketch, GObj* const* objects);
// Every object of the list in order. The whole canvas becomes dirty (which
// covers every old bound), and the screen copies of the classes that can
// refresh them later wait for their first reader.
void RecomputeAll(Sketch& sketch);

struct MarkedObject {
  GObj* object;
  uint16_t flags;  // bit 2 without bit 0: only invalidate
};
void RecomputeMarkedObjects(Sketch& sketch, const MarkedObject* entries);

// Heap block of the selection's or the chain's objects (in reverse order)
// with room for extra items; 0 when memory runs out.
int32_t BuildObjectListBlock(Sketch& sketch, int32_t extra, bool fromSelection, GObj* chain,
                             int32_t* count, HeapHandle* out);
GObj* SelectionToUpdateChain(Sketch& sketch);
// The update pass: the objects marked kRefreshUpdatePass, in list order,
// become an update chain (their marks and the sketch's count cleared);
// running it recomputes and redraws them.
GObj* PendingUpdatesToChain(Sketch* sketch);
void RunPendingUpdates(Sketch* sketch);
GObj* BlockToUpdateChain(Sketch& sketch, HeapHandle block);
void ReverseUpdateChain(Sketch& sketch, GObj** head);

}  // namespace vel
