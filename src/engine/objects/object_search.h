#pragma once
// A generic search over a sketch's objects: the caller gives a
// filter, a score (smaller is better) and a tie-break; the search returns
// the best candidate, or the candidate that follows a given one in the
// greedy nearest-next order (each step takes the best-scoring candidate
// measured from the previous one). Keyboard navigation walks objects and
// parameters with it.
#include <cstdint>

#include "engine/sketch/gobj.h"

namespace vel {

struct ObjectSearchOps {
  // Nonzero when the object takes part.
  int32_t (*filter)(GObj* candidate, void* context) = nullptr;
  // Signed score, smaller is better; reference null for the first choice.
  int32_t (*score)(GObj* reference, GObj* candidate, void* context) = nullptr;
  // Nonzero when the candidate replaces the current best at an equal score;
  // null: the earlier object in the list keeps its place.
  int32_t (*tieBreak)(GObj* reference, GObj* candidate, GObj* best, void* context) = nullptr;
};

enum ObjectSearchMode : int32_t {
  kSearchBest = 0,  // the best candidate
  kSearchNext = 1,  // the candidate after *object in the order, wrapping to the first
};

// Writes the result to *object (null when no object passes the filter).
// Uses the sketch's pass counter and the objects' pass stamps.
void FindObjectsByScore(Sketch& sketch, const ObjectSearchOps& ops, void* context, int32_t mode,
                        GObj** object);

}  // namespace vel
