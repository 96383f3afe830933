#pragma once
// Reading a picture's colours at fractional pixel positions, for the
// lattice of a transformed picture. The pixels are the drawing layer's, so
// it installs the sampler; without one nothing can be sampled. A sampler
// reads rows of the image's bordered pixel block: u runs from 0 to the
// width, v from 0 to the height, (0, 0) being the upper-left corner.
#include <cstdint>

namespace vel {

struct Sketch;

struct PictureImage;
struct PictureSampler;

struct PictureSamplerServices {
  // Locks the image's pixels; null when they cannot be read.
  PictureSampler* (*open)(const PictureImage* image) = nullptr;
  void (*close)(PictureSampler* sampler) = nullptr;
  // Chooses the row pair of v; out-of-range and non-finite v are clamped.
  void (*selectRow)(PictureSampler* sampler, double v) = nullptr;
  // 0xAARRGGBB of the selected rows at u (clamped like v).
  uint32_t (*sampleAt)(const PictureSampler* sampler, double u) = nullptr;
};

// Installed as Modules::Hooks<PictureSamplerServices>().
const PictureSamplerServices& PictureSampling(const Sketch& sketch);

}  // namespace vel
