// Sampling function plots on the worker pool and loci on the calling
// thread: y = sin(x) x^2 and the polar rose r = 3 cos(5 theta) at 10 000
// samples on one worker and on all of them, and a point locus of 2 000
// samples traced through a chain of 50 objects.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "bench_modules.h"
#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/locus.h"
#include "constructions/locus_setup.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/genus_table.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "generated_sketch.h"
#include "minimal_text_services.h"
#include "values/calculation.h"
#include "values/expression_token.h"
#include "values/install.h"
#include "values/measurement.h"
#include "values/worker_pool.h"
#include "values/worker_threads.h"

namespace {

using namespace vel;

HeapHandle Block(Sketch& sketch, std::initializer_list<GObj*> objects) {
  HeapHandle h = 0;
  for (GObj* obj : objects) sketch.heap.AppendPointer(&h, static_cast<uint32_t>(obj->self));
  return h;
}

HeapHandle Doubles(Sketch& sketch, std::initializer_list<double> values) {
  HeapHandle block = 0;
  const auto words = static_cast<uint32_t>(2 * values.size());
  if (sketch.heap.AllocCounted(words, &block, words) != 1) return 0;
  uint32_t count = 0;
  uint32_t* data = sketch.heap.GetBlockData(block, &count);
  for (double v : values) {
    StoreParameterDouble(data, v);
    data += 2;
  }
  return block;
}

GObj* Made(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents,
           void* initData = nullptr, HeapHandle params = 0, int32_t hidden = 0) {
  GObj* obj = CreateObjectWithDefaults(sketch, ToIndex(row), Block(sketch, parents), hidden,
                                       initData, params, true, false, nullptr);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

GObj* Function(Sketch& sketch, const std::vector<uint16_t>& tokens, int32_t kind) {
  CalculationRequest request;
  if (!ValueDisplaySettings::Init(&sketch, kMeasureCalculation, &request) ||
      !request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()))) {
    return nullptr;
  }
  request.kind = kind;
  ObjectBasics objectBasics;
  objectBasics.row = ToIndex(ConstraintRow::Function);
  objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
  objectBasics.genus = ToIndex(Genus::ScalarValue);
  GObj* obj = CreateConstrainedObject(sketch, objectBasics, &request, 0, 0, nullptr, true, false,
                                      nullptr, false);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

// A plot of the function in the coordinate system, made as the Graph
// commands make one (its set-up gives the record and the buffer), over the
// domain with the sample count.
GObj* NewPlot(Sketch& sketch, GObj* function, GObj* system, double min, double max, int32_t count) {
  GObj* obj = Made(sketch, ConstraintRow::FunctionPlot, {function, system});
  if (obj == nullptr) return nullptr;
  Locus* l = AsLocus(obj);
  l->domainMin = min;
  l->domainMax = max;
  if (!LocusSetSampleCount(sketch, obj, count)) return nullptr;
  return obj;
}

struct LociSketch {
  // Value objects keep their label in a text node.
  struct TextFirst {
    TextFirst() { ProgramModules().Service<TextNodeServices>().Install(&text); }
    ~TextFirst() { ProgramModules().Service<TextNodeServices>().Install(nullptr); }
    bench::MinimalText text;
  } text;
  bench::BenchSketch bench;
  GObj* system = nullptr;

