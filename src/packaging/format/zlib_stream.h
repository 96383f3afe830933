#pragma once
// zlib streams (RFC 1950) of the packaged executable. Writing takes the
// payload in chunks so the program image and the document need not be
// copied together; reading enforces a ceiling on the inflated size, so a
// damaged or hostile file can never make us allocate more than it may hold.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vel {

// Where written bytes go. Write answers false on failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
};

class VectorSink : public ByteSink {
 public:
  bool Write(const uint8_t* data, size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  std::vector<uint8_t> bytes;
};

// The packager's compression levels: 1 none, 2 fastest, 3 zlib's default,
// 4 best (zlib level 9); any other value means fastest.
inline constexpr int kDeflateNone = 1;
inline constexpr int kDeflateFastest = 2;
inline constexpr int kDeflateDefault = 3;
inline constexpr int kDeflateBest = 4;
int ZlibLevelFor(int level);

// Compresses the chunks, in order, as one zlib stream at `zlibLevel` (0-9).
// False on a zlib or sink failure.
bool DeflateToSink(std::span<const std::span<const uint8_t>> chunks, int zlibLevel, ByteSink& sink);

enum class InflateStatus {
  kOk,
  kDamaged,        // not a zlib stream, bad data or a failed check value
  kTruncated,      // the input ends inside the stream
  kTooLarge,       // the stream inflates past the ceiling
  kTrailingBytes,  // bytes follow the end of the stream
  kNoMemory,
};

// Inflates exactly one zlib stream that fills the whole input. A first pass
// checks the stream and counts its output without keeping it; only a stream
// that ends, checks out and stays within `maxOutput` bytes is inflated again
// into *out, which is sized once. *out is empty after any failure.
InflateStatus InflateBounded(std::span<const uint8_t> input, uint64_t maxOutput,
                             std::vector<uint8_t>* out);

}  // namespace vel
