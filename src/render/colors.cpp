/*
 * Converts between packed colours, ARGB values and QColor, and derives the blended and shaded
 * colours used in drawing. ColorRef keeps red in the low byte while ARGB keeps it in the third, so
 * the conversions move channels rather than copy the word. Fractions are truncated, not rounded.
 * The functions hold no state and can be called in any order.
 */
#include "render/colors.h"

#include <algorithm>

namespace vel {
namespace {

// With c = 200, b = 100 and a = 0.25 the value is 75 + 50 = 125.
uint32_t BlendChannel(uint32_t c, uint32_t b, double a) {
  // Extended precision keeps the truncation stable for exact halves.
  const long double value =
      (1.0L - a) * static_cast<long double>(b) + a * static_cast<long double>(c);
  if (value <= 0) return 0;
  if (value >= 255) return 255;
  return static_cast<uint32_t>(value);
}

}  // namespace

QColor ToQColor(ColorRef c, int alpha) {
  return QColor(static_cast<int>(RedOf(c)), static_cast<int>(GreenOf(c)),
                static_cast<int>(BlueOf(c)), std::clamp(alpha, 0, 255));
}

uint32_t MakeArgbColor(ColorRef c, double opacity) {
  if (!(opacity > 0)) opacity = 0;  // also catches NaN
  if (opacity > 1) opacity = 1;
  // Truncation makes an opacity of 0.5 give 127 (0x7F), not 128.
  const uint32_t alpha = static_cast<uint32_t>(opacity * 255);
  return (alpha << 24) | (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c);
}

QColor ArgbToQColor(uint32_t argb) {
  return QColor(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

uint32_t ScaleArgbAlpha(uint32_t argb, double factor) {
  // The negated test also turns a NaN factor into 0, giving full transparency.
  if (!(factor > 0)) factor = 0;
  if (factor > 1) factor = 1;
  const uint32_t alpha = static_cast<uint32_t>((argb >> 24) * factor);
  return (alpha << 24) | (argb & 0xFFFFFF);
}

ColorRef BlendTowardBackground(ColorRef c, ColorRef background, double opacity) {
  // NaN fails the first comparison but differs from itself, so it counts as opaque here, unlike in
  // MakeArgbColor.
  if (opacity >= 1 || opacity != opacity) return c;
  if (opacity < 0) opacity = 0;
  return Rgb(BlendChannel(RedOf(c), RedOf(background), opacity),
             BlendChannel(GreenOf(c), GreenOf(background), opacity),
             BlendChannel(BlueOf(c), BlueOf(background), opacity));
}

ColorRef TextColourOfStyle(const TextStyle& style, ColorRef background, double opacity) {
  ColorRef colour = Rgb(0, 0, 1);
  // Red alone decides whether the style has a colour. Stored 256 means 255, and a stored green or
  // blue of 0 clamps to 0.
  if (style.red >= 1) {
    auto channel = [](int16_t stored) {
      return static_cast<uint32_t>(std::clamp(stored - 1, 0, 255));
    };
    colour = Rgb(channel(style.red), channel(style.green), channel(style.blue));
  }
  return BlendTowardBackground(colour, background, opacity);
}

ColorRef SystemWindowColour() {
  return Rgb(255, 255, 255);
}
ColorRef SystemHighlightColour() {
  return Rgb(0, 120, 215);
}

ColorRef WindowShadeColour() {
  const ColorRef window = SystemWindowColour();
  auto lower = [](uint32_t c) { return c <= 25 ? 1u : c - 25; };
  return Rgb(lower(RedOf(window)), lower(GreenOf(window)), lower(BlueOf(window)));
}

ColorScheme SketchColorScheme(ColorRef background, ColorRef highlight) {
  return ColorSchemeFor(background, highlight);
}

ColorScheme DeviceColorScheme() {
  ColorScheme scheme;
  scheme.background = SystemWindowColour();
  const ColorRef h = SystemHighlightColour();
  // Averaging with white turns (0, 120, 215) into (127, 187, 235).
  scheme.highlightOnBackground =
      Rgb((RedOf(h) + 255) / 2, (GreenOf(h) + 255) / 2, (BlueOf(h) + 255) / 2);
  return scheme;
}

}  // namespace vel
