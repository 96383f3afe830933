/*
 * Appends pointer-sized values to a heap block that doubles when full; the array owns that block
 * but not what the values point to.
 */
#include "document/ptr_array.h"

#include "engine/memory/reserve_alloc.h"

namespace vel {

int32_t PtrArray::Push(PtrArray* array, uintptr_t value) {
  if (array == nullptr) return 0;
  if (array->count >= array->capacity) {
    // A capacity of 2^28 still doubles to 2^29; beyond that growth is refused, which keeps the
    // doubling within int32_t.
    if (array->capacity > (1 << 28)) return 0;
    const int32_t grown = array->capacity == 0 ? 1 : array->capacity * 2;
    void* items = array->items;
    if (items == nullptr) {
      items = AllocWithReserve(sizeof(uintptr_t) * static_cast<size_t>(grown), 0);
      if (items == nullptr) return 0;
    } else if (!ReallocWithReserve(true, sizeof(uintptr_t) * static_cast<size_t>(grown), &items)) {
      return 0;
    }
    array->items = static_cast<uintptr_t*>(items);
    array->capacity = grown;
  }
  array->items[array->count++] = value;
  return 1;
}

void PtrArray::Clear(PtrArray* array) {
  if (array != nullptr) array->count = 0;
}

void PtrArray::Free(PtrArray* array) {
  if (array == nullptr) return;
  FreeMemory(array->items);
  *array = PtrArray{};
}

}  // namespace vel
