#pragma once
// A byte sink over an engine stream handle. Any failure of the stream layer
// is thrown at once as VelErrTag with its result code.
#include <cstdint>

#include "document/byte_sink.h"
#include "document/stream_record.h"

namespace vel {

class StreamHandleSink : public DataSink {
 public:
  explicit StreamHandleSink(StreamHandle handle);
  int32_t ReadableCount() override { return readable_; }
  int32_t WritableCount() override { return writable_; }
  int32_t Length() override;
  void SetLength(int32_t) override {}
  int32_t Position() override;
  void Seek(int32_t position) override;
  int32_t Rewind() override;
  void Flush() override {}
  void Read(void* buffer, int32_t count) override;
  void Write(const void* buffer, int32_t count) override;

 private:
  void Recount();

  int32_t handle_;
  int32_t readable_ = 0;
  int32_t writable_ = kSinkUnlimited;
};

}  // namespace vel
