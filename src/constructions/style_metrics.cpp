/*
 * Scales two fixed tables, of point styles and line widths, by a pen factor and keeps the result
 * in one shared set that the accessors read. The set is built with factor 1 at start-up and
 * replaced whole by ScaleMarkShapes, so a reference handed out earlier shows the new values
 * afterwards.
 */
#include "constructions/style_metrics.h"

#include <algorithm>
#include <cmath>

namespace vel {
namespace {

struct PointTemplate {
  float radius, outline, p, dot;
  int32_t alternate;
  float q, r;
};
struct LineTemplate {
  float pen, a, b, size, s;
  int32_t emphasised;
  float base;
};

constexpr PointTemplate kPointTemplates[4] = {
    {1.5f, 0.0f, 1.0f, 1.0f, 1, 16.0f, 2.0f},
    {2.0f, 1.0f, 1.5f, 1.5f, 2, 20.0f, 2.5f},
    {4.0f, 1.25f, 2.0f, 2.25f, 3, 24.0f, 3.0f},
    {6.0f, 1.5f, 3.0f, 3.0f, 2, 30.0f, 4.0f},
};
constexpr LineTemplate kLineTemplates[4] = {
    {0.5f, 2.0f, 6.0f, 2.0f, 2.0f, 2, 0.5f},
    {1.0f, 2.0f, 6.5f, 2.0f, 2.0f, 2, 1.0f},
    {3.0f, 2.5f, 8.0f, 3.0f, 3.0f, 3, 3.0f},
    {5.0f, 3.5f, 12.0f, 4.0f, 4.0f, 2, 5.0f},
};

StyleMetrics Build(double factor) {
  const auto f = static_cast<float>(factor);
  StyleMetrics m{};
  double margin = 0.0;
  for (int i = 0; i < 4; ++i) {
    const PointTemplate& t = kPointTemplates[i];
    m.points[i] = {t.radius * f, t.outline * f, t.p * f, t.dot * f, t.alternate, t.q * f, t.r * f};
    margin =
        std::max(margin, static_cast<double>(m.points[i].radius + m.points[i].outlineWidth / 2));
  }
  for (int i = 0; i < 4; ++i) {
    const LineTemplate& t = kLineTemplates[i];
    LineStyleMetrics& l = m.lines[i];
    l.penWidth = t.pen * f;
    l.sampleHitRadius = t.a * f;
    l.arrowLength = t.b * f;
    // Rounds halves up: size 3 at factor 0.5 is 1.5 and becomes 2.
    l.size = static_cast<int16_t>(std::floor(t.size * f + 0.5f));
    l.zero = 0;
    l.s = t.s * f;
    l.emphasisedCode = t.emphasised;
    // Left unscaled, unlike penWidth.
    l.baseWidth = t.base;
    // The margin must cover half the pen or the larger mark, whichever reaches further. At factor
    // 1 the widest line has pen 5 and arrow 12, so 12 wins, also over the largest point's 6.75.
    const float larger = std::max(l.sampleHitRadius, l.arrowLength);
    margin =
        std::max(margin, static_cast<double>(l.penWidth > 2 * larger ? l.penWidth / 2 : larger));
  }
  m.redrawMargin = static_cast<int32_t>(std::ceil(margin));
  return m;
}

StyleMetrics g_metrics = Build(1.0);

}  // namespace

void ScaleMarkShapes(double penFactor) {
  // Written as a negation so that NaN is caught as well as zero and negative factors.
  if (!(penFactor > 0.0) || !std::isfinite(penFactor)) penFactor = 1.0;
  g_metrics = Build(penFactor);
}

const StyleMetrics& CurrentStyleMetrics() {
  return g_metrics;
}

const PointStyleMetrics& PointMetrics(int32_t code) {
  return g_metrics.points[static_cast<size_t>(std::clamp(code, 0, 3))];
}

const LineStyleMetrics& LineMetrics(int32_t code) {
  return g_metrics.lines[static_cast<size_t>(std::clamp(code, 0, 3))];
}

int32_t RedrawMargin() {
  return g_metrics.redrawMargin;
}

}  // namespace vel
