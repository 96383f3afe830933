// Packaged executables are read by the runner from its own file, which
// anyone can damage or forge. Whatever the bytes, reading must end in a
// status, never read outside them, and never inflate past the layout's
// ceiling; what it accepts must cut into a program image of the layout's
// length and a document within its bound.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packaging/format/packaged_exe.h"
#include "packaging/format/zlib_stream.h"

namespace {

using namespace vel;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void ReadAndCheck(std::span<const uint8_t> file, const PayloadLayout& layout) {
  PackagedExe read;
  const UnpackStatus status = ReadPackagedExe(file, layout, &read);
  Check(UnpackStatusText(status) != nullptr);
  if (status != UnpackStatus::kOk) {
    Check(read.payload.empty());
    return;
  }
  Check(file.size() >= kPackageOverhead);
  Check(read.trailer.FlagsOffset <= file.size() - kPackageOverhead);
  Check(read.payload.size() <= layout.MaxPayloadLength());
  Check(read.program().size() == layout.programImageLength);
  Check(read.document().size() <= layout.maxDocumentLength);
  const auto flags = EncodePackagingFlags(read.flags);
  for (size_t i = 0; i < kPackagingFlagCount; ++i) {
    Check(flags[i] == (file[read.trailer.FlagsOffset + i] != 0 ? 1 : 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::span<const uint8_t> bytes(data, size);
  const PayloadLayout small{16, 256};

  // The bytes as a whole file, under a small layout and the build's own.
  ReadAndCheck(bytes, small);
  ReadAndCheck(bytes, PayloadLayout{});

  // A well-formed package around the bytes, with one byte then changed, so
  // damage reaches the inside of a real zlib stream.
  if (size < 4) return 0;
  const size_t stubLength = data[0] % 32;
  const size_t cut = 3 + (size - 3) / 2;
  PackagedExeParts parts;
  const std::vector<uint8_t> stub(stubLength, 0x90);
  parts.stub = stub;
  const uint8_t o = data[1];
  const std::array<uint8_t, kPackagingFlagCount> raw = {o,
                                                        0,
                                                        static_cast<uint8_t>(o & 2),
                                                        0,
                                                        static_cast<uint8_t>(o & 4),
                                                        0,
                                                        static_cast<uint8_t>(o & 8),
                                                        0,
                                                        static_cast<uint8_t>(o & 16)};
  parts.flags = DecodePackagingFlags(raw);
  parts.program = bytes.subspan(3, std::min<size_t>(16, cut - 3));
  parts.document = bytes.subspan(cut);
  VectorSink sink;
  Check(WritePackagedExe(parts, sink));
  if (parts.program.size() == 16 && parts.document.size() <= 256) {
    PackagedExe read;
    Check(ReadPackagedExe(sink.bytes, small, &read) == UnpackStatus::kOk);
    Check(std::vector<uint8_t>(read.document().begin(), read.document().end()) ==
          std::vector<uint8_t>(parts.document.begin(), parts.document.end()));
    Check(read.flags == parts.flags);
  }
  std::vector<uint8_t> damaged = sink.bytes;
  damaged[(size_t{data[2]} * 131) % damaged.size()] ^= static_cast<uint8_t>(data[1] | 1);
  ReadAndCheck(damaged, small);
  return 0;
}
