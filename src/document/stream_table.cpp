// Stream table slots. The engine creates the table; its slots are 52 bytes
// and not aligned for pointers, so every field is copied in and out.
#include <cstring>

#include "document/stream_record.h"
#include "engine/memory/paged_array.h"
#include "engine/objects/engine_init.h"

namespace vel {
namespace {

// Field offsets inside a slot.
constexpr int kKindAt = 0;    // u16 kind
constexpr int kPaddedAt = 2;  // u16: bit 0 padded, bit 1 written
constexpr int kTargetAt = 4;
constexpr int kCapacityAt = 12;
constexpr int kScratchAt = 16;
constexpr int kScratchCapacityAt = 24;
constexpr int kPositionAt = 28;
constexpr int kLargestAt = 32;
constexpr int kLengthAt = 36;
constexpr int kStickyAt = 40;
constexpr int kChunksAt = 44;
// Pointers take 8 bytes whatever the platform: the target fills 4 to 11 and the capacity follows
// at 12. The last field ends at 44 + 8 = 52, so a moved or added field must keep this sum.
static_assert(kChunksAt + 8 == kStreamSlotSize);

template <typename T>
T Get(const uint8_t* slot, int at) {
  T value;
  std::memcpy(&value, slot + at, sizeof(T));
  return value;
}
template <typename T>
void Put(uint8_t* slot, int at, T value) {
  std::memcpy(slot + at, &value, sizeof(T));
}
template <typename P>
P* GetPointer(const uint8_t* slot, int at) {
  return reinterpret_cast<P*>(static_cast<uintptr_t>(Get<uint64_t>(slot, at)));
}
void PutPointer(uint8_t* slot, int at, const void* p) {
  Put<uint64_t>(slot, at, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)));
}

// Every stream operation comes here, often several times: the slot is found
// from the table's fields directly. Only slots that were handed out exist;
// looking further would grow the table.
uint8_t* Slot(StreamHandle handle) {
  const PagedArray* table = EngineStreamTable();
  if (table == nullptr || handle <= 0 || handle > table->highestIndex) return nullptr;
  // The high bits of the handle pick the page, the low bits the slot in it. With a shift of 5 and
  // a mask of 31, handle 70 is slot 6 of page 2. The step is elementSize, which may exceed the 52
  // bytes used here.
  const int32_t page = handle >> table->pageShift;
  if (page >= table->pageTableSize || table->pageTable[page] == nullptr) return nullptr;
  return table->pageTable[page] + (handle & table->slotMask) * table->elementSize;
}

}  // namespace

bool LoadStream(StreamHandle handle, StreamRecord* out) {
  const uint8_t* slot = Slot(handle);
  // On failure the caller's record is left untouched.
  if (slot == nullptr || Get<uint16_t>(slot, kKindAt) == kStreamFree) return false;
  out->kind = Get<uint16_t>(slot, kKindAt);
  const uint16_t flags = Get<uint16_t>(slot, kPaddedAt);
  out->padded = flags & 1;
  out->written = (flags >> 1) & 1;
  out->target = GetPointer<void>(slot, kTargetAt);
  out->capacity = Get<uint32_t>(slot, kCapacityAt);
  out->scratch = GetPointer<uint8_t>(slot, kScratchAt);
  out->scratchCapacity = Get<uint32_t>(slot, kScratchCapacityAt);
  out->position = Get<uint32_t>(slot, kPositionAt);
  out->largestRecord = Get<uint32_t>(slot, kLargestAt);
  out->length = Get<uint32_t>(slot, kLengthAt);
  out->stickyError = Get<int32_t>(slot, kStickyAt);
  out->chunks = GetPointer<MemoryChunk>(slot, kChunksAt);
  return true;
}

// Overwrites every field, so of two working copies of one stream the last stored wins. The slot's
// kind is not checked: storing an old copy after FreeStreamSlot would make the handle live again.
void StoreStream(StreamHandle handle, const StreamRecord& r) {
  uint8_t* slot = Slot(handle);
  if (slot == nullptr) return;
  Put<uint16_t>(slot, kKindAt, static_cast<uint16_t>(r.kind));
  // Padded and written together are stored as 3, and LoadStream splits them into 1 and 1 again.
  Put<uint16_t>(slot, kPaddedAt,
                static_cast<uint16_t>((r.padded != 0 ? 1 : 0) | (r.written != 0 ? 2 : 0)));
  PutPointer(slot, kTargetAt, r.target);
  Put<uint32_t>(slot, kCapacityAt, r.capacity);
  PutPointer(slot, kScratchAt, r.scratch);
  Put<uint32_t>(slot, kScratchCapacityAt, r.scratchCapacity);
  Put<uint32_t>(slot, kPositionAt, r.position);
  Put<uint32_t>(slot, kLargestAt, r.largestRecord);
  Put<uint32_t>(slot, kLengthAt, r.length);
  Put<int32_t>(slot, kStickyAt, r.stickyError);
  PutPointer(slot, kChunksAt, r.chunks);
}

StreamHandle AllocStreamSlot() {
  PagedArray* table = EngineStreamTable();
  if (table == nullptr || table->elementSize < kStreamSlotSize) return kNoStream;
  int32_t start = LowestFreeStreamHandle();
  if (start < 1) start = 1;
  // The limit is the largest int16_t, so the cast to a handle below loses nothing.
  for (int32_t h = start; h <= kMaxStreamHandle; ++h) {
    auto* slot = static_cast<uint8_t*>(PagedArray::At(h, table));
    if (slot == nullptr) return kNoStream;
    if (Get<uint16_t>(slot, kKindAt) != kStreamFree) continue;
    // The slot still counts as free after this: LoadStream refuses it until the caller stores a
    // record with a kind.
    std::memset(slot, 0, kStreamSlotSize);
    // With a hint of 3 and slots 3 and 4 taken, 5 is returned and the hint becomes 6.
    SetLowestFreeStreamHandle(h + 1);
    return static_cast<StreamHandle>(h);
  }
  return kNoStream;
}

void FreeStreamSlot(StreamHandle handle) {
  uint8_t* slot = Slot(handle);
  if (slot == nullptr) return;
  // Only the slot is cleared. The target, scratch block and chunks must be released beforehand, as
  // their pointers are lost here.
  std::memset(slot, 0, kStreamSlotSize);
  // The hint only moves down here, so that the next search does not start above a free slot.
  if (handle < LowestFreeStreamHandle()) SetLowestFreeStreamHandle(handle);
}

}  // namespace vel
