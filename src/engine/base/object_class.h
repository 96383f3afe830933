#pragma once
// The object classes: the record layout, paint layer and routines an object
// has (class_table.h holds their rows). Objects and files store a class as
// its integer.
#include <cstdint>

#include "engine/base/catalogue.h"

namespace vel {

enum class ObjectClass : int32_t {
  Caption = 0,
  Point = 1,
  Straight = 2,
  Circle = 3,
  Polygon = 4,
  CircleInterior = 5,
  Locus = 6,
  Measurement = 7,
  CoordSystem = 8,
  Axis = 9,
  ActionButton = 10,
  Calculation = 11,
  Arc = 12,
  ArcInterior = 13,
  IterationRule = 14,
  IteratedImage = 15,
  Picture = 16,
  Table = 17,
  AngleMarker = 18,
  TickMark = 19,
};

inline constexpr int32_t kClassCount = 20;
static_assert(ToIndex(ObjectClass::TickMark) + 1 == kClassCount, "the classes are numbered 0..19");
// What an unknown class file code reads as.
inline constexpr int32_t kClassInvalid = 21;
// Class column of the constraint table: the base class of the first parent.
inline constexpr int32_t kClassOfParentBase = 22;

// Bits of a class's GetStyleAttributes answer: what the style commands may
// set on the object.
inline constexpr uint32_t kStyleAttrTrace = 0x01;
inline constexpr uint32_t kStyleAttrColor = 0x02;
inline constexpr uint32_t kStyleAttrLineStyle = 0x04;
inline constexpr uint32_t kStyleAttrLineWidth = 0x08;
inline constexpr uint32_t kStyleAttrPointStyle = 0x10;

}  // namespace vel
