#pragma once
// A surface a drawing context draws into: a vector-form graphics, the
// device context it was made from (if any) and the device context it has
// lent out for device drawing (if any).
#include <memory>

#include "render/device_context.h"
#include "render/graphics.h"

namespace vel {

struct DrawSurface {
  DeviceContext* sourceDc = nullptr;
  Graphics* graphics = nullptr;
  DeviceContext* lentDc = nullptr;

  // A surface with a new graphics over the device context (pixel unit,
  // high-quality smoothing); null without a device context.
  static std::unique_ptr<DrawSurface> CreateForDc(DeviceContext* dc);
  // A surface over an existing graphics (smoothing set on it); the surface
  // takes ownership when owned is set.
  static std::unique_ptr<DrawSurface> CreateForGraphics(Graphics* graphics, bool owned);
  static std::unique_ptr<DrawSurface> CreateForGraphics(std::unique_ptr<Graphics> graphics);

  // Gives back a lent device context; the graphics is freed with the
  // surface when the surface owns it.
  ~DrawSurface();

 private:
  std::unique_ptr<Graphics> ownGraphics_;
};

}  // namespace vel
