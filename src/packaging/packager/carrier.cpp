/*
 * Appends a deflated stub and program to an executable and reads them back. Both readers work from
 * the end: they decode the length field, have Locate check it, take that many bytes in front of it
 * and let Finish inflate them under the layout's ceiling. One takes the bytes from memory, the
 * other from a descriptor. WriteCarrier makes the same layout in one forward pass, counting the
 * stream as it goes out.
 */
#include "packaging/packager/carrier.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>

#include "engine/base/little_endian.h"

namespace vel {

namespace {

constexpr uint64_t kUint64Max = std::numeric_limits<uint64_t>::max();
// Built once, read on every pack: worth the best compression.
constexpr int kCarrierZlibLevel = 9;

// Stops at the maximum instead of wrapping, so that very large layout lengths give a high ceiling
// and not a tiny one.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > kUint64Max - b ? kUint64Max : a + b;
}

uint64_t DecodeLength(const uint8_t* bytes) {
  static_assert(kCarrierLengthFieldLength == 8);
  return le::Get64(bytes);
}

// Checks the length field against the file before anything is read or
// allocated for the stream.
CarrierStatus Locate(uint64_t fileLength, uint64_t streamLength, const CarrierLayout& layout) {
  // The caller must have made sure that the file holds the length field, or the subtraction would
  // wrap. In a file of 100 bytes a length of 92 is accepted, with the stream starting at offset 0,
  // and 93 is refused.
  if (streamLength == 0 || streamLength > fileLength - kCarrierLengthFieldLength) {
    return CarrierStatus::kLengthOutOfRange;
  }
  if (streamLength > layout.MaxStreamLength()) return CarrierStatus::kTooLarge;
  return CarrierStatus::kOk;
}

CarrierStatus Finish(std::span<const uint8_t> stream, const CarrierLayout& layout, Carrier* out) {
  switch (InflateBounded(stream, layout.MaxInflatedLength(), &out->inflated)) {
    case InflateStatus::kOk:
      break;
    case InflateStatus::kTooLarge:
      return CarrierStatus::kTooLarge;
    case InflateStatus::kNoMemory:
      return CarrierStatus::kNoMemory;
    case InflateStatus::kDamaged:
    case InflateStatus::kTruncated:
    // The length field has to frame the stream exactly, so bytes left after its end count as
    // damage too.
    case InflateStatus::kTrailingBytes:
      return CarrierStatus::kDamaged;
  }
  // A carrier without a stub is as useless as a damaged one.
  if (out->inflated.size() <= layout.programImageLength) return CarrierStatus::kTooSmall;
  out->programImageLength = layout.programImageLength;
  return CarrierStatus::kOk;
}

// Hands the status through and empties *out unless it is kOk. The readers also call it up front
// with a failure status just to start from an empty carrier, so their early returns need no
// clearing.
CarrierStatus Cleared(CarrierStatus status, Carrier* out) {
  if (status != CarrierStatus::kOk) {
    out->inflated.clear();
    out->inflated.shrink_to_fit();
    out->programImageLength = 0;
  }
  return status;
}

bool PreadAll(int fd, uint8_t* data, uint64_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // A short read is continued by the loop. A return of 0 is the end of the file, reached early
    // if the file shrank after its size was taken.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<uint64_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

CarrierStatus ReadOpenFile(int fd, const CarrierLayout& layout, Carrier* out) {
  struct stat st {};
  // Only a regular file has a size that the offsets from the end can be reckoned from.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return CarrierStatus::kReadFailed;
  const uint64_t fileLength = static_cast<uint64_t>(st.st_size);
  if (fileLength < kCarrierLengthFieldLength) return CarrierStatus::kFileTooShort;
  uint8_t field[kCarrierLengthFieldLength];
  if (!PreadAll(fd, field, sizeof field, fileLength - kCarrierLengthFieldLength)) {
    return CarrierStatus::kReadFailed;
  }
  const uint64_t streamLength = DecodeLength(field);
  if (const CarrierStatus status = Locate(fileLength, streamLength, layout);
      status != CarrierStatus::kOk) {
    return status;
  }
  std::vector<uint8_t> stream;
  // The size comes from the file and may reach MaxStreamLength, so a failed allocation becomes a
  // status instead of an exception.
  try {
    stream.resize(static_cast<size_t>(streamLength));
  } catch (const std::bad_alloc&) {
    return CarrierStatus::kNoMemory;
  }
  // With a file of 1000 bytes and a stream of 200 the read starts at 1000 - 8 - 200 = 792.
  if (!PreadAll(fd, stream.data(), streamLength,
                fileLength - kCarrierLengthFieldLength - streamLength)) {
    return CarrierStatus::kReadFailed;
  }
  return Finish(stream, layout, out);
}

// Counts what passes through, so the stream's length can follow it.
class CountingSink : public ByteSink {
 public:
  explicit CountingSink(ByteSink& sink) : sink_(sink) {}
  bool Write(const uint8_t* data, size_t size) override {
    // Counted before the outcome of the write is known; WriteCarrier uses the count only after the
    // whole stream went through.
    count += size;
    return sink_.Write(data, size);
  }
  uint64_t count = 0;

 private:
  ByteSink& sink_;
};

}  // namespace

uint64_t CarrierLayout::MaxInflatedLength() const {
  return SaturatingAdd(programImageLength, maxStubLength);
}

uint64_t CarrierLayout::MaxStreamLength() const {
  // Deflate's worst case is stored blocks: 5 bytes per 16 KiB or more, plus
  // the zlib header and check value.
  const uint64_t n = MaxInflatedLength();
  // For 1 MiB the allowance is 1024 + 1024 = 2048 bytes, while 64 stored blocks of 16 KiB need
  // 320. The fixed 1024 covers small inputs, where n / 1024 is 0.
  return SaturatingAdd(n, SaturatingAdd(n / 1024, 1024));
}

const char* CarrierStatusText(CarrierStatus status) {
  switch (status) {
    case CarrierStatus::kOk:
      return "ok";
    case CarrierStatus::kCannotOpen:
      return "the packager's own file cannot be opened";
    case CarrierStatus::kReadFailed:
      return "the packager's own file cannot be read";
    case CarrierStatus::kFileTooShort:
      return "the file is too short to carry anything";
    case CarrierStatus::kLengthOutOfRange:
      return "no carrier: its length field is out of range";
    case CarrierStatus::kDamaged:
      return "the carrier is damaged";
    case CarrierStatus::kTooSmall:
      return "the carrier holds no runner stub";
    case CarrierStatus::kTooLarge:
      return "the carrier is larger than allowed";
    case CarrierStatus::kNoMemory:
      return "not enough memory for the carrier";
  }
  return "unknown carrier status";
}

std::span<const uint8_t> Carrier::stub() const {
  // With 100 inflated bytes and an image of 30 the stub is the first 70 and program() the last 30.
  // The comparison keeps the subtraction from wrapping when the data is shorter. Both spans point
  // into `inflated` and last only as long as it is unchanged.
  const size_t length =
      inflated.size() > programImageLength ? inflated.size() - programImageLength : 0;
  return std::span<const uint8_t>(inflated).first(length);
}

std::span<const uint8_t> Carrier::program() const {
  if (inflated.size() < programImageLength) return {};
  return std::span<const uint8_t>(inflated).last(programImageLength);
}

CarrierStatus ReadCarrier(std::span<const uint8_t> file, const CarrierLayout& layout,
                          Carrier* out) {
  Cleared(CarrierStatus::kDamaged, out);
  if (file.size() < kCarrierLengthFieldLength) return CarrierStatus::kFileTooShort;
  const uint64_t streamLength = DecodeLength(file.data() + file.size() - kCarrierLengthFieldLength);
  CarrierStatus status = Locate(file.size(), streamLength, layout);
  if (status == CarrierStatus::kOk) {
    const size_t end = file.size() - kCarrierLengthFieldLength;
    status = Finish(file.subspan(end - streamLength, streamLength), layout, out);
  }
  return Cleared(status, out);
}

CarrierStatus ReadCarrierFile(const std::string& path, const CarrierLayout& layout, Carrier* out) {
  Cleared(CarrierStatus::kDamaged, out);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return CarrierStatus::kCannotOpen;
  const CarrierStatus status = ReadOpenFile(fd, layout, out);
  // ReadOpenFile returns from many places; closing here covers them all.
  close(fd);
  return Cleared(status, out);
}

bool WriteCarrier(std::span<const uint8_t> packager, std::span<const uint8_t> stub,
                  std::span<const uint8_t> program, ByteSink& sink) {
  if (!sink.Write(packager.data(), packager.size())) return false;
  // Wrapped only after the packager was written, because the length field counts the stream alone.
  CountingSink counted(sink);
  // The readers cut the image off the end by its fixed length, so the program must come last and
  // be exactly as long as their layout says.
  const std::span<const uint8_t> chunks[] = {stub, program};
  if (!DeflateToSink(chunks, kCarrierZlibLevel, counted)) return false;
  uint8_t field[kCarrierLengthFieldLength];
  le::Put64(field, counted.count);
  return sink.Write(field, sizeof field);
}

}  // namespace vel
