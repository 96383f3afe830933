#pragma once
// Tagged records, the framing of documents, preference files and clipboard
// blocks: u32 payload length, u32 tag, the payload, and on padded streams
// one zero byte after an odd payload. All little-endian.
#include <cstdint>

#include "document/stream_record.h"

namespace vel {

inline constexpr uint32_t kRecordHeaderSize = 8;
// Bodies this large are checked against the stream before they are read.
inline constexpr uint32_t kLargeRecordBody = 65536;

// The payload length rounded up to even on padded streams.
uint64_t PaddedRecordLength(uint32_t length, bool padded);

// On failure nothing of the header stays on the stream.
Status WriteRecordHeader(StreamHandle handle, uint32_t length, uint32_t tag,
                         uint32_t* paddedLength);
// On failure the stream is put back at the record's start, so it ends at
// the last complete record.
Status WriteTaggedRecord(StreamHandle handle, uint32_t tag, uint32_t length, const void* payload);

Status ReadRecordHeader(StreamHandle handle, uint32_t* tag, uint32_t* length,
                        uint32_t* paddedLength);
// The body in the stream's scratch block, valid until the next body read.
// A body that would pass the end of the stream gives 25 before anything is
// allocated for it.
Status ReadRecordBody(StreamHandle handle, uint32_t paddedLength, const uint8_t** body);
Status ReadRecord(StreamHandle handle, uint32_t* tag, uint32_t* length, const uint8_t** body);

// The next record's tag without consuming it; 0 when no complete header
// remains (the stream stays usable).
uint32_t PeekRecordTag(StreamHandle handle);
Status PeekRecordLength(StreamHandle handle, uint32_t* length);

// Reads a record into a buffer of fixed size. 0: the record fitted exactly
// (or is empty) and is consumed, tag and length stored. 3: it is shorter,
// 4: longer (the buffer holds its first bytes); for both the stream stays at
// the record's header so that it can be read again. Failures also return the
// stream to the header.
Status ReadTaggedRecord(StreamHandle handle, void* buffer, uint32_t capacity, uint32_t* tag,
                        uint32_t* length);

// Header and padded body as one new block (free with FreeMemory).
Status ReadRecordIntoNewBlock(StreamHandle handle, void** block, uint32_t* size);

// From a block of unpadded records that begins with one of two start tags,
// a new block of the records up to and including the first with one of two
// end tags. 39 when the block does not begin so, a record passes the block's
// end or no end record comes.
Status CopyRecordRange(const void* records, uint32_t size, uint32_t startTag1, uint32_t startTag2,
                       uint32_t endTag1, uint32_t endTag2, void** copy, uint32_t* copySize);

}  // namespace vel
