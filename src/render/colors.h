#pragma once
// Colour values as the program stores them (red in the low byte, 0x10000 =
// no colour), their blends toward a background, and the five-colour scheme
// a drawing context carries.
#include <QColor>
#include <cstdint>

#include "engine/base/sketch_color_set.h"
#include "engine/base/text_style.h"

namespace vel {

using ColorRef = uint32_t;
inline constexpr ColorRef kNoColor = 0x10000;

constexpr ColorRef Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr uint32_t RedOf(ColorRef c) {
  return c & 0xFF;
}
constexpr uint32_t GreenOf(ColorRef c) {
  return (c >> 8) & 0xFF;
}
constexpr uint32_t BlueOf(ColorRef c) {
  return (c >> 16) & 0xFF;
}

// The colour as a QColor with the given alpha (0..255).
QColor ToQColor(ColorRef c, int alpha = 255);
// 0xAARRGGBB with alpha = trunc(opacity × 255), opacity clamped to 0..1.
uint32_t MakeArgbColor(ColorRef c, double opacity);
QColor ArgbToQColor(uint32_t argb);
// 0xAARRGGBB with its alpha multiplied by factor (truncated).
uint32_t ScaleArgbAlpha(uint32_t argb, double factor);

// Each channel c becomes trunc((1 − a) × b + a × c) against the background
// channel b; an opacity of 1 or more keeps the colour.
ColorRef BlendTowardBackground(ColorRef c, ColorRef background, double opacity);
// The text colour of a style (components stored one higher; R below 1 gives
// RGB(0, 0, 1)) blended toward the background by the opacity.
ColorRef TextColourOfStyle(const TextStyle& style, ColorRef background, double opacity);

// The stand-ins for the system colours of a desktop without a theme.
ColorRef SystemWindowColour();
ColorRef SystemHighlightColour();
// The window colour with each channel lowered by 25, channels of 25 or less
// becoming 1: the shade behind texts shown with a background.
ColorRef WindowShadeColour();

// The colours a drawing context carries.
using ColorScheme = SketchColorSet;

// The scheme of a view over a sketch with these colours (ColorSchemeFor).
ColorScheme SketchColorScheme(ColorRef background, ColorRef highlight);
// The scheme of a context made for a bare device: the window colour as
// background, black marks, and the system highlight lightened halfway to
// white for text selections.
ColorScheme DeviceColorScheme();

}  // namespace vel
