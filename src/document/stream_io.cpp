// Byte operations on every kind of stream. Each operation loads the stream's
// record, works on the copy and stores it back; a failure is kept as the
// stream's sticky error.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <new>

#include "document/stream.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

constexpr uint64_t kMaxPosition = std::numeric_limits<uint32_t>::max();
// A file being written is handed to the disk every this many bytes.
constexpr int kWriteBackShift = 22;

FILE* FileOf(const StreamRecord& r) {
  return static_cast<FILE*>(r.target);
}

// Spare chunks of closed memory streams, by room. Memory fresh from the
// system costs a page fault per page on its first touch (on a virtual
// machine far more than the copy that fills it), so a stream that follows
// another of similar size reuses its blocks. Used, like the stream table,
// from the engine's thread only; never destroyed, so that streams closed
// during exit still find it.
constexpr uint64_t kSpareChunkLimit = uint64_t{64} << 20;

struct SpareChunks {
  std::multimap<uint32_t, MemoryChunk*> byRoom;
  uint64_t bytes = 0;
};

SpareChunks& Spares() {
  static auto* spares = new SpareChunks();
  return *spares;
}

uint64_t BlockBytes(uint32_t room) {
  return sizeof(MemoryChunk) + uint64_t{room};
}

// A spare of at least size bytes and at most four times that, or null.
MemoryChunk* TakeSpare(uint32_t size) {
  SpareChunks& spares = Spares();
  auto it = spares.byRoom.lower_bound(size);
  if (it == spares.byRoom.end() || it->first / 4 > size) return nullptr;
  MemoryChunk* chunk = it->second;
  spares.byRoom.erase(it);
  spares.bytes -= BlockBytes(chunk->room);
  return chunk;
}

// A new chunk sized from the stream's length: a quarter of a 10 KiB stream,
// a sixteenth of a 100 KiB one, but at least what the write needs.
MemoryChunk* NewChunk(uint32_t length, uint32_t minimum) {
  uint64_t divisor = 2;
  for (uint32_t q = length / 4096; q != 0; q /= 4) divisor *= 2;
  uint64_t size = length / divisor;
  if (size < minimum) size = minimum;
  if (size > kMaxPosition - sizeof(MemoryChunk)) return nullptr;
  return NewMemoryChunk(static_cast<uint32_t>(size));
}

// Copies between the blocks of a memory stream and a caller's bytes; when
// writing, chunks are appended where the blocks end. The search for the
// chunk that holds the position starts at the chunk of the last access
// when that lies at or before it, so writing or reading a stream in order
// costs the same per byte however long the stream has grown.
Status CopyMemory(StreamRecord* r, uint32_t position, uint32_t n, uint8_t* bytes, bool write) {
  if (n == 0) return kStatusOk;
  uint32_t done = 0;
  uint64_t at = position;
  auto copy = [&](uint8_t* data, uint32_t offset, uint32_t room) {
    uint32_t k = room - offset;
    if (k > n - done) k = n - done;
    if (write) {
      std::memcpy(data + offset, bytes + done, k);
    } else {
      std::memcpy(bytes + done, data + offset, k);
    }
    done += k;
    at += k;
  };
  if (at < r->capacity) copy(static_cast<uint8_t*>(r->target), position, r->capacity);
  if (done == n) return kStatusOk;
  MemoryChunk* head = r->chunks;
  MemoryChunk* chunk = head;
  uint64_t start = r->capacity;
  if (head != nullptr && head->cursor != nullptr && head->cursorStart <= at) {
    chunk = head->cursor;
    start = head->cursorStart;
  }
  while (chunk != nullptr && at >= start + chunk->size) {
    start += chunk->size;
    chunk = chunk->next;
  }
  for (;;) {
    if (chunk == nullptr) {
      if (!write) return kStatusEndOfData;
      // The gap up to the position, if any, is part of what the chunk must hold.
      const uint64_t need = static_cast<uint64_t>(position) + n - start;
      chunk = NewChunk(r->length, static_cast<uint32_t>(need));
      if (chunk == nullptr) return kStatusOutOfMemory;
      if (head == nullptr) {
        head = chunk;
        r->chunks = chunk;
      } else {
        head->tail->next = chunk;
      }
      head->tail = chunk;
      if (at > start) std::memset(chunk->Data(), 0, static_cast<size_t>(at - start));
    }
    copy(chunk->Data(), static_cast<uint32_t>(at - start), chunk->size);
    if (done == n) break;
    start += chunk->size;
    chunk = chunk->next;
  }
  head->cursor = chunk;
  head->cursorStart = start;
  return kStatusOk;
}

