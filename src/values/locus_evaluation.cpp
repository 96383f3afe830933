/*
 * Evaluates loci by moving a driver, recomputing the construction chain behind it and reading off
 * the traced object. A full evaluation collects its state in one SamplingRun: a value driver is
 * stepped here directly, while a point driver is moved by the path's Sample slot, which calls back
 * once per position. Single points go through PointAtValue, which leaves the driver moved, or
 * through SampleAt, which wraps it in a save and a restore. The real objects are moved, so
 * SaveDriver has to come before the first move and RestoreDriver after the last, on failure paths
 * too. Restoring also recomputes the chain, because the objects behind the driver still show the
 * last sample.
 */
#include "values/locus_evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "constructions/locus.h"
#include "constructions/point.h"
#include "constructions/point_trace.h"
#include "engine/geometry/angles.h"
#include "engine/memory/sketch_heap.h"
#include "engine/services/sketch_defaults.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/screen_geometry.h"
#include "engine/sketch/sketch.h"
#include "values/expression_eval.h"
#include "values/function_plot.h"
#include "values/plot_breaks.h"
#include "values/value_object.h"

namespace vel {
namespace {

// A domain value in the units of the defaults.
double DomainValueInUnits(const SketchDefaults& defaults, const GObj* locus, double value) {
  // Angles are converted from radians and distances from pixels, and a plain domain passes through
  // unchanged. With angle unit 1 or 2, a value of pi arrives at the driver as 180; an angle unit
  // outside 0 to 2 gives 0.
  const Locus* l = AsLocus(locus);
  if (l->angleDomain) {
    switch (defaults.angleUnit) {
      case 0:
        return value;
      case 1:
      case 2:  // directed degrees are degrees here too
        return value * kDegreesPerRadian;
      default:
        return 0.0;
    }
  }
  if (l->distanceDomain) return value / PixelsPerLengthUnit(defaults.lengthUnit);
  return value;
}

bool IsNestedLocusRow(ConstraintRow row) {
  switch (static_cast<ConstraintRow>(row)) {
    case ConstraintRow::Locus:
    case ConstraintRow::FunctionPlot:
    case ConstraintRow::ValueLocus:
    case ConstraintRow::TransformPicture:
    case ConstraintRow::TransformLocus:
    case ConstraintRow::ParametricPlot:
    case ConstraintRow::PolarParametricPlot:
      return true;
    default:
      return false;
  }
}

// Loci whose own chain may run through another locus' driver.
bool IsChainedLocusRow(ConstraintRow row) {
  return row == ConstraintRow::Locus || row == ConstraintRow::ValueLocus ||
         row == ConstraintRow::TransformPicture || row == ConstraintRow::TransformPoint ||
         row == ConstraintRow::TransformLocus;
}

bool IsPlotRow(ConstraintRow row) {
  return row == ConstraintRow::FunctionPlot || row == ConstraintRow::ParametricPlot ||
         row == ConstraintRow::PolarParametricPlot;
}

// Compares the resolved objects rather than their references, and a block without entries has no
// parent to find.
bool HasParent(const Sketch& sketch, const GObj* obj, const GObj* parent) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    if (sketch.At(static_cast<ObjRef>(items[i])) == parent) return true;
  }
  return false;
}

bool AnyParentDefined(const Sketch& sketch, const GObj* obj) {
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
  for (uint32_t i = 0; i < count; ++i) {
    const GObj* parent = sketch.At(static_cast<ObjRef>(items[i]));
    if (parent != nullptr && parent->defined) return true;
  }
  return false;
}

// A full recompute holds the screen copies back; the bounds need them now.
void FreshScreenCopies(Sketch& sketch, GObj* obj) {
  // Does nothing unless the object's screen update is held back, so that an ordinary sample pays
  // only for the test.
  if (obj == nullptr || !obj->defined || !ScreenUpdateHeldBack(obj)) return;
  const GObjClass* cls = GetClass(obj->classIndex);
  if (cls != nullptr && cls->RefreshScreenCopies != nullptr) cls->RefreshScreenCopies(sketch, obj);
}

bool IsPoint(const GObj* obj) {
  return obj != nullptr && ClassOf(obj) == ObjectClass::Point;
}

