// Sampling function plots on the worker pool and loci on the calling
// thread: y = sin(x) x^2 and the polar rose r = 3 cos(5 theta) at 10 000
// samples on one worker and on all of them, and a point locus of 2 000
// samples traced through a chain of 50 objects.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/locus.h"
#include "constructions/point.h"
#include "constructions/point_trace.h"
#include "constructions/straight.h"
#include "engine/class_table.h"
#include "engine/gobj_create.h"
#include "engine/path_class.h"
#include "engine/recompute.h"
#include "engine/sketch_heap.h"
#include "generated_sketch.h"
#include "values/calculation.h"
#include "values/expression_token.h"
#include "values/install.h"
#include "values/measurement.h"
#include "values/worker_pool.h"

namespace {

using namespace vel;

HeapHandle Block(std::initializer_list<GObj*> objects) {
  HeapHandle h = 0;
  for (GObj* obj : objects) SketchHeap::AppendPointer(&h, static_cast<uint32_t>(obj->self));
  return h;
}

HeapHandle Doubles(std::initializer_list<double> values) {
  HeapHandle block = 0;
  const auto words = static_cast<uint32_t>(2 * values.size());
  if (SketchHeap::AllocCounted(words, &block, words) != 1) return 0;
  uint32_t count = 0;
  uint32_t* data = SketchHeap::GetBlockData(block, &count);
  for (double v : values) {
    StoreParameterDouble(data, v);
    data += 2;
  }
  return block;
}

GObj* Made(int32_t row, std::initializer_list<GObj*> parents, void* spec = nullptr,
           HeapHandle params = 0, int32_t hidden = 0) {
  GObj* obj =
      CreateObjectWithDefaults(row, Block(parents), hidden, spec, params, true, false, nullptr);
  if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
  return obj;
}

GObj* Function(const std::vector<uint16_t>& tokens, int32_t kind) {
  CalculationSpec spec;
  ValueDisplaySpec::Init(kMeasureCalculation, &spec);
  spec.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()));
  spec.kind = kind;
  ObjectSpec objectSpec;
  objectSpec.row = 85;
  objectSpec.classIndex = kClassCalculation;
  GObj* obj =
      CreateConstrainedObject(objectSpec, &spec, 0, 0, nullptr, true, false, nullptr, false);
  if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
  return obj;
}

// A locus record on its parents with a point sample buffer, as set-up makes
// it.
Locus* NewLocus(int32_t row, std::initializer_list<GObj*> parents, int32_t genus, double min,
                double max, int32_t count, int32_t mode) {
  ObjectSpec spec;
  spec.row = row;
  spec.classIndex = kClassLocus;
  spec.genus = genus;
  GObj* obj = CreateConstrainedObject(spec, nullptr, Block(parents), 0, nullptr, true, false,
                                      nullptr, false);
  if (obj == nullptr) return nullptr;
  Locus* l = AsLocus(obj);
  l->domainMin = min;
  l->domainMax = max;
  l->domainMode = mode;
  l->form = kFormLocus;
  l->tracedClass = kClassPoint;
  l->traceKind = GetTraceKind(kTraceKindPoint);
  l->sampleStride = kPointSampleBytes;
  l->sampleCount = count;
  l->samples = l->traceKind->allocate(kPointSampleBytes, count);
  return l;
}

void FreeLocus(Locus* l) {
  if (l == nullptr) return;
  l->traceKind->freeBuffer(l->samples, l->sampleStride, l->sampleCount);
  l->samples = nullptr;
}

struct LociSketch {
  bench::BenchSketch bench;
  GObj* system = nullptr;

