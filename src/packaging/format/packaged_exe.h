#pragma once
// The packaged executable, first byte to last: the runner stub, nine option
// bytes, one zlib stream (the program image followed by the document) and an
// 8-byte little-endian trailer that gives the stub's length. There is no
// magic number: a reader starts from the trailer and checks every offset
// and length against the file before it uses it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packaging/format/zlib_stream.h"

#ifndef VELORA_PROGRAM_IMAGE_LENGTH
#error "VELORA_PROGRAM_IMAGE_LENGTH is set by the build"
#endif

namespace vel {

// Length of the program image at the head of every payload; the packager
// and the runner are built with the same value and print it on request.
inline constexpr uint64_t kProgramImageLength = VELORA_PROGRAM_IMAGE_LENGTH;
// The largest document a package may carry. With the program image it
// bounds the inflated payload, and so what a reader allocates.
inline constexpr uint64_t kMaxDocumentLength = uint64_t{256} << 20;

inline constexpr size_t kPackagingFlagCount = 9;
inline constexpr size_t kTrailerLength = 8;
// Option bytes plus trailer: the least a package holds besides stub and payload.
inline constexpr uint64_t kPackageOverhead = kPackagingFlagCount + kTrailerLength;
inline constexpr int kPayloadZlibLevel = 9;

// The nine option bytes, in file order. Written as 0 or 1; read as on when
// non-zero. The defaults are the packager's.
struct PackagingFlags {
  bool HideTitleBar = true;
  bool HideTaskbar = false;
  bool HideMenu = true;
  bool HideToolbox = true;
  bool NoScrollBars = false;
  bool HideContextMenu = false;
  bool Windowed = false;
  bool NoSave = true;
  bool SetResolution = false;

  bool operator==(const PackagingFlags&) const = default;
};

std::array<uint8_t, kPackagingFlagCount> EncodePackagingFlags(const PackagingFlags& flags);
PackagingFlags DecodePackagingFlags(std::span<const uint8_t, kPackagingFlagCount> bytes);

struct PackagedExeTrailer {
  uint16_t Width = 0;  // screen size for SetResolution; 0 when it is off
  uint16_t Height = 0;
  uint32_t FlagsOffset = 0;  // the stub's length

  bool operator==(const PackagedExeTrailer&) const = default;
};

std::array<uint8_t, kTrailerLength> EncodeTrailer(const PackagedExeTrailer& trailer);
PackagedExeTrailer DecodeTrailer(std::span<const uint8_t, kTrailerLength> bytes);

// How the inflated payload is cut, and how large it may be.
struct PayloadLayout {
  uint64_t programImageLength = kProgramImageLength;
  uint64_t maxDocumentLength = kMaxDocumentLength;

  uint64_t MaxPayloadLength() const;
  // A zlib stream of at most MaxPayloadLength bytes is never longer than this.
  uint64_t MaxStreamLength() const;
};

struct PackagedExeParts {
  std::span<const uint8_t> stub;
  PackagingFlags flags;
  uint16_t width = 0;
  uint16_t height = 0;
  std::span<const uint8_t> program;
  std::span<const uint8_t> document;
};

// Writes the whole package in file order. False when the stub is too long
// for the trailer's 32-bit offset or the sink fails.
bool WritePackagedExe(const PackagedExeParts& parts, ByteSink& sink);

enum class UnpackStatus {
  kOk,
  kCannotOpen,
  kReadFailed,
  kFileTooShort,           // no room for the options and the trailer
  kFlagsOffsetOutOfRange,  // the trailer points past the options' room
  kPayloadDamaged,
  kPayloadTruncated,
  kPayloadTooLarge,      // inflates, or would inflate, past the layout's ceiling
  kTrailingBytes,        // bytes between the end of the stream and the trailer
  kProgramImageMissing,  // inflates to fewer bytes than the program image
  kNoMemory,
};

// A short English description for diagnostics.
const char* UnpackStatusText(UnpackStatus status);

struct PackagedExe {
  PackagedExeTrailer trailer;
  PackagingFlags flags;
  std::vector<uint8_t> payload;  // inflated
  uint64_t programImageLength = 0;

  std::span<const uint8_t> program() const;
  std::span<const uint8_t> document() const;
};

// Reads a package held whole in memory. *out is cleared on failure.
UnpackStatus ReadPackagedExe(std::span<const uint8_t> file, const PayloadLayout& layout,
                             PackagedExe* out);
// Reads a package from disk: only the trailer, the options and the payload.
UnpackStatus ReadPackagedExeFile(const std::string& path, const PayloadLayout& layout,
                                 PackagedExe* out);

}  // namespace vel
