#pragma once
// The kinds of formatted-text nodes. The numbers index the node type table
// and the template letters map onto them; keep them as they stand.
#include <cstdint>

#include "engine/base/catalogue.h"

namespace vel {

enum class TextNodeKind : int32_t {
  Row = 0,
  Paragraph = 1,
  Parens = 2,
  SquareBrackets = 3,
  Braces = 4,
  Bars = 5,
  Radical = 6,
  Run = 7,
  Fraction = 8,
  Style = 9,
  Superscript = 10,
  Symbol = 11,
  Subscript = 12,
  Empty = 13,
  Key = 14,
  Choice = 15,
  Extension = 16,
  Custom = 17,
};
inline constexpr int32_t kTextNodeKindCount = 18;

}  // namespace vel
