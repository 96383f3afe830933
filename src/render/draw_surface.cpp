/*
 * Builds surfaces over a graphics: both other factories end in the raw-pointer CreateForGraphics,
 * which sets pixel units and smoothing and records whether the surface must free the graphics.
 */
#include "render/draw_surface.h"

namespace vel {

std::unique_ptr<DrawSurface> DrawSurface::CreateForDc(DeviceContext* dc) {
  if (dc == nullptr) return nullptr;
  auto graphics = std::make_unique<Graphics>(dc);
  graphics->SetPageUnitPixel();
  graphics->SetSmoothing(true);
  auto surface = CreateForGraphics(std::move(graphics));
  surface->sourceDc = dc;
  return surface;
}

std::unique_ptr<DrawSurface> DrawSurface::CreateForGraphics(Graphics* graphics, bool owned) {
  if (graphics == nullptr) return nullptr;
  graphics->SetPageUnitPixel();
  graphics->SetSmoothing(true);
  auto surface = std::make_unique<DrawSurface>();
  surface->graphics = graphics;
  if (owned) surface->ownGraphics_.reset(graphics);
  return surface;
}

std::unique_ptr<DrawSurface> DrawSurface::CreateForGraphics(std::unique_ptr<Graphics> graphics) {
  Graphics* raw = graphics.release();
  return CreateForGraphics(raw, true);
}

// This body runs before ownGraphics_ is destroyed, so a lent device context goes back while an
// owned graphics still exists.
DrawSurface::~DrawSurface() {
  if (lentDc != nullptr && graphics != nullptr) graphics->ReleaseDC(lentDc);
  lentDc = nullptr;
}

}  // namespace vel
