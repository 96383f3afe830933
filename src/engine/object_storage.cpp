#include "engine/object_storage.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/class_table.h"
#include "engine/reserve_alloc.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"

namespace vel {
namespace {

// Objects start on a cache line: a recompute reads the header's first
// lines and the class data, and an object straddling lines would cost one
// more. The line is found inside a plain block one line larger, and the
// distance from the block's start is kept in the byte before the object:
// the system's aligned allocation splits every block it hands out and
// leaves the pieces in its free lists, which made each creation slower
// the more objects a sketch held.
constexpr size_t kCacheLine = 64;

void* AllocLineAligned(size_t size) {
  auto* block = static_cast<unsigned char*>(AllocWithReserve(size + kCacheLine, 0));
  if (block == nullptr) return nullptr;
  const size_t offset = kCacheLine - reinterpret_cast<uintptr_t>(block) % kCacheLine;  // 1..64
  unsigned char* aligned = block + offset;
  aligned[-1] = static_cast<unsigned char>(offset);
  std::memset(aligned, 0, size);
  return aligned;
}

void FreeLineAligned(void* memory) {
  auto* aligned = static_cast<unsigned char*>(memory);
  FreeMemory(aligned - aligned[-1]);
}

}  // namespace

GObj* AllocObjectStorage(int32_t classIndex) {
  const GObjClass* cls = GetClass(classIndex);
  if (cls == nullptr) return nullptr;
  uint32_t size = cls->instanceSize < sizeof(GObj) ? sizeof(GObj) : cls->instanceSize;
  void* memory = AllocLineAligned(size);
  if (memory == nullptr) return nullptr;
  GObj* obj = new (memory) GObj();
  obj->classIndex = classIndex;
  obj->allocatedSize = size;
  if (RegisterObject(obj) == kNoObject) {
    FreeLineAligned(memory);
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
  FreeLineAligned(obj);
}

}  // namespace vel
