#pragma once
// A growable array of fixed-size elements kept in zero-filled pages of a
// power-of-two number of slots. Elements never move: growth only
// reallocates the page table.
#include <cstdint>

namespace vel {

struct PagedArray {
  int32_t elementSize = 0;
  int32_t slotMask = 0;
  int32_t pageShift = 0;
  int32_t pageTableSize = 0;
  uint8_t** pageTable = nullptr;
  uint16_t flags = 0;
  int32_t highestIndex = -1;

  static PagedArray* Create(int32_t slotsHint, int32_t elementSize, int32_t expectedCount,
                            uint16_t flags);
  static void Free(PagedArray* array);
  // True when the element exists (its page is allocated on demand).
  static bool Locate(PagedArray* array, int32_t index, int32_t* byteOffset, uint8_t** page);
  static void* At(int32_t index, PagedArray* array);
  static bool AllocPage(PagedArray* array, int32_t pageNumber);
  static bool GrowPageTable(PagedArray* array, int32_t neededPage);
  static void Truncate(PagedArray* array, int32_t index);
  static void ZeroAll(PagedArray* array);
  static int32_t HighestIndex(const PagedArray* array);
};

// A copy of a counted array (first value = count); null for null input or
// when memory runs out.
int32_t* DuplicateCountedArray(const int32_t* array);
// Calendar time in seconds.
int64_t CurrentCalendarTime();

}  // namespace vel
