#pragma once
// Byte sinks: the raw byte source and target under the byte-order streams.
// A sink reports failure by throwing (`VelErrTag` for engine result codes,
// `OsError` for system codes); the functions that use sinks catch
// and return result codes, so no exception leaves the documents library.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "document/file_io.h"
#include "engine/base/status.h"

namespace vel {

inline constexpr int32_t kSinkUnlimited = 0x7FFFFFFF;

// An engine result code thrown out of deep code.
struct VelErrTag {
  Status code;
};

// A system error code thrown out of deep code; the message stays empty.
class OsError : public std::runtime_error {
 public:
  explicit OsError(int32_t code) : std::runtime_error(""), code_(code) {}
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

[[noreturn]] void ThrowOsError(int32_t code);

// The abstract sink. Read and Write move exactly `count` bytes or throw.
class DataSink {
 public:
  virtual ~DataSink();
  virtual bool CanRead();
  virtual bool CanWrite();
  virtual int32_t ReadableCount();
  virtual int32_t WritableCount();
  virtual int32_t Length();
  virtual void SetLength(int32_t length);
  virtual int32_t Position();
  virtual void Seek(int32_t position);
  // Back to the start; answers the bytes then readable.
  virtual int32_t Rewind();
  virtual void Flush();
  virtual void Read(void* buffer, int32_t count) = 0;
  virtual void Write(const void* buffer, int32_t count) = 0;
};

// Lets a reader take no more than an allowance of the inner sink; when it
// goes out of scope the rest of the allowance is consumed, so the inner sink
// ends just behind the limited region.
class LimitingReadSink : public DataSink {
 public:
  LimitingReadSink(DataSink* inner, int32_t allowance);
  ~LimitingReadSink() override;
  int32_t ReadableCount() override;
  int32_t WritableCount() override { return 0; }
  int32_t Length() override { return allowance_; }
  void SetLength(int32_t) override {}
  int32_t Position() override { return inner_->Position(); }
  void Seek(int32_t) override {}
  void Read(void* buffer, int32_t count) override;
  void Write(const void* buffer, int32_t count) override;

 private:
  DataSink* inner_;
  int32_t allowance_;
};

// Base of sinks that wrap another sink and add their own reading and writing.
class SinkAdapter : public DataSink {
 public:
  explicit SinkAdapter(DataSink* inner) : inner_(inner) {}
  int32_t ReadableCount() override { return inner_->ReadableCount(); }
  int32_t WritableCount() override { return inner_->WritableCount(); }
  int32_t Length() override { return inner_->Length(); }
  void SetLength(int32_t length) override { inner_->SetLength(length); }
  int32_t Position() override { return inner_->Position(); }
  void Seek(int32_t position) override { inner_->Seek(position); }

 protected:
  DataSink* inner_;
};

// A sink over bytes in memory: reads what it was given, writes append or
// overwrite at the position. Reading past the end throws end of data.
class BufferSink : public DataSink {
 public:
  BufferSink() = default;
  BufferSink(const uint8_t* data, size_t size);
  int32_t ReadableCount() override;
  int32_t WritableCount() override;
  int32_t Length() override { return static_cast<int32_t>(bytes_.size()); }
  void SetLength(int32_t length) override;
  int32_t Position() override { return position_; }
  void Seek(int32_t position) override;
  int32_t Rewind() override;
  void Read(void* buffer, int32_t count) override;
  void Write(const void* buffer, int32_t count) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int32_t position_ = 0;
};

}  // namespace vel
