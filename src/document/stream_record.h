#pragma once
// One entry of the engine stream table. Entries are kept field by field in
// the table's 52-byte slots (pointers as 64-bit words), so this record is a
// working copy: load it, change it, store it back.
#include <cstddef>
#include <cstdint>

#include "engine/base/status.h"

namespace vel {

using StreamHandle = int16_t;

enum StreamKind : uint32_t {
  kStreamFree = 0,
  kStreamFile = 1,
  kStreamMemory = 2,
  kStreamBuffer = 3,     // over a caller's buffer of fixed size
  kStreamCountOnly = 4,  // counts what is written and keeps nothing
};

// A further block of a memory stream: its size, the next chunk, then the
// data. The stream's content is the first block, then the chunks in order.
// The first chunk also remembers the last chunk and the chunk of the last
// access with its start, so that a stream written or read in order never
// walks its list from the start.
struct MemoryChunk {
  uint32_t size = 0;
  uint32_t room = 0;  // bytes of data the block can hold (a reused block may hold more than size)
  MemoryChunk* next = nullptr;
  MemoryChunk* tail = nullptr;    // first chunk only
  MemoryChunk* cursor = nullptr;  // first chunk only
  uint64_t cursorStart = 0;       // first chunk only: stream position of the cursor's data
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

struct StreamRecord {
  uint32_t kind = kStreamFree;
  uint32_t padded = 0;     // tagged records are padded to an even length
  uint32_t written = 0;    // a file opened for writing: synced on close
  void* target = nullptr;  // FILE*, first memory block or caller's buffer
  uint32_t capacity = 0;   // kStreamBuffer: its capacity; kStreamMemory: first block size
  uint8_t* scratch = nullptr;
  uint32_t scratchCapacity = 0;
  uint32_t position = 0;
  uint32_t largestRecord = 0;
  uint32_t length = 0;  // 0 = no limit known
  Status stickyError = 0;
  MemoryChunk* chunks = nullptr;
};

inline constexpr int32_t kStreamSlotSize = 52;
inline constexpr StreamHandle kNoStream = 0;
inline constexpr int32_t kMaxStreamHandle = 32767;

// False for handle 0, a handle out of range or a free slot.
bool LoadStream(StreamHandle handle, StreamRecord* out);
void StoreStream(StreamHandle handle, const StreamRecord& record);

// The first free slot from the lowest-free hint, zeroed; 0 when none.
StreamHandle AllocStreamSlot();
void FreeStreamSlot(StreamHandle handle);

// Byte operations on a working copy, for operations of the stream layer
// that load a record once, do several steps and store it back. They move
// the position (and a write the length) on success and neither check nor
// set the sticky error; a failed write leaves the position where it was.
Status WriteToRecord(StreamRecord* r, uint32_t n, const void* data);
Status ReadFromRecord(StreamRecord* r, uint32_t n, void* data);
// n bytes into the record's scratch block (grown as needed); 25 before
// anything is allocated when fewer remain.
Status ReadIntoRecordScratch(StreamRecord* r, uint32_t n, const uint8_t** data);
// A chunk of at least size bytes (its size field set to size), from the
// spare chunks of closed streams when one fits, else newly allocated; null
// when memory runs out.
MemoryChunk* NewMemoryChunk(uint32_t size);
// Gives a list of chunks back: kept as spares up to a limit, the rest freed.
void ReleaseMemoryChunks(MemoryChunk* chunk);
// Frees every spare chunk (when memory runs short, and for tests that need
// the next chunk to be a new allocation).
void FreeSpareMemoryChunks();
// A hint for a large new block that is about to be filled: back it with
// large pages, so that its first touch costs one fault per large page
// rather than one per small page.
void AdviseLargeBlock(void* block, size_t size);
// Bytes known to remain after the position, or -1 when no limit is known.
int64_t RemainingInRecord(const StreamRecord& r);

}  // namespace vel