// Sets position and defined flag only. The path parameter stored with a point on a path keeps its
// old value, so code that needs both in step must call FollowParameter afterwards.
void PlaceDriverPoint(GObj* driver, PointD p, int32_t defined) {
  Point* point = AsPoint(driver);
  point->x = p.x;
  point->y = p.y;
  driver->defined = defined;
}

// Whether a locus of the chain (other than the traced object's own
// evaluation) carries the driver inside its chain: then the driver's stored
// path parameter must follow its sampled position.
bool NestedLocusUsesDriver(const Sketch& sketch, const LocusChain& chain) {
  const GObj* driver = chain.Driver();
  for (int32_t i = chain.chainStart; i < chain.Count(); ++i) {
    const GObj* obj = chain.entries[static_cast<size_t>(i)];
    if (!IsChainedLocusRow(RowOf(*obj))) continue;
    // A row that can produce a locus counts only when the object really is one; TransformPoint is
    // the exception because its result is a point.
    if (ClassOf(obj) != ObjectClass::Locus && RowOf(*obj) != ConstraintRow::TransformPoint)
      continue;
    uint32_t count = 0;
    const uint32_t* items = sketch.heap.GetBlockData(obj->parents, &count);
    // The search begins behind the nested locus' own path and driver slots, so being that locus'
    // driver does not count, only standing in its chain.
    for (uint32_t k = static_cast<uint32_t>(LocusChainStart(RowOf(*obj))); k < count; ++k) {
      if (sketch.At(static_cast<ObjRef>(items[k])) == driver) return true;
    }
  }
  return false;
}

// The driver point on its path follows its position.
void FollowParameter(const Sketch& sketch, GObj* driver, const GObj* path) {
  // An undefined driver or path has no meaningful position to derive a parameter from, so the
  // stored one is left alone.
  if (driver->defined && path != nullptr && path->defined)
    Point::UpdateParameterFromPosition(sketch, driver);
}

// A locus whose samples can be written: a buffer, a stride that holds the
// trace kind's sample, a writer and a domain that evaluation can walk.
bool CanWriteSamples(const Locus* locus) {
  if (locus->samples == nullptr || locus->sampleCount <= 0 || locus->traceKind == nullptr ||
      locus->traceKind->beginWriting == nullptr) {
    return false;
  }
  // PlotSample is the layout read back for point traces, so a smaller stride would let one sample
  // run into the next.
  if (locus->TracesPoint() && locus->sampleStride < sizeof(PlotSample)) return false;
  return std::isfinite(locus->domainMin) && std::isfinite(locus->domainMax);
}

// One evaluation's sampling state.
struct SamplingRun {
  Sketch* sketch = nullptr;
  GObj* object = nullptr;  // the locus as an object
  Locus* locus = nullptr;
  const LocusChain* chain = nullptr;
  GObj* traced = nullptr;
  GObj* driver = nullptr;
  GObj* path = nullptr;
  TraceSampleWriter writer = nullptr;
  int32_t written = 0;
  bool followParameter = false;
  bool usesExtent = false;
  DriverState saved;
  ShortRect screen;
  ShortRect extent;

  void Write(double t) {
    if (written >= locus->sampleCount) return;
    // The offset is computed in 64 bits because the index times the stride may exceed 32 bits in a
    // large buffer.
    uint8_t* at = locus->samples + static_cast<int64_t>(written) * locus->sampleStride;
    SetTraceDriverValue(&locus->kindScratch, t);
    writer(traced, at, &locus->kindScratch);
    // The colour takes the last four bytes of the sample's slot and is stored after the writer has
    // run, so the writer cannot overwrite it. It is copied bytewise because the stride need not
    // align it.
    if (locus->perSampleColor) {
      const uint32_t color = traced->color;
      std::memcpy(at + locus->sampleStride - sizeof color, &color, sizeof color);
    }
    // An undefined sample still uses up its slot, which keeps the slots in step with the driver
    // values. It only stays out of the rectangles below.
    ++written;
    if (!traced->defined) return;
    // The rectangles are read right after this call, so held back screen copies have to be brought
    // up to date first.
    FreshScreenCopies(*sketch, traced);
    ShortRect::Union(&screen, traced->screenRect);
    if (usesExtent) ShortRect::Union(&extent, traced->extentRect);
  }

