#include "render/point_sprites.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "render/colors.h"
#include "render/render_context.h"
#include "render/shape_primitives.h"

namespace vel {
namespace {

// Enough for every look and phase a sketch shows at once; beyond it the
// cache starts over rather than grow without bound.
constexpr size_t kMaxSprites = 8192;
// Positions beyond this are drawn in place (the painter's own limits).
constexpr double kSpriteCoordLimit = 1.0e6;

struct SpriteKey {
  uint32_t radius = 0;
  uint32_t ringWidth = 0;
  uint32_t fill = 0;
  uint32_t ring = 0;
  int32_t phases = 0;
  bool operator==(const SpriteKey&) const = default;
};

struct SpriteKeyHash {
  size_t operator()(const SpriteKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t v : {k.radius, k.ringWidth, k.fill, k.ring, static_cast<uint32_t>(k.phases)}) {
      h = (h ^ v) * 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

uint32_t Bits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof(u));
  return u;
}

std::unordered_map<SpriteKey, PointSprite, SpriteKeyHash>& SpriteCache() {
  static std::unordered_map<SpriteKey, PointSprite, SpriteKeyHash> cache;
  return cache;
}

// The disc and the ring as the vector form draws them in place: the same
// ellipse, brush and pen, with the centre at the phase within its pixel.
PointSprite Render(const PointLook& look, int32_t phaseX, int32_t phaseY) {
  const double radius = look.radius;
  const double reach = radius + look.ringWidth / 2.0;
  // Room for the antialiased edge on every side.
  const int32_t anchor = static_cast<int32_t>(std::ceil(reach)) + 2;
  const int32_t size = 2 * anchor + 2;
  PointSprite sprite;
  sprite.image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
  if (sprite.image.isNull()) return PointSprite{};
  sprite.image.fill(Qt::transparent);
  sprite.anchor = anchor;
  QPainter painter(&sprite.image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QPointF centre(anchor + static_cast<double>(phaseX) / kSpritePhases,
                       anchor + static_cast<double>(phaseY) / kSpritePhases);
  const QRectF square(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QBrush(ArgbToQColor(look.fillArgb)));
  painter.drawEllipse(square);
  if (look.ringWidth > 0) {
    QPen pen;
    CreateStylePen(look.ringArgb, &pen, 2, look.ringWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(square);
  }
  return sprite;
}

// Whether drawing in place would draw both the disc and the ring whole:
// the centre lies in the line clip rectangle grown by the disc's margin,
// which the ring's larger margin then contains as well.
bool DrawnWholeInPlace(const RenderContext* context, QPointF centre, double radius) {
  const ShortRect& c = context->clipRect;
  QRectF r(c.left, c.top, c.right - c.left, c.bottom - c.top);
  if (!(r.width() > 0 && r.height() > 0)) r = QRectF(-32768, -32768, 65536, 65536);
  r.adjust(-2, -2, 2, 2);
  if (!(r.left() <= centre.x() && centre.x() <= r.right() && r.top() <= centre.y() &&
        centre.y() <= r.bottom())) {
    return false;
  }
  // A view smaller than the point lies inside the ring: the ring is not drawn.
  const double dx = std::max(std::fabs(centre.x() - r.left()), std::fabs(centre.x() - r.right()));
  const double dy = std::max(std::fabs(centre.y() - r.top()), std::fabs(centre.y() - r.bottom()));
  return std::hypot(dx, dy) >= radius;
}

// Splits a coordinate into its whole pixel and its phase.
void Split(double v, int32_t* whole, int32_t* phase) {
  double w = std::floor(v);
  auto q = static_cast<int32_t>(std::lround((v - w) * kSpritePhases));
  if (q >= kSpritePhases) {
    q -= kSpritePhases;
    w += 1;
  }
  *whole = static_cast<int32_t>(w);
  *phase = q;
}

}  // namespace

const PointSprite* PointSpriteFor(const PointLook& look, int32_t phaseX, int32_t phaseY) {
  if (phaseX < 0 || phaseX >= kSpritePhases || phaseY < 0 || phaseY >= kSpritePhases) {
    return nullptr;
  }
  if (!(look.radius > 0) || !(look.radius < 256) || !(look.ringWidth >= 0) ||
      !(look.ringWidth < 256)) {
    return nullptr;
  }
  const SpriteKey key{Bits(look.radius), Bits(look.ringWidth), look.fillArgb,
                      look.ringWidth > 0 ? look.ringArgb : 0, phaseX * kSpritePhases + phaseY};
  auto& cache = SpriteCache();
  auto found = cache.find(key);
  if (found != cache.end()) return &found->second;
  if (cache.size() >= kMaxSprites) cache.clear();
  PointSprite sprite = Render(look, phaseX, phaseY);
  if (sprite.image.isNull()) return nullptr;
  return &cache.emplace(key, std::move(sprite)).first->second;
}

int32_t PointSpriteCount() {
  return static_cast<int32_t>(SpriteCache().size());
}

void ClearPointSprites() {
  SpriteCache().clear();
}

bool DrawPointSprite(RenderContext* context, QPointF centre, const PointLook& look) {
  Graphics* g = context != nullptr ? context->CurrentGraphics() : nullptr;
  if (g == nullptr || !g->Smoothing() || g->CompositingCopy() || g->HasClip()) return false;
  const QTransform& world = g->Transform();
  if (world.type() > QTransform::TxTranslate) return false;
  const double tx = world.dx();
  const double ty = world.dy();
  if (tx != std::floor(tx) || ty != std::floor(ty)) return false;
  // Where the vector form puts the centre, less the whole device origin.
  const double x = centre.x() + tx + 0.5;
  const double y = centre.y() + ty + 0.5;
  if (!(std::fabs(x) < kSpriteCoordLimit && std::fabs(y) < kSpriteCoordLimit)) return false;
  if (!DrawnWholeInPlace(context, centre, look.radius)) return false;
  int32_t wholeX = 0;
  int32_t wholeY = 0;
  int32_t phaseX = 0;
  int32_t phaseY = 0;
  Split(x, &wholeX, &phaseX);
  Split(y, &wholeY, &phaseY);
  const PointSprite* sprite = PointSpriteFor(look, phaseX, phaseY);
  if (sprite == nullptr) return false;
  g->DrawImageAt(sprite->image, QPoint(wholeX - sprite->anchor - static_cast<int32_t>(tx),
                                       wholeY - sprite->anchor - static_cast<int32_t>(ty)));
  return true;
}

}  // namespace vel
