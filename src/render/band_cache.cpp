#include "render/band_cache.h"

#include <QPainter>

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
  Drop();
  if (context == nullptr || key.width <= 0 || key.height <= 0 || area.IsEmpty()) return false;
  const int32_t count = split_.BandCount();
  bands_.resize(static_cast<size_t>(count));
  DeviceContext* saved = context->bufferDc;
  for (int32_t band = 0; band < count; ++band) {
    QImage& image = bands_[static_cast<size_t>(band)];
    image = QImage(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
      context->bufferDc = saved;
      Drop();
      return false;
    }
    PaintBand(sketch, context, band, area, device, key, playback);
  }
  context->bufferDc = saved;
  tilesAcross_ = (key.width + kTile - 1) / kTile;
  tilesDown_ = (key.height + kTile - 1) / kTile;
  drawnTiles_.assign(static_cast<size_t>(count), {});
  for (int32_t band = 1; band < count; ++band) FindDrawnTiles(band);
  key_ = key;
  valid_ = true;
  return true;
}

void BandCache::PaintBand(Sketch& sketch, RenderContext* context, int32_t band,
                          const ShortRect& area, const ShortRect& device, const Key& key,
                          const Playback& playback) {
  QImage& image = bands_[static_cast<size_t>(band)];
  DeviceContext dc(&image);
  dc.SetWindowOrg(key.origin.x(), key.origin.y());
  context->bufferDc = &dc;
  // Band 0 gets the background from the paint bracket; the others start clear.
  const auto clear = [&] {
    if (band > 0) image.fill(Qt::transparent);
  };
  const auto paint = [&] {
    context->fillBackground = band == 0;
    context->BeginPaint(&area, &device);
    PaintSketchBand(sketch, context, &area, split_, band);
    context->EndPaint();
    context->fillBackground = true;
  };
  PaintRecording* recording = playback.recording;
  clear();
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
    dc.Redirect(nullptr);
    stream.Finish(recording->Playable());
  }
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
  const QImage& image = bands_[static_cast<size_t>(band)];
  std::vector<uint8_t>& drawn = drawnTiles_[static_cast<size_t>(band)];
  drawn.assign(static_cast<size_t>(tilesAcross_) * static_cast<size_t>(tilesDown_), 0);
  for (int32_t y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    uint8_t* tiles =
        drawn.data() + static_cast<size_t>(y / kTile) * static_cast<size_t>(tilesAcross_);
    for (int32_t x = 0; x < image.width(); ++x) {
      // Premultiplied: a clear pixel is all zero.
      if (row[x] != 0) tiles[x / kTile] = 1;
    }
  }
}

int32_t BandCache::DrawnTileCount(int32_t band) const {
  if (band <= 0 || band >= static_cast<int32_t>(drawnTiles_.size())) return 0;
  int32_t count = 0;
  for (uint8_t t : drawnTiles_[static_cast<size_t>(band)]) count += t;
  return count;
}

void BandCache::Composite(int32_t band, DeviceContext* target, const ShortRect& area) const {
  if (!valid_ || target == nullptr || band < 0 || band >= BandCount()) return;
  if (area.right <= area.left || area.bottom <= area.top) return;
  PainterSetup setup;
  setup.transform = target->OriginTransform();
  setup.mode = band == 0 ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver;
  QPainter* painter = target->Setup(setup);
  if (painter == nullptr) return;
  const QImage& image = Band(band);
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
  const int32_t lastRow = source.bottom() / kTile;
  const int32_t firstColumn = source.left() / kTile;
  const int32_t lastColumn = source.right() / kTile;
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    const uint8_t* tiles = drawn.data() + static_cast<size_t>(row) * tilesAcross_;
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
      if (tiles[column] == 0) continue;
      const int32_t start = column;
      while (column + 1 <= lastColumn && tiles[column + 1] != 0) ++column;
      const QRect run(start * kTile, row * kTile, (column - start + 1) * kTile, kTile);
      draw(run.intersected(source));
    }
  }
}

void BandCache::Drop() {
  bands_.clear();
  drawnTiles_.clear();
  valid_ = false;
  key_ = Key{};
}

}  // namespace vel
