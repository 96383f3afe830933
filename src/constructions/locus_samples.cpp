// Changing the sample count of a locus or plot: a new buffer from the trace
// kind, the old one freed, the locus (and, where a dependent reads its
// samples, its dependents) recomputed.
#include <cstdint>

#include "constructions/locus_setup.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"

namespace vel {
namespace {

// Resizes the sample buffer of a locus and recomputes what depends on it. Scaling turns the
// current count into a bounded new one, clamping applies the limits, and both end in
// LocusSetSampleCount, which swaps the buffer. The replacement is obtained before the old buffer
// is freed, so a failed allocation leaves the locus as it was.
constexpr double kScaleUp = 1.33;
constexpr double kScaleDown = 0.75;

// Whether a dependent reads the locus' samples (a sampled intersection).
bool SomeDependentReadsSamples(const Sketch& sketch, const GObj* obj) {
  uint32_t count = 0;
  sketch.heap.GetBlockData(obj->dependents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* d = sketch.At(
        static_cast<ObjRef>(sketch.heap.GetPointerAt(obj->dependents, static_cast<int32_t>(i))));
    const ConstraintDesc* desc = d != nullptr ? GetConstraint(d->row) : nullptr;
    if (desc != nullptr && (desc->rowFlags & kRowReadsLocusSamples) != 0) return true;
  }
  return false;
}

}  // namespace

bool LocusSetSampleCount(Sketch& sketch, GObj* obj, int32_t count) {
  if (!IsLocus(obj) || count <= 0) return false;
  Locus* l = AsLocus(obj);
  if (count == l->sampleCount && l->samples != nullptr) return true;
  const TraceKind* kind = l->traceKind;
  const auto allocate =
      kind != nullptr && kind->allocate != nullptr ? kind->allocate : &AllocateTraceSamples;
  const auto release =
      kind != nullptr && kind->freeBuffer != nullptr ? kind->freeBuffer : &FreeTraceSamples;
  uint8_t* fresh = allocate(l->sampleStride, count);
  if (fresh == nullptr) return false;
  // The release gets the count the old buffer was made with, so it must run before sampleCount
  // changes.
  if (l->samples != nullptr) release(l->samples, l->sampleStride, l->sampleCount);
  // Marks the old area while the object still holds it; the call after the recompute marks the new
  // one.
  if (obj->defined) InvalidateObject(sketch, obj);
  l->samples = fresh;
  l->sampleCount = count;
  if (SomeDependentReadsSamples(sketch, obj)) {
    GObj::RecomputeDependents(sketch, obj);
  } else {
    GObj::RecomputeAndInvalidate(sketch, obj);
  }
  InvalidateObject(sketch, obj);
  return true;
}

bool LocusSetSampleCountClamped(Sketch& sketch, GObj* obj, int32_t count) {
  return LocusSetSampleCount(sketch, obj, ClampLocusSampleCount(obj, count));
}

bool LocusScaleSampleCount(Sketch& sketch, GObj* obj, bool up) {
  if (!IsLocus(obj)) return false;
  const double scaled = AsLocus(obj)->sampleCount * (up ? kScaleUp : kScaleDown);
  // Bounds the double before the cast, since converting an out-of-range value is undefined. From
  // 30 samples, up gives 39.9, cut to 39, and down gives 22.5, cut to 22.
  const double bounded = scaled < 1.0 ? 1.0 : (scaled > 2147483647.0 ? 2147483647.0 : scaled);
  return LocusSetSampleCountClamped(sketch, obj, static_cast<int32_t>(bounded));
}

}  // namespace vel
