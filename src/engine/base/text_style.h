#pragma once
// Eleven signed 16-bit text attributes, in the order of the letters
// "P#WSUOTRGL+". Zero inherits; colour components are stored as value + 1.
#include <cstdint>

namespace vel {

struct TextStyle {
  int16_t font = 0;        // P: font-table index + 1
  int16_t size = 0;        // #: size in points
  int16_t weight = 0;      // W: 2 = bold
  int16_t slant = 0;       // S: 2 or more = italic
  int16_t underline = 0;   // U
  int16_t decoration = 0;  // O
  int16_t width = 0;       // T
  int16_t red = 0;         // R (value + 1)
  int16_t green = 0;       // G (value + 1)
  int16_t blue = 0;        // L (value + 1)
  int16_t sizeSteps = 0;   // +: each step shrinks by 0.8

  bool operator==(const TextStyle&) const = default;
};

}  // namespace vel
