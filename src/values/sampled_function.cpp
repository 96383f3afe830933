/*
 * Turns the top edge of a picture into a table of heights and reads values from it. Update does
 * the expensive part: it compares the parents' recompute counters with those kept in the record,
 * and on a difference samples through the hook, converts screen pixels to system units, smooths
 * and marks the function defined or not. Evaluate works from the finished table alone. Changing
 * the smoothing zeroes the kept counters, so the table is rebuilt by a later Update and not on the
 * spot.
 */
#include "values/sampled_function.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "constructions/coord_system.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "values/calculation.h"

namespace vel {
namespace {

constexpr uint32_t kSmoothingMask = 7;
// Passes are level * count / 56 in whole numbers: level 3 with 512 samples gives 1536 / 56 = 27,
// level 1 with fewer than 56 samples gives none.
constexpr int32_t kSmoothingDivisor = 56;

SampledFunction* RecordOf(GObj* function) {
  return &AsCalculation(function)->sampled;
}

bool IsHeightFunction(const GObj* function) {
  return function != nullptr && ClassOf(function) == ObjectClass::Calculation &&
         RowOf(*function) == ConstraintRow::HeightFunction;
}

// The level sits in the low three bits of the first parameter word; without a parameter block it
// reads as 0.
int32_t SmoothingLevel(const Sketch& sketch, const GObj* function) {
  uint32_t n = 0;
  const uint32_t* words = sketch.heap.GetBlockData(function->params, &n);
  return words != nullptr && n > 0 ? static_cast<int32_t>(words[0] & kSmoothingMask) : 0;
}

// The reader writes straight into the record's buffers, so both must exist with `capacity`
// entries. On failure they may be partly overwritten while the old count still stands; the caller
// has to clear it.
bool Sample(const Sketch& sketch, const GObj* picture, SampledFunction* r) {
  const InkProfileReader reader = sketch.modules.Hooks<InkProfileReaderHook>().Get().read;
  if (reader == nullptr || picture == nullptr) return false;
  InkProfile profile;
  profile.y = r->values;
  profile.defined = r->defined;
  if (!reader(picture, r->capacity, &profile)) return false;
  // Later loops index the buffers by this count, so one outside the capacity is refused.
  if (profile.count < 0 || profile.count > r->capacity) return false;
  r->count = profile.count;
  r->firstX = profile.firstX;
  r->step = profile.step;
  r->lastX = r->firstX + (r->count - 1) * r->step;
  return true;
}

}  // namespace

// Pointers already in the record are overwritten, not freed, so a record that owns buffers goes
// through Free first.
void SampledFunction::Init(SampledFunction* record) {
  *record = SampledFunction{};
}

// Can be repeated, as the pointers are cleared. The kept counters stay, yet the next Update still
// samples because it finds the buffers missing.
void SampledFunction::Free(SampledFunction* record) {
  if (record == nullptr) return;
  std::free(record->spare);
  std::free(record->values);
  std::free(record->defined);
  record->spare = nullptr;
  record->values = nullptr;
  record->defined = nullptr;
  record->capacity = 0;
  record->count = 0;
  record->step = 0.0;
}

void SampledFunction::Update(Sketch& sketch, GObj* function, GObj** parents) {
  Calculation::BuildValueTemplate(sketch, function, parents);
  SampledFunction* r = RecordOf(function);
  GObj* picture = parents != nullptr ? parents[0] : nullptr;
  GObj* system = parents != nullptr ? parents[1] : nullptr;
  const uint32_t pictureGeneration = picture != nullptr ? picture->recomputeCount : 0;
  const uint32_t systemGeneration = system != nullptr ? system->recomputeCount : 0;
  bool stale = pictureGeneration != r->pictureGeneration || systemGeneration != r->systemGeneration;
  bool missing = false;
  if (r->values == nullptr) {
    if (r->capacity == 0) r->capacity = kSampledFunctionCapacity;
    r->values = static_cast<double*>(std::calloc(static_cast<size_t>(r->capacity), sizeof(double)));
    missing = true;
  }
  if (r->defined == nullptr) {
    r->defined =
        static_cast<int32_t*>(std::calloc(static_cast<size_t>(r->capacity), sizeof(int32_t)));
    missing = true;
  }
  // New buffers hold only zeros, so they force sampling even when both counters match.
  if (!missing && !stale) return;
  if (r->values == nullptr || r->defined == nullptr) {
    // Both buffers are needed; the next update tries again.
    function->defined = 0;
    r->pictureGeneration = 0;
    r->systemGeneration = 0;
    return;
  }
  bool ok = Sample(sketch, picture, r);
  if (ok) {
    if (!IsCoordSystem(system)) {
      ok = false;
    } else {
      const CoordSystem* cs = AsCoordSystem(system);
      const double ox = cs->origin.x;
      const double oy = cs->origin.y;
      const double sx = cs->unitX;
      const double sy = cs->unitY;
      // Screen y grows downwards, hence the minus sign below. With origin y 200 and unit 50, a top
      // edge at y 100 becomes -(100 - 200) / 50 = 2. The step is a distance, so it is scaled but
      // not shifted.
      r->firstX = (r->firstX - ox) / sx;
      r->lastX = (r->lastX - ox) / sx;
      r->step = r->step / sx;
      for (int32_t i = 0; i < r->count; ++i) {
        if (r->defined[i] != 0) r->values[i] = -(r->values[i] - oy) / sy;
      }
    }
  }
  // A count of 0 makes Evaluate refuse each x, whatever the buffers still hold.
  if (!ok) r->count = 0;
  const int32_t level = SmoothingLevel(sketch, function);
  if (ok && level != 0) Smooth(r, level * r->count / kSmoothingDivisor);
  // Stored after a failed sampling too, so the failure is not retried until a parent is recomputed
  // or the smoothing changes.
  r->pictureGeneration = pictureGeneration;
  r->systemGeneration = systemGeneration;
  function->defined = ok ? 1 : 0;
}

bool SampledFunction::Evaluate(const SampledFunction* r, double x, double* value) {
  if (r == nullptr || value == nullptr || r->values == nullptr || r->defined == nullptr) {
    return false;
  }
  // A zero or broken step gives no index at all, not a NaN one.
  if (!(std::isfinite(r->step) && r->step != 0.0) || r->count <= 0) return false;
  const double u = (x - r->firstX) / r->step;
  // Tested before the cast, since converting a NaN or a value outside the int32_t range is
  // undefined.
  if (!std::isfinite(u) || u <= -1.0 || u >= static_cast<double>(r->count) + 1.0) return false;
  int32_t i = static_cast<int32_t>(std::trunc(u));
  // Up to one step beyond either end the outermost sample is used: with 5 samples, u = 5.4 reads
  // v[4], and u = -0.4 truncates to index 0.
  if (i == r->count) i = r->count - 1;
  if (i < 0 || i >= r->count || r->defined[i] == 0) return false;
  const double f = u - i;
  const double* v = r->values;
  // Sample i has its centre at u = i + 0.5. So u = 3.25 lies three quarters of the way from v[2]
  // to v[3], and u = 3.75 one quarter from v[3] to v[4]. Beside a gap or an end the value stays
  // flat at v[i].
  if (f < 0.5 && i > 0 && r->defined[i - 1] != 0) {
    *value = v[i - 1] + (v[i] - v[i - 1]) * (f + 0.5);
  } else if (f >= 0.5 && i + 1 < r->count && r->defined[i + 1] != 0) {
    *value = v[i] + (v[i + 1] - v[i]) * (f - 0.5);
  } else {
    *value = v[i];
  }
  return true;
}

void SampledFunction::Smooth(SampledFunction* r, int32_t passes) {
  if (r == nullptr || r->values == nullptr || r->defined == nullptr || r->count < 3) return;
  std::vector<double> before(static_cast<size_t>(r->count));
  for (int32_t pass = 0; pass < passes; ++pass) {
    // Each pass reads a copy, or a sample would be mixed with a left neighbour already smoothed in
    // the same pass.
    before.assign(r->values, r->values + r->count);
    for (int32_t i = 1; i + 1 < r->count; ++i) {
      // Samples at a gap keep their value, as do the first and last, so no height from an
      // undefined entry leaks in.
      if (r->defined[i - 1] == 0 || r->defined[i] == 0 || r->defined[i + 1] == 0) continue;
      const double a = before[static_cast<size_t>(i - 1)];
      const double b = before[static_cast<size_t>(i)];
      const double c = before[static_cast<size_t>(i + 1)];
      // The weights sum to 1.5, so level stretches keep their height; 0, 3, 0 gives 2 in the
      // middle.
      r->values[i] = (0.25 * a + b + 0.25 * c) / 1.5;
    }
  }
}

bool SampledFunction::GetSmoothing(const Sketch& sketch, const GObj* function, int32_t* level) {
  if (!IsHeightFunction(function)) return false;
  if (level != nullptr) *level = SmoothingLevel(sketch, function);
  return true;
}

bool SampledFunction::SetSmoothing(Sketch& sketch, int32_t level, GObj* function) {
  if (!IsHeightFunction(function)) return false;
  // Only three bits count: 9 is taken as 1.
  level &= static_cast<int32_t>(kSmoothingMask);
  if (level == SmoothingLevel(sketch, function)) return false;
  uint32_t n = 0;
  uint32_t* words = sketch.heap.GetBlockData(function->params, &n);
  if (words == nullptr || n == 0) {
    if (sketch.heap.AppendPointer(&function->params, static_cast<uint32_t>(level)) == 0) {
      return false;
    }
  } else {
    // The other bits of the word are kept: 0x15 with level 2 becomes 0x12.
    words[0] = (words[0] & ~kSmoothingMask) | static_cast<uint32_t>(level);
  }
  SampledFunction* r = RecordOf(function);
  r->pictureGeneration = 0;
  r->systemGeneration = 0;
  return true;
}

void InstallSampledFunctions(Modules& modules) {
  MutableConstraint(ConstraintRow::HeightFunction)->Evaluate = &SampledFunction::Update;
  modules.Hooks<SampledFunctionSourceHook>().Install({[](const GObj* obj, double x, double* value) {
    // The class is tested before the cast. A calculation without sample buffers passes it and is
    // then refused by Evaluate.
    return ClassOf(obj) == ObjectClass::Calculation &&
           SampledFunction::Evaluate(&AsCalculation(obj)->sampled, x, value);
  }});
}

}  // namespace vel
