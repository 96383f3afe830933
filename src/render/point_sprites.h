#pragma once
// Points drawn as ready-made pictures. A point's disc and ring are
// rendered once per look and sub-pixel position into a small transparent
// picture, which is then copied wherever a point with that look lands: a
// copy costs a fraction of rasterising two ellipses.
//
// The position within a pixel is kept to 1/64 of a pixel (the precision at
// which the painter places outline points), so a copied point differs from
// one drawn in place by rounding only.
#include <QImage>
#include <QPointF>
#include <cstdint>

namespace vel {

class RenderContext;

// Sub-pixel steps per pixel of a sprite's position.
inline constexpr int32_t kSpritePhases = 64;

// What a point looks like on the screen.
struct PointLook {
  float radius = 0;
  float ringWidth = 0;  // 0: no ring
  uint32_t fillArgb = 0;
  uint32_t ringArgb = 0;
  bool operator==(const PointLook&) const = default;
};

struct PointSprite {
  QImage image;
  // The pixel of the picture that holds the point's whole-pixel position.
  int32_t anchor = 0;
};

// The picture of a look at a phase (0..kSpritePhases − 1 per axis), made on
// first use; null when no picture can be made. The cache forgets everything
// once it holds too many pictures, so it stays small.
const PointSprite* PointSpriteFor(const PointLook& look, int32_t phaseX, int32_t phaseY);
int32_t PointSpriteCount();
void ClearPointSprites();

// Draws a point through its sprite when the context's vector form allows
// it (antialiased, blending, placed by a whole-pixel translation only, no
// clip path) and the point lies inside the line clip rectangle; false when
// the caller must draw it in place.
bool DrawPointSprite(RenderContext* context, QPointF centre, const PointLook& look);

}  // namespace vel
