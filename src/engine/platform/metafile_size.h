#pragma once
// The size a metafile is shown at: its frame (0.01 mm) measured on the
// device it was recorded for, optionally rescaled from that device's
// resolution to the working one.
#include <cstddef>
#include <cstdint>

namespace vel {

// The parts of an enhanced-metafile header the measurement reads.
struct MetafileHeader {
  int32_t frameLeft = 0;  // 0.01 mm
  int32_t frameTop = 0;
  int32_t frameRight = 0;
  int32_t frameBottom = 0;
  int32_t devicePixelsX = 0;  // reference device
  int32_t devicePixelsY = 0;
  int32_t deviceMillimetresX = 0;
  int32_t deviceMillimetresY = 0;
};

struct MetafileDpi {
  int32_t x = 0;
  int32_t y = 0;
};

// The header of enhanced-metafile bytes; false when they are too short or
// carry no header record with the signature.
bool ReadMetafileHeader(const uint8_t* data, size_t size, MetafileHeader* out);
// Dots per inch of a reference device; 320 x 240 mm counts as 96 x 96.
MetafileDpi MetafileResolution(int32_t millimetresX, int32_t millimetresY, int32_t pixelsX,
                               int32_t pixelsY);
// The frame's size in device pixels, rescaled to `resolution` dots per
// inch unless keepDeviceResolution; false when the device sizes are 0.
bool MetafileFrameSize(const MetafileHeader& header, int32_t resolution, bool keepDeviceResolution,
                       int32_t* width, int32_t* height);

}  // namespace vel