  LociSketch() {
    InstallValues();
    MutableClass(kClassLocus)->instanceSize = InstanceSizeOf<Locus>();
    bench.sketch->defaults.angleUnit = 0;
    GObj* origin = bench::FreePoint(800, 500);
    GObj* unitX = Made(kRowUnitPointX, {origin}, nullptr, Doubles({40.0}));
    AxisSpec xSpec{1, 0};
    GObj* xAxis = Made(kRowAxis, {origin, unitX}, &xSpec);
    GObj* unitY = Made(kRowUnitPointSquare, {unitX}, nullptr, Doubles({40.0}), 4);
    AxisSpec ySpec{0, 0};
    GObj* yAxis = Made(kRowAxis, {origin, unitY}, &ySpec);
    CoordSystemSpec grid{kGridSquare, kGridLines};
    system = Made(kRowCoordSystem, {xAxis, yAxis}, &grid);
  }
};

// Processors 0: the machine's own count.
void UsePool(int processors) {
  WorkerPool::ResetForTesting();
  static int wanted = 0;
  wanted = processors;
  if (processors > 0) {
    WorkerPoolHooks hooks;
    hooks.processorCount = [] { return wanted; };
    WorkerPool::SetHooksForTesting(hooks);
  }
}

void SamplePlot(benchmark::State& state, const std::vector<uint16_t>& tokens, int32_t kind,
                double min, double max) {
  UsePool(static_cast<int>(state.range(0)));
  LociSketch sketch;
  GObj* f = Function(tokens, kind);
  Locus* plot = NewLocus(86, {f, sketch.system}, 55, min, max, 10000, kDomainUnbounded);
  for (auto _ : state) {
    GObj::Recompute(plot, nullptr, false);
    benchmark::DoNotOptimize(plot->samples);
  }
  if (plot->defined == 0) state.SkipWithError("the plot is undefined");
  state.counters["workers"] = WorkerPool::WorkerCount();
  state.SetItemsProcessed(state.iterations() * 10000);
  FreeLocus(plot);
  WorkerPool::ResetForTesting();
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
BENCHMARK(BM_PlotSinTimesSquare)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_PlotPolarRose)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A driver on a circle; 25 segments to a fixed point and their midpoints,
// each hanging on the previous midpoint: 50 objects from driver to traced
// point.
void BM_PointLocusOverAChain(benchmark::State& state) {
  LociSketch sketch;
  GObj* centre = bench::FreePoint(400, 400);
  GObj* circle = Made(kRowCircleCenterPoint, {centre, bench::FreePoint(500, 400)});
  GObj* driver = Made(kRowPointOnPath, {circle}, nullptr, Doubles({1.0, 0.0}));
  std::vector<GObj*> chain;
  GObj* at = driver;
  for (int32_t i = 0; i < 25; ++i) {
    GObj* segment = Made(kRowSegment, {at, bench::FreePoint(100 + 20 * i, 50)});
    at = Made(kRowMidpoint, {segment});
    chain.push_back(segment);
    chain.push_back(at);
  }
  HeapHandle parents = Block({at, circle, driver});
  for (GObj* obj : chain) SketchHeap::AppendPointer(&parents, static_cast<uint32_t>(obj->self));
  ObjectSpec spec;
  spec.row = kRowLocus;
  spec.classIndex = kClassLocus;
  spec.genus = 37;
  Locus* locus = AsLocus(
      CreateConstrainedObject(spec, nullptr, parents, 0, nullptr, true, false, nullptr, false));
  locus->domainMin = 0;
  locus->domainMax = 6.2831853071796;
  locus->domainMode = kDomainClosed;
  locus->form = kFormLocus;
  locus->tracedClass = kClassPoint;
  locus->traceKind = GetTraceKind(kTraceKindPoint);
  locus->sampleStride = kPointSampleBytes;
  locus->sampleCount = static_cast<int32_t>(state.range(0));
  locus->samples = locus->traceKind->allocate(kPointSampleBytes, locus->sampleCount);
  for (auto _ : state) {
    GObj::Recompute(locus, nullptr, false);
    benchmark::DoNotOptimize(locus->samples);
  }
  if (locus->defined == 0) state.SkipWithError("the locus is undefined");
  state.counters["chain"] = static_cast<double>(chain.size());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  FreeLocus(locus);
}
BENCHMARK(BM_PointLocusOverAChain)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
