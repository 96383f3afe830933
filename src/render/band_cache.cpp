/*
 * Keeps a sketch painted as a stack of pictures, one for each band that is not empty, and copies
 * parts of them to a target on request. Build paints the bands according to split_, which must be
 * set beforehand, and notes which tiles of the upper bands hold drawing; Composite uses those
 * notes to blend only where needed. The pictures form a pool that outlives the bands: Drop forgets
 * the bands but leaves the images for the next Build. Bands refer to pictures by index, so images
 * must not be removed from the pool while bands are in use.
 */
#include "render/band_cache.h"

#include <QPainter>
#include <algorithm>

#include "engine/paint/paint.h"
#include "render/band_replay.h"
#include "render/paint_recording.h"
#include "render/render_context.h"

namespace vel {

bool BandCache::Build(Sketch& sketch, RenderContext* context, const ShortRect& area,
                      const ShortRect& device, const Key& key) {
  return Build(sketch, context, area, device, key, Playback{});
}

bool BandCache::Build(Sketch& sketch, RenderContext* context, const ShortRect& area,
                      const ShortRect& device, const Key& key, const Playback& playback) {
  // Everything is invalid from here until the end, so a Build that fails leaves no half-built
  // bands to composite.
  Drop();
  if (context == nullptr || key.width <= 0 || key.height <= 0 || area.IsEmpty()) return false;
  // Pictures of another size (the window was resized) are of no more use.
  std::erase_if(pictures_, [&](const QImage& p) {
    return p.width() != key.width || p.height() != key.height;
  });
  // Kept for Composite, which fills with it when band 0 is empty and has no picture.
  background_ = context->background;
  const int32_t count = split_.BandCount();
  pictureOf_.assign(static_cast<size_t>(count), -1);
  // PaintBand points bufferDc at a device of its own that ends with the call, so both the failure
  // and the success path must restore it.
  DeviceContext* saved = context->bufferDc;
  // Position in the pool up to which pictures are handed out; it only moves forward, so no two
  // bands of this build share one.
  size_t next = 0;
  for (int32_t band = 0; band < count; ++band) {
    // An empty band keeps the -1 set above and costs no picture.
    if (split_.BandEmpty(band)) continue;
    const int32_t picture = TakePicture(key.width, key.height, &next);
    if (picture < 0) {
      context->bufferDc = saved;
      Drop();
      return false;
    }
    pictureOf_[static_cast<size_t>(band)] = picture;
    PaintBand(sketch, context, band, area, device, key, playback);
  }
  context->bufferDc = saved;
  // The count and the tile grid must be set before FindDrawnTiles, which reads the picture through
  // Band and sizes its table by the grid.
  bandCount_ = count;
  // Rounds up, so a strip narrower than a tile at the right or bottom edge gets tiles too.
  tilesAcross_ = (key.width + kTile - 1) / kTile;
  tilesDown_ = (key.height + kTile - 1) / kTile;
  drawnTiles_.assign(static_cast<size_t>(count), {});
  // Starts at 1 because Composite copies band 0 whole and needs no tile notes for it.
  for (int32_t band = 1; band < count; ++band) FindDrawnTiles(band);
  key_ = key;
  valid_ = true;
  return true;
}

// Out-of-range and empty bands give a shared null image, so callers test isNull. The reference
// points into the pool and does not survive a change to it.
const QImage& BandCache::Band(int32_t band) const {
  static const QImage kNone;
  if (band < 0 || static_cast<size_t>(band) >= pictureOf_.size() || band >= bandCount_) {
    return kNone;
  }
  const int32_t picture = pictureOf_[static_cast<size_t>(band)];
  return picture < 0 ? kNone : pictures_[static_cast<size_t>(picture)];
}

// Returns an index rather than a pointer, since adding a picture can move the others in memory.
// The picture still holds old or uninitialised pixels; clearing it is left to PaintBand. A result
// of -1 means the image could not be allocated.
int32_t BandCache::TakePicture(int32_t width, int32_t height, size_t* next) {
  while (*next < pictures_.size()) {
    const size_t at = (*next)++;
    const QImage& kept = pictures_[at];
    if (kept.width() == width && kept.height() == height) return static_cast<int32_t>(at);
  }
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) return -1;
  pictures_.push_back(std::move(picture));
  *next = pictures_.size();
  return static_cast<int32_t>(pictures_.size()) - 1;
}

