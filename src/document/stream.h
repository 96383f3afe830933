#pragma once
// The stream layer: files, growable memory streams, streams over a caller's
// buffer and count-only streams behind one set of byte operations, named by
// 16-bit handles. A stream keeps its first failure as a sticky error that
// every later operation returns, so a series of writes is checked once.
#include <cstdint>
#include <cstdio>
#include <string>

#include "document/file_io.h"
#include "document/stream_record.h"

namespace vel {

inline constexpr Status kStatusStreamClosed = 34;    // a closed non-file stream
inline constexpr Status kStatusBufferFull = 35;      // a buffer stream is full
inline constexpr Status kStatusBufferTooSmall = 36;  // the whole stream does not fit
inline constexpr Status kStatusUnsupported = 101;    // not for this kind of stream
inline constexpr uint32_t kDefaultMemoryStreamSize = 2048;

// Seek modes.
inline constexpr int32_t kSeekSet = 0;
inline constexpr int32_t kSeekCurrent = 1;
inline constexpr int32_t kSeekEnd = 2;

struct StreamStatistics {
  Status stickyError = 0;
  uint32_t reserved = 0;
  uint32_t length = 0;
  uint32_t largestRecord = 0;
};

// Opening. Every opener stores 0 in *handle when it fails, except that a
// file whose size cannot be learned (or passes 4 GB) is reported with its
// stream left open and its length unknown: close it.
Status OpenFileStreamForRead(const char16_t* path, StreamHandle* handle);
Status OpenFileStreamForWrite(const char16_t* path, StreamHandle* handle);
// Takes over an open C runtime file as a padded file stream (written: the
// close flushes and syncs it); on failure the file is closed.
Status OpenFileStreamOnFile(FILE* file, bool written, StreamHandle* handle);
// Capacity 0 means the default of 2048 bytes.
Status OpenMemoryStream(uint32_t initialCapacity, bool padded, StreamHandle* handle);
// Takes over a block from AllocWithReserve as the content of a padded memory
// stream; on failure the block stays the caller's.
Status OpenMemoryStreamOnBlock(void* block, uint32_t size, StreamHandle* handle);
// An unpadded memory stream over a copy of the data.
Status OpenMemoryStreamCopy(uint32_t size, const void* data, StreamHandle* handle);
Status OpenBufferStream(void* buffer, uint32_t capacity, bool padded, StreamHandle* handle);
Status OpenCountOnlyStream(StreamHandle* handle);
// A new file of a unique name beside the target, opened for writing; its
// path goes to *tempPath.
Status OpenTempFileStreamForWrite(const char16_t* target, std::u16string* tempPath,
                                  StreamHandle* handle);

// Closes a file stream and frees its slot (flushing and syncing what was
// written). Any other kind only gets the sticky error 34, so its contents
// can still be taken. The result is the sticky error (25 counts as success)
// or the close failure.
Status CloseFileStream(StreamHandle handle, StreamStatistics* statistics);
// Resets a sticky 34 and returns the sticky error that remains.
Status ClearStreamClosedError(StreamHandle handle);
// Frees a non-file stream with its memory and its slot.
void CloseMemoryStream(StreamHandle handle);
Status GetStreamStatistics(StreamHandle handle, StreamStatistics* statistics);

// Byte operations.
Status StreamWrite(StreamHandle handle, uint32_t n, const void* data);
Status StreamRead(StreamHandle handle, uint32_t n, void* data);
Status StreamSeek(StreamHandle handle, int64_t offset, int32_t mode);
Status StreamTell(StreamHandle handle, uint32_t* position);
// Puts position and length back to where a failed series of writes began;
// the sticky error stays.
void RewindAfterFailedWrite(StreamHandle handle, uint32_t position, uint32_t length);
Status GetStreamLength(StreamHandle handle, uint32_t* length);
// A new block (AllocWithReserve) of n bytes read from the stream.
Status ReadStreamToNewBlock(StreamHandle handle, uint32_t n, void** block);
// Reads n bytes into the stream's own scratch block; the pointer lasts until
// the next scratch read or the close.
Status ReadIntoStreamScratch(StreamHandle handle, uint32_t n, const uint8_t** data);
// The whole content into a buffer; the position is kept.
Status ReadWholeStream(StreamHandle handle, void* buffer, uint32_t capacity);
// The content as one block the caller owns (free with FreeMemory), or null
// with size 0 when the stream has failed. A memory stream is freed.
void* TakeMemoryStreamBlock(StreamHandle handle, uint32_t* size);

}  // namespace vel
