/*
 * Scans, recolours and samples 32-bit pixels whose top byte is the alpha. The alpha analysis locks
 * the image, chooses a band count and hands the block to the installed runner, or scans the bands
 * in turn on the calling thread, and the bands' findings are ORed. The ink profile does its own
 * locking, while recolouring takes a block from its caller. Rows are reached through one helper,
 * so the loops need not know which way the block is stored.
 */
#include "constructions/picture_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "engine/services/modules.h"

namespace vel {
namespace {

constexpr int32_t kRowsPerBand = 64;
constexpr int32_t kWideImage = 256;
constexpr uint32_t kOpaqueAlpha = 128;

// A negative stride means that the rows lie in reverse order from base: with height 10 and stride
// -400, y = 0 is stored row 9, at base + 3600.
const uint32_t* RowOf(const PixelBlock& block, int32_t y) {
  const int64_t row = block.stride >= 0 ? y : int64_t{block.height} - y - 1;
  const int64_t stride = block.stride >= 0 ? block.stride : -int64_t{block.stride};
  return reinterpret_cast<const uint32_t*>(block.base + row * stride);
}

uint32_t* MutableRowOf(const PixelBlock& block, int32_t y) {
  return const_cast<uint32_t*>(RowOf(block, y));
}

bool Usable(const PixelBlock& block) {
  const int64_t stride = block.stride >= 0 ? block.stride : -int64_t{block.stride};
  return block.base != nullptr && block.width > 0 && block.height > 0 &&
         stride >= int64_t{block.width} * 4;
}

// Serially, on the calling thread, band by band as the pool would cut them.
void RunInline(const PixelBlock& block, int32_t wanted, int32_t* opaque, int32_t* transparent) {
  const int32_t per = block.height / wanted + 1;
  int32_t next = 0;
  for (int32_t i = 0; i < wanted; ++i) {
    AlphaScanJob band{&block, next, i + 1 == wanted ? block.height - 1 : next + per - 1, 0, 0};
    next = band.last + 1;
    ScanAlphaRows(&band);
    *opaque |= band.opaque;
    *transparent |= band.transparent;
  }
}

}  // namespace

int32_t AlphaBandCount(int32_t width, int32_t height) {
  int32_t bands = height / kRowsPerBand;
  if (width > kWideImage) bands *= 2;
  return std::max(bands, 1);
}

// With 3 rows and g = 3 the bands are 0..1, 2..3 and 4..2: the second runs past the image and the
// third is empty. ScanAlphaRows clips the one and skips the other.
void SplitAlphaBands(const PixelBlock* block, int32_t g, AlphaScanJob* jobs) {
  if (block == nullptr || jobs == nullptr || g <= 0) return;
  const int32_t per = block->height / g + 1;
  int32_t next = 0;
  for (int32_t i = 0; i < g; ++i) {
    AlphaScanJob& job = jobs[i];
    job.block = block;
    job.first = next;
    job.last = i + 1 == g ? block->height - 1 : next + per - 1;
    job.opaque = 0;
    job.transparent = 0;
    next = job.last + 1;
  }
}

// Takes an untyped record so that a worker pool can call it. The flags are set here but never
// cleared, so they must start at 0.
void ScanAlphaRows(void* record) {
  auto* job = static_cast<AlphaScanJob*>(record);
  if (job == nullptr || job->block == nullptr || !Usable(*job->block)) return;
  const PixelBlock& block = *job->block;
  // Bands cut by hand may reach past the image: only its own rows are read.
  const int32_t first = std::max(job->first, 0);
  const int32_t last = std::min(job->last, block.height - 1);
  for (int32_t y = first; y <= last; ++y) {
    const uint32_t* row = RowOf(block, y);
    for (int32_t x = 0; x < block.width; ++x) {
      if ((row[x] >> 24) >= kOpaqueAlpha) {
        job->opaque = 1;
      } else {
        job->transparent = 1;
      }
    }
    if (job->opaque != 0 && job->transparent != 0) return;
  }
}

void AnalyzePictureAlpha(PictureImage* image, int32_t* opaque, int32_t* transparent) {
  *opaque = 0;
  *transparent = 0;
  const PictureImageServices& services = ImageServices();
  if (image == nullptr || services.lockPixels == nullptr) return;
  PixelBlock block;
  if (!services.lockPixels(image, &block)) return;
  if (Usable(block)) {
    const int32_t wanted = AlphaBandCount(block.width, block.height);
    const AlphaScanRunner runner = ProgramModules().Hooks<AlphaScanRunnerHook>().Get().run;
    // A runner that fails may already have set a flag, so both are cleared before the bands are
    // scanned here.
    if (runner == nullptr || !runner(block, wanted, opaque, transparent)) {
      *opaque = 0;
      *transparent = 0;
      RunInline(block, wanted, opaque, transparent);
    }
  }
  // A successful lock is undone even when the block turned out to be unusable.
  if (services.unlockPixels != nullptr) services.unlockPixels(image, &block);
}

void RecolorPixels(const PixelBlock& block, uint32_t rgb) {
  if (!Usable(block)) return;
  const uint32_t colour = rgb & 0xFFFFFFu;
  for (int32_t y = 0; y < block.height; ++y) {
    uint32_t* row = MutableRowOf(block, y);
    for (int32_t x = 0; x < block.width; ++x) {
      // With the colour 0xFF0000 a pixel 0x80123456 becomes 0x80FF0000; only an entirely zero
      // pixel is left alone.
      if (row[x] != 0) row[x] = (row[x] & 0xFF000000u) | colour;
    }
  }
}

// Maps each visible pixel's centre to the screen, lets its x pick a range and keeps the smallest y
// there. The marks in defined are cleared before the checks, so a failure leaves none set; an
// entry of values counts only where defined is 1.
bool SampleInkProfile(int32_t slots, const Picture* picture, double* values, uint8_t* defined,
                      int32_t* count, double* xStart, double* step) {
  if (defined != nullptr && slots > 0) std::memset(defined, 0, static_cast<size_t>(slots));
  const PictureEntry* entry = picture != nullptr ? PictureStore::Get(picture->imageId) : nullptr;
  const PictureImageServices& services = ImageServices();
  if (entry == nullptr || entry->handle == nullptr || picture->defined == 0 || values == nullptr ||
      defined == nullptr || slots <= 0 || services.lockPixels == nullptr) {
    return false;
  }
  PixelBlock block;
  if (!services.lockPixels(entry->handle, &block)) return false;
  struct Unlock {
    PictureImage* image;
    PixelBlock* block;
    ~Unlock() {
      if (ImageServices().unlockPixels != nullptr) ImageServices().unlockPixels(image, block);
    }
  } unlock{entry->handle, &block};
  if (!Usable(block)) return false;
  const Affine2D& m = picture->placement;
  double left = picture->corners[0].x;
  double right = left;
  for (const PointD& c : picture->corners) {
    left = std::min(left, c.x);
    right = std::max(right, c.x);
  }
  const double range = right - left;
  // One pixel step along a row or column moves at most this far in screen x, and narrower ranges
  // could fall between pixels. An extent of 300 with a step of 2 fits 150 ranges; 100 slots then
  // give 100 ranges of width 3.
  const double column = std::max(std::fabs(m.a), std::fabs(m.b));
  if (!(range > 0) || !(column > 0)) return false;
  const double fit = std::trunc(range / column);
  const int32_t n = fit >= slots ? slots : static_cast<int32_t>(fit);
  if (n < 2) return false;
  *count = n;
  *xStart = left;
  *step = range / n;
  for (int32_t v = 0; v < block.height; ++v) {
    const uint32_t* row = RowOf(block, v);
    int32_t slot = -1;
    bool taken = false;
    double best = 0;
    // Stores the result of the run of pixels that just ended, so it must be called before slot
    // moves on, and once more after the row's last pixel.
    auto close = [&]() {
      if (slot >= 0 && taken) {
        values[slot] = best;
        defined[slot] = 1;
      }
    };
    for (int32_t u = 0; u < block.width; ++u) {
      const double cu = u + 0.5;
      const double cv = v + 0.5;
      const double x = m.a * cu + m.b * cv + m.tx;
      const double y = m.c * cu + m.d * cv + m.ty;
      const double at = std::trunc((x - left) * n / range);
      int32_t s = at >= n ? n - 1 : (at < 0 ? 0 : static_cast<int32_t>(at));
      if (s != slot) {
        close();
        slot = s;
        taken = false;
      }
      if ((row[u] >> 24) < kOpaqueAlpha) continue;
      // Earlier rows may have filled this range already, so a new run competes with the stored
      // value and replaces it only with a higher pixel.
      const bool have = taken || defined[slot] != 0;
      const double current = taken ? best : values[slot];
      if (!have || y < current) {
        best = y;
        taken = true;
      }
    }
    close();
  }
  return true;
}

}  // namespace vel
