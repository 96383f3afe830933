/*
 * Reads and writes a C file directly, keeping a count of the bytes left to read. Construction and
 * each seek take that count afresh from the file's own length and position, and reads then lower
 * it.
 */
#include "document/os_file_sink.h"

#include <algorithm>

namespace vel {
namespace {

void CheckFile(Status s) {
  if (s != kStatusOk) throw VelErrTag{s};
}

int32_t ClampToFile(int64_t value) {
  // The clamp comes before the narrowing cast, so a large 64-bit value cannot wrap to a negative
  // count.
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kSinkUnlimited));
}

}  // namespace

FileSink::FileSink(FILE* file) : file_(file) {
  Recount();
}

void FileSink::Recount() {
  // A position past the end gives 0, not a negative count.
  readable_ = std::max(Length() - Position(), 0);
  writable_ = kSinkUnlimited;
}

int32_t FileSink::Length() {
  int64_t length = 0;
  CheckFile(GetFileLength(file_, &length));
  return ClampToFile(length);
}

int32_t FileSink::Position() {
  int64_t position = 0;
  CheckFile(TellFile(file_, &position));
  return ClampToFile(position);
}

void FileSink::Seek(int32_t position) {
  CheckFile(SeekFile(file_, position, SEEK_SET));
  Recount();
}

int32_t FileSink::Rewind() {
  Seek(0);
  return readable_;
}

void FileSink::Read(void* buffer, int32_t count) {
  if (count < 0) throw VelErrTag{kStatusMalformed};
  if (count == 0) return;
  Status s = ReadFile(file_, buffer, static_cast<size_t>(count));
  if (s != kStatusOk) {
    // After a failed read nothing counts as readable until a seek recounts.
    readable_ = 0;
    throw VelErrTag{s};
  }
  readable_ = std::max(readable_ - count, 0);
}

void FileSink::Write(const void* buffer, int32_t count) {
  if (count < 0) throw VelErrTag{kStatusMalformed};
  if (count == 0) return;
  Status s = WriteFile(file_, buffer, static_cast<size_t>(count));
  if (s != kStatusOk) {
    writable_ = 0;
    throw VelErrTag{s};
  }
  if (writable_ != kSinkUnlimited) writable_ = std::max(writable_ - count, 0);
}

}  // namespace vel
