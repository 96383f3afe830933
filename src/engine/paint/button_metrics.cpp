/*
 * Holds the process-wide button sizes and works out scaled sets; ScaledButtonMetrics starts from
 * the defaults and leaves the shared set alone.
 */
#include "engine/paint/button_metrics.h"

#include <cmath>

namespace vel {

ButtonMetrics& CurrentButtonMetrics() {
  static ButtonMetrics metrics;
  return metrics;
}

ButtonMetrics ScaledButtonMetrics(double scale) {
  const ButtonMetrics screen;
  // The negated comparison also catches NaN.
  if (!(scale > 0) || !std::isfinite(scale)) return screen;
  auto scaled = [scale](int32_t v) {
    // At scale 1.5 a strip of 5 gives 7.5 and becomes 8; the cap at 1000 keeps the cast in range.
    const double s = std::floor(static_cast<double>(v) * scale + 0.5);
    return static_cast<int32_t>(std::fmin(s, 1000.0));
  };
  ButtonMetrics m;
  m.bevel = scaled(screen.bevel);
  m.shadow = scaled(screen.shadow);
  m.strip = scaled(screen.strip);
  m.labelInsetY = scaled(screen.labelInsetY);
  m.labelInsetX = scaled(screen.labelInsetX);
  m.labelOffsetY = scaled(screen.labelOffsetY);
  m.faceExtra = scaled(screen.faceExtra);
  m.rightMargin = scaled(screen.rightMargin);
  m.bottomMargin = scaled(screen.bottomMargin);
  return m;
}

}  // namespace vel
