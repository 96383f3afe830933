// Traces drawn into a view's overlay buffers.
#include <algorithm>

#include "engine/sketch/class_table.h"
#include "render/render_context.h"

namespace vel {

// Layer 1 may use only slot 0; other layers try slot 1 and fall back to slot 0. Returns -1 when no
// slot has or can get a surface, which callers take as a reason not to draw.
int32_t RenderContext::TraceSlotFor(int32_t layer) {
  for (int32_t slot = layer == 1 ? 0 : 1; slot >= 0; --slot) {
    OverlaySlot& overlay = overlays[static_cast<size_t>(slot)];
    // A buffer gets its bitmap with the first trace drawn into it, while a
    // paint is under way (which gives the other slots their surfaces).
    if (!overlay.surface && overlay.buffer != nullptr && mainSurface &&
        overlay.buffer->EnsureBitmap()) {
      auto graphics = overlay.buffer->CreateGraphics();
      if (graphics) overlay.surface = DrawSurface::CreateForGraphics(std::move(graphics));
    }
    if (overlay.surface) return slot;
  }
  return -1;
}

// Redirects drawing into an overlay until EndTraceDrawing. Traces do not nest: a second call fails
// and leaves the first in force. After a false result nothing has been redirected.
bool RenderContext::BeginTraceDrawing(int32_t layer) {
  if (trace_.active) return false;
  const int32_t slot = TraceSlotFor(layer);
  if (slot < 0) return false;
  // The current surface, mode and device context must be recorded before AttachSurface puts the
  // overlay in their place.
  trace_ = TraceSwap{true, surface, mode, hdc, slot};
  AttachSurface(overlays[static_cast<size_t>(slot)].surface.get());
  traceFade = kTraceFadeStart;
  return true;
}

void RenderContext::EndTraceDrawing() {
  if (!trace_.active) return;
  LayerBuffer* buffer = overlays[static_cast<size_t>(trace_.slot)].buffer;
  // The caller names no rectangle, so the whole buffer may hold drawing.
  if (buffer != nullptr) buffer->AddDirty(buffer->area);
  OverlaySlot& slot = overlays[static_cast<size_t>(trace_.slot)];
  // A device context lent by the overlay's graphics is handed back before the switch, and the
  // pointer is cleared so it is not released twice.
  if (slot.surface && slot.surface->lentDc) {
    slot.surface->graphics->ReleaseDC(slot.surface->lentDc);
    slot.surface->lentDc = nullptr;
  }
  AttachSurface(trace_.previous);
  // Must come after the previous surface is attached, since it wipes the record that names it.
  trace_ = TraceSwap{};
}

// Draws one object into an overlay and restores the surface itself, without the Begin and End
// record. It therefore refuses to run while such a trace is active.
void RenderContext::RenderTraceIntoOverlay(GObj* obj, int32_t layer, ShortRect* rect) {
  if (obj == nullptr || trace_.active) return;
  const int32_t slot = TraceSlotFor(layer);
  if (slot < 0) return;
  DrawSurface* previous = surface;
  OverlaySlot& overlay = overlays[static_cast<size_t>(slot)];
  AttachSurface(overlay.surface.get());
  // The class's Draw runs with the trace look in place of the object's flags and may change its
  // colour, so both are saved and put back.
  const uint32_t colour = obj->color;
  const uint8_t flags = obj->displayFlags;
  obj->displayFlags = kDisplayTraceLook;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->Draw != nullptr) cls->Draw(this, obj);
  obj->color = colour;
  obj->displayFlags = flags;
  traceFade = kTraceFadeStart;
  // The rectangle is reported dirty first, then cut to the buffer's area for the caller. A null
  // rectangle marks nothing dirty.
  if (rect != nullptr && overlay.buffer != nullptr) {
    if (!rect->IsEmpty()) {
      overlay.buffer->AddDirty(
          QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    }
    const QRect& a = overlay.buffer->area;
    const ShortRect bounds =
        ShortRect::FromEdges(a.x(), a.y(), int64_t{a.x()} + a.width(), int64_t{a.y()} + a.height());
    ShortRect::Intersect(bounds, rect);
  }
  if (overlay.surface && overlay.surface->lentDc) {
    overlay.surface->graphics->ReleaseDC(overlay.surface->lentDc);
    overlay.surface->lentDc = nullptr;
  }
  AttachSurface(previous);
}

void RenderContext::ClearOverlays() {
  for (OverlaySlot& slot : overlays) {
    // A buffer without a bitmap has had no trace drawn into it, so there is nothing to clear.
    if (slot.buffer != nullptr && slot.buffer->bitmap) slot.buffer->Clear();
  }
  traceFade = 0;
}

}  // namespace vel
