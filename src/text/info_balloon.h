#pragma once
// Information balloons: a rounded box with a tail toward its target, a soft
// shadow, a light fill and a thin outline around a formatted text. The
// geometry and the outline are portable; drawing is the text library's.
#include <cstdint>
#include <vector>

#include "engine/base/short_rect.h"

namespace vel {

// The corner of the box that points at the target: 0 above right, 1 above
// left, 2 below right, 3 below left.
inline constexpr int32_t kBalloonPlacements = 4;

struct BalloonShape {
  ShortRect box;      // relative to the target, with 6 and 4 pixels of shadow room
  int16_t textX = 0;  // text origin (top left of the text)
  int16_t textY = 0;
  ShortRect textRect;  // where the text is laid
};

// Geometry for a text of w by h pixels; false for a placement above 3.
bool ComputeBalloonShape(BalloonShape* out, int32_t placement, int32_t w, int32_t h, bool withTail);

// One step of the outline: a line to (x, y), or a corner Bezier whose two
// control points are (cx, cy).
struct BalloonPathStep {
  bool curve = false;
  float cx = 0;
  float cy = 0;
  float x = 0;
  float y = 0;
};
struct BalloonOutline {
  float startX = 0;
  float startY = 0;
  std::vector<BalloonPathStep> steps;  // closed after the last step
  // The body the outline runs round (box less shadow room and tail room).
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
};
BalloonOutline BalloonOutlinePath(const ShortRect& box, int32_t placement, bool withTail,
                                  bool tailShown);

// Colours (ARGB) at an opacity: alpha min(255, trunc(opacity * 256)).
struct BalloonColors {
  uint32_t fill = 0;
  uint32_t outline = 0;
  uint32_t shadowCentre = 0;
  uint32_t shadowRim = 0;
};
BalloonColors BalloonColorsFor(float opacity);

}  // namespace vel
