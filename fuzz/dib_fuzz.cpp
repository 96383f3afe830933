// Picture chunks from documents and the clipboard: any bytes must read as a
// picture, no picture or a failure, never touching memory outside the input,
// and every picture that is accepted must decode and write back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/dib_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes limit the region the reader may see, as a record
  // body would.
  const int32_t allowance = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;

  vel::BufferSink sink(data, size);
  vel::DibBlock block;
  vel::Status status;
  {
    vel::LimitingReadSink limited(&sink, allowance);
    status = vel::ReadDibChunk(&limited, &block);
  }
  if (status != vel::kStatusOk && status != vel::kStatusDibReadFailed) __builtin_trap();
  if (sink.Position() > static_cast<int32_t>(size)) __builtin_trap();
  if (block.empty()) return 0;
  if (status != vel::kStatusOk || block.size() + 12 > size) __builtin_trap();

  vel::DibLayout layout;
  if (vel::DescribeDib(block, &layout) != vel::kStatusOk) __builtin_trap();
  uint32_t mix = 0;
  for (int32_t y = 0; y < layout.height; ++y) {
    for (int32_t x = 0; x < layout.width; ++x) mix ^= vel::DibPixel(block.data(), layout, x, y);
  }
  if (mix == 0x12345678) return 1;  // keeps the walk from being optimised away

  vel::BufferSink out;
  if (vel::WriteDibChunk(&out, block) != vel::kStatusOk) __builtin_trap();
  // The chunk written back is the accepted DIB (trailing bytes of the block
  // beyond its own size are not part of it).
  if (out.Bytes().size() != layout.totalSize + 12) __builtin_trap();
  if (std::memcmp(out.Bytes().data() + 12, block.data(), layout.totalSize) != 0) __builtin_trap();
  return 0;
}
