/*
 * Writes a package front to back into a sink, and takes one apart starting from its end. Both
 * readers follow the same path: decode the trailer, let Locate turn it into a checked byte range,
 * decode the option bytes, then pass the stream to Finish, which inflates it and records where the
 * program image stops. They differ only in how the bytes arrive, from a span or by reads at given
 * offsets. Locate has to run before anything the trailer points at is touched, and a failure after
 * the trailer is decoded goes through Fail.
 */
#include "packaging/format/packaged_exe.h"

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

// Testing against kUint64Max - b keeps the test itself from wrapping. A sum that does not fit
// becomes the largest value, so a huge limit stays huge instead of turning into a tiny one.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > kUint64Max - b ? kUint64Max : a + b;
}

struct PayloadRange {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// Places the options and the payload from the trailer, checking both against
// the file before anything is read or allocated for them.
UnpackStatus Locate(uint64_t fileLength, const PackagedExeTrailer& trailer,
                    const PayloadLayout& layout, PayloadRange* range) {
  if (fileLength < kPackageOverhead) return UnpackStatus::kFileTooShort;
  // The length check above keeps this subtraction from wrapping. In a file of 1017 bytes the
  // offset may be at most 1000; exactly 1000 leaves an empty stream, which inflating then reports
  // as cut short.
  if (trailer.FlagsOffset > fileLength - kPackageOverhead) {
    return UnpackStatus::kFlagsOffsetOutOfRange;
  }
  // With a file of 1000 bytes and an offset of 600, the options take bytes 600 to 608, the stream
  // starts at 609 and is 1000 - 17 - 600 = 383 long, ending at 992 where the trailer begins.
  range->offset = uint64_t{trailer.FlagsOffset} + kPackagingFlagCount;
  range->length = fileLength - kPackageOverhead - trailer.FlagsOffset;
  if (range->length > layout.MaxStreamLength()) return UnpackStatus::kPayloadTooLarge;
  return UnpackStatus::kOk;
}

// Inflates the stream and translates the zlib outcome. A payload exactly as long as the program
// image passes and means an empty document. programImageLength is set only after that check, which
// is what lets program() and document() cut without checking again.
UnpackStatus Finish(std::span<const uint8_t> stream, const PayloadLayout& layout,
                    PackagedExe* out) {
  switch (InflateBounded(stream, layout.MaxPayloadLength(), &out->payload)) {
    case InflateStatus::kOk:
      break;
    case InflateStatus::kDamaged:
      return UnpackStatus::kPayloadDamaged;
    case InflateStatus::kTruncated:
      return UnpackStatus::kPayloadTruncated;
    case InflateStatus::kTooLarge:
      return UnpackStatus::kPayloadTooLarge;
    case InflateStatus::kTrailingBytes:
      return UnpackStatus::kTrailingBytes;
    case InflateStatus::kNoMemory:
      return UnpackStatus::kNoMemory;
  }
  if (out->payload.size() < layout.programImageLength) return UnpackStatus::kProgramImageMissing;
  out->programImageLength = layout.programImageLength;
  return UnpackStatus::kOk;
}

// Clears the trailer and options that were already decoded, so a caller does not see a half-filled
// package beside an error.
UnpackStatus Fail(UnpackStatus status, PackagedExe* out) {
  *out = PackagedExe{};
  return status;
}

// pread may return fewer bytes than asked, so this loops until the buffer is full. A result of 0
// is the end of the file and counts as failure, as when the file shrank after its length was
// taken.
bool ReadAt(int fd, uint64_t offset, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Closes the descriptor on every way out of the reader. Copying is disabled because two owners
// would close the same number twice.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    if (fd_ >= 0) close(fd_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

// The order of this list is the file format and must match the indexes in DecodePackagingFlags.
std::array<uint8_t, kPackagingFlagCount> EncodePackagingFlags(const PackagingFlags& f) {
  return {f.HideTitleBar,    f.HideTaskbar, f.HideMenu, f.HideToolbox,  f.NoScrollBars,
          f.HideContextMenu, f.Windowed,    f.NoSave,   f.SetResolution};
}

PackagingFlags DecodePackagingFlags(std::span<const uint8_t, kPackagingFlagCount> b) {
  PackagingFlags f;
  f.HideTitleBar = b[0] != 0;
  f.HideTaskbar = b[1] != 0;
  f.HideMenu = b[2] != 0;
  f.HideToolbox = b[3] != 0;
  f.NoScrollBars = b[4] != 0;
  f.HideContextMenu = b[5] != 0;
  f.Windowed = b[6] != 0;
  f.NoSave = b[7] != 0;
  f.SetResolution = b[8] != 0;
  return f;
}

// Width sits at byte 0, Height at 2 and FlagsOffset at 4: 640, 480 and 4096 give 80 02 E0 01 00 10
// 00 00 in hex.
std::array<uint8_t, kTrailerLength> EncodeTrailer(const PackagedExeTrailer& t) {
  std::array<uint8_t, kTrailerLength> b{};
  le::Put16(b.data(), t.Width);
  le::Put16(b.data() + 2, t.Height);
  le::Put32(b.data() + 4, t.FlagsOffset);
  return b;
}

PackagedExeTrailer DecodeTrailer(std::span<const uint8_t, kTrailerLength> b) {
  PackagedExeTrailer t;
  t.Width = le::Get16(b.data());
  t.Height = le::Get16(b.data() + 2);
  t.FlagsOffset = le::Get32(b.data() + 4);
  return t;
}

uint64_t PayloadLayout::MaxPayloadLength() const {
  return SaturatingAdd(programImageLength, maxDocumentLength);
}

uint64_t PayloadLayout::MaxStreamLength() const {
  // Deflate's worst case is stored blocks: 5 bytes per 16 KiB or more, plus
  // the zlib header and check value.
  const uint64_t n = MaxPayloadLength();
  // For 1 MiB this allows 1024 + 1024 extra bytes, while 64 stored blocks of 16 KiB need 320. The
  // fixed 1024 covers small payloads, where n / 1024 is 0.
  return SaturatingAdd(n, SaturatingAdd(n / 1024, 1024));
}

bool WritePackagedExe(const PackagedExeParts& parts, ByteSink& sink) {
  // Checked before the first write, because the length is narrowed to 32 bits for the trailer
  // below. Bytes already handed to the sink are not taken back when a later step fails.
  if (parts.stub.size() > std::numeric_limits<uint32_t>::max()) return false;
  if (!sink.Write(parts.stub.data(), parts.stub.size())) return false;
  const auto flags = EncodePackagingFlags(parts.flags);
  if (!sink.Write(flags.data(), flags.size())) return false;
  // Both parts go into one stream with no separator. A reader finds the cut by length alone, so
  // the program has to come first and be as long as the reader's layout says.
  const std::span<const uint8_t> chunks[] = {parts.program, parts.document};
  if (!DeflateToSink(chunks, kPayloadZlibLevel, sink)) return false;
  PackagedExeTrailer trailer;
  trailer.Width = parts.width;
  trailer.Height = parts.height;
  trailer.FlagsOffset = static_cast<uint32_t>(parts.stub.size());
  const auto bytes = EncodeTrailer(trailer);
  return sink.Write(bytes.data(), bytes.size());
}

const char* UnpackStatusText(UnpackStatus status) {
  switch (status) {
    case UnpackStatus::kOk:
      return "ok";
    case UnpackStatus::kCannotOpen:
      return "the packaged file cannot be opened";
    case UnpackStatus::kReadFailed:
      return "the packaged file cannot be read";
    case UnpackStatus::kFileTooShort:
      return "the file is too short to be a packaged executable";
    case UnpackStatus::kFlagsOffsetOutOfRange:
      return "the trailer's option offset lies outside the file";
    case UnpackStatus::kPayloadDamaged:
      return "the payload is damaged";
    case UnpackStatus::kPayloadTruncated:
      return "the payload is cut short";
    case UnpackStatus::kPayloadTooLarge:
      return "the payload is larger than a package may hold";
    case UnpackStatus::kTrailingBytes:
      return "bytes follow the payload's end";
    case UnpackStatus::kProgramImageMissing:
      return "the payload is shorter than the program image";
    case UnpackStatus::kNoMemory:
      return "not enough memory for the payload";
  }
  return "unknown failure";
}

// The view points into payload and lasts only as long as that vector is left alone. A cleared
// package gives an empty view.
std::span<const uint8_t> PackagedExe::program() const {
  return std::span<const uint8_t>(payload).first(static_cast<size_t>(programImageLength));
}

std::span<const uint8_t> PackagedExe::document() const {
  return std::span<const uint8_t>(payload).subspan(static_cast<size_t>(programImageLength));
}

UnpackStatus ReadPackagedExe(std::span<const uint8_t> file, const PayloadLayout& layout,
                             PackagedExe* out) {
  *out = PackagedExe{};
  // Taking the last eight bytes of a shorter span would be undefined, so this cannot wait for the
  // same check in Locate.
  if (file.size() < kPackageOverhead) return UnpackStatus::kFileTooShort;
  out->trailer = DecodeTrailer(file.last<kTrailerLength>());
  PayloadRange range;
  UnpackStatus status = Locate(file.size(), out->trailer, layout, &range);
  if (status != UnpackStatus::kOk) return Fail(status, out);
  out->flags =
      DecodePackagingFlags(file.subspan(out->trailer.FlagsOffset).first<kPackagingFlagCount>());
  status =
      Finish(file.subspan(static_cast<size_t>(range.offset), static_cast<size_t>(range.length)),
             layout, out);
  return status == UnpackStatus::kOk ? status : Fail(status, out);
}

UnpackStatus ReadPackagedExeFile(const std::string& path, const PayloadLayout& layout,
                                 PackagedExe* out) {
  *out = PackagedExe{};
  // Without O_NONBLOCK, opening a FIFO would wait for a writer before the file type could be
  // checked.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return UnpackStatus::kCannotOpen;
  FileCloser closer(fd);
  struct stat st {};
  // Asking the open descriptor rather than the path ties the type and length to the very file that
  // is read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return UnpackStatus::kReadFailed;
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  if (length < kPackageOverhead) return UnpackStatus::kFileTooShort;

  std::array<uint8_t, kTrailerLength> trailer;
  if (!ReadAt(fd, length - kTrailerLength, trailer.data(), trailer.size())) {
    return UnpackStatus::kReadFailed;
  }
  out->trailer = DecodeTrailer(trailer);
  PayloadRange range;
  UnpackStatus status = Locate(length, out->trailer, layout, &range);
  if (status != UnpackStatus::kOk) return Fail(status, out);

  std::array<uint8_t, kPackagingFlagCount> flags;
  if (!ReadAt(fd, out->trailer.FlagsOffset, flags.data(), flags.size())) {
    return Fail(UnpackStatus::kReadFailed, out);
  }
  out->flags = DecodePackagingFlags(flags);

  // The stream's length is bounded by the layout, so this allocation is too.
  std::vector<uint8_t> stream;
  try {
    stream.resize(static_cast<size_t>(range.length));
  } catch (const std::bad_alloc&) {
    return Fail(UnpackStatus::kNoMemory, out);
  }
  if (!ReadAt(fd, range.offset, stream.data(), stream.size())) {
    return Fail(UnpackStatus::kReadFailed, out);
  }
  status = Finish(stream, layout, out);
  return status == UnpackStatus::kOk ? status : Fail(status, out);
}

}  // namespace vel