  // Samples the sampler did not produce hold nothing.
  void ClearRest() {
    if (written >= locus->sampleCount) return;
    uint8_t* at = locus->samples + static_cast<int64_t>(written) * locus->sampleStride;
    std::memset(at, 0,
                static_cast<size_t>(locus->sampleCount - written) *
                    static_cast<size_t>(locus->sampleStride));
  }
};

// Called by the path's Sample slot for each position. The order matters: the driver is placed, its
// stored parameter follows if a nested locus needs it, the chain is recomputed up to the traced
// object, and only then is the sample written. Only the point is used, not the tangent behind it.
void SampleOnPath(void* user, double t, const PointD* pointAndTangent, int32_t defined) {
  auto* run = static_cast<SamplingRun*>(user);
  // Write would drop a surplus sample anyway; leaving here also saves recomputing the chain for
  // it.
  if (run->written >= run->locus->sampleCount) return;
  PlaceDriverPoint(run->driver, pointAndTangent[0], defined != 0 && run->path->defined ? 1 : 0);
  if (run->followParameter) FollowParameter(*run->sketch, run->driver, run->path);
  const LocusChain& chain = *run->chain;
  LocusEvaluation::RecomputeChain(*run->sketch, chain.entries.data(), chain.Count(), run->traced,
                                  chain.chainStart);
  run->Write(t);
}

// A defined point with an infinite or NaN coordinate counts as missing, so callers get finite
// coordinates whenever this returns true.
bool TracedPoint(const GObj* traced, PointD* point) {
  if (!IsPoint(traced) || !traced->defined) return false;
  *point = PointD{AsPoint(traced)->x, AsPoint(traced)->y};
  return std::isfinite(point->x) && std::isfinite(point->y);
}

// The point at a driver value, for the break pass of a locus (which runs on
// the calling thread).
bool LocusCurvePoint(void* data, double value, PointD* point) {
  // Leaves the driver at the requested value, which is why Evaluate runs the break pass before it
  // restores the driver.
  const auto* run = static_cast<const SamplingRun*>(data);
  return LocusEvaluation::PointAtValue(*run->sketch, run->object, value, point);
}

// Writes the value in the driver's own units and marks both the value and its object as defined,
// since the value may have been undefined before sampling.
void SetValueDriver(const Sketch& sketch, GObj* locus, GObj* driver, double domainValue) {
  ValueObject* v = AsValueObject(driver);
  v->value = DriverValueForDomain(sketch, locus, domainValue);
  v->valueDefined = 1;
  driver->defined = 1;
}

}  // namespace

int32_t LocusChainStart(ConstraintRow row) {
  return row == ConstraintRow::ValueLocus ? 2 : 3;
}

int32_t LocusDriverIndex(ConstraintRow row) {
  return row == ConstraintRow::ValueLocus ? 1 : 2;
}

// Resolves the block's references into pointers. On failure the entries are empty, so Traced, Last
// and Driver may be used only after this has returned true.
bool LocusChain::Load(const Sketch& sketch, const GObj* locus) {
  entries.clear();
  if (locus == nullptr) return false;
  driverIndex = LocusDriverIndex(RowOf(*locus));
  chainStart = LocusChainStart(RowOf(*locus));
  uint32_t count = 0;
  const uint32_t* items = sketch.heap.GetBlockData(locus->parents, &count);
  // At least one chain object must follow the fixed slots: three entries for a value locus, four
  // for the other rows. This is also what makes the driver and path slots valid to index.
  if (items == nullptr || count < static_cast<uint32_t>(chainStart) + 1) return false;
  entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    GObj* obj = sketch.At(static_cast<ObjRef>(items[i]));
    if (obj == nullptr) {
      entries.clear();
      return false;
    }
    entries.push_back(obj);
  }
  return true;
}

double DriverValueForDomain(const Sketch& sketch, const GObj* locus, double value) {
  return DomainValueInUnits(sketch.defaults, locus, value);
}

