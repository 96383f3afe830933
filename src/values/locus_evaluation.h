#pragma once
// Evaluation of loci: the driver is moved over its domain (along its path,
// or through the values of a value object), the construction chain between
// driver and traced object is recomputed for every sample, and the traced
// object's geometry is stored through its trace kind. Everything runs on
// the calling thread, on the real driver and chain, and leaves them in
// their unmoved state.
//
// A locus' parents block: the traced object; for rows Locus, TransformPicture,
// TransformPoint and TransformLocus the path (or the object carried) and the
// driver point; for row ValueLocus the
// driver value; then the chain in sketch order, ending with the traced
// object again.
#include <cstdint>
#include <vector>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/path_class.h"

namespace vel {

struct Sketch;

// Where the chain starts in a parents block (2 for value loci, else 3).
int32_t LocusChainStart(ConstraintRow row);
// Where the driver stands (1 for value loci, else 2).
int32_t LocusDriverIndex(ConstraintRow row);

// The objects of a locus' parents block, read once.
struct LocusChain {
  std::vector<GObj*> entries;
  int32_t driverIndex = 2;
  int32_t chainStart = 3;

  // False when the block is too short or names a missing object of the
  // sketch.
  bool Load(const Sketch& sketch, const GObj* locus);
  GObj* Traced() const { return entries.front(); }
  GObj* Last() const { return entries.back(); }
  GObj* Driver() const { return entries[static_cast<size_t>(driverIndex)]; }
  // The driver's path, or the object a TransformPoint or TransformLocus locus carries; null for
  // value loci.
  GObj* Path() const { return driverIndex == 2 ? entries[1] : nullptr; }
  int32_t Count() const { return static_cast<int32_t>(entries.size()); }
};

// What evaluating a locus changes of its driver, and puts back.
struct DriverState {
  int32_t kind = 0;  // 0 none, 1 a point, 2 a value object
  int32_t defined = 0;
  double x = 0.0;
  double y = 0.0;
  double value = 0.0;
  int32_t valueDefined = 0;
};

struct LocusEvaluation {
  // Recomputes the entries from firstIndex on until `last` has been
  // handled. A nested locus (rows Locus, FunctionPlot, ValueLocus,
  // TransformPicture, TransformLocus and the parametric plots) before
  // `last` is resampled only when a later entry reads its samples (row flag
  // 0x80000 with it as a parent); otherwise it is only marked defined when
  // one of its parents is.
  // The sketch holds the entries' parents blocks (for clones too); on
  // worker threads it is only read.
  static void RecomputeChain(const Sketch& sketch, GObj* const* entries, int32_t count, GObj* last,
                             int32_t firstIndex, bool updateLabels = false);

  // The evaluator of rows Locus, ValueLocus and TransformLocus: 0 when the locus exists, 1 when
  // not; sets GObj::defined.
  static int32_t Evaluate(Sketch& sketch, GObj* locus, GObj** parents);
  static void EvaluateRow(Sketch& sketch, GObj* locus, GObj** parents);

  // The traced point for one driver value (domain units), or for a
  // function plot the plotted point at the value. The driver is left at
  // the sample. False when the point does not exist there.
  static bool PointAtValue(const Sketch& sketch, GObj* locus, double value, PointD* point);
  // u in [0, 1] stands for min + u (max - min); the driver is saved and put
  // back, and its chain recomputed.
  static bool SampleAt(const Sketch& sketch, GObj* locus, double u, PointD* point);

  // The driver's state, and putting it back (with the chain recomputed).
  // Saving a value driver also marks it defined for the evaluations that
  // follow.
  static DriverState SaveDriver(const Sketch& sketch, GObj* locus);
  static void RestoreDriver(const Sketch& sketch, GObj* locus, const DriverState& state);

  // When the callback is the sampler a locus hands its driver's path (the
  // path being a locus itself), puts that outer driver back where it was
  // before its evaluation; false for any other callback.
  static bool PutBackSamplerDriver(PathSampleCallback callback, void* user);
};

// Row TransformPoint: a point carried through a point mapping (parents: the traced
// point, the point to carry, the driver, the chain).
struct TransformPoint {
  static void Evaluate(Sketch& sketch, GObj* point, GObj** parents);
};

// The angle or distance conversion of a value locus: a domain value as its
// driver receives it.
double DriverValueForDomain(const Sketch& sketch, const GObj* locus, double value);

}  // namespace vel
