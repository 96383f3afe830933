#pragma once
// The state a text measure or draw walk carries: where to draw, the
// resolved style, the pen position and the opacity.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/base/text_style.h"

namespace vel {

class RenderContext;
class DeviceContext;

struct TextDrawState {
  RenderContext* context = nullptr;
  TextStyle style;
  int16_t x = 0;
  int16_t baseline = 0;
  float opacity = 1.0f;
  // While drawing, parts whose box misses the clip rectangle are skipped.
  bool hasClip = false;
  ShortRect clip;
};

// A state over a context made for the device context; without a style the
// style is read from the device context's font. bold adds 2 to the size
// and sets the weight.
void InitTextDrawStateFromDC(RenderContext* context, const TextStyle* style, TextDrawState* state,
                             DeviceContext* dc, bool bold);

}  // namespace vel
