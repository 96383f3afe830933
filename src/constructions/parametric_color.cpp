/*
 * Turns numbers into colours and gives them to copies of other objects. A value is first reduced
 * by the cycle mode to a position in [0, 1]; that position then becomes a spectrum or grey colour,
 * or one of three channels. The row's evaluator reads the range and mode from the object's heap
 * block, takes the source from parent 0 and the values from the later parents, stores the packed
 * colour and has the source's class copy the geometry. A missing source, an unreadable block or a
 * value without a position leaves the object undefined.
 */
#include "constructions/parametric_color.h"

#include <algorithm>
#include <cmath>

#include "constructions/class_access.h"
#include "constructions/transformation.h"
#include "engine/base/little_endian.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel {
namespace {

constexpr uint32_t kColorParamWords = kColorParamBytes / 4;
// A chain of copies of copies is short; the bound only stops a broken one.
constexpr int32_t kMaxCopyDepth = 4096;

// A channel in [0, 1] as a byte, truncated toward zero.
uint8_t ToByte(double channel) {
  // Clamping comes before the cast, so that the result fits a byte: 0.5 gives 127.5 and so 127,
  // 1.2 gives 255.
  const double scaled = std::clamp(channel, 0.0, 1.0) * 255.0;
  return static_cast<uint8_t>(scaled);
}

RgbBytes FromChannels(double red, double green, double blue) {
  return RgbBytes{ToByte(red), ToByte(green), ToByte(blue)};
}

// Stays in doubles because a cycle count can exceed the integer types.
bool IsOdd(double whole) {
  return std::fmod(whole, 2.0) != 0.0;
}

// The value of a defined value object, finite; false otherwise.
bool ReadParentValue(const Sketch& sketch, const GObj* obj, double* value) {
  return obj != nullptr && obj->defined != 0 && ReadObjectValue(sketch, obj, value) &&
         std::isfinite(*value);
}

}  // namespace

bool ColorCyclePosition(double start, double value, double* position, int32_t cycleMode,
                        double end) {
  // An empty range places every value nowhere (0/0 or x/0); so does a
  // range without a finite end, or a quotient that overflows.
  if (position == nullptr || !std::isfinite(start) || !std::isfinite(end)) return false;
  // From 0 to 10, the value 25 gives t = 2.5, which is cycle 2 with remainder 0.5. A reversed
  // range works too: from 10 to 0, the value 2 gives 0.8.
  const double t = (value - start) / (end - start);
  if (!std::isfinite(t)) return false;
  double c = std::floor(t);
  double r = t - c;
  // At t = 1 exactly, c is 1 and r is 0, so the second test is what makes the end read 1. Zeroing
  // c keeps the odd-cycle steps below from acting.
  if (cycleMode == kCycleClamp) {
    if (c < 0.0) r = 0.0;
    if (c > 0.0) r = 1.0;
    c = 0.0;
  }
  // Below the start the floor is negative: t = -0.25 gives c = -1 and r = 0.75. The sign is
  // dropped since just the parity matters from here on.
  c = std::fabs(c);
  // The end of an odd cycle reads 1, not 0.
  if (IsOdd(c) && r == 0.0) {
    // For t = 1 this gives r = 1 in cycle 0. Lowering c makes it even, otherwise the bounce below
    // would turn the 1 back into 0.
    r = 1.0;
    c -= 1.0;
  }
  // Odd cycles run backwards: t = 1.25 gives 0.75, and t = -0.25 gives 0.25.
  if (cycleMode == kCycleBounce && IsOdd(c)) r = 1.0 - r;
  *position = std::clamp(r, 0.0, 1.0);
  return true;
}

