// Recompute and drag costs on generated sketches of compass-and-straightedge
// constructions, reported per object.
#include <benchmark/benchmark.h>

#include <vector>

#include "constructions/install.h"
#include "constructions/point.h"
#include "engine/constraint_table.h"
#include "engine/drag_plan.h"
#include "engine/engine_context.h"
#include "engine/gobj_create.h"
#include "engine/recompute.h"
#include "engine/reserve_alloc.h"
#include "engine/sketch.h"
#include "engine/sketch_heap.h"

namespace {

using vel::GObj;

GObj* FreePoint(double x, double y) {
  vel::ObjectSpec spec;
  spec.row = vel::kRowFree;
  spec.classIndex = vel::kClassPoint;
  spec.genus = 4;
  GObj* p = vel::CreateConstrainedObject(spec, nullptr, 0, 0, nullptr, true, false, nullptr, true);
  vel::AsPoint(p)->x = x;
  vel::AsPoint(p)->y = y;
  p->defined = 1;
  return p;
}

GObj* Make(int32_t row, std::initializer_list<GObj*> parents) {
  vel::HeapHandle block = 0;
  for (GObj* p : parents) vel::SketchHeap::AppendPointer(&block, static_cast<uint32_t>(p->self));
  return vel::CreateObjectWithDefaults(row, block, 0, nullptr, 0, true, false, nullptr);
}

// Groups of ten objects: two free points, a segment, its midpoint, a line,
// a perpendicular, their intersection, a circle and both line-circle
// intersections; each group hangs on the previous one's midpoint.
struct GeneratedSketch {
  vel::Sketch* sketch = nullptr;
  GObj* firstFree = nullptr;
  int64_t objects = 0;

  explicit GeneratedSketch(int64_t target) {
    vel::InstallConstructions();
    sketch = vel::CreateSketch(nullptr);
    vel::SetCurrentSketch(sketch, nullptr);
    sketch->canvas = vel::ShortRect{0, 0, 1600, 1000};
    sketch->visibleRect = sketch->canvas;
    GObj* anchor = nullptr;
    for (int64_t i = 0; objects < target; ++i) {
      const double x = static_cast<double>(i % 40) * 40;
      const double y = static_cast<double>((i / 40) % 25) * 40;
      GObj* a = anchor ? anchor : FreePoint(x, y);
      GObj* b = FreePoint(x + 25, y + 10);
      if (firstFree == nullptr) firstFree = a;
      GObj* seg = Make(vel::kRowSegment, {a, b});
      GObj* mid = Make(vel::kRowMidpoint, {seg});
      GObj* line = Make(71, {a, b});
      GObj* perp = Make(5, {mid, line});
      Make(9, {perp, line});
      GObj* circle = Make(3, {mid, b});
      Make(11, {perp, circle});
      Make(12, {perp, circle});
      anchor = mid;
      objects += anchor == a ? 9 : 10;
    }
    vel::RecomputeAll(false);
  }
  ~GeneratedSketch() { vel::DestroySketch(sketch); }
};

void BM_RecomputeAll(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  for (auto _ : state) vel::RecomputeAll(false);
  // Seconds per object, shown in nanoseconds by the rate inversion.
  state.counters["s/object"] = benchmark::Counter(
      static_cast<double>(sketch.objects) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecomputeAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PlanDrag(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  GObj* grabbed = sketch.firstFree;
  grabbed->nextInChain = vel::kNoObject;
  for (auto _ : state) {
    vel::MovePlanEntry* plan = nullptr;
    vel::MarkedObject* order = nullptr;
    benchmark::DoNotOptimize(vel::PlanDrag(vel::kDragTranslate, grabbed, &plan, &order));
    vel::FreeMemory(plan);
    vel::FreeMemory(order);
  }
}
BENCHMARK(BM_PlanDrag)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One frame of a drag: move the grabbed point, recompute what the plan
// orders (every dependent), gather the dirty rectangle.
void BM_DragFrame(benchmark::State& state) {
  GeneratedSketch sketch(state.range(0));
  GObj* grabbed = sketch.firstFree;
  grabbed->nextInChain = vel::kNoObject;
  vel::MovePlanEntry* plan = nullptr;
  vel::MarkedObject* order = nullptr;
  if (!vel::PlanDrag(vel::kDragTranslate, grabbed, &plan, &order)) {
    state.SkipWithError("no plan");
    return;
  }
  double dx = 0.5;
  for (auto _ : state) {
    dx = -dx;
    vel::Point::MoveTo(grabbed, 1, nullptr, false, vel::AsPoint(grabbed)->x + dx,
                       vel::AsPoint(grabbed)->y);
    vel::RecomputeMarkedObjects(order);
  }
  vel::FreeMemory(plan);
  vel::FreeMemory(order);
}
BENCHMARK(BM_DragFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
