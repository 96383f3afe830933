#pragma once
// Turning a construction request into a linked object, reusing an identical
// construction when one exists.
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/objects/dedup_kind.h"
#include "engine/sketch/gobj.h"

namespace vel {

// Creation status bits.
inline constexpr uint16_t kCreateReused = 0x1;
inline constexpr uint16_t kCreateReshown = 0x2;
inline constexpr uint16_t kCreateReversed = 0x4;

// Takes ownership of the parents and params handles, the label block and
// the init data whatever the outcome; returns the object (made in the
// sketch given) or null.
GObj* CreateConstrainedObject(Sketch& sketch, const ObjectBasics& basics, void* initData,
                              HeapHandle parents, HeapHandle params, LabelBlock* label, bool link,
                              bool undo, uint16_t* status, bool allowReuse);
// The same with the basics built from the row and the sketch defaults.
GObj* CreateObjectWithDefaults(Sketch& sketch, int32_t row, HeapHandle parents, int32_t hidden,
                               void* initData, HeapHandle params, bool link, bool undo,
                               uint16_t* status);
inline GObj* CreateObjectWithDefaults(Sketch& sketch, ConstraintRow row, HeapHandle parents,
                                      int32_t hidden, void* initData, HeapHandle params, bool link,
                                      bool undo, uint16_t* status) {
  return CreateObjectWithDefaults(sketch, ToIndex(row), parents, hidden, initData, params, link,
                                  undo, status);
}

// An existing object equal to the requested construction, or null.
GObj* FindIdenticalConstruction(const Sketch& sketch, DedupKind dedupKind, HeapHandle parents,
                                HeapHandle params, int32_t row, void* initData, bool auxiliary,
                                int32_t* reversed);
int32_t IncidentByConstruction(const Sketch& sketch, const GObj* a, const GObj* b);
int32_t FindSharedIncidentPoint(const Sketch& sketch, const GObj* a, const GObj* b,
                                const GObj* excluded, GObj** point);

// The class a row creates, resolving kClassOfParentBase through parent 0.
int32_t ClassForRow(const Sketch& sketch, int32_t row, int32_t requestedClass, HeapHandle parents);

}  // namespace vel
