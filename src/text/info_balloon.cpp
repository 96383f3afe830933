// Balloon geometry: the box for a text size and placement, the outline
// with its radius-3 corners and the tail, and the faded colours.
#include "text/info_balloon.h"

#include <algorithm>

namespace vel {

// Works relative to the target point, so callers add the anchor afterwards. For w 40, h 12 and
// placement 2 with a tail, width is 46 and height 32, giving the box {5, 3, 58, 36} and the text
// origin (8, 16).
bool ComputeBalloonShape(BalloonShape* out, int32_t placement, int32_t w, int32_t h,
                         bool withTail) {
  if (out == nullptr || placement < 0 || placement >= kBalloonPlacements) return false;
  // The least width of 31 makes the body 32 wide, so the tail's far foot at 28 still lies before
  // the corner, which begins at 29.
  const int32_t width = withTail ? std::max(w + 6, 31) : w + 6;
  const int32_t height = withTail ? h + 20 : h + 10;
  const bool above = placement < 2;
  const bool right = placement == 0 || placement == 2;
  const int32_t left = right ? 5 : -width - 11;
  const int32_t top = above ? -height - 3 : 3;
  auto s16 = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  out->box = ShortRect{s16(left), s16(top), s16(left + width + 7), s16(top + height + 1)};
  out->textX = s16(left + 3);
  // With the tail above the body, the text moves down by the tail's 10 pixels plus the margin of
  // 3.
  out->textY = s16(top + (!above && withTail ? 13 : 3));
  out->textRect =
      ShortRect{s16(left), s16(out->textY - 3), s16(left + w + 6), s16(out->textY + h + 3)};
  return true;
}

// Runs clockwise on screen from just right of the top left corner. The tail's 10 pixels come off
// the body even when tailShown is false, so body and text stay put when the tail disappears.
BalloonOutline BalloonOutlinePath(const ShortRect& box, int32_t placement, bool withTail,
                                  bool tailShown) {
  BalloonOutline o;
  float l = box.left;
  float t = box.top;
  float r = static_cast<float>(box.right - 6);
  float b = static_cast<float>(box.bottom - 4);
  if (withTail && (placement == 2 || placement == 3)) t += 10;
  if (withTail && (placement == 0 || placement == 1)) b -= 10;
  o.left = l;
  o.top = t;
  o.right = r;
  o.bottom = b;
  const bool tail = withTail && tailShown;
  auto line = [&](float x, float y) { o.steps.push_back({false, 0, 0, x, y}); };
  auto corner = [&](float cx, float cy, float x, float y) {
    o.steps.push_back({true, cx, cy, x, y});
  };
  o.startX = l + 3;
  o.startY = t;
  if (tail && placement == 2) {
    line(l + 14, t);
    line(l, t - 10);
    line(l + 28, t);
  } else if (tail && placement == 3) {
    line(r - 28, t);
    line(r, t - 10);
    line(r - 14, t);
  }
  line(r - 3, t);
  corner(r - 0.5f, t + 0.5f, r, t + 3);
  line(r, b - 3);
  corner(r - 0.5f, b - 0.5f, r - 3, b);
  if (tail && placement == 1) {
    line(r - 14, b);
    line(r, b + 10);
    line(r - 28, b);
  } else if (tail && placement == 0) {
    line(l + 28, b);
    line(l, b + 10);
    line(l + 14, b);
  }
  line(l + 3, b);
  corner(l + 0.5f, b - 0.5f, l, b - 3);
  line(l, t + 3);
  corner(l + 0.5f, t + 0.5f, l + 3, t);
  return o;
}

// An opacity of 0.5 gives alpha 128, so the shadow's centre gets 32 and its rim 2. At 1.0 the
// product is 256, which the clamp brings to 255.
BalloonColors BalloonColorsFor(float opacity) {
  const auto alpha =
      static_cast<uint32_t>(std::clamp(static_cast<int32_t>(opacity * 256.0f), 0, 255));
  BalloonColors c;
  c.fill = alpha << 24 | 237u << 16 | 237u << 8 | 249u;
  c.outline = alpha << 24;
  c.shadowCentre = (alpha / 4) << 24;
  c.shadowRim = (((alpha / 4) & 0xF0) / 16) << 24;
  return c;
}

}  // namespace vel
