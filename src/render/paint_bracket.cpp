// The paint bracket of a view context: background fill and clip, the
// surfaces over the offscreen bitmap and the overlays, and the compositing
// of the overlays between paint layers.
#include "render/output_state.h"
#include "render/render_context.h"

namespace vel {
namespace {

PixelRect ToPixelRect(const EdgeRect& r) {
  return PixelRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace

void RenderContext::BeginPaint(const ShortRect* area, const EdgeRect* clip) {
  const EdgeRect fill =
      area ? EdgeRect{area->left, area->top, area->right, area->bottom} : bufferRect;
  paintRect = fill;
  if (bufferDc != nullptr) {
    if (clip != nullptr) bufferDc->SelectClipRect(clip);
    bufferDc->FillRect(fill, background);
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
  surface = nullptr;
  hdc = nullptr;
  mode = kModeNoSurface;
  mainSurface.reset();
  for (OverlaySlot& slot : overlays) slot.surface.reset();
  if (bufferDc != nullptr) bufferDc->SelectClipRect(nullptr);
}

void RenderContext::CompositeBeforeLayer(int32_t layer, bool tracesExist) {
  if (nextOverlay > 2 || !tracesExist) return;
  CompositeSlots(layer <= 1 ? 0 : 1);
}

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
      graphics->ScaleTransform(output.scale, output.scale);
      graphics->TranslateTransform(output.offsetX, output.offsetY);
      buffer->DrawInto(graphics, buffer->area);
      graphics->Restore(token);
    } else {
      buffer->DrawInto(graphics, ToPixelRect(paintRect));
    }
    SetDrawingMode(previous);
  }
  nextOverlay = last + 1;
}

void RenderContext::FillBackground() {
  if (surface == nullptr) return;
  HdcModeGuard guard(this);
  if (hdc != nullptr) hdc->FillRect(paintRect, background);
}

}  // namespace vel