Status Fail(StreamHandle handle, StreamRecord* r, Status status) {
  r->stickyError = status;
  StoreStream(handle, *r);
  return status;
}

}  // namespace

MemoryChunk* NewMemoryChunk(uint32_t size) {
  if (size > kMaxPosition - sizeof(MemoryChunk)) return nullptr;
  MemoryChunk* chunk = TakeSpare(size);
  if (chunk == nullptr) {
    const auto bytes = static_cast<size_t>(BlockBytes(size));
    // Spares that do not fit are given back before the reserves are.
    void* memory = nullptr;
    if (!Spares().byRoom.empty()) {
      memory = AllocWithReserve(bytes, kAllocNoReserve);
      if (memory == nullptr) FreeSpareMemoryChunks();
    }
    if (memory == nullptr) memory = AllocWithReserve(bytes, 0);
    if (memory == nullptr) return nullptr;
    // Not zeroed: reads stop at the written length, and a gap before the
    // first write into a chunk is zeroed where it is made.
    chunk = new (memory) MemoryChunk();
    chunk->room = size;
  }
  chunk->size = size;
  chunk->next = nullptr;
  chunk->tail = nullptr;
  chunk->cursor = nullptr;
  chunk->cursorStart = 0;
  return chunk;
}

void ReleaseMemoryChunks(MemoryChunk* chunk) {
  SpareChunks& spares = Spares();
  while (chunk != nullptr) {
    MemoryChunk* next = chunk->next;
    bool kept = false;
    if (spares.bytes + BlockBytes(chunk->room) <= kSpareChunkLimit) {
      try {
        spares.byRoom.emplace(chunk->room, chunk);
        spares.bytes += BlockBytes(chunk->room);
        kept = true;
      } catch (const std::bad_alloc&) {
        // No room to note it: the chunk is simply freed.
      }
    }
    if (!kept) FreeMemory(chunk);
    chunk = next;
  }
}

void FreeSpareMemoryChunks() {
  SpareChunks& spares = Spares();
  for (const auto& [room, chunk] : spares.byRoom) FreeMemory(chunk);
  spares.byRoom.clear();
  spares.bytes = 0;
}

