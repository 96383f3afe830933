#pragma once
// The carrier: the runner stub and the program image travel at the end of
// the packager's own executable, so one file is all a user needs. Layout:
//   the linked packager | one zlib stream | u64 little-endian stream length
// The stream inflates to the stub followed by the program image. The image
// has the build's fixed length; the stub is whatever comes before it, since
// its length is only known once it is linked.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packaging/format/packaged_exe.h"
#include "packaging/format/zlib_stream.h"

namespace vel {

inline constexpr size_t kCarrierLengthFieldLength = 8;
// Far above any stub we build; with the program image it bounds what a
// damaged carrier can make us allocate.
inline constexpr uint64_t kMaxCarrierStubLength = uint64_t{64} << 20;

struct CarrierLayout {
  uint64_t programImageLength = kProgramImageLength;
  uint64_t maxStubLength = kMaxCarrierStubLength;

  uint64_t MaxInflatedLength() const;
  // A stream that inflates to at most MaxInflatedLength bytes is never longer.
  uint64_t MaxStreamLength() const;
};

enum class CarrierStatus {
  kOk,
  kCannotOpen,
  kReadFailed,
  kFileTooShort,      // no room for the length field
  kLengthOutOfRange,  // the length field is zero or points before the file
  kDamaged,           // not one complete zlib stream
  kTooSmall,          // inflates to no more than the program image: no stub
  kTooLarge,          // inflates past the layout's ceiling
  kNoMemory,
};

// A short English description for diagnostics.
const char* CarrierStatusText(CarrierStatus status);

struct Carrier {
  std::vector<uint8_t> inflated;
  uint64_t programImageLength = 0;

  std::span<const uint8_t> stub() const;
  std::span<const uint8_t> program() const;
};

// Reads a carrier from the end of a file held in memory. *out is cleared on
// failure.
CarrierStatus ReadCarrier(std::span<const uint8_t> file, const CarrierLayout& layout, Carrier* out);
// Reads only the length field and the stream from the end of a file.
CarrierStatus ReadCarrierFile(const std::string& path, const CarrierLayout& layout, Carrier* out);

// Writes the packager, then stub and program as one stream at zlib level 9,
// then the stream's length. False when the sink or zlib fails.
bool WriteCarrier(std::span<const uint8_t> packager, std::span<const uint8_t> stub,
                  std::span<const uint8_t> program, ByteSink& sink);

}  // namespace vel
