// Opening and closing streams, and handing a stream's content over as one
// block.
#include "document/stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include "document/safe_save.h"
#include "engine/memory/reserve_alloc.h"

namespace vel {
namespace {

// On failure *handle is left alone, so the kNoStream each opener stores first stands. What the
// record's target points to is not released here; the caller has to do that.
Status TakeSlot(const StreamRecord& record, StreamHandle* handle) {
  StreamHandle h = AllocStreamSlot();
  if (h == kNoStream) return kStatusOutOfMemory;
  StoreStream(h, record);
  *handle = h;
  return kStatusOk;
}

// Owns the file from the call on: if no slot is free it is closed here, so callers must not close
// it again after a failure.
Status OpenFileStream(FILE* file, bool written, StreamHandle* handle) {
  StreamRecord record;
  record.kind = kStreamFile;
  record.padded = 1;
  record.written = written ? 1 : 0;
  record.target = file;
  Status status = TakeSlot(record, handle);
  if (status != kStatusOk) std::fclose(file);
  return status;
}

}  // namespace

Status OpenFileStreamForRead(const char16_t* path, StreamHandle* handle) {
  *handle = kNoStream;
  FILE* file = nullptr;
  Status status = OpenFile(path, "rb", &file);
  if (status != kStatusOk) return status;
  status = OpenFileStream(file, false, handle);
  if (status != kStatusOk) return status;
  int64_t size = 0;
  status = GetFileLength(file, &size);
  if (status != kStatusOk) return status;  // the stream stays open, length unknown
  // Stream lengths are 32-bit: 4294967295 bytes still pass, 4294967296 do not. As with a failed
  // size query, *handle stays set and the caller has to close the stream.
  if (size > std::numeric_limits<uint32_t>::max()) return kStatusOsFailure;
  StreamRecord record;
  // Slots are read and written as whole copies, so a change to the record counts only once
  // StoreStream puts it back.
  LoadStream(*handle, &record);
  record.length = static_cast<uint32_t>(size);
  StoreStream(*handle, record);
  return kStatusOk;
}

Status OpenFileStreamOnFile(FILE* file, bool written, StreamHandle* handle) {
  *handle = kNoStream;
  if (file == nullptr) return kStatusBadFileHandle;
  return OpenFileStream(file, written, handle);
}

Status OpenFileStreamForWrite(const char16_t* path, StreamHandle* handle) {
  *handle = kNoStream;
  FILE* file = nullptr;
  Status status = OpenFile(path, "wb", &file);
  if (status != kStatusOk) return status;
  return OpenFileStream(file, true, handle);
}

// *tempPath is written only on success. Each failure after the file has been created removes it
// again, so no stray file stays beside the target.
Status OpenTempFileStreamForWrite(const char16_t* target, std::u16string* tempPath,
                                  StreamHandle* handle) {
  *handle = kNoStream;
  std::string native;
  if (!WidePathToUtf8(target, &native)) return kStatusBadFileName;
  std::string temp;
  int fd = -1;
  Status status = CreateTempFileBeside(native, &temp, &fd);
  if (status != kStatusOk) return status;
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    // The error is mapped before close and RemoveFile run, since either may overwrite errno.
    status = MapErrnoToError();
    ::close(fd);
    RemoveFile(temp);
    return status;
  }
  status = OpenFileStream(file, true, handle);
  if (status != kStatusOk) {
    // OpenFileStream has already closed the file, and the descriptor with it, so only the name on
    // disk is left to remove.
    RemoveFile(temp);
    return status;
  }
  *tempPath = Utf8PathToWide(temp);
  return kStatusOk;
}

Status OpenMemoryStream(uint32_t initialCapacity, bool padded, StreamHandle* handle) {
  *handle = kNoStream;
  const uint32_t size = initialCapacity == 0 ? kDefaultMemoryStreamSize : initialCapacity;
  void* block = AllocWithReserve(size, kAllocZero);
  if (block == nullptr) return kStatusOutOfMemory;
  StreamRecord record;
  record.kind = kStreamMemory;
  record.padded = padded ? 1 : 0;
  record.target = block;
  record.capacity = size;
  Status status = TakeSlot(record, handle);
  if (status != kStatusOk) FreeMemory(block);
  return status;
}

// Length equals capacity, so the whole block counts as content at once. A null block is accepted
// only with size 0.
Status OpenMemoryStreamOnBlock(void* block, uint32_t size, StreamHandle* handle) {
  *handle = kNoStream;
  if (block == nullptr && size != 0) return kStatusInvalidArgument;
  StreamRecord record;
  record.kind = kStreamMemory;
  record.padded = 1;
  record.target = block;
  record.capacity = size;
  record.length = size;
  return TakeSlot(record, handle);
}

Status OpenMemoryStreamCopy(uint32_t size, const void* data, StreamHandle* handle) {
  *handle = kNoStream;
  if (data == nullptr && size != 0) return kStatusInvalidArgument;
  // Empty data still gets a one-byte block, while the stream's capacity and length stay 0.
  void* block = AllocWithReserve(size == 0 ? 1 : size, kAllocZero);
  if (block == nullptr) return kStatusOutOfMemory;
  if (size != 0) std::memcpy(block, data, size);
  Status status = OpenMemoryStreamOnBlock(block, size, handle);
  // A failed open leaves the block with its caller, which is this function, so it is freed here.
  if (status != kStatusOk) {
    FreeMemory(block);
    return status;
  }
  StreamRecord record;
  LoadStream(*handle, &record);
  // OpenMemoryStreamOnBlock sets up a padded stream; the flag is turned off afterwards through the
  // stored record.
  record.padded = 0;
  StoreStream(*handle, record);
  return kStatusOk;
}

