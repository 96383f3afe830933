/*
 * Supplies the neutral defaults of a sink and two working ones: a reader capped by an allowance
 * over a borrowed inner sink, and a growing buffer in memory. CanRead and CanWrite ask the virtual
 * counts, so a sink that overrides just the counts answers both correctly. The capped reader
 * shares its inner sink's position and moves it, while the buffer keeps one position for reading
 * and writing alike.
 */
#include "document/byte_sink.h"

#include <algorithm>
#include <cstring>

namespace vel {

void ThrowOsError(int32_t code) {
  throw OsError(code);
}

DataSink::~DataSink() = default;

bool DataSink::CanRead() {
  return ReadableCount() > 0;
}

bool DataSink::CanWrite() {
  return WritableCount() > 0;
}

int32_t DataSink::ReadableCount() {
  return 0;
}

int32_t DataSink::WritableCount() {
  return 0;
}

int32_t DataSink::Length() {
  return 0;
}

void DataSink::SetLength(int32_t) {}

int32_t DataSink::Position() {
  return 0;
}

void DataSink::Seek(int32_t) {}

int32_t DataSink::Rewind() {
  Flush();
  return 0;
}

void DataSink::Flush() {}

// ---------------------------------------------------------------------------

LimitingReadSink::LimitingReadSink(DataSink* inner, int32_t allowance)
    : inner_(inner), allowance_(std::max(allowance, 0)) {}

// The inner sink is still read here, so it must outlive this object.
LimitingReadSink::~LimitingReadSink() {
  // Consume the rest in small steps while the inner sink still has bytes; a
  // failure here only ends the consuming, a destructor must not throw.
  uint8_t scratch[512];
  try {
    while (allowance_ > 0 && inner_->CanRead()) {
      int32_t step = std::min<int32_t>(allowance_, sizeof scratch);
      // CanRead can be overridden apart from ReadableCount, so the step is held at 1 or more and
      // the loop always advances. An allowance of 1300 over a full sink goes in steps of 512, 512
      // and 276.
      step = std::max(std::min(step, inner_->ReadableCount()), 1);
      inner_->Read(scratch, step);
      allowance_ -= step;
    }
  } catch (...) {
  }
}

int32_t LimitingReadSink::ReadableCount() {
  return std::min(allowance_, inner_->ReadableCount());
}

void LimitingReadSink::Read(void* buffer, int32_t count) {
  if (count < 0) throw VelErrTag{kStatusMalformed};
  // A request beyond the allowance still delivers what is left: asking for 10 with 4 allowed fills
  // 4 bytes, brings the allowance to 0 and then throws.
  int32_t allowed = std::min(count, allowance_);
  if (allowed > 0) {
    inner_->Read(buffer, allowed);
    allowance_ -= allowed;
  }
  if (allowed < count) throw std::underflow_error("LimitingReadSink - underflow");
}

void LimitingReadSink::Write(const void*, int32_t) {
  throw std::overflow_error("LimitingReadSink - overflow");
}

// ---------------------------------------------------------------------------

BufferSink::BufferSink(const uint8_t* data, size_t size) {
  if (size > static_cast<size_t>(kSinkUnlimited)) throw VelErrTag{kStatusOutOfMemory};
  if (size > 0) bytes_.assign(data, data + size);
}

int32_t BufferSink::ReadableCount() {
  return static_cast<int32_t>(bytes_.size()) - position_;
}

int32_t BufferSink::WritableCount() {
  // Room up to the largest 32-bit position, not up to the present size, because Write grows the
  // buffer.
  return kSinkUnlimited - position_;
}

void BufferSink::SetLength(int32_t length) {
  if (length < 0) throw VelErrTag{kStatusMalformed};
  bytes_.resize(static_cast<size_t>(length));
  // Keeps the position within the bytes after a cut, so ReadableCount cannot turn negative.
  position_ = std::min(position_, length);
}

void BufferSink::Seek(int32_t position) {
  // The position just behind the last byte is valid; a write there appends.
  if (position < 0 || position > Length()) throw VelErrTag{kStatusEndOfData};
  position_ = position;
}

int32_t BufferSink::Rewind() {
  position_ = 0;
  return ReadableCount();
}

void BufferSink::Read(void* buffer, int32_t count) {
  if (count < 0) throw VelErrTag{kStatusMalformed};
  if (count > ReadableCount()) throw VelErrTag{kStatusEndOfData};
  if (count == 0) return;
  std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
  position_ += count;
}

void BufferSink::Write(const void* buffer, int32_t count) {
  if (count < 0) throw VelErrTag{kStatusMalformed};
  if (count > WritableCount()) throw VelErrTag{kStatusOutOfMemory};
  if (count == 0) return;
  // With 10 bytes held, position 8 and count 5, end is 13: two bytes are overwritten and three
  // appended.
  size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
}

}  // namespace vel