// Walks the entries in order, so each object sees parents that were already recomputed. The walk
// stops after the entry that is `last`; if it does not occur, it runs to the end of the block.
void LocusEvaluation::RecomputeChain(const Sketch& sketch, GObj* const* entries, int32_t count,
                                     GObj* last, int32_t firstIndex, bool updateLabels) {
  // The chain's objects are evaluated in the sketch that holds them (a
  // clone's own when sampling a clone). The sketch is const to the lookups
  // of the callers' path slots only: no sketch is ever a const object.
  Sketch& owner = const_cast<Sketch&>(sketch);
  for (int32_t i = std::max(firstIndex, 0); i < count; ++i) {
    GObj* obj = entries[i];
    if (obj == nullptr) continue;
    if (ClassOf(obj) == ObjectClass::Locus && obj != last && IsNestedLocusRow(RowOf(*obj))) {
      // Resampled only for an object further on that reads its samples.
      bool read = false;
      // Looks ahead from the nested locus up to and including `last`. Resampling is costly here
      // because it happens for each outer sample: 100 outer samples over a nested locus of 100
      // would mean 10,000 inner ones.
      for (int32_t j = i + 1; j < count && !read; ++j) {
        GObj* later = entries[j];
        if (later == nullptr) continue;
        const ConstraintDesc* desc = GetConstraint(later->row);
        read = desc != nullptr && (desc->rowFlags & kRowReadsLocusSamples) != 0 &&
               HasParent(sketch, later, obj);
        if (later == last) break;
      }
      if (read) {
        GObj::Recompute(owner, obj, nullptr, updateLabels);
      } else {
        // The nested locus keeps its old samples; only its defined flag is brought up to date for
        // the objects that depend on it.
        obj->defined = AnyParentDefined(sketch, obj) ? 1 : 0;
      }
    } else {
      GObj::Recompute(owner, obj, nullptr, updateLabels);
    }
    if (obj == last) break;
  }
}

// Kind 0 is returned for plots, for a chain that cannot be loaded and for a driver of an
// unexpected class. RestoreDriver then does nothing, so callers can pair the two calls without
// checking.
DriverState LocusEvaluation::SaveDriver(const Sketch& sketch, GObj* locus) {
  DriverState state;
  if (locus == nullptr || IsPlotRow(RowOf(*locus))) return state;
  LocusChain chain;
  if (!chain.Load(sketch, locus)) return state;
  GObj* driver = chain.Driver();
  if (RowOf(*locus) == ConstraintRow::ValueLocus) {
    if (!IsValueObject(driver)) return state;
    ValueObject* v = AsValueObject(driver);
    state.kind = 2;
    state.defined = driver->defined;
    state.value = v->value;
    state.valueDefined = v->valueDefined;
    driver->defined = 1;
    v->valueDefined = 1;
  } else if (IsPoint(driver)) {
    state.kind = 1;
    state.defined = driver->defined;
    state.x = AsPoint(driver)->x;
    state.y = AsPoint(driver)->y;
  }
  return state;
}

// Loads the chain anew and checks that the driver still matches the saved kind before writing to
// it. The final recompute runs through to the last entry, which brings the whole chain back in
// line with the driver.
void LocusEvaluation::RestoreDriver(const Sketch& sketch, GObj* locus, const DriverState& state) {
  if (locus == nullptr || state.kind == 0) return;
  LocusChain chain;
  if (!chain.Load(sketch, locus)) return;
  GObj* driver = chain.Driver();
  if (state.kind == 2 && IsValueObject(driver)) {
    ValueObject* v = AsValueObject(driver);
    v->value = state.value;
    v->valueDefined = state.valueDefined;
    driver->defined = state.defined;
  } else if (state.kind == 1 && IsPoint(driver)) {
    PlaceDriverPoint(driver, PointD{state.x, state.y}, state.defined);
    // The parameter was moved along with the samples, so it is derived again from the restored
    // position. This has to happen before the chain is recomputed, because the nested locus reads
    // it there.
    if (RowOf(*driver) == ConstraintRow::PointOnPath && NestedLocusUsesDriver(sketch, chain)) {
      FollowParameter(sketch, driver, ParentAt(sketch, driver, 0));
    }
  } else {
    return;
  }
  RecomputeChain(sketch, chain.entries.data(), chain.Count(), chain.Last(), chain.chainStart);
}

