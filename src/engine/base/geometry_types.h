#pragma once
// The point and rectangle types every library shares: 16-bit screen points
// and rectangles in sketch pixels (the form the engine's records and class
// slots carry), and a point of doubles. A rectangle is empty when right <
// left or bottom < top.
#include <cstdint>

namespace vel {

// 16-bit point in sketch pixels, as pointer events and hit tests carry it.
struct ScreenPoint {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

struct PointD {
  double x = 0.0;
  double y = 0.0;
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

  // From 32-bit edges, each saturating at the 16-bit limits, for code that
  // computes in wider integers.
  static constexpr ShortRect FromEdges(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    return ShortRect{Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
  }
  static constexpr int16_t Saturate(int64_t v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : (v > INT16_MAX ? INT16_MAX : v));
  }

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
