/*
 * Derives a sketch's drawing colours without stored state: background brightness picks ink and
 * marks, and averaging blends the highlight.
 */
#include "engine/base/sketch_color_set.h"

namespace vel {
namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

}  // namespace

SketchColorSet ColorSchemeFor(uint32_t background, uint32_t highlight) {
  SketchColorSet s;
  s.background = background;
  const uint32_t sum =
      (background & 0xFF) + ((background >> 8) & 0xFF) + ((background >> 16) & 0xFF);
  // Grey 95 sums to 285 and is dark; grey 96 sums to 288 and is not.
  const bool dark = sum < 288;
  s.ink = dark ? Rgb(255, 255, 255) : Rgb(0, 0, 0);
  s.markColour = dark ? Rgb(5, 250, 250) : Rgb(250, 5, 5);
  s.highlight = highlight;
  // Averaging each byte separately keeps carries out of the neighbouring channel; halves round
  // down, so 255 and 0 give 127.
  uint32_t mixed = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t h = (highlight >> shift) & 0xFF;
    const uint32_t b = (background >> shift) & 0xFF;
    mixed |= ((h + b) / 2) << shift;
  }
  s.highlightOnBackground = mixed;
  return s;
}

}  // namespace vel