void BandCache::ReservePictures(int32_t width, int32_t height, int32_t count) {
  if (width <= 0 || height <= 0) return;
  // Pictures of another size are of no more use (those of bands in use
  // stay until the bands go).
  if (!valid_) {
    // Erasing shifts the later pictures down, which would make the indexes in pictureOf_ point at
    // the wrong ones; hence only without valid bands.
    std::erase_if(pictures_,
                  [&](const QImage& p) { return p.width() != width || p.height() != height; });
  }
  // Tops up what is already there: with 3 fitting pictures and a count of 5, two are added. If
  // memory runs out it stops quietly with fewer, and Build tries again when it needs more.
  for (int32_t fitting = KeptPictureCount(width, height); fitting < count; ++fitting) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return;
    // Touched now, at an idle moment, rather than by the first band painted.
    picture.fill(Qt::transparent);
    pictures_.push_back(std::move(picture));
  }
}

int32_t BandCache::KeptPictureCount(int32_t width, int32_t height) const {
  return static_cast<int32_t>(
      std::count_if(pictures_.begin(), pictures_.end(),
                    [&](const QImage& p) { return p.width() == width && p.height() == height; }));
}

void BandCache::ReleasePictures() {
  // The bands go first, as their indexes mean nothing once the pool is empty.
  Drop();
  pictures_.clear();
  pictures_.shrink_to_fit();
}

void BandCache::PaintBand(Sketch& sketch, RenderContext* context, int32_t band,
                          const ShortRect& area, const ShortRect& device, const Key& key,
                          const Playback& playback) {
  // This reference holds for the whole call because no picture is added or removed while a band is
  // painted.
  QImage& image = pictures_[static_cast<size_t>(pictureOf_[static_cast<size_t>(band)])];
  DeviceContext dc(&image);
  // Shifts the origin so that the sketch point at key.origin lands on the picture's first pixel;
  // Composite subtracts the same origin when it reads back.
  dc.SetWindowOrg(key.origin.x(), key.origin.y());
  context->bufferDc = &dc;
  // Band 0 gets the background from the paint bracket; the others start clear.
  const auto clear = [&] {
    if (band > 0) image.fill(Qt::transparent);
  };
  const auto paint = [&] {
    // Only the bottom band may fill its background; an upper one doing so would hide the bands
    // below it. The flag is set back to true afterwards for other painting.
    context->fillBackground = band == 0;
    context->BeginPaint(&area, &device);
    PaintSketchBand(sketch, context, &area, split_, band);
    context->EndPaint();
    context->fillBackground = true;
  };
  PaintRecording* recording = playback.recording;
  clear();
  // Recording needs at least two rows to share out and a recording of exactly the picture's size;
  // otherwise the band is painted directly.
  if (recording == nullptr || playback.rows < 2 || recording->width() != image.width() ||
      recording->height() != image.height()) {
    paint();
    dc.Finish();
    return;
  }
  recording->Clear();
  {
    // The pool's threads play the rows while this thread records.
    BandStream stream(recording, &image, playback.rows, playback.pool);
    dc.Redirect(recording);
    paint();
    // Recording ends before the stream is finished, so nothing more is added while the remaining
    // rows are played.
    dc.Redirect(nullptr);
    stream.Finish(recording->Playable());
  }
  // Read before Clear empties the recording, because the answer decides whether the band must be
  // repainted.
  const bool played = recording->Playable();
  recording->Clear();
  if (!played) {
    // Text cannot be drawn off this thread: the band is painted anew, straight.
    clear();
    paint();
  }
  dc.Finish();
}

