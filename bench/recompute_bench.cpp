// Recompute and drag costs on generated sketches of compass-and-straightedge
// constructions, reported per object.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

#include "constructions/point.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/recompute.h"
#include "generated_sketch.h"
#include "mixed_sketch.h"

namespace {

using vel::GObj;

struct GeneratedSketch {
  vel::bench::BenchSketch bench;
  GObj* firstFree = nullptr;
  int64_t objects = 0;

  explicit GeneratedSketch(int64_t target) {
    objects = vel::bench::FillGeneratedSketch(*bench.sketch, target, &firstFree);
    vel::RecomputeAll(*bench.sketch);
  }
};

// A plain loop over doubles, one dependent square root per element: what
// the machine gives this thread right now. Timed beside each recompute, so
// that a busy machine shows in the ratio rather than in the figure alone.
double ReferenceLoop(std::vector<double>& values) {
  double carry = 1.0;
  for (double& v : values) {
    carry = std::sqrt(v * v + carry);
    v = carry * 0.5;
  }
  return carry;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_RecomputeAll(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  vel::Sketch& target = *sketch.bench.sketch;
  std::vector<double> values(static_cast<size_t>(sketch.objects), 1.0);
  double recompute = 0;
  double reference = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    vel::RecomputeAll(target);
    const auto recomputed = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReferenceLoop(values));
    const auto referenced = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(recomputed - start));
    recompute += Seconds(recomputed - start);
    reference += Seconds(referenced - recomputed);
  }
  const double perObject =
      static_cast<double>(sketch.objects) * static_cast<double>(state.iterations());
  // Seconds per object, shown in nanoseconds by the rate inversion.
  state.counters["s/object"] =
      benchmark::Counter(perObject, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The reference loop's time per element, and recompute's in its units.
  state.counters["ref ns/elt"] = reference / perObject * 1e9;
  state.counters["x ref"] = reference > 0 ? recompute / reference : 0.0;
}
BENCHMARK(BM_RecomputeAll)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The first full recompute after a change of structure (as after an open):
// the plan is built by one walk of the list, then run. Beside it, the same
// recompute with the plan standing.
void BM_RecomputeAfterStructureChange(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  vel::Sketch& target = *sketch.bench.sketch;
  double rebuilt = 0;
  double standing = 0;
  for (auto _ : state) {
    ++target.structureStamp;
    const auto start = std::chrono::steady_clock::now();
    vel::RecomputeAll(target);
    const auto first = std::chrono::steady_clock::now();
    vel::RecomputeAll(target);
    const auto second = std::chrono::steady_clock::now();
    state.SetIterationTime(Seconds(first - start));
    rebuilt += Seconds(first - start);
    standing += Seconds(second - first);
  }
  const double perObject =
      static_cast<double>(sketch.objects) * static_cast<double>(state.iterations());
  state.counters["s/object"] =
      benchmark::Counter(perObject, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["planned ns/object"] = standing / perObject * 1e9;
  state.counters["build ns/object"] = (rebuilt - standing) / perObject * 1e9;
}
BENCHMARK(BM_RecomputeAfterStructureChange)
    ->Arg(100000)
    ->Arg(400000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Heap bytes the sketch holds per object: once made, and once the first
// full recompute has built its plan (what a document costs in memory).
// Large blocks (the plan's arrays) are mapped apart from the heap.
size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_BytesPerObject(benchmark::State& state) {
  for (auto _ : state) {
    const size_t before = HeapInUse();
    vel::bench::BenchSketch bench;
    GObj* firstFree = nullptr;
    const auto objects = static_cast<double>(
        vel::bench::FillGeneratedSketch(*bench.sketch, state.range(0), &firstFree));
    const size_t made = HeapInUse();
    vel::RecomputeAll(*bench.sketch);
    const size_t recomputed = HeapInUse();
    state.counters["made"] = static_cast<double>(made - before) / objects;
    state.counters["recomputed"] = static_cast<double>(recomputed - before) / objects;
  }
}
BENCHMARK(BM_BytesPerObject)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PlanDrag(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  GObj* grabbed = sketch.firstFree;
  grabbed->nextInChain = vel::kNoObject;
  for (auto _ : state) {
    vel::MovePlanEntry* plan = nullptr;
    vel::MarkedObject* order = nullptr;
    benchmark::DoNotOptimize(
        vel::PlanDrag(*sketch.bench.sketch, vel::kDragTranslate, grabbed, &plan, &order));
    vel::FreeMemory(plan);
    vel::FreeMemory(order);
  }
}
BENCHMARK(BM_PlanDrag)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Planning the drag of a selection: every free point of the sketch grabbed
// at once, as after Select All. Each group hangs on the one before, so the
// plan orders one long chain of dependents.
void BM_PlanSelectionDrag(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  vel::Sketch& target = *sketch.bench.sketch;
  GObj* chain = nullptr;
  GObj* last = nullptr;
  int64_t grabbed = 0;
  for (size_t i = 0; i < target.objects.size(); ++i) {
    GObj* obj = target.At(static_cast<vel::ObjRef>(i));
    if (obj == nullptr || obj->row != vel::ToIndex(vel::ConstraintRow::Free)) continue;
    obj->nextInChain = vel::kNoObject;
    if (last != nullptr) {
      last->nextInChain = obj->self;
    } else {
      chain = obj;
    }
    last = obj;
    ++grabbed;
  }
  for (auto _ : state) {
    vel::MovePlanEntry* plan = nullptr;
    vel::MarkedObject* order = nullptr;
    if (vel::PlanDrag(target, vel::kDragTranslate, chain, &plan, &order) == 0) {
      state.SkipWithError("no plan");
      return;
    }
    vel::FreeMemory(plan);
    vel::FreeMemory(order);
  }
  state.counters["grabbed"] = static_cast<double>(grabbed);
}
BENCHMARK(BM_PlanSelectionDrag)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// One frame of a drag: move the grabbed point, recompute what the plan
// orders (every dependent), gather the dirty rectangle.
void BM_DragFrame(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  GObj* grabbed = sketch.firstFree;
  grabbed->nextInChain = vel::kNoObject;
  vel::MovePlanEntry* plan = nullptr;
  vel::MarkedObject* order = nullptr;
  if (!vel::PlanDrag(*sketch.bench.sketch, vel::kDragTranslate, grabbed, &plan, &order)) {
    state.SkipWithError("no plan");
    return;
  }
  double dx = 0.5;
  for (auto _ : state) {
    dx = -dx;
    vel::Point::MoveTo(*sketch.bench.sketch, grabbed, 1, nullptr, false,
                       vel::AsPoint(grabbed)->x + dx, vel::AsPoint(grabbed)->y);
    vel::RecomputeMarkedObjects(*sketch.bench.sketch, order);
  }
  vel::FreeMemory(plan);
  vel::FreeMemory(order);
}
BENCHMARK(BM_DragFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same on a sketch of arcs, interiors, points on arcs and crossings.
void BM_RecomputeAllMixed(benchmark::State& state) {
  vel::bench::BenchSketch bench;
  GObj* firstFree = nullptr;
  const int64_t objects = vel::bench::FillMixedSketch(*bench.sketch, state.range(0), &firstFree);
  vel::RecomputeAll(*bench.sketch);
  for (auto _ : state) vel::RecomputeAll(*bench.sketch);
  state.counters["s/object"] =
      benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecomputeAllMixed)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
