#include "render/band_cache.h"

#include <QPainter>

#include "engine/paint.h"
#include "render/render_context.h"

namespace vel {

bool BandCache::Build(RenderContext* context, const ShortRect& area, const EdgeRect& device,
                      const Key& key) {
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
    // Band 0 gets the background from the paint bracket; the others start clear.
    if (band > 0) image.fill(Qt::transparent);
    DeviceContext dc(&image);
    dc.SetWindowOrg(key.origin.x(), key.origin.y());
    context->bufferDc = &dc;
    context->fillBackground = band == 0;
    context->BeginPaint(&area, &device);
    PaintSketchBand(context, &area, split_, band);
    context->EndPaint();
    context->fillBackground = true;
    dc.Finish();
  }
  context->bufferDc = saved;
  key_ = key;
  valid_ = true;
  return true;
}

void BandCache::Composite(int32_t band, DeviceContext* target, const EdgeRect& area) const {
  if (!valid_ || target == nullptr || band < 0 || band >= BandCount()) return;
  if (area.right <= area.left || area.bottom <= area.top) return;
  PainterSetup setup;
  setup.transform = target->OriginTransform();
  setup.mode = band == 0 ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver;
  QPainter* painter = target->Setup(setup);
  if (painter == nullptr) return;
  const QRect source(area.left - key_.origin.x(), area.top - key_.origin.y(),
                     area.right - area.left, area.bottom - area.top);
  painter->drawImage(QPoint(area.left, area.top), Band(band), source);
}

void BandCache::Drop() {
  bands_.clear();
  valid_ = false;
  key_ = Key{};
}

}  // namespace vel