  LociSketch() {
    Sketch& sketch = *bench.sketch;
    vel::bench::InstallValuesOnce();
    bench.sketch->defaults.angleUnit = 0;
    GObj* origin = bench::FreePoint(sketch, 800, 500);
    GObj* unitX =
        Made(sketch, ConstraintRow::UnitPointX, {origin}, nullptr, Doubles(sketch, {40.0}));
    AxisSettings xAxisSettings{1, 0};
    GObj* xAxis = Made(sketch, ConstraintRow::Axis, {origin, unitX}, &xAxisSettings);
    GObj* unitY =
        Made(sketch, ConstraintRow::UnitPointSquare, {unitX}, nullptr, Doubles(sketch, {40.0}), 4);
    AxisSettings yAxisSettings{0, 0};
    GObj* yAxis = Made(sketch, ConstraintRow::Axis, {origin, unitY}, &yAxisSettings);
    CoordSystemSettings grid{kGridSquare, kGridLines};
    system = Made(sketch, ConstraintRow::CoordinateSystem, {xAxis, yAxis}, &grid);
  }
};

// Processors 0: the machine's own count.
// The pool's processor count: the machine's, or the one a run asks for.
class BenchProcessors : public WorkerThreads {
 public:
  int ProcessorCount() override { return wanted > 0 ? wanted : WorkerThreads::ProcessorCount(); }
  int wanted = 0;
};

void UsePool(int processors) {
  WorkerPool::ResetForTesting();
  static BenchProcessors threads;
  static const bool installed = ProgramModules().Service<WorkerThreads>().Install(&threads);
  (void)installed;
  threads.wanted = processors;
}

void SamplePlot(benchmark::State& state, const std::vector<uint16_t>& tokens, int32_t kind,
                double min, double max) {
  UsePool(static_cast<int>(state.range(0)));
  const auto samples = static_cast<int32_t>(state.range(1));
  LociSketch loci;
  Sketch& sketch = *loci.bench.sketch;
  GObj* f = Function(sketch, tokens, kind);
  GObj* plot = f != nullptr ? NewPlot(sketch, f, loci.system, min, max, samples) : nullptr;
  if (plot == nullptr) {
    state.SkipWithError("no plot");
    return;
  }
  for (auto _ : state) {
    GObj::Recompute(sketch, plot, nullptr, false);
    benchmark::DoNotOptimize(AsLocus(plot)->samples);
  }
  if (plot->defined == 0) state.SkipWithError("the plot is undefined");
  state.SetItemsProcessed(state.iterations() * samples);
  WorkerPool::ResetForTesting();
}

// Threads in all (the caller and its workers; 0 for one per processor)
// by samples; wall time, which is what the user waits for.
void PlotSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"threads", "samples"})
      ->ArgsProduct({{1, 2, 4, 6, 8, 0}, {10000, 1000000}})
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

// y = sin(x) x^2 over [-10, 10].
void BM_PlotSinTimesSquare(benchmark::State& state) {
  const std::vector<uint16_t> tokens = {FunctionToken(kFnSin),
                                        kTokenVariable,
                                        kTokenCloseParen,
                                        kTokenMultiply,
                                        kTokenVariable,
                                        kTokenPower,
                                        2};
  SamplePlot(state, tokens, kExprYOfX, -10, 10);
}
BENCHMARK(BM_PlotSinTimesSquare)->Apply(PlotSizes);

// r = 3 cos(5 theta) over [0, 2 pi].
void BM_PlotPolarRose(benchmark::State& state) {
  const std::vector<uint16_t> tokens = {3,
                                        kTokenMultiply,
                                        FunctionToken(kFnCos),
                                        5,
                                        kTokenMultiply,
                                        kTokenVariable,
                                        kTokenCloseParen};
  SamplePlot(state, tokens, kExprROfTheta, 0, 6.2831853071796);
}
BENCHMARK(BM_PlotPolarRose)->Apply(PlotSizes);

// A driver on a circle; 25 segments to a fixed point and their midpoints,
// each hanging on the previous midpoint: 50 objects from driver to traced
// point.
void BM_PointLocusOverAChain(benchmark::State& state) {
  LociSketch loci;
  Sketch& sketch = *loci.bench.sketch;
  GObj* centre = bench::FreePoint(sketch, 400, 400);
  GObj* circle =
      Made(sketch, ConstraintRow::CircleCenterPoint, {centre, bench::FreePoint(sketch, 500, 400)});
  GObj* driver =
      Made(sketch, ConstraintRow::PointOnPath, {circle}, nullptr, Doubles(sketch, {1.0, 0.0}));
  std::vector<GObj*> chain;
  GObj* at = driver;
  for (int32_t i = 0; i < 25; ++i) {
    GObj* segment =
        Made(sketch, ConstraintRow::Segment, {at, bench::FreePoint(sketch, 100 + 20 * i, 50)});
    at = Made(sketch, ConstraintRow::Midpoint, {segment});
    chain.push_back(segment);
    chain.push_back(at);
  }
  // Made as the Locus command makes it.
  GObj* locus = CreateLocus(sketch, circle, false, at, driver, nullptr);
  if (locus == nullptr ||
      !LocusSetSampleCount(sketch, locus, static_cast<int32_t>(state.range(0)))) {
    state.SkipWithError("no locus");
    return;
  }
  for (auto _ : state) {
    GObj::Recompute(sketch, locus, nullptr, false);
    benchmark::DoNotOptimize(AsLocus(locus)->samples);
  }
  if (locus->defined == 0) state.SkipWithError("the locus is undefined");
  state.counters["chain"] = static_cast<double>(chain.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PointLocusOverAChain)->Arg(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
