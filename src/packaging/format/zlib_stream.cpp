/*
 * Wraps zlib's streaming calls for packages: several chunks deflate into one stream that goes to a
 * sink, and one stream inflates into a vector under a size ceiling. Deflating sends every slice of
 * input through Pump, then finishes the stream once after the last chunk. Inflating runs
 * InflatePass twice over the same input, first to check and count, then to fill a vector of
 * exactly that size, so the input must not change in between.
 */
#include "packaging/format/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <new>

namespace vel {

namespace {

// zlib counts in 32-bit units; larger buffers are fed in slices.
constexpr size_t kSlice = size_t{1} << 30;
constexpr size_t kScratch = size_t{1} << 16;

// open_ is set only when zlib's setup succeeds, so the destructor does not end a stream that was
// never started.
class DeflateStream {
 public:
  ~DeflateStream() {
    if (open_) deflateEnd(&z_);
  }
  bool Init(int level) {
    open_ = deflateInit(&z_, level) == Z_OK;
    return open_;
  }
  z_stream* operator->() { return &z_; }
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
  bool open_ = false;
};

class InflateStream {
 public:
  ~InflateStream() {
    if (open_) inflateEnd(&z_);
  }
  int Init() {
    const int code = inflateInit(&z_);
    open_ = code == Z_OK;
    return code;
  }
  z_stream* operator->() { return &z_; }
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
  bool open_ = false;
};

// Runs deflate until it leaves room in the output buffer; false on failure.
bool Pump(z_stream* z, int flush, std::array<uint8_t, kScratch>& buffer, ByteSink& sink,
          int* code) {
  // A full output buffer may mean that more is pending, so deflate is called again until it leaves
  // room. By then the whole input slice has been taken in, and the caller may point next_in
  // elsewhere.
  do {
    z->next_out = buffer.data();
    z->avail_out = static_cast<uInt>(buffer.size());
    *code = deflate(z, flush);
    // Other codes pass: when the output fitted the buffer exactly, the extra call may report
    // Z_BUF_ERROR, which only means there was nothing left to do.
    if (*code == Z_STREAM_ERROR) return false;
    const size_t produced = buffer.size() - z->avail_out;
    if (produced > 0 && !sink.Write(buffer.data(), produced)) return false;
  } while (z->avail_out == 0);
  return true;
}

// One pass over the stream. With `out` null the output is only counted;
// otherwise it fills out[0, capacity) and anything beyond is damage.
InflateStatus InflatePass(std::span<const uint8_t> input, uint8_t* out, uint64_t capacity,
                          uint64_t maxOutput, uint64_t* total) {
  *total = 0;
  InflateStream z;
  const int init = z.Init();
  if (init == Z_MEM_ERROR) return InflateStatus::kNoMemory;
  if (init != Z_OK) return InflateStatus::kDamaged;

  std::array<uint8_t, kScratch> scratch;
  size_t fed = 0;
  for (;;) {
    if (z->avail_in == 0 && fed < input.size()) {
      const size_t slice = std::min(input.size() - fed, kSlice);
      z->next_in = const_cast<Bytef*>(input.data() + fed);
      z->avail_in = static_cast<uInt>(slice);
      fed += slice;
    }
    uint8_t* target = scratch.data();
    size_t room = scratch.size();
    // Once the output is full, or has no room at all, the scratch buffer takes over. inflate can
    // then still read the check value, and a surplus byte shows up as a total above capacity.
    if (out != nullptr && *total < capacity) {
      target = out + *total;
      room = static_cast<size_t>(std::min<uint64_t>(capacity - *total, kSlice));
    }
    z->next_out = target;
    z->avail_out = static_cast<uInt>(room);
    const int code = inflate(z.get(), Z_NO_FLUSH);
    *total += room - z->avail_out;
    // Checked after every call, so a counting pass goes past the ceiling by at most one scratch
    // buffer, 64 KiB.
    if (*total > maxOutput) return InflateStatus::kTooLarge;
    if (out != nullptr && *total > capacity) return InflateStatus::kDamaged;
    if (code == Z_STREAM_END) break;
    if (code == Z_MEM_ERROR) return InflateStatus::kNoMemory;
    if (code == Z_BUF_ERROR) {
      // No progress is possible: with all input given, the stream is cut short.
      return z->avail_in == 0 && fed == input.size() ? InflateStatus::kTruncated
                                                     : InflateStatus::kDamaged;
    }
    if (code != Z_OK) return InflateStatus::kDamaged;
  }
  // If the stream ends at byte 96 of a 100-byte input, avail_in is still 4 here.
  if (z->avail_in != 0 || fed != input.size()) return InflateStatus::kTrailingBytes;
  return InflateStatus::kOk;
}

}  // namespace

int ZlibLevelFor(int level) {
  switch (level) {
    case kDeflateNone:
      return Z_NO_COMPRESSION;
    case kDeflateDefault:
      return Z_DEFAULT_COMPRESSION;
    case kDeflateBest:
      return Z_BEST_COMPRESSION;
    default:
      return Z_BEST_SPEED;
  }
}

bool DeflateToSink(std::span<const std::span<const uint8_t>> chunks, int zlibLevel,
                   ByteSink& sink) {
  DeflateStream z;
  if (!z.Init(zlibLevel)) return false;
  std::array<uint8_t, kScratch> buffer;
  int code = Z_OK;
  for (std::span<const uint8_t> chunk : chunks) {
    size_t done = 0;
    while (done < chunk.size()) {
      const size_t slice = std::min(chunk.size() - done, kSlice);
      z->next_in = const_cast<Bytef*>(chunk.data() + done);
      z->avail_in = static_cast<uInt>(slice);
      if (!Pump(z.get(), Z_NO_FLUSH, buffer, sink, &code)) return false;
      done += slice;
    }
  }
  // Finishing once, after all chunks, is what makes them a single stream; with no input at all it
  // still yields a valid empty one.
  z->next_in = nullptr;
  z->avail_in = 0;
  if (!Pump(z.get(), Z_FINISH, buffer, sink, &code)) return false;
  return code == Z_STREAM_END;
}

InflateStatus InflateBounded(std::span<const uint8_t> input, uint64_t maxOutput,
                             std::vector<uint8_t>* out) {
  out->clear();
  uint64_t total = 0;
  InflateStatus status = InflatePass(input, nullptr, 0, maxOutput, &total);
  if (status != InflateStatus::kOk) return status;
  try {
    out->resize(static_cast<size_t>(total));
  } catch (const std::bad_alloc&) {
    out->clear();
    return InflateStatus::kNoMemory;
  }
  uint64_t filled = 0;
  status = InflatePass(input, out->data(), total, maxOutput, &filled);
  // A shorter second result would leave zero bytes at the tail that were not in the stream.
  if (status == InflateStatus::kOk && filled != total) status = InflateStatus::kDamaged;
  if (status != InflateStatus::kOk) {
    out->clear();
    // clear alone keeps the allocation; this asks for it to be released.
    out->shrink_to_fit();
  }
  return status;
}

}  // namespace vel
