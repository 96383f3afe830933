#pragma once
// The five colours a sketch is drawn with, derived from its background and
// highlight colours. The views, the printed output and the text library all
// take them from here, so a page looks the same wherever it is drawn.
// Colours are 32-bit values with red in the low byte.
#include <cstdint>

namespace vel {

struct SketchColorSet {
  uint32_t background = 0;
  uint32_t ink = 0;
  uint32_t markColour = 0;
  uint32_t highlight = 0;
  uint32_t highlightOnBackground = 0;
};

// White ink and cyan marks (5, 250, 250) on a dark background (R + G + B
// below 288), else black ink and red marks (250, 5, 5); the highlight on
// the background is the mean of the two, byte by byte.
SketchColorSet ColorSchemeFor(uint32_t background, uint32_t highlight);

}  // namespace vel
