#pragma once
// The predicates and the crossing count that state programs test beside
// the selection counts. Each reads the selection of the sketch given (null:
// none) and the current selection summary; the measuring ones cache their
// answer in the summary until it is recomputed.
#include <cstdint>

namespace vel {

struct GObj;
struct Sketch;

inline constexpr int32_t kStatePredicateCount = 24;

// Predicate p asked by a row of the record (the record picks variants);
// 1 true, 0 false, also for an unknown p.
int32_t EvalStatePredicate(Sketch* sketch, int32_t p, int32_t row, int32_t record);

// How often the two objects cross: 0, 1 or 2. Each is taken as a line when
// it has line geometry (an arc through its chord), otherwise as a circle
// or arc; an object with neither gives 0.
int32_t CountCrossings(const Sketch& sketch, const GObj* first, const GObj* second);
// The same for the first two selected objects.
int32_t CountSelectedCrossings(const Sketch* sketch);

}  // namespace vel
