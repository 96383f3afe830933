#pragma once
// Typed readers and writers over a byte sink. With the swap flag set (the
// default) values travel big-endian, otherwise little-endian; the host's own
// byte order never matters. Short input surfaces as the sink's exception.
#include <cstdint>

#include "document/byte_sink.h"

namespace vel {

// Reverse 2, 4 or 8 bytes in place.
void SwapBytes2(void* value);
void SwapBytes4(void* value);
void SwapBytes8(void* value);

class ByteOrderStream {
 public:
  explicit ByteOrderStream(DataSink* sink) : sink_(sink) {}
  virtual ~ByteOrderStream();
  // True: big-endian on the wire.
  virtual bool Swapping() const { return swap_; }
  void SetSwapping(bool swap) { swap_ = swap; }
  DataSink* Sink() const { return sink_; }

 protected:
  DataSink* sink_;
  bool swap_ = true;
};

class ReadStream : public ByteOrderStream {
 public:
  using ByteOrderStream::ByteOrderStream;

  uint8_t ReadU8();
  int8_t ReadS8();
  char ReadChar();
  bool ReadBool();
  uint16_t ReadU16();
  int16_t ReadS16();
  uint32_t ReadU32();
  int32_t ReadS32();
  float ReadF32();
  double ReadF64();
  // Raw bytes, never swapped.
  void ReadBytes(void* buffer, int32_t count);
  void Skip(int32_t count);
  // Read as one block, then each element brought into host order.
  void ReadArray16(uint16_t* values, int32_t count);
  void ReadArray32(uint32_t* values, int32_t count);
  void ReadArrayF64(double* values, int32_t count);
};

class WriteStream : public ByteOrderStream {
 public:
  using ByteOrderStream::ByteOrderStream;

  void WriteU8(uint8_t value);
  void WriteS8(int8_t value) { WriteU8(static_cast<uint8_t>(value)); }
  void WriteChar(char value) { WriteU8(static_cast<uint8_t>(value)); }
  void WriteBool(bool value) { WriteU8(value ? 1 : 0); }
  void WriteU16(uint16_t value);
  void WriteS16(int16_t value) { WriteU16(static_cast<uint16_t>(value)); }
  void WriteU32(uint32_t value);
  void WriteS32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
  void WriteF32(float value);
  void WriteF64(double value);
  void WriteBytes(const void* buffer, int32_t count);
  void WriteArray16(const uint16_t* values, int32_t count);
  void WriteArray32(const uint32_t* values, int32_t count);
  void WriteArrayF64(const double* values, int32_t count);
};

}  // namespace vel
