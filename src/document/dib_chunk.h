#pragma once
// The picture chunk: payload of tagged record 8002. Three big-endian words
// (tag 0x20444942, so the bytes " DIB"; version 2; byte length n) and then the
// n bytes of the packed DIB exactly as it lies in memory.
#include <cstdint>

#include "document/byte_order_stream.h"
#include "document/dib_header.h"

namespace vel {

inline constexpr uint32_t kDibRecordTag = 8002;
inline constexpr uint32_t kDibChunkTag = 0x20444942;
inline constexpr uint32_t kDibChunkVersion = 2;
inline constexpr int32_t kDibChunkHeaderSize = 12;
// Result of a failed chunk write, and of a failed chunk read.
inline constexpr Status kStatusDibWriteFailed = 101;
inline constexpr Status kStatusDibReadFailed = 4;

// Bytes of the packed DIB in the block (0 for no block); throws
// OsError (8) when the block is shorter than its header claims or
// is not a DIB this program can read back.
int32_t PackedDibSize(const DibBlock& block);
// The payload length of the record: PackedDibSize + 12.
int32_t DibRecordLength(const DibBlock& block);

// Throwing halves, over typed streams (swap flag set).
void WriteDibRecord(WriteStream& stream, const DibBlock& block);
// The block, or an empty one for a chunk of another tag, a newer version or
// no bytes. A length beyond the bytes the sink holds fails before anything
// is allocated; a DIB that does not describe itself correctly is consumed and
// refused with kStatusMalformed.
DibBlock ReadDibRecord(ReadStream& stream);

// Status halves over any sink: 0, or 101 for any failure of the write, 4 for
// any failure of the read (then *block is left as it was).
Status WriteDibChunk(DataSink* sink, const DibBlock& block);
Status ReadDibChunk(DataSink* sink, DibBlock* block);

}  // namespace vel
