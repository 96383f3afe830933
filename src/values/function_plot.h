#pragma once
// Function plots (rows FunctionPlot, ParametricPlot and
// PolarParametricPlot of ObjectClass::Locus): y = f(x), x = f(y),
// r = f(theta) and theta = f(r), and the parametric and polar parametric
// plots of two functions. They are sampled from the functions' compiled
// programs on the worker pool, in blocks of 1024 samples (512 for two
// functions) that are the same whatever number of workers the pool grants,
// so the samples never depend on it.
#include <atomic>
#include <cstdint>

#include "engine/base/geometry_types.h"
#include "engine/sketch/gobj.h"

namespace vel {

struct ExpressionProgram;
struct Sketch;

inline constexpr int32_t kPlotBlockSamples = 1024;
inline constexpr int32_t kParametricBlockSamples = 512;
// Samples a worker slot gets at least: one block. A sample costs some tens
// of nanoseconds, so a block outweighs waking a worker (tens of
// microseconds), and a plot of ten thousand samples spreads over ten slots.
inline constexpr int32_t kPlotSamplesPerSlot = kPlotBlockSamples;
// Screen coordinates a plotted sample may have: [-32768, 32767).
inline constexpr double kPlotScreenLow = -32768.0;
inline constexpr double kPlotScreenHigh = 32767.0;
// The bounds of a defined plot grow by this much on every edge.
inline constexpr int32_t kPlotBoundsMargin = 5;

// The coordinate system a plot maps through and how it reads its values.
struct PlotMapping {
  double originX = 0.0;
  double originY = 0.0;
  double scaleX = 1.0;  // pixels per unit
  double scaleY = 1.0;
  int32_t form = 0;          // 0 y = f(x), 1 x = f(y), 2 r = f(theta), 3 theta = f(r)
  int32_t twoFunctions = 0;  // ParametricPlot (form 0), PolarParametricPlot (form 2)
  // The parameter of r = f(theta) as the function reads it (the sketch's
  // angle unit), and the value of theta = f(r) in radians.
  double inputAngleFactor = 1.0;
  double valueAngleFactor = 1.0;

  // The screen point of a parameter and the function value(s); false when
  // a value is undefined or infinite. cosine and sine are those of the
  // parameter for the polar forms that use it as the angle.
  bool Map(double t, double first, double second, double cosine, double sine, PointD* point) const;
};

// The shared, read-only context of one sampling.
struct PlotSamplingContext {
  const ExpressionProgram* first = nullptr;
  const ExpressionProgram* second = nullptr;  // the parametric rows
  int32_t polar = 0;                          // one function of the form r = f(theta)
  double step = 0.0;
  double domainMin = 0.0;
  double domainMax = 0.0;
  int32_t count = 0;
  int32_t blockSamples = kPlotBlockSamples;
  PlotMapping mapping;
  uint8_t* samples = nullptr;
  int32_t stride = 0;
  // When set, the jobs take pieces of blocks (the program's runs of
  // kProgramBlockSize samples) from this counter in turn instead of their
  // own fixed run of blocks, so that a thread slowed by other work does not
  // hold the whole batch up.
  std::atomic<int32_t>* nextPiece = nullptr;

  // The parameter of sample k: min + k step, the last one exactly max.
  double ParameterAt(int32_t k) const;
  // The plotted point at one parameter (also on workers); false when it
  // does not exist.
  bool PointAt(double t, PointD* point) const;
};

// One job record of the parallel sampling: a run of blocks, with room for
// one block's values and defined flags.
struct PlotSamplingJob {
  const PlotSamplingContext* context = nullptr;
  int32_t firstBlock = 0;
  int32_t blockCount = 0;
  ShortRect bounds;  // min x, min y, max x, max y; starts empty
  double values[kPlotBlockSamples];
  int32_t defined[kPlotBlockSamples];
};

struct FunctionPlot {
  // The evaluator of the three plot rows; sets GObj::defined.
  static void Evaluate(Sketch& sketch, GObj* plot, GObj** parents);
  // The plotted point at a parameter, from the functions' own evaluation;
  // false where it does not exist.
  static bool PointAtValue(const Sketch& sketch, GObj* plot, double value, PointD* point);
  // The mapping of a plot through its coordinate system, and its
  // functions; false when the plot cannot be evaluated.
  static bool GetMapping(const Sketch& sketch, GObj* plot, PlotMapping* mapping, GObj** first,
                         GObj** second);
};

// Sample jobs, for the benchmarks and tests that run one directly.
void RunPlotSamplingJob(void* job);

}  // namespace vel
