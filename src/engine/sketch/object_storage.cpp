/*
 * Creates and releases object records in a sketch's arena. Allocation constructs the header and
 * registers the record, and gives the memory back if registration fails. Destruction runs the
 * class hook and the listeners while the record is still whole, and only then frees its blocks,
 * its registration and its memory.
 */
#include "engine/sketch/object_storage.h"

#include <cstdint>
#include <new>

#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/sketch.h"

namespace vel {

GObj* AllocObjectStorage(Sketch& sketch, int32_t classIndex) {
  const GObjClass* cls = GetClass(classIndex);
  if (cls == nullptr) return nullptr;
  // Never smaller than the header, which is constructed in place below.
  uint32_t size = cls->instanceSize < sizeof(GObj) ? sizeof(GObj) : cls->instanceSize;
  void* memory = sketch.objectArena.Allocate(size);
  if (memory == nullptr) return nullptr;
  GObj* obj = new (memory) GObj();
  obj->classIndex = classIndex;
  // Kept because the arena wants the size back on release.
  obj->allocatedSize = size;
  if (RegisterObject(sketch, obj) == kNoObject) {
    sketch.objectArena.Free(memory, size);
    return nullptr;
  }
  return obj;
}

void DestroyObjectStorage(Sketch& sketch, GObj* obj) {
  if (obj == nullptr) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->Destroy != nullptr) cls->Destroy(sketch, obj);
  ListenerList::Notify(kObjectEventDestroyed, &obj->listeners, obj);
  ListenerList::Clear(&obj->listeners);
  sketch.heap.Free(&obj->parents);
  sketch.heap.Free(&obj->dependents);
  if (!obj->isShadow) sketch.heap.Free(&obj->params);
  if (obj->label.textLength != 0) FreeMemory(obj->label.text);
  obj->label.text = nullptr;
  UnregisterObject(sketch, obj);
  sketch.objectArena.Free(obj, obj->allocatedSize);
}

}  // namespace vel
