#include "engine/object_storage.h"

#include <new>

#include "engine/class_table.h"
#include "engine/reserve_alloc.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"

namespace vel {

GObj* AllocObjectStorage(int32_t classIndex) {
  const GObjClass* cls = GetClass(classIndex);
  if (cls == nullptr) return nullptr;
  uint32_t size = cls->instanceSize < sizeof(GObj) ? sizeof(GObj) : cls->instanceSize;
  // On a cache line: a recompute reads the header's first lines and the
  // class data, and an object straddling lines would cost one more.
  void* memory = AllocWithReserve(size, kAllocZero | kAllocCacheLine);
  if (memory == nullptr) return nullptr;
  GObj* obj = new (memory) GObj();
  obj->classIndex = classIndex;
  obj->allocatedSize = size;
  if (RegisterObject(obj) == kNoObject) {
    FreeMemory(memory);
    return nullptr;
  }
  return obj;
}

void DestroyObjectStorage(GObj* obj) {
  if (obj == nullptr) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->Destroy != nullptr) cls->Destroy(obj);
  ListenerList::Notify(kObjectEventDestroyed, &obj->listeners, obj);
  ListenerList::Clear(&obj->listeners);
  SketchHeap::Free(&obj->parents);
  SketchHeap::Free(&obj->dependents);
  if (!obj->isShadow) SketchHeap::Free(&obj->params);
  if (obj->label.textLength != 0) FreeMemory(obj->label.text);
  obj->label.text = nullptr;
  UnregisterObject(obj);
  FreeMemory(obj);
}

}  // namespace vel