void AdviseLargeBlock(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  const auto at = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (at + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t end = (at + size) & ~(kLargePage - 1);
  // Only a hint: where the system has no large pages, nothing changes.
  if (block != nullptr && end > first) {
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
  }
#else
  (void)block;
  (void)size;
#endif
}

Status WriteToRecord(StreamRecord* r, uint32_t n, const void* data) {
  if (n != 0 && data == nullptr) return kStatusInvalidArgument;
  const uint32_t before = r->position;
  Status status = kStatusOk;
  if (static_cast<uint64_t>(r->position) + n > kMaxPosition) {
    status = r->kind == kStreamBuffer ? kStatusBufferFull : kStatusOutOfMemory;
  } else {
    switch (r->kind) {
      case kStreamFile:
        status = WriteFile(FileOf(*r), data, n);
        // Back to where the write began, so the file ends at the last good record.
        if (status != kStatusOk) SeekFile(FileOf(*r), before, SEEK_SET);
        break;
      case kStreamMemory:
        status = CopyMemory(r, r->position, n,
                            const_cast<uint8_t*>(static_cast<const uint8_t*>(data)), true);
        break;
      case kStreamBuffer:
        if (static_cast<uint64_t>(r->position) + n > r->capacity) {
          status = kStatusBufferFull;
        } else if (n != 0) {
          std::memcpy(static_cast<uint8_t*>(r->target) + r->position, data, n);
        }
        break;
      case kStreamCountOnly:
        break;
      default:
        status = kStatusUnsupported;
        break;
    }
  }
  if (status != kStatusOk) {
    r->position = before;
    return status;
  }
  r->position += n;
  if (r->position > r->length) r->length = r->position;
  if (r->kind == kStreamFile && r->written != 0 &&
      (before >> kWriteBackShift) != (r->position >> kWriteBackShift)) {
    StartWriteBack(FileOf(*r));
  }
  return kStatusOk;
}

Status ReadFromRecord(StreamRecord* r, uint32_t n, void* data) {
  if (n != 0 && data == nullptr) return kStatusInvalidArgument;
  Status status = kStatusOk;
  const uint64_t end = static_cast<uint64_t>(r->position) + n;
  switch (r->kind) {
    case kStreamFile:
      status = ReadFile(FileOf(*r), data, n);
      break;
    case kStreamMemory:
      // Only what was written counts, not the spare room of the blocks.
      status = end > r->length ? kStatusEndOfData
                               : CopyMemory(r, r->position, n, static_cast<uint8_t*>(data), false);
      break;
    case kStreamBuffer:
      if (end > (r->length != 0 ? r->length : r->capacity)) {
        status = kStatusEndOfData;
      } else if (n != 0) {
        std::memcpy(data, static_cast<const uint8_t*>(r->target) + r->position, n);
      }
      break;
    case kStreamCountOnly:
      // Nothing is kept, so nothing comes back but zeros.
      if (n != 0) std::memset(data, 0, n);
      break;
    default:
      status = kStatusUnsupported;
      break;
  }
  if (status == kStatusOk) {
    if (end > kMaxPosition) {
      status = kStatusEndOfData;
    } else {
      r->position = static_cast<uint32_t>(end);
    }
  }
  return status;
}

Status ReadIntoRecordScratch(StreamRecord* r, uint32_t n, const uint8_t** data) {
  *data = nullptr;
  const int64_t left = RemainingInRecord(*r);
  if (left >= 0 && left < n) return kStatusEndOfData;
  if (r->scratch == nullptr || r->scratchCapacity < n) {
    // Grow in steps of 256 bytes so that a run of similar records reuses it.
    const uint64_t want = (static_cast<uint64_t>(n) + 255) & ~uint64_t{255};
    void* block = r->scratch;
    if (block == nullptr) {
      block = AllocWithReserve(static_cast<size_t>(want), 0);
      if (block == nullptr) return kStatusOutOfMemory;
    } else if (!ReallocWithReserve(true, static_cast<size_t>(want), &block)) {
      return kStatusOutOfMemory;
    }
    r->scratch = static_cast<uint8_t*>(block);
    r->scratchCapacity = static_cast<uint32_t>(want);
  }
  const Status status = ReadFromRecord(r, n, r->scratch);
  if (status == kStatusOk) *data = r->scratch;
  return status;
}

int64_t RemainingInRecord(const StreamRecord& r) {
  int64_t end = -1;
  int64_t at = r.position;
  switch (r.kind) {
    case kStreamFile: {
      // A file opened for reading keeps the size it had at the open; asking
      // the system each time would cost a seek per record.
      if (r.written == 0 && r.length != 0) {
        end = r.length;
        break;
      }
      int64_t size = 0;
      if (GetFileLength(FileOf(r), &size) != kStatusOk || TellFile(FileOf(r), &at) != kStatusOk)
        return -1;
      end = size;
      break;
    }
    case kStreamMemory:
      end = r.length;
      break;
    case kStreamBuffer:
      end = r.length != 0 ? r.length : r.capacity;
      break;
    default:
      end = r.length != 0 ? r.length : -1;
      break;
  }
  if (end < 0) return -1;
  return end > at ? end - at : 0;
}

Status StreamWrite(StreamHandle handle, uint32_t n, const void* data) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  const Status status = WriteToRecord(&r, n, data);
  if (status != kStatusOk) return Fail(handle, &r, status);
  StoreStream(handle, r);
  return kStatusOk;
}

Status StreamRead(StreamHandle handle, uint32_t n, void* data) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  const Status status = ReadFromRecord(&r, n, data);
  r.stickyError = status;
  StoreStream(handle, r);
  return status;
}