// The order of arguments differs from ColorCyclePosition: end comes first here and start near the
// last. Both are doubles, so a swap compiles silently.
bool ValueToColor(double end, double value, RgbBytes* out, int32_t cycleMode, double start,
                  bool spectrum) {
  double b = 0.0;
  if (out == nullptr || !ColorCyclePosition(start, value, &b, cycleMode, end)) return false;
  if (!spectrum) {
    *out = FromChannels(b, b, b);
    return true;
  }
  // A wavelength in tenths of a nanometre, violet to red.
  const double l = 3850.0 + 2900.0 * b;
  // The bands meet without a jump: at 4400 both sides give pure blue, at 5100 pure green and at
  // 6450 pure red.
  if (l < 4400.0) {
    *out = FromChannels((4400.0 - l) / 600.0, 0.0, 1.0);
  } else if (l < 5100.0) {
    const double g = (5100.0 - l) / 700.0;
    const double bl = (l - 4400.0) / 700.0;
    *out = FromChannels(0.0, 1.0 - g * g, 1.0 - bl * bl);
  } else if (l < 6450.0) {
    const double r = (6450.0 - l) / 1350.0;
    const double g = (l - 5100.0) / 1350.0;
    *out = FromChannels(1.0 - r * r, 1.0 - g * g, 0.0);
  } else {
    *out = FromChannels(1.0, 0.0, 0.0);
  }
  return true;
}

bool ColorFromThreeValues(int32_t cycleMode, double v1, double v2, double v3, double start,
                          double end, bool rgb, RgbBytes* out) {
  double x1 = 0.0;
  double x2 = 0.0;
  double x3 = 0.0;
  if (out == nullptr || !ColorCyclePosition(start, v1, &x1, cycleMode, end) ||
      !ColorCyclePosition(start, v2, &x2, cycleMode, end) ||
      !ColorCyclePosition(start, v3, &x3, cycleMode, end)) {
    return false;
  }
  if (rgb) {
    *out = FromChannels(x1, x2, x3);
    return true;
  }
  if (x2 == 0.0) {
    *out = FromChannels(x3, x3, x3);
    return true;
  }
  // The hue circle has six sectors; i is the sector and f the place within it. Hue 0.5 with full
  // saturation and brightness gives i = 3, f = 0, p = 0 and q = 1, so the colour is (0, 1, 1),
  // cyan.
  const double h = 6.0 * x1;
  const double i = std::floor(h);
  const double f = h - i;
  const double p = x3 * (1.0 - x2);
  const double q = x3 * (1.0 - f * x2);
  const double t = x3 * (1.0 - x2 * (1.0 - f));
  switch (static_cast<int32_t>(i)) {
    case 1:
      *out = FromChannels(q, x3, p);
      break;
    case 2:
      *out = FromChannels(p, x3, t);
      break;
    case 3:
      *out = FromChannels(p, q, x3);
      break;
    case 4:
      *out = FromChannels(t, p, x3);
      break;
    case 5:
      *out = FromChannels(x3, p, q);
      break;
    default:  // 0 and 6 (hue 1 is hue 0 again)
      *out = FromChannels(x3, t, p);
      break;
  }
  return true;
}

namespace {

bool ReadColorParamsIn(const SketchHeap& heap, HeapHandle block, ColorParams* out) {
  uint32_t count = 0;
  const uint32_t* items = heap.GetBlockData(block, &count);
  // The length is checked before any read, and out keeps its contents on failure.
  if (items == nullptr || out == nullptr || count < kColorParamWords) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(items);
  out->mode = le::GetI32(bytes);
  out->start = le::GetDouble(bytes + 4);
  out->end = le::GetDouble(bytes + 12);
  return true;
}

}  // namespace

bool ReadColorParams(const Sketch& sketch, HeapHandle block, ColorParams* out) {
  return ReadColorParamsIn(sketch.heap, block, out);
}

HeapHandle MakeColorParamsBlock(Sketch& sketch, const ColorParams& params) {
  HeapHandle block = 0;
  if (!sketch.heap.AllocCounted(kColorParamWords, &block, kColorParamWords)) return 0;
  auto* bytes = reinterpret_cast<uint8_t*>(sketch.heap.GetBlockData(block, nullptr));
  // Offsets 0, 4 and 12 must match those in ReadColorParamsIn.
  le::PutI32(bytes, params.mode);
  le::PutDouble(bytes + 4, params.start);
  le::PutDouble(bytes + 12, params.end);
  return block;
}

