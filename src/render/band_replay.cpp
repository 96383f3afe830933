#include "render/band_replay.h"

#include <QSemaphore>
#include <algorithm>
#include <atomic>

namespace vel {

BandRows BandOf(int32_t height, int32_t count, int32_t band) {
  count = std::max(count, 1);
  const auto at = [&](int32_t i) {
    return static_cast<int32_t>(static_cast<int64_t>(height) * i / count);
  };
  return BandRows{at(band), at(band + 1)};
}

void PlayInBands(const PaintRecording& recording, QImage* target, int32_t count,
                 QThreadPool* pool) {
  if (target == nullptr || target->isNull()) return;
  const int32_t height = target->height();
  count = std::clamp(count, 1, std::max(height, 1));
  // Detached here, on the calling thread, before any band takes its rows.
  uchar* const base = target->bits();
  const qsizetype stride = target->bytesPerLine();
  const int32_t width = target->width();
  const QImage::Format format = target->format();
  const qreal ratio = target->devicePixelRatio();
  auto play = [&](int32_t band) {
    const BandRows rows = BandOf(height, count, band);
    if (rows.bottom <= rows.top) return;
    // An image over the band's rows of the target's pixels: each band
    // writes its own rows only.
    QImage view(base + stride * rows.top, width, rows.bottom - rows.top, stride, format);
    view.setDevicePixelRatio(ratio);
    recording.PlayBand(&view, rows.top);
  };
  if (pool == nullptr || count == 1) {
    for (int32_t band = 0; band < count; ++band) play(band);
    return;
  }
  // Every thread takes the next band not yet taken, so a thread that the
  // system holds back leaves its share to the others.
  std::atomic<int32_t> next{0};
  auto work = [&] {
    for (int32_t band = next++; band < count; band = next++) play(band);
  };
  const int32_t helpers = std::min(count, std::max(pool->maxThreadCount(), 1));
  QSemaphore done;
  for (int32_t i = 0; i < helpers; ++i) {
    pool->start([&work, &done] {
      work();
      done.release();
    });
  }
  work();
  done.acquire(helpers);
}

}  // namespace vel