// Moves the driver to the value, recomputes the chain and reads the traced point. The driver
// generally stays there, so a caller that must leave the sketch unchanged has to save and restore
// around this call, as SampleAt does.
bool LocusEvaluation::PointAtValue(const Sketch& sketch, GObj* locus, double value, PointD* point) {
  if (locus == nullptr || point == nullptr || !std::isfinite(value)) return false;
  if (IsPlotRow(RowOf(*locus))) return FunctionPlot::PointAtValue(sketch, locus, value, point);
  LocusChain chain;
  if (!chain.Load(sketch, locus)) return false;
  GObj* driver = chain.Driver();
  GObj* traced = chain.Traced();
  if (RowOf(*locus) == ConstraintRow::ValueLocus) {
    if (!IsValueObject(driver)) return false;
    SetValueDriver(sketch, locus, driver, value);
    RecomputeChain(sketch, chain.entries.data(), chain.Count(), chain.Last(), chain.chainStart);
    return TracedPoint(traced, point);
  }
  GObj* path = chain.Path();
  const PathClass* row = PathClassOf(path);
  if (!IsPoint(driver) || row == nullptr || row->PointAtParameter == nullptr) return false;
  const PointD before{AsPoint(driver)->x, AsPoint(driver)->y};
  const int32_t beforeDefined = driver->defined;
  PointD p{};
  int32_t defined = 0;
  row->PointAtParameter(sketch, path, value, &p, &defined);
  // The driver exists only when both the path and the point at this value do.
  PlaceDriverPoint(driver, p, defined != 0 && path->defined ? 1 : 0);
  // A point on this path stores the value as its parameter for the time
  // of the evaluation.
  uint32_t saved[4] = {};
  // Stays null unless the parameter block was really overwritten, so it also tells the code below
  // whether there is anything to put back.
  uint32_t* stored = nullptr;
  const bool onPath =
      RowOf(*driver) == ConstraintRow::PointOnPath && ParentAt(sketch, driver, 0) == path;
  // The saved copy holds four words, so a path class with a larger parameter block is left without
  // the temporary parameter.
  if (onPath && row->EncodeParameter != nullptr && row->paramBlockWords <= 4) {
    uint32_t words = 0;
    stored = sketch.heap.GetBlockData(driver->params, &words);
    if (stored != nullptr && words >= static_cast<uint32_t>(row->paramBlockWords)) {
      std::memcpy(saved, stored, sizeof(uint32_t) * static_cast<size_t>(row->paramBlockWords));
      row->EncodeParameter(sketch, path, value, stored);
    } else {
      stored = nullptr;
    }
  }
  RecomputeChain(sketch, chain.entries.data(), chain.Count(), chain.Last(), chain.chainStart);
  // The result is read before the driver may be put back below, because that recompute moves the
  // traced point away again.
  const bool found = TracedPoint(traced, point);
  if (stored != nullptr) {
    std::memcpy(stored, saved, sizeof(uint32_t) * static_cast<size_t>(row->paramBlockWords));
  }
  // A locus path whose own chain runs through the driver gets it back.
  if (ClassOf(path) == ObjectClass::Locus && HasParent(sketch, path, driver)) {
    PlaceDriverPoint(driver, before, beforeDefined);
    RecomputeChain(sketch, chain.entries.data(), chain.Count(), chain.Last(), chain.chainStart);
  }
  return found;
}

// Maps u linearly onto the domain: for a domain from 2 to 10, u = 0.25 evaluates the value 4. A u
// outside 0 to 1 is not clamped and lands outside the domain.
bool LocusEvaluation::SampleAt(const Sketch& sketch, GObj* locus, double u, PointD* point) {
  if (locus == nullptr || ClassOf(locus) != ObjectClass::Locus) return false;
  const Locus* l = AsLocus(locus);
  const double value = l->domainMin + u * (l->domainMax - l->domainMin);
  // Plots have no driver state to save, as SaveDriver would return kind 0 for them.
  if (IsPlotRow(RowOf(*locus))) return PointAtValue(sketch, locus, value, point);
  const DriverState saved = SaveDriver(sketch, locus);
  const bool found = PointAtValue(sketch, locus, value, point);
  RestoreDriver(sketch, locus, saved);
  return found;
}

