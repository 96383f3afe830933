#pragma once
// The cursor shown for each cursor kind (0..36) the interaction code sets.
#include <QCursor>
#include <cstdint>

namespace vel {

inline constexpr int32_t kCursorKindCount = 37;

// The program's cursor picture for a kind: a resource number, or one of the
// negative system cursors below; kinds out of range give the arrow.
inline constexpr int32_t kSystemArrow = -1;
inline constexpr int32_t kSystemIBeam = -2;
inline constexpr int32_t kSystemSizeWE = -3;
inline constexpr int32_t kSystemSizeNS = -4;
int32_t CursorResourceForKind(int32_t kind);

QCursor CursorForKind(int32_t kind);

}  // namespace vel
