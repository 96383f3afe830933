#pragma once
// 16-bit screen points and rectangles; a rectangle is empty when right <
// left or bottom < top.
#include <cstdint>

namespace vel {

// 16-bit point in sketch pixels, as pointer events carry it.
struct ShortPoint {
  int16_t x = 0;
  int16_t y = 0;
};

struct ShortRect {
  int16_t left = 32767;
  int16_t top = 32767;
  int16_t right = -32768;
  int16_t bottom = -32768;

  bool IsEmpty() const { return right < left || bottom < top; }
  static constexpr ShortRect Empty() { return ShortRect{}; }
  // The "everything dirty" rectangle a new sketch starts with.
  static constexpr ShortRect Everything() { return ShortRect{-32640, -32640, 32639, 32639}; }
  bool operator==(const ShortRect&) const = default;

  // Grows `into` to cover `add`; emptiness is not tested, so adding the
  // empty value changes nothing and adding an inverted rectangle is the
  // caller's business.
  static void Union(ShortRect* into, const ShortRect& add);
  // Stores the common part of a and b in b and answers 1, or makes b empty
  // and answers 0.
  static int32_t Intersect(const ShortRect& a, ShortRect* b);
  // Edges count; an empty rectangle overlaps nothing.
  static int32_t Overlaps(const ShortRect& a, const ShortRect& b);
  static int32_t ContainsPoint(const ShortRect& rect, int32_t x, int32_t y);
  // Left and right move inward by dx, top and bottom by dy (negative values
  // grow the rectangle), each saturating at the 16-bit limits.
  static void InsetSaturating(ShortRect* rect, int32_t dy, int32_t dx);
};

}  // namespace vel
