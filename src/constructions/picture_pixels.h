#pragma once
// Work over a picture's pixels: the scan for opaque and transparent pixels
// (rejects drawings without a visible pixel), recolouring, and the ink
// profile that a function defined by a drawing samples. The scan is split
// into bands that the values library runs on the worker pool.
#include <cstdint>

#include "constructions/picture_image_services.h"

namespace vel {

struct Picture;

// One band of the alpha scan: rows first..last (inclusive) of the block.
struct AlphaScanJob {
  const PixelBlock* block;
  int32_t first;
  int32_t last;
  int32_t opaque;
  int32_t transparent;
};

// Bands wanted for an image: one per 64 rows (per 32 when wider than 256
// pixels), at least one.
int32_t AlphaBandCount(int32_t width, int32_t height);
// Fills g jobs: each band takes height / g + 1 rows after the previous one,
// the last ends at the last row (a band may come out empty).
void SplitAlphaBands(const PixelBlock* block, int32_t g, AlphaScanJob* jobs);
// The worker job: alpha 128 and up is opaque, anything else transparent;
// stops after the first row that has shown both. Rows beyond the block are
// not read.
void ScanAlphaRows(void* job);

// Runs `wanted` bands of the block and ORs their findings; false when no
// band could be run. The values library installs one on the worker pool
// (Modules::Hooks<AlphaScanRunnerHook>); without one the bands run here.
using AlphaScanRunner = bool (*)(const PixelBlock& block, int32_t wanted, int32_t* opaque,
                                 int32_t* transparent);
struct AlphaScanRunnerHook {
  AlphaScanRunner run = nullptr;
};

// Both false when the pixels cannot be locked.
void AnalyzePictureAlpha(PictureImage* image, int32_t* opaque, int32_t* transparent);

// Every non-zero pixel takes the colour's red, green and blue (0x00RRGGBB)
// and keeps its alpha.
void RecolorPixels(const PixelBlock& block, uint32_t rgb);

// The highest visible pixel (smallest screen y) of the drawing over each of
// n ≤ slots equal column ranges of its screen x extent. False (nothing
// defined) without an image, for an undefined picture or when fewer than
// two ranges fit.
bool SampleInkProfile(int32_t slots, const Picture* picture, double* values, uint8_t* defined,
                      int32_t* count, double* xStart, double* step);

}  // namespace vel
