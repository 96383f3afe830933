#pragma once
// The genus table: 90 rows forming the type hierarchy of parent checks,
// selection tests and type names. Genera 0..76 are a tree; 77..89 are
// unions of two alternatives.
#include <array>
#include <cstdint>

#include "engine/base/genus.h"

namespace vel {

struct GenusDesc {
  int32_t fileCode;
  int32_t parent;      // compound: left alternative
  int32_t nameGenus;   // compound: right alternative
  int32_t pathClass;   // -1 = none
  int32_t figureKind;  // 0 segment, 1 ray, 2 line, 3 round, 4 polygon, 6 other
  int32_t flags;       // kGenusDerived
  const char* name;
};

// GenusDesc::flags: a special case of its parent that creation replaces by
// the parent where a constraint row asks for its first parent's genus.
inline constexpr int32_t kGenusDerived = 1;

const std::array<GenusDesc, kGenusCount>& GenusTable();
// Row, or null outside 0..89.
const GenusDesc* GetGenus(int32_t genus);
inline const GenusDesc* GetGenus(Genus genus) {
  return GetGenus(ToIndex(genus));
}

// 1 when g descends from a (or equals it); compound a accepts either side.
int32_t GenusIsA(int32_t g, int32_t a);
inline int32_t GenusIsA(int32_t g, Genus a) {
  return GenusIsA(g, ToIndex(a));
}
inline int32_t GenusIsA(Genus g, Genus a) {
  return GenusIsA(ToIndex(g), ToIndex(a));
}
// Nearest common ancestor.
int32_t CommonGenus(int32_t a, int32_t b);

}  // namespace vel
