#pragma once
// How a creation finds an existing object equal to the one it asks for:
// the constraint table's dedupKind column names one of these per row.
#include <cstdint>

namespace vel {

enum class DedupKind : int32_t {
  None = 0,                // always a new object
  SameParents = 1,         // the same row on the same parents
  SameTransform = 2,       // and the same transformation amounts
  SameParams = 3,          // and the same parameters, item by item
  EitherOrder = 4,         // the same parents in either order; reports a reversal
  StraightsCrossing = 5,   // or a point both straights already pass through
  LineCircleCrossing = 6,  // or a point on both that the crossing confirms
  CirclesCrossing = 7,
  Rotation = 8,               // or the pre-image when the turns add up to whole turns
  Reflection = 9,             // or the original of a reflection in the same mirror
  TranslationByVector = 10,   // or the vector's end for its start, the pre-image for no vector
  TransformedPoint = 11,      // or the pre-image when the map's two points are one
  SameFirstParent = 12,       // the same row on the same first parent alone
  AuxiliaryMeasurement = 13,  // only for auxiliary objects, reusing hidden ones
  AuxiliaryExpression = 14,   // and the same expression
  TickMark = 15,              // and the same tick marks, not reversed
};

}  // namespace vel
