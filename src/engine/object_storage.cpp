#include "engine/object_storage.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/class_table.h"
#include "engine/engine_context.h"
#include "engine/reserve_alloc.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"

namespace vel {
namespace {

// Objects start on a cache line: a recompute reads the header's first
// lines and the class data, and an object straddling lines would cost one
// more. The line is found inside a plain block, and the distance from the
// block's start is kept in the byte after the object: the system's aligned
// allocation splits every block it hands out and leaves the pieces in its
// free lists, which made each creation slower the more objects a sketch
// held. Plain blocks start on a multiple of kBlockAlign, so a line is
// never more than kCacheLine - kBlockAlign bytes in.
constexpr size_t kCacheLine = 64;
constexpr size_t kBlockAlign = alignof(std::max_align_t);

unsigned char* AlignInBlock(unsigned char* block) {
  return block + (kCacheLine - reinterpret_cast<uintptr_t>(block) % kCacheLine) % kCacheLine;
}

void* AllocLineAligned(size_t size) {
  auto* block =
      static_cast<unsigned char*>(AllocWithReserve(size + kCacheLine - kBlockAlign + 1, 0));
  if (block == nullptr) return nullptr;
  if (reinterpret_cast<uintptr_t>(block) % kBlockAlign != 0) {
    // An allocator that aligns less than the platform's (one installed for
    // tests): a whole line of slack.
    FreeMemory(block);
    block = static_cast<unsigned char*>(AllocWithReserve(size + kCacheLine + 1, 0));
    if (block == nullptr) return nullptr;
  }
  unsigned char* aligned = AlignInBlock(block);
  std::memset(aligned, 0, size);
  aligned[size] = static_cast<unsigned char>(aligned - block);  // 0..63
  return aligned;
}

// size as given to AllocLineAligned (the object's allocatedSize).
void FreeLineAligned(void* memory, size_t size) {
  auto* aligned = static_cast<unsigned char*>(memory);
  FreeMemory(aligned - aligned[size]);
}

}  // namespace

GObj* AllocObjectStorage(Sketch& sketch, int32_t classIndex) {
  const GObjClass* cls = GetClass(classIndex);
  if (cls == nullptr) return nullptr;
  uint32_t size = cls->instanceSize < sizeof(GObj) ? sizeof(GObj) : cls->instanceSize;
  void* memory = AllocLineAligned(size);
  if (memory == nullptr) return nullptr;
  GObj* obj = new (memory) GObj();
  obj->classIndex = classIndex;
  obj->allocatedSize = size;
  if (RegisterObject(sketch, obj) == kNoObject) {
    FreeLineAligned(memory, size);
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
  FreeLineAligned(obj, obj->allocatedSize);
}

GObj* AllocObjectStorage(int32_t classIndex) {
  Sketch* sketch = CurrentSketch();
  return sketch != nullptr ? AllocObjectStorage(*sketch, classIndex) : nullptr;
}

}  // namespace vel