void BandCache::FindDrawnTiles(int32_t band) {
  std::vector<uint8_t>& drawn = drawnTiles_[static_cast<size_t>(band)];
  drawn.assign(static_cast<size_t>(tilesAcross_) * static_cast<size_t>(tilesDown_), 0);
  const QImage& image = Band(band);
  if (image.isNull()) return;
  // Tile by tile, each left at its first drawn pixel: a band dense with
  // drawing is mostly skipped.
  for (int32_t tileY = 0; tileY < tilesDown_; ++tileY) {
    const int32_t top = tileY * kTile;
    const int32_t bottom = std::min(top + kTile, image.height());
    for (int32_t tileX = 0; tileX < tilesAcross_; ++tileX) {
      const int32_t left = tileX * kTile;
      const int32_t right = std::min(left + kTile, image.width());
      bool any = false;
      for (int32_t y = top; y < bottom && !any; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        // Premultiplied: a clear pixel is all zero.
        uint32_t bits = 0;
        // Combining a whole row before testing keeps the inner loop free of branches; the tile is
        // left after the first row with a pixel set.
        for (int32_t x = left; x < right; ++x) bits |= row[x];
        any = bits != 0;
      }
      drawn[static_cast<size_t>(tileY) * static_cast<size_t>(tilesAcross_) +
            static_cast<size_t>(tileX)] = any ? 1 : 0;
    }
  }
}

// Band 0 has no tile notes and counts as 0, like a band out of range.
int32_t BandCache::DrawnTileCount(int32_t band) const {
  if (band <= 0 || band >= static_cast<int32_t>(drawnTiles_.size())) return 0;
  int32_t count = 0;
  for (uint8_t t : drawnTiles_[static_cast<size_t>(band)]) count += t;
  return count;
}

void BandCache::Composite(int32_t band, DeviceContext* target, const ShortRect& area) const {
  if (!valid_ || target == nullptr || band < 0 || band >= BandCount()) return;
  if (area.right <= area.left || area.bottom <= area.top) return;
  const QImage& image = Band(band);
  if (image.isNull()) {
    // An empty band: band 0 is the background alone, a later one clear.
    if (band == 0) target->FillRect(area, background_);
    return;
  }
  PainterSetup setup;
  setup.transform = target->OriginTransform();
  // Band 0 replaces what the target held, while later bands are blended over it, so band 0 has to
  // be composited first.
  setup.mode = band == 0 ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver;
  QPainter* painter = target->Setup(setup);
  if (painter == nullptr) return;
  // The area in picture coordinates, cut to the picture. With origin (100, 50), an area starting
  // at (120, 60) reads from (20, 10).
  const QRect source = QRect(area.left - key_.origin.x(), area.top - key_.origin.y(),
                             area.right - area.left, area.bottom - area.top)
                           .intersected(image.rect());
  if (source.isEmpty()) return;
  const auto draw = [&](const QRect& part) {
    painter->drawImage(part.topLeft() + key_.origin, image, part);
  };
  const std::vector<uint8_t>& drawn = drawnTiles_[static_cast<size_t>(band)];
  if (band == 0 || drawn.empty()) {
    draw(source);
    return;
  }
  // Clear pixels leave what lies below exactly as it was: only the runs of
  // tiles that hold drawing are blended.
  const int32_t firstRow = source.top() / kTile;
  // QRect's bottom and right are the last pixels inside, so a source ending exactly on a tile edge
  // does not take in the next tile.
  const int32_t lastRow = source.bottom() / kTile;
  const int32_t firstColumn = source.left() / kTile;
  const int32_t lastColumn = source.right() / kTile;
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    const uint8_t* tiles = drawn.data() + static_cast<size_t>(row) * tilesAcross_;
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
      if (tiles[column] == 0) continue;
      // Neighbouring marked tiles are joined into one draw: with columns 2, 3 and 4 marked, a
      // single image three tiles wide is drawn. The inner loop leaves column on the run's last
      // tile, and the outer one steps past it.
      const int32_t start = column;
      while (column + 1 <= lastColumn && tiles[column + 1] != 0) ++column;
      const QRect run(start * kTile, row * kTile, (column - start + 1) * kTile, kTile);
      // Tiles can reach beyond the requested area. Without the cut, half-transparent pixels
      // outside it would be blended a second time over what is already there.
      draw(run.intersected(source));
    }
  }
}

// Leaves pictures_ alone, so the next Build at the same size needs no new memory.
void BandCache::Drop() {
  pictureOf_.clear();
  bandCount_ = 0;
  drawnTiles_.clear();
  valid_ = false;
  key_ = Key{};
}

}  // namespace vel
