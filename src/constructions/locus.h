#pragma once
// Loci and plots (ObjectClass::Locus): every object whose geometry is a sampled family.
// A locus keeps the positions (or whole geometry) of a traced object while a
// driver runs over a domain; a function plot keeps the points of y = f(x)
// and its polar and parametric kin. One record serves them all; what a
// sample holds is the traced class's business (its trace kind).
//
// The record and its set-up live here; the evaluation, the path operations
// and the end handles live with the values (they need compiled programs and
// the worker pool).
#include <cstdint>

#include "constructions/trace_kind.h"
#include "engine/base/geometry_types.h"
#include "engine/base/status.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/path_class.h"

namespace vel {

struct TransferContext;

// Plot forms; loci and transformed pictures use kFormLocus.
enum PlotForm : int32_t {
  kFormYOfX = 0,
  kFormXOfY = 1,
  kFormROfTheta = 2,
  kFormThetaOfR = 3,
  kFormLocus = 4,
};

// End behaviour of the domain: the codes of a path's parameter domain
// (kDomainClosed wraps and the first sample closes the curve; kDomainBounded
// a segment; kDomainStartOnly a ray; kDomainUnbounded a line).
using LocusDomainMode = ParameterDomainCode;

// State of the first and last sample.
enum LocusEndState : int32_t {
  kEndPlain = 0,
  kEndNone = 1,
  kEndMarked = 2,
};

// States of a point sample.
enum PlotSampleState : int32_t {
  kSampleNone = 0,      // undefined or off the coordinate range
  kSampleRunStart = 1,  // not joined to the previous sample
  kSampleJoined = 2,    // joined to the previous sample by a segment
  kSampleStraight = 3,  // joined, on a straight continuation: may be skipped
};

// The sample of a traced point (the trailing colour of a value-coloured
// trace follows it when the locus has per-sample colour).
struct PlotSample {
  double x;
  double y;
  double t;  // the driver value, in domain units
  int32_t state;
  int32_t reserved;
};
static_assert(sizeof(PlotSample) == 32);

// The sample of a locus traced by a locus (kTraceKindLocus).
struct LocusTraceSample {
  uint8_t* samples;  // private copy of the traced locus' buffer
  int32_t byteSize;
  ShortRect screenRect;
  int32_t defined;
};

inline constexpr int32_t kLocusBlockBytes = 48;
inline constexpr int32_t kLocusRecordBytes = 40;
inline constexpr int32_t kLocusOldRecordBytes = 32;
// Below this a locus of a point (of anything else) is not sampled.
inline constexpr int32_t kMinPointLocusSamples = 20;
inline constexpr int32_t kMinOtherLocusSamples = 5;
// The traced class a transformed picture stands for (no real class).
inline constexpr int32_t kTracedTransformedPicture = 20;

// The twelve words that documents carry, in memory form: also the creation
// record a locus or plot is initialised from (Init copies it into the
// record's first twelve words; without one the defaults apply).
struct LocusBlock {
  double domainMin = 0.0;
  double domainMax = 0.0;
  int32_t form = kFormLocus;
  int32_t sampleCount = 0;
  int32_t domainMode = kDomainUnbounded;
  int32_t showAsPoints = 0;
  int32_t endpointMarks = 1;
  int32_t angleDomain = 0;
  int32_t distanceDomain = 0;
  int32_t blockReserved = 0;
};
static_assert(sizeof(LocusBlock) == kLocusBlockBytes);

struct Locus : GObj {
  // The block that documents carry (kLocusBlockBytes: the twelve words from
  // domainMin to blockReserved).
  double domainMin;
  double domainMax;
  int32_t form;
  int32_t sampleCount;
  int32_t domainMode;
  int32_t showAsPoints;
  int32_t endpointMarks;   // kept only for loci of a point
  int32_t angleDomain;     // value locus of an angle: the domain is in radians
  int32_t distanceDomain;  // value locus of a distance: in sketch units
  int32_t blockReserved;
  // Evaluation state.
  uint8_t* samples;
  int32_t reserved0;
  double startDirection;
  double endDirection;
  int32_t startEnd;
  int32_t endEnd;
  int32_t paintLayer;
  uint16_t sampleStride;
  uint16_t reserved1;
  int32_t tracedClass;  // 1: a point, which makes the locus a path
  const TraceKind* traceKind;
  int32_t perSampleColor;  // every sample is followed by its 32-bit colour
  TraceScratch kindScratch;

  bool TracesPoint() const { return tracedClass == ToIndex(ObjectClass::Point); }
  PlotSample* PointSample(int32_t i) {
    return reinterpret_cast<PlotSample*>(samples + static_cast<int64_t>(i) * sampleStride);
  }
  const PlotSample* PointSample(int32_t i) const {
    return reinterpret_cast<const PlotSample*>(samples + static_cast<int64_t>(i) * sampleStride);
  }
};
static_assert(IsObjectRecord<Locus>());

inline Locus* AsLocus(GObj* obj) {
  return static_cast<Locus*>(obj);
}
inline const Locus* AsLocus(const GObj* obj) {
  return static_cast<const Locus*>(obj);
}
bool IsLocus(const GObj* obj);
// Rows FunctionPlot, ParametricPlot and PolarParametricPlot.
bool IsFunctionPlotRow(ConstraintRow row);

}  // namespace vel
