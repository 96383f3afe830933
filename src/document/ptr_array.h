#pragma once
// A growable array of pointer-sized values (pointers or store ids).
#include <cstdint>

namespace vel {

struct PtrArray {
  int32_t count = 0;
  uintptr_t* items = nullptr;
  int32_t capacity = 0;

  // 1, or 0 with the array unchanged when memory runs out. The capacity
  // doubles, starting at 1.
  static int32_t Push(PtrArray* array, uintptr_t value);
  // Empties the array and keeps its memory.
  static void Clear(PtrArray* array);
  static void Free(PtrArray* array);
};

}  // namespace vel