int32_t GetParametricColorSettings(const Sketch& sketch, const GObj* obj, double* end,
                                   int32_t* cycleMode, double* start) {
  ColorParams p;
  if (obj == nullptr || RowOf(*obj) != ConstraintRow::DynamicColor ||
      !ReadColorParams(sketch, obj->params, &p)) {
    return 0;
  }
  if (end != nullptr) *end = p.end;
  if (start != nullptr) *start = p.start;
  if (cycleMode != nullptr) *cycleMode = p.mode & 0x0F;
  return p.mode & kColorKindMask;
}

GObj* GetUncoloredObject(const Sketch& sketch, const GObj* obj) {
  if (obj == nullptr || RowOf(*obj) != ConstraintRow::DynamicColor) return nullptr;
  GObj* source = ParentAt(sketch, obj, 0);
  for (int32_t depth = 0; source != nullptr && RowOf(*source) == ConstraintRow::DynamicColor;
       ++depth) {
    // Too long a chain gives null, not some copy halfway along it.
    if (depth >= kMaxCopyDepth) return nullptr;
    source = ParentAt(sketch, source, 0);
  }
  return source;
}

namespace DynamicColor {

void Evaluate(Sketch& sketch, GObj* obj, GObj** parents) {
  const int32_t count = ParentCount(sketch, obj);
  // Parents come from the caller's array if there is one, else from the sketch; an index past the
  // count gives null.
  auto parentAt = [&](int32_t i) -> GObj* {
    if (i >= count) return nullptr;
    return parents != nullptr ? parents[i] : ParentAt(sketch, obj, i);
  };
  GObj* source = parentAt(0);
  const GObjClass* cls = GetClass(obj->classIndex);
  ColorParams p;
  // Two parents mean the source and one value, four mean the source and three values; other counts
  // are refused.
  if (source == nullptr || cls == nullptr || cls->ApplyPointMap == nullptr ||
      !ReadColorParams(sketch, obj->params, &p) || (count != 2 && count != 4)) {
    obj->defined = 0;
    return;
  }
  const int32_t cycle = p.mode & 0x0F;
  const int32_t kind = p.mode & kColorKindMask;
  double v[3] = {0.0, 0.0, 0.0};
  for (int32_t i = 1; i < count; ++i) {
    if (!ReadParentValue(sketch, parentAt(i), &v[i - 1])) {
      obj->defined = 0;
      return;
    }
  }
  RgbBytes color;
  const bool made =
      count == 2 ? ValueToColor(p.end, v[0], &color, cycle, p.start, kind == kColorKindSpectrum)
                 : ColorFromThreeValues(cycle, v[0], v[1], v[2], p.start, p.end,
                                        kind == kColorKindRgb, &color);
  if (!made) {
    obj->defined = 0;
    return;
  }
  obj->color = PackColor(color);
  TransformParams unused;
  // The call copies the points, and its result of 0 undefines the object. Setting defined to 1 is
  // left to the class, as Picture::ApplyPointMap does through RecomputeCorners.
  if (cls->ApplyPointMap(sketch, source, obj, &unused, &CopyPoints) == 0) {
    obj->defined = 0;
  }
}

Status TransferParams(TransferContext* context) {
  return TransferParamBlock(kColorParamBytes, context, kColorParamBytes, false, CopyBytesConverter);
}

}  // namespace DynamicColor

void InstallParametricColor() {
  ConstraintDesc* desc = MutableConstraint(ConstraintRow::DynamicColor);
  if (desc == nullptr) return;
  desc->Evaluate = &DynamicColor::Evaluate;
  desc->TransferParams = &DynamicColor::TransferParams;
}

}  // namespace vel
