/*
 * Adapts an engine stream handle to the sink interface and turns a failing status into a thrown
 * VelErrTag. Construction and a successful seek measure the stream afresh; in between, reads only
 * count the readable bytes down from that measurement.
 */
#include "document/stream_handle_sink.h"

#include <algorithm>

#include "document/stream.h"

namespace vel {
namespace {

void CheckStream(Status s) {
  if (s != kStatusOk) throw VelErrTag{s};
}

int32_t ClampToStream(uint32_t value) {
  return static_cast<int32_t>(std::min<uint32_t>(value, kSinkUnlimited));
}

}  // namespace

StreamHandleSink::StreamHandleSink(StreamHandle handle) : handle_(handle) {
  Recount();
}

void StreamHandleSink::Recount() {
  // Length 100 at position 40 gives 60; a position past the end gives 0, not a negative count.
  readable_ = std::max(Length() - Position(), 0);
  writable_ = kSinkUnlimited;
}

int32_t StreamHandleSink::Length() {
  uint32_t length = 0;
  CheckStream(GetStreamLength(static_cast<StreamHandle>(handle_), &length));
  return ClampToStream(length);
}

int32_t StreamHandleSink::Position() {
  uint32_t position = 0;
  CheckStream(StreamTell(static_cast<StreamHandle>(handle_), &position));
  return ClampToStream(position);
}

void StreamHandleSink::Seek(int32_t position) {
  CheckStream(StreamSeek(static_cast<StreamHandle>(handle_), position, kSeekSet));
  Recount();
}

int32_t StreamHandleSink::Rewind() {
  Seek(0);
  return readable_;
}

void StreamHandleSink::Read(void* buffer, int32_t count) {
  // Checked before the cast, which would turn -1 into 4294967295.
  if (count < 0) throw VelErrTag{kStatusMalformed};
  Status s = StreamRead(static_cast<StreamHandle>(handle_), static_cast<uint32_t>(count), buffer);
  if (s != kStatusOk) {
    // StreamRead keeps its failure as the sticky error, so nothing more is readable until a seek
    // succeeds and recounts.
    readable_ = 0;
    throw VelErrTag{s};
  }
  readable_ = std::max(readable_ - count, 0);
}

void StreamHandleSink::Write(const void* buffer, int32_t count) {
  if (count < 0) throw VelErrTag{kStatusMalformed};
  Status s = StreamWrite(static_cast<StreamHandle>(handle_), static_cast<uint32_t>(count), buffer);
  if (s != kStatusOk) {
    writable_ = 0;
    throw VelErrTag{s};
  }
  // The unlimited value is a marker, not a count, so it is not reduced.
  if (writable_ != kSinkUnlimited) writable_ = std::max(writable_ - count, 0);
}

}  // namespace vel