Status StreamSeek(StreamHandle handle, int64_t offset, int32_t mode) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  // An absolute seek recovers from the end of the data; nothing else does.
  if (r.stickyError != kStatusOk && !(r.stickyError == kStatusEndOfData && mode != kSeekCurrent)) {
    return r.stickyError;
  }
  int64_t base = 0;
  if (mode == kSeekCurrent) {
    base = r.position;
  } else if (mode == kSeekEnd) {
    base = r.length;
    if (r.kind == kStreamFile) {
      Status status = GetFileLength(FileOf(r), &base);
      if (status != kStatusOk) return Fail(handle, &r, status);
    }
  } else if (mode != kSeekSet) {
    return Fail(handle, &r, kStatusInvalidArgument);
  }
  const int64_t target = base + offset;
  Status status = kStatusOk;
  if (target < 0 || static_cast<uint64_t>(target) > kMaxPosition) {
    status = kStatusInvalidArgument;
  } else if (r.length != 0 && r.length < target) {
    status = kStatusEndOfData;
  } else if (r.kind == kStreamFile) {
    status = SeekFile(FileOf(r), target, SEEK_SET);
  }
  if (status == kStatusOk) r.position = static_cast<uint32_t>(target);
  r.stickyError = status;
  StoreStream(handle, r);
  return status;
}

void RewindAfterFailedWrite(StreamHandle handle, uint32_t position, uint32_t length) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return;
  r.position = position;
  r.length = length;
  if (r.kind == kStreamFile) SeekFile(FileOf(r), position, SEEK_SET);
  StoreStream(handle, r);
}

Status StreamTell(StreamHandle handle, uint32_t* position) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  if (r.kind == kStreamFile) {
    int64_t at = 0;
    Status status = TellFile(FileOf(r), &at);
    if (status != kStatusOk) return status;
    if (at > static_cast<int64_t>(kMaxPosition)) return kStatusOsFailure;
    *position = static_cast<uint32_t>(at);
    return kStatusOk;
  }
  *position = r.position;
  return kStatusOk;
}

Status GetStreamLength(StreamHandle handle, uint32_t* length) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.kind == kStreamFile) {
    int64_t size = 0;
    Status status = GetFileLength(FileOf(r), &size);
    if (status != kStatusOk) return status;
    if (size > static_cast<int64_t>(kMaxPosition)) return kStatusOsFailure;
    *length = static_cast<uint32_t>(size);
    return kStatusOk;
  }
  *length = r.length;
  return kStatusOk;
}

Status ReadStreamToNewBlock(StreamHandle handle, uint32_t n, void** block) {
  *block = nullptr;
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  // Never allocate more than the stream can still deliver.
  const int64_t left = RemainingInRecord(r);
  if (left >= 0 && left < n) return Fail(handle, &r, kStatusEndOfData);
  void* memory = AllocWithReserve(n == 0 ? 1 : n, 0);
  if (memory == nullptr) return Fail(handle, &r, kStatusOutOfMemory);
  Status status = StreamRead(handle, n, memory);
  if (status != kStatusOk) {
    FreeMemory(memory);
    return status;
  }
  *block = memory;
  return kStatusOk;
}

Status ReadIntoStreamScratch(StreamHandle handle, uint32_t n, const uint8_t** data) {
  *data = nullptr;
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError != kStatusOk) return r.stickyError;
  const Status status = ReadIntoRecordScratch(&r, n, data);
  r.stickyError = status;
  StoreStream(handle, r);
  return status;
}

Status ReadWholeStream(StreamHandle handle, void* buffer, uint32_t capacity) {
  uint32_t length = 0;
  Status status = GetStreamLength(handle, &length);
  if (status != kStatusOk) return status;
  if (capacity < length) return kStatusBufferTooSmall;
  uint32_t at = 0;
  status = StreamTell(handle, &at);
  if (status != kStatusOk) return status;
  status = StreamSeek(handle, 0, kSeekSet);
  if (status == kStatusOk) status = StreamRead(handle, length, buffer);
  Status back = StreamSeek(handle, at, kSeekSet);
  return status != kStatusOk ? status : back;
}

}  // namespace vel
