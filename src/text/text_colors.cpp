/*
 * Converts colours to and from text styles, mixes them, and holds one custom colour table shared
 * by the whole program. Beside the table stands an owned record, a count followed by its colours,
 * which may be absent or shorter than the table. SetCustomColors fills the table from a record and
 * SetCustomColor writes to both, so the two agree on the entries that the record has.
 */
#include "text/text_colors.h"

#include <algorithm>
#include <cmath>

#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

constexpr uint32_t kDefaultColors[kCustomColorCount] = {
    Rgb(0, 0, 0),       Rgb(255, 0, 0),    Rgb(255, 128, 0),   Rgb(255, 255, 0),
    Rgb(0, 255, 0),     Rgb(0, 255, 255),  Rgb(0, 0, 255),     Rgb(255, 0, 255),
    Rgb(138, 102, 217), Rgb(128, 0, 128),  Rgb(0, 128, 0),     Rgb(0, 0, 128),
    Rgb(128, 0, 0),     Rgb(192, 133, 74), Rgb(192, 192, 192), Rgb(128, 128, 128),
};

// Colour slots of the sketch defaults.
constexpr size_t kHighlightSlot = 6;
constexpr size_t kBackgroundSlot = 7;

struct CustomColors {
  uint32_t table[kCustomColorCount];
  uint32_t* record = nullptr;
  CustomColors() { std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), table); }
};

CustomColors& C() {
  static CustomColors colors;
  return colors;
}

}  // namespace

void SetTextStyleColor(TextStyle* style, uint8_t red, uint8_t green, uint8_t blue) {
  if (style == nullptr) return;
  style->red = static_cast<int16_t>(red + 1);
  style->green = static_cast<int16_t>(green + 1);
  style->blue = static_cast<int16_t>(blue + 1);
}

int32_t GetTextStyleColor(const TextStyle& style, uint32_t* colour) {
  // Red alone decides whether there is a colour, so the three parts must be set together, as
  // SetTextStyleColor does. A stored 256 reads back as 255, which is why the fields are wider than
  // a byte.
  if (style.red < 1) {
    if (colour != nullptr) *colour = kNoTextColor;
    return 0;
  }
  const auto byte = [](int16_t v) { return static_cast<uint32_t>(v - 1) & 0xFF; };
  if (colour != nullptr) *colour = Rgb(byte(style.red), byte(style.green), byte(style.blue));
  return 1;
}

void BlendColorBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, double fraction) {
  if (out == nullptr || a == nullptr || b == nullptr) return;
  for (int32_t i = 0; i < 3; ++i) {
    // The fraction is the share of `a`: half of 255 and half of 0 is 127.5, stored as 127. The
    // clamp covers fractions outside 0 to 1.
    const double v = fraction * a[i] + (1.0 - fraction) * b[i];
    out[i] = static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0));
  }
}

const uint32_t* CustomColorTable() {
  return C().table;
}

int32_t SetCustomColors(uint32_t* record) {
  CustomColors& c = C();
  // Handing back the record already held must not free it. A null record releases the old one but
  // leaves the table's colours as they are, and a short record changes only the first entries.
  if (c.record != record) FreeMemory(c.record);
  c.record = record;
  if (record == nullptr) return 0;
  const int32_t n = static_cast<int32_t>(std::min<uint32_t>(record[0], kCustomColorCount));
  std::copy_n(record + 1, n, c.table);
  return n;
}

const uint32_t* RetainedCustomColors() {
  return C().record;
}

void SetCustomColor(int32_t index, uint32_t colour) {
  if (index < 0 || index >= kCustomColorCount) return;
  CustomColors& c = C();
  colour &= 0xFFFFFFu;
  c.table[index] = colour;
  if (c.record != nullptr && static_cast<int64_t>(c.record[0]) > index) {
    c.record[1 + index] = colour;
    return;
  }
  // The record is absent or too short for this index. The new one is filled from the table, which
  // already has the new colour, and the old one is freed only once the new one exists.
  auto* grown =
      static_cast<uint32_t*>(AllocWithReserve(sizeof(uint32_t) * (kCustomColorCount + 1), 0));
  if (grown == nullptr) return;  // the table still has it for this run
  grown[0] = kCustomColorCount;
  std::copy(std::begin(c.table), std::end(c.table), grown + 1);
  FreeMemory(c.record);
  c.record = grown;
}

uint32_t* NewDefaultCustomColors() {
  auto* record =
      static_cast<uint32_t*>(AllocWithReserve(sizeof(uint32_t) * (kCustomColorCount + 1), 0));
  if (record == nullptr) return nullptr;
  record[0] = kCustomColorCount;
  std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), record + 1);
  return record;
}

void GetSketchColorScheme(const Sketch* sketch, SketchColorSet* out) {
  if (sketch == nullptr || out == nullptr) return;
  *out = ColorSchemeFor(sketch->defaults.colors[kBackgroundSlot],
                        sketch->defaults.colors[kHighlightSlot]);
}

}  // namespace vel