// Checks everything it needs before the driver is touched, so the early exits only have to mark
// the locus undefined. Once the driver is saved, each way out must pass through RestoreDriver.
int32_t LocusEvaluation::Evaluate(Sketch& sketch, GObj* obj, GObj** /*parents*/) {
  Locus* locus = AsLocus(obj);
  LocusChain chain;
  if (!chain.Load(sketch, obj) || !CanWriteSamples(locus)) {
    obj->defined = 0;
    return 1;
  }
  GObj* traced = chain.Traced();
  GObj* driver = chain.Driver();
  GObj* path = chain.Path();
  const bool valueDriven = RowOf(*obj) == ConstraintRow::ValueLocus;
  const PathClass* pathRow = valueDriven ? nullptr : PathClassOf(path);
  // A value locus needs a value object as its driver. The other rows need a point, and a path
  // class that can generate positions.
  if (valueDriven ? !IsValueObject(driver)
                  : (!IsPoint(driver) || pathRow == nullptr || pathRow->Sample == nullptr)) {
    obj->defined = 0;
    return 1;
  }
  if (!valueDriven && !path->defined) {
    obj->defined = 0;
    return 1;
  }

  SamplingRun run;
  run.sketch = &sketch;
  run.object = obj;
  run.locus = locus;
  run.chain = &chain;
  run.traced = traced;
  run.driver = driver;
  run.path = path;
  const GObjClass* tracedClass = GetClass(traced->classIndex);
  run.usesExtent = tracedClass != nullptr && tracedClass->usesExtentRect != 0;

  const DriverState saved = SaveDriver(sketch, obj);
  // The copy in the run lets PutBackSamplerDriver find the unmoved driver when the path is itself
  // a locus and has to evaluate its own chain in the middle of this sampling.
  run.saved = saved;
  if (!valueDriven) {
    const bool onThisPath =
        RowOf(*driver) == ConstraintRow::PointOnPath && ParentAt(sketch, driver, 0) == path;
    // An end that runs to infinity reaches out to wherever the driver is.
    if (driver->defined && onThisPath &&
        (locus->domainMode == kDomainStartOnly || locus->domainMode == kDomainUnbounded) &&
        pathRow->NearestPoint != nullptr) {
      double t = 0.0;
      PointD nearest{};
      pathRow->NearestPoint(sketch, path, PointD{AsPoint(driver)->x, AsPoint(driver)->y}, &nearest,
                            &t, nullptr);
      if (std::isfinite(t)) {
        // The widened bound is stored in the locus, so it outlasts this evaluation: with a domain
        // of 0 to 1 and the driver at 3, domainMax becomes 3. This must precede the sampling,
        // which takes its range from these fields.
        if (t < locus->domainMin) {
          locus->domainMin = t;
        } else if (t > locus->domainMax) {
          locus->domainMax = t;
        }
      }
    }
    run.followParameter =
        RowOf(*driver) == ConstraintRow::PointOnPath && NestedLocusUsesDriver(sketch, chain);
  }

  // The trace kind picks the writer for this traced object and prepares the scratch data that the
  // writer and finishWriting share.
  run.writer = locus->traceKind->beginWriting(traced, kTraceForLocus, &locus->kindScratch,
                                              locus->sampleCount);
  if (run.writer == nullptr) {
    RestoreDriver(sketch, obj, saved);
    obj->defined = 0;
    return 1;
  }
  if (valueDriven) {
    const int32_t n = locus->sampleCount;
    // Both ends are sampled: five samples over 0 to 8 have a step of 2. A single sample would
    // divide by zero, so its step is 0.
    const double step = n > 1 ? (locus->domainMax - locus->domainMin) / (n - 1) : 0.0;
    for (int32_t i = 0; i < n; ++i) {
      // The last sample takes the upper bound itself, so rounding in the step cannot miss it. With
      // one sample, that sample is the upper bound.
      const double v = i == n - 1 ? locus->domainMax : locus->domainMin + i * step;
      SetValueDriver(sketch, obj, driver, v);
      RecomputeChain(sketch, chain.entries.data(), chain.Count(), traced, chain.chainStart);
      run.Write(v);
    }
  } else {
    pathRow->Sample(sketch, path, locus->sampleCount, locus->domainMin, locus->domainMax,
                    &SampleOnPath, &run);
  }
  // Must run even if the sampler delivered fewer positions than asked for; otherwise samples of an
  // earlier evaluation would remain at the end of the buffer.
  run.ClearRest();

  // The break pass evaluates further points through the moved driver and is handed the screen
  // bounds, so it comes after sampling but before the driver is restored and the rectangles are
  // stored.
  if (locus->TracesPoint()) {
    CurveSource source;
    source.pointAt = &LocusCurvePoint;
    source.data = &run;
    MarkPlotBreaks(obj, source, &run.screen);
  }
  if (locus->traceKind->finishWriting != nullptr) {
    locus->traceKind->finishWriting(traced, &locus->kindScratch);
  }
  // Traced classes without an extent of their own use the screen bounds, copied only now that the
  // break pass is done with them.
  if (!run.usesExtent) run.extent = run.screen;
  RestoreDriver(sketch, obj, saved);
  obj->screenRect = run.screen;
  obj->extentRect = run.extent;
  // Undefined samples add nothing to the screen bounds, so a locus whose bounds stay empty does
  // not exist.
  obj->defined = run.screen.IsEmpty() ? 0 : 1;
  return obj->defined ? 0 : 1;
}

