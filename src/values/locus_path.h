#pragma once
// A locus or plot that traces a point is itself a path (row 6 of the path
// table): its parameter u in [0, 1] stands for the driver value
// min + u (max - min). Points ride on it, it is measured along, sampled and
// intersected. Positions are evaluated afresh through the locus' chain;
// the stored samples serve the nearest point, the lengths and the
// intersections.
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/geometry/general_intersection.h"
#include "engine/sketch/gobj.h"

namespace vel {

class Modules;

struct Sketch;

// One joined segment of a locus' samples: the numbers of its two samples,
// their points and their driver values (the closing segment of a closed
// locus has the second value one domain length on).
struct LocusSegment {
  int32_t first = 0;
  int32_t second = 0;
  PointD a;
  PointD b;
  double ta = 0.0;
  double tb = 0.0;
};
using LocusSegmentFn = void (*)(void* user, const LocusSegment& segment);

struct LocusPath {
  // Every pair of consecutive joined samples, state-3 samples skipped; a
  // closed locus whose first sample is joined adds the segment from its
  // last sample back to the first.
  static void SegmentWalk(GObj* locus, LocusSegmentFn fn, void* user);
  // The path parameter at a fraction x of segment n (from sample n to the
  // next sample that is not skippable).
  static double ValueToNormalized(GObj* locus, int32_t sample, double x);
  // The record of the general intersection's operations.
  static const PathSamplingInfo* GetSamplingInfo();
  // Screen length between two path parameters, and what is left of the
  // whole curve (inside, outside).
  static void Lengths(const Sketch& sketch, GObj* locus, double u1, double u2, double* inside,
                      double* outside);
};

// Reports the crossings of two sampled loci (plots of the same form in one
// coordinate system) to the intersection buffer.
void FindSampledPathIntersections(IntersectionSamples* receiver, GObj* a, GObj* b);
// Function plots of the same coordinate system of the sketch and plot form 0 or 1.
bool SamePlottedFunctionForm(const Sketch& sketch, const GObj* a, const GObj* b);

// Fills row 6 of the path table and the sampled-curve routines of the
// general intersection.
void InstallLocusPathRow(Modules& modules);

}  // namespace vel
