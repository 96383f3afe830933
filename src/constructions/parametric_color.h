#pragma once
// Objects coloured by values: a copy of a point or path (row DynamicColor)
// whose geometry is its first parent's and whose colour follows one value
// (along the visible spectrum or a grey ramp) or three values (as red,
// green and blue, or as hue, saturation and brightness).
#include <cstdint>

#include "engine/base/handles.h"
#include "engine/base/status.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct TransferContext;

// Cycle modes: the low four bits of the block's mode word.
enum ColorCycleMode : int32_t {
  kCycleClamp = 0,
  kCycleRepeat = 1,
  kCycleBounce = 2,
};
// Colour kinds: bits 4-7 of the mode word.
inline constexpr int32_t kColorKindMask = 0xF0;
inline constexpr int32_t kColorKindSpectrum = 0x10;
inline constexpr int32_t kColorKindGrey = 0x20;
inline constexpr int32_t kColorKindRgb = 0x30;
inline constexpr int32_t kColorKindHsv = 0x40;

// The parameter block of row DynamicColor, 20 bytes: i32 mode, double start, double
// end, packed, little-endian in memory and in documents alike.
struct ColorParams {
  int32_t mode = 0;
  double start = 0.0;
  double end = 1.0;
};
inline constexpr int32_t kColorParamBytes = 20;

struct RgbBytes {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const RgbBytes&) const = default;
};

// The position of a value in the colour cycle, in [0, 1]. False when there
// is none: a range that is empty (start equals end) or not finite, or a
// value that is not finite.
bool ColorCyclePosition(double start, double value, double* position, int32_t cycleMode,
                        double end);
// One value's colour: spectrum or grey. False when the value has no position.
bool ValueToColor(double end, double value, RgbBytes* out, int32_t cycleMode, double start,
                  bool spectrum);
// Three values' colour: red, green and blue, or hue, saturation and value.
bool ColorFromThreeValues(int32_t cycleMode, double v1, double v2, double v3, double start,
                          double end, bool rgb, RgbBytes* out);
// 0x00BBGGRR.
inline uint32_t PackColor(const RgbBytes& c) {
  return uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16;
}

// Reads and writes the block (false when a block is missing or short).
bool ReadColorParams(const Sketch& sketch, HeapHandle block, ColorParams* out);
// A new heap block holding the parameters, or 0 when memory ran out.
HeapHandle MakeColorParamsBlock(Sketch& sketch, const ColorParams& params);

// The kind bits of a DynamicColor object with its range and cycle mode; 0 (and
// nothing written) for any other object.
int32_t GetParametricColorSettings(const Sketch& sketch, const GObj* obj, double* end,
                                   int32_t* cycleMode, double* start);
// For a DynamicColor object, the first ancestor through first parents that is not
// of row DynamicColor; otherwise null.
GObj* GetUncoloredObject(const Sketch& sketch, const GObj* obj);

namespace DynamicColor {
// The evaluator of row DynamicColor.
void Evaluate(Sketch& sketch, GObj* obj, GObj** parents);
Status TransferParams(TransferContext* context);
}  // namespace DynamicColor

// Fills row DynamicColor's evaluator and parameter transfer (after the
// transformations, which would otherwise give it theirs).
void InstallParametricColor();

}  // namespace vel
