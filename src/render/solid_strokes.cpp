#include "render/solid_strokes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vel {
namespace {

// Each byte of x times a / 255, rounded.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// c: the coverage, 0..255.
inline void Blend(uint32_t* d, uint32_t src, uint32_t c) {
  if (c == 0) return;
  const uint32_t s = c == 255 ? src : ByteMul(src, c);
  const uint32_t alpha = s >> 24;
  *d = alpha == 255 ? s : s + ByteMul(*d, 255 - alpha);
}

// The area of a pixel (a unit square) lying less than x beyond its centre
// along the unit normal (nx, ny) of a straight edge.
class EdgeArea {
 public:
  EdgeArea(double nx, double ny)
      : big_(std::max(std::fabs(nx), std::fabs(ny))),
        small_(std::min(std::fabs(nx), std::fabs(ny))),
        half_((big_ + small_) / 2),
        corner_(small_ > 0 ? 1 / (2 * big_ * small_) : 0),
        inverseBig_(1 / big_) {}
  double Reach() const { return half_; }
  double operator()(double x) const {
    const double u = x + half_;
    if (u <= 0) return 0;
    if (u >= big_ + small_) return 1;
    if (u < small_) return u * u * corner_;
    if (u <= big_) return (u - small_ / 2) * inverseBig_;
    const double v = big_ + small_ - u;
    return 1 - v * v * corner_;
  }

 private:
  double big_;
  double small_;
  double half_;
  double corner_;
  double inverseBig_;
};

uint32_t* TargetRow(const PixelTarget& t, int y) {
  return reinterpret_cast<uint32_t*>(t.bits + t.stride * y);
}

// The coverage of a pixel by a ring of the half width, by the tangent of
// the radial direction's angle to the nearer axis (kAngles steps) and the
// pixel centre's distance from the circle (steps of 1/kSteps pixel, from
// -reach), as 0..255. Built per half width; a thread keeps the last few.
class RingCoverage {
 public:
  static constexpr int kAngles = 32;
  static constexpr double kSteps = 32;

  explicit RingCoverage(double halfWidth) : halfWidth_(halfWidth) {
    reach_ = halfWidth + 0.7072;
    span_ = static_cast<int>(std::ceil(2 * reach_ * kSteps)) + 2;
    table_.resize(static_cast<size_t>((kAngles + 1) * span_));
    for (int a = 0; a <= kAngles; ++a) {
      // The normal's components for the tangent a / kAngles.
      const double tangent = static_cast<double>(a) / kAngles;
      const double big = 1 / std::sqrt(1 + tangent * tangent);
      const EdgeArea edge(big, big * tangent);
      for (int i = 0; i < span_; ++i) {
        const double d = i / kSteps - reach_;
        const double c = std::clamp(edge(halfWidth - d) - edge(-halfWidth - d), 0.0, 1.0);
        table_[static_cast<size_t>(a * span_ + i)] = static_cast<uint8_t>(c * 255 + 0.5);
      }
    }
  }
  double HalfWidth() const { return halfWidth_; }
  double Reach() const { return reach_; }
  // d: the distance from the circle, |d| < reach; tangent in 0..1.
  uint32_t At(double d, double tangent) const {
    const int a = static_cast<int>(tangent * kAngles + 0.5);
    const int i = std::clamp(static_cast<int>((d + reach_) * kSteps + 0.5), 0, span_ - 1);
    return table_[static_cast<size_t>(a * span_ + i)];
  }

  static const RingCoverage& For(double halfWidth) {
    thread_local std::vector<std::unique_ptr<RingCoverage>> kept;
    for (const auto& k : kept) {
      if (k->HalfWidth() == halfWidth) return *k;
    }
    if (kept.size() >= 4) kept.erase(kept.begin());
    kept.push_back(std::make_unique<RingCoverage>(halfWidth));
    return *kept.back();
  }

 private:
  double halfWidth_;
  double reach_;
  int span_;
  std::vector<uint8_t> table_;
};

}  // namespace

void StrokeCircle(const PixelTarget& target, QPointF centre, double radius, double halfWidth,
                  uint32_t src) {
  const auto within = [](double v) { return std::fabs(v) < kRingLimit; };
  if (!(radius > 0) || !(halfWidth > 0) || !within(radius) || !within(halfWidth) ||
      !within(centre.x()) || !within(centre.y()) || target.bits == nullptr ||
      target.clip.isEmpty()) {
    return;
  }
  constexpr double kReach = 0.7072;  // half a pixel's diagonal
  const double outer = radius + halfWidth + kReach;
  const double inner = radius - halfWidth - kReach;
  const double cx = centre.x();
  const double cy = centre.y();
  const int firstRow =
      static_cast<int>(std::max<double>(target.clip.top(), std::floor(cy - outer - 0.5)));
  const int endRow =
      static_cast<int>(std::min<double>(target.clip.bottom() + 1.0, std::ceil(cy + outer + 0.5)));
  const int clipLeft = target.clip.left();
  const int clipEnd = target.clip.right() + 1;
  const RingCoverage& coverage = RingCoverage::For(halfWidth);
  // Pixels whose centres lie this near the circle are covered whole
  // (squared distances from the centre).
  const double core = halfWidth - kReach;
  const double coreInner = core > 0 && radius > core ? (radius - core) * (radius - core) : 1;
  const double coreOuter = core > 0 ? (radius + core) * (radius + core) : 0;
  for (int row = firstRow; row < endRow; ++row) {
    const double ry = row + 0.5 - cy;
    const double outerSq = outer * outer - ry * ry;
    if (outerSq <= 0) continue;
    const double outerHalf = std::sqrt(outerSq);
    const double innerSq = inner > 0 ? inner * inner - ry * ry : -1;
    const double innerHalf = innerSq > 0 ? std::sqrt(innerSq) : -1;
    uint32_t* pixels = TargetRow(target, row);
    auto span = [&](double from, double to) {
      const int first = static_cast<int>(std::max<double>(clipLeft, std::floor(from - 0.5)));
      const int end = static_cast<int>(std::min<double>(clipEnd, std::ceil(to + 0.5)));
      const double ay = std::fabs(ry);
      for (int col = first; col < end; ++col) {
        const double rx = col + 0.5 - cx;
        const double squared = rx * rx + ry * ry;
        if (squared >= coreInner && squared <= coreOuter) {
          Blend(pixels + col, src, 255);
          continue;
        }
        const double d = std::sqrt(squared) - radius;
        if (std::fabs(d) >= coverage.Reach()) continue;
        const double ax = std::fabs(rx);
        const double tangent = ax > ay ? ay / ax : (ay > 0 ? ax / ay : 0);
        Blend(pixels + col, src, coverage.At(d, tangent));
      }
    };
    if (innerHalf < 0) {
      span(cx - outerHalf, cx + outerHalf);
    } else {
      span(cx - outerHalf, cx - innerHalf);
      span(cx + innerHalf, cx + outerHalf);
    }
  }
}

}  // namespace vel
