// Recomputing points plotted at coordinates: a square-grid coordinate system
// built as the Graph commands build it and 10 000 points on it, recomputed
// whole and while the x unit point is dragged (which rescales every point).
#include <benchmark/benchmark.h>

#include <initializer_list>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "constructions/point.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/sketch/drag_plan.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "generated_sketch.h"

namespace {

using vel::GObj;

// Builds a coordinate system with fixed points plotted on it and times recomputing them, either
// all together or by following a dragged unit point. Doubles packs numeric parameters into a heap
// block, two 32-bit words per value, and returns 0 if the allocation fails; Made turns such a
// block and a parent list into an object. PlottedSketch chains these calls from the origin through
// unit points and axes to the system, as each object needs its parents to exist first.
vel::HeapHandle Doubles(vel::Sketch& sketch, std::initializer_list<double> values) {
  vel::HeapHandle block = 0;
  const auto words = static_cast<uint32_t>(2 * values.size());
  if (sketch.heap.AllocCounted(words, &block, words) != 1) return 0;
  uint32_t count = 0;
  uint32_t* data = sketch.heap.GetBlockData(block, &count);
  for (double v : values) {
    vel::StoreParameterDouble(data, v);
    data += 2;
  }
  return block;
}

// Recomputes each object as soon as it is made, so the next one is built on parents that already
// have their values. Returns null if creation fails, which the plotting loop relies on when
// counting.
GObj* Made(vel::Sketch& sketch, vel::ConstraintRow row, std::initializer_list<GObj*> parents,
           int32_t hidden = 0, void* initData = nullptr, vel::HeapHandle params = 0) {
  vel::HeapHandle block = 0;
  for (GObj* p : parents) sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
  GObj* obj = vel::CreateObjectWithDefaults(sketch, vel::ToIndex(row), block, hidden, initData,
                                            params, true, false, nullptr);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

struct PlottedSketch {
  vel::bench::BenchSketch bench;
  GObj* unitX = nullptr;
  int64_t points = 0;

  explicit PlottedSketch(int64_t count) {
    vel::Sketch& sketch = *bench.sketch;
    GObj* origin = vel::bench::FreePoint(sketch, 800, 500);
    unitX =
        Made(sketch, vel::ConstraintRow::UnitPointX, {origin}, 0, nullptr, Doubles(sketch, {40.0}));
    vel::AxisSettings xAxisSettings{1, 0};
    GObj* xAxis = Made(sketch, vel::ConstraintRow::Axis, {origin, unitX}, 0, &xAxisSettings);
    GObj* unitY = Made(sketch, vel::ConstraintRow::UnitPointSquare, {unitX}, 4, nullptr,
                       Doubles(sketch, {40.0}));
    vel::AxisSettings yAxisSettings{0, 0};
    GObj* yAxis = Made(sketch, vel::ConstraintRow::Axis, {origin, unitY}, 0, &yAxisSettings);
    vel::CoordSystemSettings grid{vel::kGridSquare, vel::kGridLines};
    GObj* system = Made(sketch, vel::ConstraintRow::CoordinateSystem, {xAxis, yAxis}, 0, &grid);
    for (int64_t i = 0; i < count; ++i) {
      // Lays the points out in rows of 100: i = 250 gives x = 50 × 0.2 − 10 = 0 and y = 2 × 0.12 −
      // 6 = −5.76. Positions repeat after 10 000 points.
      const double x = static_cast<double>(i % 100) * 0.2 - 10.0;
      const double y = static_cast<double>(i / 100 % 100) * 0.12 - 6.0;
      if (Made(sketch, vel::ConstraintRow::PlotFixedXY, {system}, 0, nullptr,
               Doubles(sketch, {x, y})) != nullptr)
        ++points;
    }
    vel::RecomputeAll(sketch);
  }
};

void PerPoint(benchmark::State& state, int64_t points) {
  // The rate flag divides by elapsed time and the invert flag turns the result over, giving
  // seconds per point: a million point updates in 0.5 s show as 500 ns.
  state.counters["s/point"] =
      benchmark::Counter(static_cast<double>(points) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RecomputePlottedPoints(benchmark::State& state) {
  PlottedSketch sketch(state.range(0));
  for (auto _ : state) vel::RecomputeAll(*sketch.bench.sketch);
  PerPoint(state, sketch.points);
}
BENCHMARK(BM_RecomputePlottedPoints)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One frame of dragging the x unit point: the axes, the system and every
// plotted point follow.
void BM_DragUnitPoint(benchmark::State& state) {
  PlottedSketch sketch(state.range(0));
  GObj* grabbed = sketch.unitX;
  // Ends the chain of grabbed objects here, so the plan covers this point alone.
  grabbed->nextInChain = vel::kNoObject;
  vel::MovePlanEntry* plan = nullptr;
  vel::MarkedObject* order = nullptr;
  // Planned once, outside the timing; every frame reuses the same order because dragging leaves
  // the sketch's structure unchanged.
  if (!vel::PlanDrag(*sketch.bench.sketch, vel::kDragTranslate, grabbed, &plan, &order)) {
    state.SkipWithError("no plan");
    return;
  }
  double dx = 0.5;
  for (auto _ : state) {
    // Flips between −0.5 and +0.5, so the point moves in every frame yet swings between two
    // positions instead of drifting away.
    dx = -dx;
    vel::Point::MoveTo(*sketch.bench.sketch, grabbed, 1, nullptr, false,
                       vel::AsPoint(grabbed)->x + dx, vel::AsPoint(grabbed)->y);
    vel::RecomputeMarkedObjects(*sketch.bench.sketch, order);
  }
  vel::FreeMemory(plan);
  vel::FreeMemory(order);
  PerPoint(state, sketch.points);
}
BENCHMARK(BM_DragUnitPoint)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
