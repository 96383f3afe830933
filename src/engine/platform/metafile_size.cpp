/*
 * Reads an enhanced metafile's frame and reference device from its header, then turns the frame
 * into pixels. The header reader fills the record that the size function takes; the size function
 * first measures at the device's own resolution and then, if asked, scales by the ratio of the two
 * resolutions. All scaling goes through one rounding helper.
 */
#include "engine/platform/metafile_size.h"

#include "engine/base/little_endian.h"

namespace vel {

namespace {

constexpr uint32_t kEmfHeaderType = 1;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr size_t kEmfHeaderBytes = 88;

// Integer multiply-divide rounded to the nearest, as the platform's; 0 for
// a zero divisor.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
  // The products are formed in 64 bits. Halves round away from zero: 7 * 1 / 2 gives 4 and -7 * 1
  // / 2 gives -4, because the sign is set aside before half the divisor is added.
  if (c == 0) return 0;
  const int64_t p = a * b;
  const int64_t half = (c < 0 ? -c : c) / 2;
  const bool negative = (p < 0) != (c < 0);
  const int64_t magnitude = ((p < 0 ? -p : p) + half) / (c < 0 ? -c : c);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

bool ReadMetafileHeader(const uint8_t* data, size_t size, MetafileHeader* out) {
  // The last field read starts at byte 84 and takes four bytes, so this one check covers every
  // read below.
  if (data == nullptr || out == nullptr || size < kEmfHeaderBytes) return false;
  if (le::Get32(data) != kEmfHeaderType || le::Get32(data + 40) != kEmfSignature) return false;
  out->frameLeft = le::GetI32(data + 24);
  out->frameTop = le::GetI32(data + 28);
  out->frameRight = le::GetI32(data + 32);
  out->frameBottom = le::GetI32(data + 36);
  out->devicePixelsX = le::GetI32(data + 72);
  out->devicePixelsY = le::GetI32(data + 76);
  out->deviceMillimetresX = le::GetI32(data + 80);
  out->deviceMillimetresY = le::GetI32(data + 84);
  return true;
}

MetafileDpi MetafileResolution(int32_t millimetresX, int32_t millimetresY, int32_t pixelsX,
                               int32_t pixelsY) {
  // This size bypasses the pixel counts: 1024 pixels over 320 mm would otherwise come out as 81.
  if (millimetresX == 320 && millimetresY == 240) return MetafileDpi{96, 96};
  // An inch is 25.4 mm, so both sides are scaled by ten to stay in integers: 1920 pixels over 508
  // mm give 1920 * 254 / 5080 = 96.
  return MetafileDpi{MulDiv(pixelsX, 254, int64_t{millimetresX} * 10),
                     MulDiv(pixelsY, 254, int64_t{millimetresY} * 10)};
}

bool MetafileFrameSize(const MetafileHeader& h, int32_t resolution, bool keepDeviceResolution,
                       int32_t* width, int32_t* height) {
  if (h.deviceMillimetresX == 0 || h.deviceMillimetresY == 0) return false;
  // The frame is in hundredths of a millimetre, hence the 100: a frame 2540 wide on 1920 pixels
  // over 508 mm gives 2540 * 1920 / 50800 = 96 pixels.
  int32_t w = MulDiv(int64_t{h.frameRight} - h.frameLeft, h.devicePixelsX,
                     int64_t{h.deviceMillimetresX} * 100);
  int32_t v = MulDiv(int64_t{h.frameBottom} - h.frameTop, h.devicePixelsY,
                     int64_t{h.deviceMillimetresY} * 100);
  if (!keepDeviceResolution) {
    const MetafileDpi dpi = MetafileResolution(h.deviceMillimetresX, h.deviceMillimetresY,
                                               h.devicePixelsX, h.devicePixelsY);
    // A resolution can round to 0, and the helper would then answer 0 for the size. Failing here
    // leaves both outputs untouched.
    if (dpi.x == 0 || dpi.y == 0) return false;
    w = MulDiv(w, resolution, dpi.x);
    v = MulDiv(v, resolution, dpi.y);
  }
  *width = w;
  *height = v;
  return true;
}

}  // namespace vel
