#pragma once
// The genus table: 90 rows forming the type hierarchy of parent checks,
// selection tests and type names. Genera 0..76 are a tree; 77..89 are
// unions of two alternatives.
#include <array>
#include <cstdint>

namespace vel {

struct GenusDesc {
  int32_t fileCode;
  int32_t parent;      // compound: left alternative
  int32_t nameGenus;   // compound: right alternative
  int32_t pathClass;   // -1 = none
  int32_t figureKind;  // 0 segment, 1 ray, 2 line, 3 round, 4 polygon, 6 other
  int32_t flags;       // bit 0: derived genus
  const char* name;
};

inline constexpr int32_t kGenusCount = 90;
inline constexpr int32_t kFirstCompoundGenus = 77;
inline constexpr int32_t kGenusInvalid = 91;  // unknown genus file code
// Pseudo-genera of the constraint table, resolved at creation.
inline constexpr int32_t kGenusPseudo91 = 91;
inline constexpr int32_t kGenusPseudo92 = 92;
inline constexpr int32_t kGenusPseudo93 = 93;

enum GenusId : int32_t {
  kGenusNone = 0,
  kGenusObject = 1,
  kGenusGeometric = 2,
  kGenusPointLike = 3,
  kGenusPoint = 4,
  kGenusPath = 5,
  kGenusStraight = 7,
  kGenusValue = 28,
  kGenusDistanceValue = 43,
  kGenusAngleValue = 44,
  kGenusScalarValue = 46,
  kGenusParameter = 64,
  kGenusDistanceParameter = 65,
  kGenusAngleParameter = 66,
};

const std::array<GenusDesc, kGenusCount>& GenusTable();
// Row, or null outside 0..89.
const GenusDesc* GetGenus(int32_t genus);

// 1 when g descends from a (or equals it); compound a accepts either side.
int32_t GenusIsA(int32_t g, int32_t a);
// Nearest common ancestor.
int32_t CommonGenus(int32_t a, int32_t b);

}  // namespace vel
