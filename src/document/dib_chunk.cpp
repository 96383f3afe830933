#include "document/dib_chunk.h"

#include <new>

namespace vel {
namespace {

// The system code for a block shorter than its header claims.
constexpr int32_t kOsErrorBadBlock = 8;

}  // namespace

int32_t PackedDibSize(const DibBlock& block) {
  if (block.empty()) return 0;
  DibLayout layout;
  if (DescribeDib(block, &layout) != kStatusOk) ThrowOsError(kOsErrorBadBlock);
  // DescribeDib bounds the total by the block and the pixel limits, so it
  // always fits and, with the header size a multiple of 4, stays one.
  return static_cast<int32_t>(layout.totalSize);
}

int32_t DibRecordLength(const DibBlock& block) {
  return PackedDibSize(block) + kDibChunkHeaderSize;
}

void WriteDibRecord(WriteStream& stream, const DibBlock& block) {
  int32_t n = PackedDibSize(block);
  stream.WriteU32(kDibChunkTag);
  stream.WriteU32(kDibChunkVersion);
  stream.WriteU32(static_cast<uint32_t>(n));
  if (n != 0) stream.Sink()->Write(block.data(), n);
}

DibBlock ReadDibRecord(ReadStream& stream) {
  uint32_t tag = stream.ReadU32();
  uint32_t version = stream.ReadU32();
  uint32_t length = stream.ReadU32();
  // No sink holds more than 2^31 - 1 bytes, so such a length is short input.
  if (length > static_cast<uint32_t>(kSinkUnlimited)) throw VelErrTag{kStatusEndOfData};
  int32_t n = static_cast<int32_t>(length);
  if (tag != kDibChunkTag || version > kDibChunkVersion) {
    stream.Skip(n);
    return {};
  }
  if (n == 0) return {};
  if (n > stream.Sink()->ReadableCount()) throw VelErrTag{kStatusEndOfData};
  DibBlock block(static_cast<size_t>(n));
  stream.Sink()->Read(block.data(), n);
  DibLayout layout;
  if (DescribeDib(block, &layout) != kStatusOk) throw VelErrTag{kStatusMalformed};
  return block;
}

Status WriteDibChunk(DataSink* sink, const DibBlock& block) {
  try {
    WriteStream stream(sink);
    WriteDibRecord(stream, block);
    return kStatusOk;
  } catch (...) {
    return kStatusDibWriteFailed;
  }
}

Status ReadDibChunk(DataSink* sink, DibBlock* block) {
  try {
    ReadStream stream(sink);
    *block = ReadDibRecord(stream);
    return kStatusOk;
  } catch (...) {
    return kStatusDibReadFailed;
  }
}

}  // namespace vel
