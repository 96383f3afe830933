/*
 * Keeps equal-sized elements in separately allocated pages reached through a table of page
 * pointers. An index splits into a page number (high bits) and a slot (low bits), and a page is
 * made when an index in it is first asked for, even just to read. Growing reallocates only the
 * table, so element addresses hold until their page is freed. Two small helpers, a counted-array
 * copy and a clock reading, stand apart from this.
 */
#include "engine/memory/paged_array.h"

#include <cstring>
#include <ctime>
#include <new>

#include "engine/memory/reserve_alloc.h"

namespace vel {

PagedArray* PagedArray::Create(int32_t slotsHint, int32_t elementSize, int32_t expectedCount,
                               uint16_t flags) {
  if (elementSize <= 0 || elementSize > (1 << 24) || slotsHint > (1 << 20)) return nullptr;
  void* memory = AllocWithReserve(sizeof(PagedArray), flags);
  if (memory == nullptr) return nullptr;
  auto* array = new (memory) PagedArray();
  array->flags = flags;
  // Rounds an odd size up to the next even one, 5 to 6.
  array->elementSize = (elementSize + 1) & ~1;
  int32_t slots = 8;
  int32_t shift = 3;
  // Slots per page must be a power of two for the mask and shift to split an index; a hint of 20
  // gives 32 slots and shift 5.
  while (slots < slotsHint) {
    slots <<= 1;
    ++shift;
  }
  array->slotMask = slots - 1;
  array->pageShift = shift;
  int64_t expected = expectedCount <= 0 ? 100 : expectedCount;
  // Makes room for about twice the expected count: 100 elements in pages of 8 slots get 200 / 8 =
  // 25 table entries.
  int64_t tableSize = (2 * expected) / slots;
  array->pageTableSize = static_cast<int32_t>(tableSize < 1 ? 1 : tableSize);
  array->highestIndex = -1;
  size_t tableBytes = sizeof(uint8_t*) * static_cast<size_t>(array->pageTableSize);
  array->pageTable = static_cast<uint8_t**>(AllocWithReserve(tableBytes, flags));
  if (array->pageTable == nullptr) {
    FreeMemory(array);
    return nullptr;
  }
  std::memset(array->pageTable, 0, tableBytes);
  return array;
}

void PagedArray::Free(PagedArray* array) {
  if (array == nullptr) return;
  for (int32_t i = 0; i < array->pageTableSize; ++i) FreeMemory(array->pageTable[i]);
  FreeMemory(array->pageTable);
  FreeMemory(array);
}

bool PagedArray::GrowPageTable(PagedArray* array, int32_t neededPage) {
  int64_t grown = static_cast<int64_t>(array->pageTableSize) + array->pageTableSize / 4;
  // Grows by a quarter, or straight to the needed page if that is further: 25 entries become 31
  // for page 25, but 41 for page 40.
  if (grown < static_cast<int64_t>(neededPage) + 1) grown = static_cast<int64_t>(neededPage) + 1;
  if (grown > (1 << 28)) return false;
  void* table = array->pageTable;
  if (!ReallocWithReserve(true, sizeof(uint8_t*) * static_cast<size_t>(grown), &table)) {
    return false;
  }
  array->pageTable = static_cast<uint8_t**>(table);
  // Locate takes a null entry as a page not yet made, so the new tail must be cleared. The old
  // size marks where it starts and is updated only afterwards.
  std::memset(array->pageTable + array->pageTableSize, 0,
              sizeof(uint8_t*) * static_cast<size_t>(grown - array->pageTableSize));
  array->pageTableSize = static_cast<int32_t>(grown);
  return true;
}

bool PagedArray::AllocPage(PagedArray* array, int32_t pageNumber) {
  size_t bytes = static_cast<size_t>(array->slotMask + 1) * static_cast<size_t>(array->elementSize);
  void* page = AllocWithReserve(bytes, array->flags | kAllocZero);
  if (page == nullptr) return false;
  array->pageTable[pageNumber] = static_cast<uint8_t*>(page);
  return true;
}

bool PagedArray::Locate(PagedArray* array, int32_t index, int32_t* byteOffset, uint8_t** page) {
  if (array == nullptr || index < 0) return false;
  // With 8 slots of 6 bytes, index 21 is slot 5 of page 2, at byte offset 30.
  int32_t offset = (index & array->slotMask) * array->elementSize;
  int32_t pageNumber = index >> array->pageShift;
  if (pageNumber >= array->pageTableSize && !GrowPageTable(array, pageNumber)) return false;
  if (array->pageTable[pageNumber] == nullptr && !AllocPage(array, pageNumber)) return false;
  if (byteOffset) *byteOffset = offset;
  if (page) *page = array->pageTable[pageNumber];
  // Reached only once the page exists, so a failed allocation does not raise the highest index.
  if (index > array->highestIndex) array->highestIndex = index;
  return true;
}

void* PagedArray::At(int32_t index, PagedArray* array) {
  int32_t offset = 0;
  uint8_t* page = nullptr;
  if (!Locate(array, index, &offset, &page)) return nullptr;
  return page + offset;
}

void PagedArray::Truncate(PagedArray* array, int32_t index) {
  if (array == nullptr) return;
  int32_t keepPage = index < 0 ? -1 : index >> array->pageShift;
  // Only whole pages are freed: with 8 slots, index 10 keeps pages 0 and 1, and slots 11 to 15
  // keep their contents.
  for (int32_t p = keepPage + 1; p < array->pageTableSize; ++p) {
    FreeMemory(array->pageTable[p]);
    array->pageTable[p] = nullptr;
  }
  array->highestIndex = index < 0 ? -1 : index;
}

void PagedArray::ZeroAll(PagedArray* array) {
  if (array == nullptr) return;
  size_t bytes = static_cast<size_t>(array->slotMask + 1) * static_cast<size_t>(array->elementSize);
  for (int32_t p = 0; p < array->pageTableSize; ++p) {
    // Pages stay allocated and the highest index is unchanged.
    if (array->pageTable[p]) std::memset(array->pageTable[p], 0, bytes);
  }
}

int32_t PagedArray::HighestIndex(const PagedArray* array) {
  return array ? array->highestIndex : -1;
}

int32_t* DuplicateCountedArray(const int32_t* array) {
  if (array == nullptr || array[0] < 0) return nullptr;
  // The first element counts the values after it, so {2, 7, 9} copies three integers.
  size_t values = static_cast<size_t>(array[0]) + 1;
  auto* copy = static_cast<int32_t*>(AllocWithReserve(values * sizeof(int32_t), 0));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, array, values * sizeof(int32_t));
  return copy;
}

int64_t CurrentCalendarTime() {
  // std::time reports failure as -1, which is passed on as it is.
  return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace vel
