/*
 * Converts numbers to and from a fixed byte order on top of a DataSink. Multi-byte values pass
 * through Decode or Encode, which work by shifts, while signed and floating values travel as the
 * unsigned integer with the same bits. Arrays are read in one block and decoded in place, but
 * written through a small buffer so that the caller's data stays unchanged. Array counts are
 * checked before the sink is touched.
 */
#include "document/byte_order_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace vel {
namespace {

// Values are composed byte by byte so that the host's order is irrelevant.
template <int N>
uint64_t Decode(const uint8_t* bytes, bool bigEndian) {
  // Takes the most significant byte first. The bytes 12 34 (hex) give 0x1234 when big-endian;
  // otherwise the index runs backwards and gives 0x3412.
  uint64_t value = 0;
  for (int i = 0; i < N; ++i) {
    uint64_t b = bytes[bigEndian ? i : N - 1 - i];
    value = (value << 8) | b;
  }
  return value;
}

// Mirror of Decode: for 0x1234 and N = 2 the first pass yields 0x12, stored at index 0 when
// big-endian and at index 1 otherwise.
template <int N>
void Encode(uint64_t value, uint8_t* bytes, bool bigEndian) {
  for (int i = 0; i < N; ++i) {
    uint8_t b = static_cast<uint8_t>(value >> (8 * (N - 1 - i)));
    bytes[bigEndian ? i : N - 1 - i] = b;
  }
}

// The byte count of `count` elements of `size` bytes, or throws when no sink
// could hold that many.
int32_t ElementBlockBytes(int32_t count, int32_t size) {
  // A negative count would pass the limit test below, so it is refused first. Zero is valid and
  // gives 0 bytes.
  if (count < 0) throw VelErrTag{kStatusMalformed};
  // Dividing the limit instead of multiplying the count keeps the test itself from overflowing.
  if (count > kSinkUnlimited / size) throw VelErrTag{kStatusEndOfData};
  return count * size;
}

// Each element is copied out first, since its storage is both source and target. On entry the
// array holds raw stream bytes, not usable numbers.
template <int N, typename T>
void DecodeArrayInPlace(T* values, int32_t count, bool bigEndian) {
  static_assert(sizeof(T) == N);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t bytes[N];
    std::memcpy(bytes, &values[i], N);
    using U = std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>;
    values[i] = std::bit_cast<T>(static_cast<U>(Decode<N>(bytes, bigEndian)));
  }
}

template <int N, typename T>
void WriteArray(DataSink* sink, const T* values, int32_t count, bool bigEndian) {
  static_assert(sizeof(T) == N);
  // Called only for its check: a bad count throws before a single chunk is written.
  ElementBlockBytes(count, N);
  using U = std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>;
  uint8_t chunk[4096];
  constexpr int32_t kPerChunk = sizeof chunk / N;
  for (int32_t done = 0; done < count;) {
    // A chunk holds 2048, 1024 or 512 elements for N = 2, 4 or 8. For 3000 two-byte values the
    // sink gets 4096 bytes and then 1904; if the second write throws, the first has already been
    // made.
    int32_t n = std::min(kPerChunk, count - done);
    for (int32_t i = 0; i < n; ++i) {
      Encode<N>(std::bit_cast<U>(values[done + i]), chunk + i * N, bigEndian);
    }
    sink->Write(chunk, n * N);
    done += n;
  }
}

// Swaps from both ends inwards, for n = 4 bytes 0 and 3, then 1 and 2. A second call restores the
// value.
void Reverse(void* value, int n) {
  auto* b = static_cast<uint8_t*>(value);
  for (int i = 0; i < n / 2; ++i) std::swap(b[i], b[n - 1 - i]);
}

}  // namespace

void SwapBytes2(void* value) {
  Reverse(value, 2);
}

void SwapBytes4(void* value) {
  Reverse(value, 4);
}

void SwapBytes8(void* value) {
  Reverse(value, 8);
}

// The sink is not deleted; it belongs to whoever created it and must outlive the stream's use of
// it.
ByteOrderStream::~ByteOrderStream() = default;

// ---------------------------------------------------------------------------

