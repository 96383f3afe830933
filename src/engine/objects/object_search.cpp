#include "engine/objects/object_search.h"

#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Whether the candidate takes the best's place.
bool Better(const ObjectSearchOps& ops, void* context, GObj* reference, GObj* candidate,
            int32_t score, GObj* best, int32_t bestScore) {
  if (best == nullptr || score < bestScore) return true;
  return score == bestScore && ops.tieBreak != nullptr &&
         ops.tieBreak(reference, candidate, best, context) != 0;
}

}  // namespace

void FindObjectsByScore(Sketch& sketch, const ObjectSearchOps& ops, void* context, int32_t mode,
                        GObj** object) {
  if (object == nullptr) return;
  GObj* const in = *object;
  *object = nullptr;
  if (ops.filter == nullptr || ops.score == nullptr) return;
  // Two fresh stamps: marks of earlier searches never need clearing.
  const uint32_t candidate = sketch.passCounter + 1;
  const uint32_t finished = sketch.passCounter + 2;
  sketch.passCounter += 2;

  GObj* best = nullptr;
  int32_t bestScore = 0;
  int32_t remaining = 0;
  for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
    if (ops.filter(obj, context) == 0) {
      obj->generation = finished;
      continue;
    }
    obj->generation = candidate;
    ++remaining;
    const int32_t score = ops.score(nullptr, obj, context);
    if (Better(ops, context, nullptr, obj, score, best, bestScore)) {
      best = obj;
      bestScore = score;
    }
  }
  if (mode != kSearchNext || best == nullptr) {
    *object = best;
    return;
  }

  best->generation = finished;
  --remaining;
  GObj* previous = best;
  while (remaining > 0) {
    GObj* chosen = nullptr;
    int32_t chosenScore = 0;
    for (GObj* obj = sketch.At(sketch.firstObject); obj != nullptr; obj = sketch.At(obj->next)) {
      if (obj->generation != candidate) continue;
      const int32_t score = ops.score(previous, obj, context);
      if (Better(ops, context, previous, obj, score, chosen, chosenScore)) {
        chosen = obj;
        chosenScore = score;
      }
    }
    // Every candidate is still linked, so one is met; a filter that
    // unlinked objects would end the order here.
    if (chosen == nullptr) break;
    chosen->generation = finished;
    --remaining;
    if (previous == in) {
      *object = chosen;
      return;
    }
    previous = chosen;
  }
  // The in object was the last of the order, or never met: wrap around.
  *object = best;
}

}  // namespace vel