// Recognizes the sampler by its function address, which is what permits treating the untyped
// pointer as a SamplingRun. The chain behind the driver is not recomputed here; the next
// SampleOnPath call places the driver again and does so.
bool LocusEvaluation::PutBackSamplerDriver(PathSampleCallback callback, void* user) {
  if (callback != &SampleOnPath || user == nullptr) return false;
  const auto* run = static_cast<const SamplingRun*>(user);
  if (run->saved.kind != 1 || !IsPoint(run->driver)) return false;
  PlaceDriverPoint(run->driver, PointD{run->saved.x, run->saved.y}, run->saved.defined);
  return true;
}

// The return value can be dropped because the locus' defined flag carries the same result.
void LocusEvaluation::EvaluateRow(Sketch& sketch, GObj* locus, GObj** parents) {
  Evaluate(sketch, locus, parents);
}

// Puts the driver where the carried point is, recomputes the chain and takes the traced point's
// position as the image. Then the driver goes back and the chain is recomputed a second time, so
// that the mapping's own objects do not stay at the image.
void TransformPoint::Evaluate(Sketch& sketch, GObj* obj, GObj** parents) {
  const int32_t count = ParentCount(sketch, obj);
  // Three fixed slots and at least one chain object are needed.
  if (count < 4 || parents == nullptr || !IsPoint(obj)) {
    obj->defined = 0;
    return;
  }
  GObj* traced = parents[0];
  GObj* carried = parents[1];
  GObj* driver = parents[2];
  if (!IsPoint(traced) || !IsPoint(carried) || !IsPoint(driver) || !carried->defined) {
    obj->defined = 0;
    return;
  }
  const PointD saved{AsPoint(driver)->x, AsPoint(driver)->y};
  const int32_t savedDefined = driver->defined;
  PlaceDriverPoint(driver, PointD{AsPoint(carried)->x, AsPoint(carried)->y}, 1);
  LocusEvaluation::RecomputeChain(sketch, parents, count, traced, 3);
  PointD image{};
  if (TracedPoint(traced, &image)) {
    AsPoint(obj)->x = image.x;
    AsPoint(obj)->y = image.y;
    obj->defined = 1;
    Point::UpdateScreenPosition(obj);
  } else {
    obj->defined = 0;
  }
  // Done whether or not an image was found, since the driver has been moved in both cases.
  PlaceDriverPoint(driver, saved, savedDefined);
  LocusEvaluation::RecomputeChain(sketch, parents, count, traced, 3);
}

}  // namespace vel