uint8_t ReadStream::ReadU8() {
  uint8_t b;
  sink_->Read(&b, 1);
  return b;
}

int8_t ReadStream::ReadS8() {
  return static_cast<int8_t>(ReadU8());
}

char ReadStream::ReadChar() {
  return static_cast<char>(ReadU8());
}

// Accepts any non-zero byte as true, although WriteBool writes only 0 or 1.
bool ReadStream::ReadBool() {
  return ReadU8() != 0;
}

// Uses swap_ directly, as the other conversions do, so overriding Swapping() does not change the
// byte order.
uint16_t ReadStream::ReadU16() {
  uint8_t b[2];
  sink_->Read(b, 2);
  return static_cast<uint16_t>(Decode<2>(b, swap_));
}

// The cast keeps the bits: 0xFFFE becomes -2.
int16_t ReadStream::ReadS16() {
  return static_cast<int16_t>(ReadU16());
}

uint32_t ReadStream::ReadU32() {
  uint8_t b[4];
  sink_->Read(b, 4);
  return static_cast<uint32_t>(Decode<4>(b, swap_));
}

int32_t ReadStream::ReadS32() {
  return static_cast<int32_t>(ReadU32());
}

float ReadStream::ReadF32() {
  return std::bit_cast<float>(ReadU32());
}

double ReadStream::ReadF64() {
  uint8_t b[8];
  sink_->Read(b, 8);
  return std::bit_cast<double>(Decode<8>(b, swap_));
}

void ReadStream::ReadBytes(void* buffer, int32_t count) {
  sink_->Read(buffer, count);
}

// Skips by reading into a scratch buffer, so the sink needs no seek and short input fails as in a
// normal read. Skipping 1300 bytes takes reads of 512, 512 and 276.
void ReadStream::Skip(int32_t count) {
  if (count < 0) throw VelErrTag{kStatusMalformed};
  uint8_t scratch[512];
  while (count > 0) {
    int32_t step = std::min<int32_t>(count, sizeof scratch);
    sink_->Read(scratch, step);
    count -= step;
  }
}

// The buffer must have room for count elements. If the read throws, decoding has not started and
// the contents must not be used as numbers.
void ReadStream::ReadArray16(uint16_t* values, int32_t count) {
  sink_->Read(values, ElementBlockBytes(count, 2));
  DecodeArrayInPlace<2>(values, count, swap_);
}

void ReadStream::ReadArray32(uint32_t* values, int32_t count) {
  sink_->Read(values, ElementBlockBytes(count, 4));
  DecodeArrayInPlace<4>(values, count, swap_);
}

void ReadStream::ReadArrayF64(double* values, int32_t count) {
  sink_->Read(values, ElementBlockBytes(count, 8));
  DecodeArrayInPlace<8>(values, count, swap_);
}

// ---------------------------------------------------------------------------

void WriteStream::WriteU8(uint8_t value) {
  sink_->Write(&value, 1);
}

void WriteStream::WriteU16(uint16_t value) {
  uint8_t b[2];
  Encode<2>(value, b, swap_);
  sink_->Write(b, 2);
}

void WriteStream::WriteU32(uint32_t value) {
  uint8_t b[4];
  Encode<4>(value, b, swap_);
  sink_->Write(b, 4);
}

void WriteStream::WriteF32(float value) {
  WriteU32(std::bit_cast<uint32_t>(value));
}

// The bits are sent unchanged, so ReadF64 with the same swap setting restores exactly the same
// value.
void WriteStream::WriteF64(double value) {
  uint8_t b[8];
  Encode<8>(std::bit_cast<uint64_t>(value), b, swap_);
  sink_->Write(b, 8);
}

void WriteStream::WriteBytes(const void* buffer, int32_t count) {
  sink_->Write(buffer, count);
}

void WriteStream::WriteArray16(const uint16_t* values, int32_t count) {
  WriteArray<2>(sink_, values, count, swap_);
}

void WriteStream::WriteArray32(const uint32_t* values, int32_t count) {
  WriteArray<4>(sink_, values, count, swap_);
}

void WriteStream::WriteArrayF64(const double* values, int32_t count) {
  WriteArray<8>(sink_, values, count, swap_);
}

}  // namespace vel
