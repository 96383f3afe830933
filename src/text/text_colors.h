#pragma once
// The colours that go with text styles: a style's colour, the custom
// colour table of the colour menu and dialog, and a sketch's colour
// scheme. Colours are 32-bit values with red in the low byte, then green,
// then blue; kNoTextColor means none.
#include <cstdint>

#include "engine/base/sketch_color_set.h"
#include "engine/base/text_style.h"

namespace vel {

struct Sketch;

inline constexpr uint32_t kNoTextColor = 0x10000;
inline constexpr int32_t kCustomColorCount = 16;

// Stores each byte + 1 (0 inherits).
void SetTextStyleColor(TextStyle* style, uint8_t red, uint8_t green, uint8_t blue);
// 1 and the colour when the style has one (R at least 1); else 0 and
// kNoTextColor.
int32_t GetTextStyleColor(const TextStyle& style, uint32_t* colour);
// Each byte: the whole part of f × a + (1 − f) × b.
void BlendColorBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, double fraction);

// The custom colour table (16 colours, the defaults at start).
const uint32_t* CustomColorTable();
// Takes a record {u32 count, count colours} from AllocWithReserve (or null):
// frees the record held so far, copies up to 16 colours into the table and
// keeps the record. Answers the number of colours taken.
int32_t SetCustomColors(uint32_t* record);
// The record held, or null.
const uint32_t* RetainedCustomColors();
// Changes one colour of the table (index 0..15; others are ignored) and of
// the record held, which grows to all 16 colours when it held fewer, so
// that the preference file keeps what the user chose.
void SetCustomColor(int32_t index, uint32_t colour);
// A new record of the 16 default colours; null when memory is short.
uint32_t* NewDefaultCustomColors();

// The scheme of a sketch: its background (colour slot 7) and highlight
// (slot 6) colours.
void GetSketchColorScheme(const Sketch* sketch, SketchColorSet* out);

}  // namespace vel
