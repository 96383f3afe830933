#pragma once
// A byte sink over a C runtime file. Failures are thrown as VelErrTag with
// the file layer's code (25 at the end of the file).
#include <cstdint>
#include <cstdio>

#include "document/byte_sink.h"

namespace vel {

class FileSink : public DataSink {
 public:
  // The file stays the caller's.
  explicit FileSink(FILE* file);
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

  FILE* file_;
  int32_t readable_ = 0;
  int32_t writable_ = kSinkUnlimited;
};

}  // namespace vel