// Only the capacity is set, not the length: the buffer is room to write into, not existing
// content. It stays the caller's, as CloseMemoryStream frees the target of kStreamMemory streams
// only.
Status OpenBufferStream(void* buffer, uint32_t capacity, bool padded, StreamHandle* handle) {
  *handle = kNoStream;
  if (buffer == nullptr && capacity != 0) return kStatusInvalidArgument;
  StreamRecord record;
  record.kind = kStreamBuffer;
  record.padded = padded ? 1 : 0;
  record.target = buffer;
  record.capacity = capacity;
  return TakeSlot(record, handle);
}

Status OpenCountOnlyStream(StreamHandle* handle) {
  *handle = kNoStream;
  StreamRecord record;
  record.kind = kStreamCountOnly;
  return TakeSlot(record, handle);
}

// With null statistics this only checks that the handle is valid.
Status GetStreamStatistics(StreamHandle handle, StreamStatistics* statistics) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (statistics != nullptr) {
    statistics->stickyError = r.stickyError;
    statistics->reserved = 0;
    statistics->length = r.length;
    statistics->largestRecord = r.largestRecord;
  }
  return kStatusOk;
}

Status CloseFileStream(StreamHandle handle, StreamStatistics* statistics) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  FreeMemory(r.scratch);
  r.scratch = nullptr;
  r.scratchCapacity = 0;
  // Taken before the slot is freed or marked closed, so the caller sees the error from before the
  // close. An end-of-data error shows up here even though the result below counts it as success.
  GetStreamStatistics(handle, statistics);
  const Status sticky = r.stickyError == kStatusEndOfData ? kStatusOk : r.stickyError;
  if (r.kind == kStreamFile) {
    // A failed write series is not synced: the file is thrown away anyway.
    Status closed = CloseFile(static_cast<FILE*>(r.target), r.written != 0 && sticky == kStatusOk);
    FreeStreamSlot(handle);
    return sticky != kStatusOk ? sticky : closed;
  }
  // The first failure stays; a healthy stream is marked closed so that later
  // writes fail while its content can still be taken.
  if (r.stickyError == kStatusOk) r.stickyError = kStatusStreamClosed;
  StoreStream(handle, r);
  return sticky;
}

Status ClearStreamClosedError(StreamHandle handle) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return kStatusBadFileHandle;
  if (r.stickyError == kStatusStreamClosed) {
    r.stickyError = kStatusOk;
    StoreStream(handle, r);
  }
  return r.stickyError;
}

// Works whether or not CloseFileStream has already marked the stream closed.
void CloseMemoryStream(StreamHandle handle) {
  StreamRecord r;
  if (!LoadStream(handle, &r)) return;
  if (r.kind == kStreamFile) {
    // Never leave a file open behind a freed slot.
    CloseFileStream(handle, nullptr);
    return;
  }
  if (r.kind == kStreamMemory) {
    FreeMemory(r.target);
    ReleaseMemoryChunks(r.chunks);
  }
  FreeMemory(r.scratch);
  FreeStreamSlot(handle);
}

// A memory stream in one piece hands over its own block; other streams are copied through
// StreamRead. If the copy fails, the stream is not freed and remains the caller's to close.
void* TakeMemoryStreamBlock(StreamHandle handle, uint32_t* size) {
  *size = 0;
  StreamRecord r;
  if (!LoadStream(handle, &r)) return nullptr;
  // Lifts the closed mark, which would make the seek and read below fail. Any other sticky error,
  // such as 35, ends the call with null.
  if (ClearStreamClosedError(handle) != kStatusOk) return nullptr;
  // The copy in r still holds the old sticky error, so it is loaded again.
  LoadStream(handle, &r);
  if (r.kind == kStreamMemory && r.chunks == nullptr) {
    void* block = r.target;
    // Cuts off unused capacity: 300 bytes written to a 2048-byte block leave a block of 300. Empty
    // content keeps its block as it is.
    if (r.capacity > r.length && r.length > 0) ReallocWithReserve(true, r.length, &block);
    // The block now belongs to the caller. Clearing the stored target keeps CloseMemoryStream from
    // freeing it along with the slot.
    r.target = nullptr;
    StoreStream(handle, r);
    CloseMemoryStream(handle);
    *size = r.length;
    return block;
  }
  const uint32_t length = r.length;
  // At least one byte is requested, so on this path an empty stream gives a block with size 0,
  // while null means failure.
  void* block = AllocWithReserve(length == 0 ? 1 : length, 0);
  if (block == nullptr) return nullptr;
  AdviseLargeBlock(block, length);
  if (StreamSeek(handle, 0, kSeekSet) != kStatusOk ||
      StreamRead(handle, length, block) != kStatusOk) {
    FreeMemory(block);
    return nullptr;
  }
  // Streams of other kinds keep their slot, and the caller still has to close them.
  if (r.kind == kStreamMemory) CloseMemoryStream(handle);
  *size = length;
  return block;
}

}  // namespace vel
