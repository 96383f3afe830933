// The paint bracket of a view context: background fill and clip, the
// surfaces over the offscreen bitmap and the overlays, and the compositing
// of the overlays between paint layers.
#include <algorithm>
#include <cmath>

#include "render/band_cache.h"
#include "render/output_state.h"
#include "render/qt_rect.h"
#include "render/render_context.h"
#include "render/segment_clip.h"

namespace vel {
namespace {

// Beyond the stroke's half width: the antialiased edge pixel and the half
// pixel between logical coordinates and pixel centres.
constexpr double kCullSlack = 2.0;

QRectF GrownBy(const ShortRect& r, double by) {
  return QRectF(r.left - by, r.top - by, r.right - r.left + 2 * by, r.bottom - r.top + 2 * by);
}

}  // namespace

// Opens a paint: picks the fill area, clips and clears the buffer, then builds the main surface
// and one surface for each overlay that has a bitmap. Without an area the whole buffer is filled.
// EndPaint must follow to drop the surfaces and the clip.
void RenderContext::BeginPaint(const ShortRect* area, const ShortRect* clip) {
  const ShortRect fill = area ? *area : bufferRect;
  paintRect = fill;
  // Culling is switched on only when a clip is given for an existing buffer; otherwise the MayShow
  // tests let everything through.
  culling = false;
  if (bufferDc != nullptr) {
    if (clip != nullptr) {
      bufferDc->SelectClipRect(clip);
      const QPoint origin = bufferDc->WindowOrg();
      // Adding the window origin moves the clip into the coordinates shapes are drawn in: a left
      // edge of 10 with origin 100 becomes 110.
      cullRect = ShortRect::FromEdges(clip->left + origin.x(), clip->top + origin.y(),
                                      clip->right + origin.x(), clip->bottom + origin.y());
      culling = true;
    }
    if (fillBackground) bufferDc->FillRect(fill, background);
  }
  mainSurface = DrawSurface::CreateForDc(bufferDc);
  nextOverlay = 0;
  for (OverlaySlot& slot : overlays) {
    slot.surface.reset();
    if (slot.buffer == nullptr || !slot.buffer->bitmap) continue;
    auto graphics = slot.buffer->CreateGraphics();
    if (graphics) slot.surface = DrawSurface::CreateForGraphics(std::move(graphics));
  }
  AttachSurface(mainSurface.get());
}

void RenderContext::EndPaint() {
  culling = false;
  // The raw pointer is cleared before the surface it points to is destroyed.
  surface = nullptr;
  hdc = nullptr;
  mode = kModeNoSurface;
  mainSurface.reset();
  for (OverlaySlot& slot : overlays) slot.surface.reset();
  if (bufferDc != nullptr) bufferDc->SelectClipRect(nullptr);
}

// Answers false only when the stroke surely misses the clip; every doubtful case answers true and
// is drawn. The cull rectangle describes the buffer's clip, so the test applies to the main
// surface alone.
bool RenderContext::SegmentMayShow(QPointF a, QPointF b, double halfWidth) const {
  if (!culling || surface != mainSurface.get()) return true;
  // Written as a negated comparison so that NaN is caught along with negative widths.
  if (!(halfWidth >= 0) || !std::isfinite(halfWidth)) return true;
  // Rounded up to whole units so the integer rectangle is never too small: a half width of 1.5
  // plus 2 gives 4.
  const double by = std::ceil(halfWidth + kCullSlack);
  const ShortRect grown = ShortRect::FromEdges(
      static_cast<int32_t>(cullRect.left - by), static_cast<int32_t>(cullRect.top - by),
      static_cast<int32_t>(cullRect.right + by), static_cast<int32_t>(cullRect.bottom + by));
  // Points that cannot be clipped (not finite) are left to the drawing.
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
      !std::isfinite(b.y())) {
    return true;
  }
  return ClipSegmentToRect(b, a, grown, nullptr, nullptr);
}

// A ring is missed in two ways: the area lies beyond its outer edge or entirely within its hole.
// With radius 100 and half width 2, an area whose farthest point is 90 from the centre is skipped,
// because 90 is less than 98.
bool RenderContext::RingMayShow(QPointF centre, double radius, double halfWidth) const {
  if (!culling || surface != mainSurface.get()) return true;
  if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(radius) ||
      !std::isfinite(halfWidth)) {
    return true;
  }
  const QRectF area = GrownBy(cullRect, kCullSlack);
  if (NearestDistance(area, centre) > radius + halfWidth) return false;
  // An area wholly inside the ring's hole.
  return FarthestDistance(area, centre) >= radius - halfWidth;
}

// Unlike a ring, a disc has no hole, so an area deep inside it still counts as showing.
bool RenderContext::DiscMayShow(QPointF centre, double radius) const {
  if (!culling || surface != mainSurface.get()) return true;
  if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(radius)) {
    return true;
  }
  return NearestDistance(GrownBy(cullRect, kCullSlack), centre) <= radius + kCullSlack;
}

// Before layers up to 1 only slot 0 is due; before later layers everything through slot 1 is.
// Higher slots are not drawn from here.
void RenderContext::CompositeBeforeLayer(int32_t layer, bool tracesExist) {
  if (nextOverlay > 2 || !tracesExist) return;
  CompositeSlots(layer <= 1 ? 0 : 1);
}

// Draws the slots from nextOverlay through last and then moves nextOverlay past them, so none is
// drawn twice in one paint. Slots without a bitmap count as done too. BeginPaint starts the count
// again.
void RenderContext::CompositeSlots(int32_t last) {
  if (last > kOverlaySlots - 1) last = kOverlaySlots - 1;
  if (nextOverlay > last) return;
  for (int32_t slot = nextOverlay; slot <= last; ++slot) {
    LayerBuffer* buffer = overlays[static_cast<size_t>(slot)].buffer;
    if (buffer == nullptr || !buffer->bitmap || surface == nullptr) continue;
    const int32_t previous = SetDrawingMode(kModeVector);
    Graphics* graphics = CurrentGraphics();
    const OutputState& output = CurrentOutputState();
    if (output.active != 0) {
      const uint32_t token = graphics->Save();
      // Scale is set before the translation so that a point is shifted first and scaled second,
      // the same mapping as for the objects. Save and Restore keep the transform from reaching
      // later drawing.
      graphics->ScaleTransform(output.scale, output.scale);
      graphics->TranslateTransform(output.offsetX, output.offsetY);
      buffer->DrawInto(graphics, buffer->area);
      graphics->Restore(token);
    } else {
      buffer->DrawInto(graphics, ToQRect(paintRect));
    }
    SetDrawingMode(previous);
  }
  nextOverlay = last + 1;
}

void RenderContext::CompositeBand(int32_t band) {
  if (bands != nullptr) bands->Composite(band, bufferDc, paintRect);
}

void RenderContext::FillBackground() {
  if (surface == nullptr) return;
  HdcModeGuard guard(this);
  if (hdc != nullptr) hdc->FillRect(paintRect, background);
}

}  // namespace vel
