// One frame tick of 100 running motions over a generated sketch of 10 000
// objects (groups of ten compass-and-straightedge objects, each hanging on
// the previous group's midpoint). Argument 0: 100 points on the circles of
// the last groups run along them (leaves: little to recompute). Argument
// 1: 100 free points of groups spread over the sketch wander (each drags
// the rest of its chain, so most of the sketch is recomputed every tick).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/memory/sketch_heap.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "generated_sketch.h"
#include "interaction/motion_list.h"

namespace {

using vel::GObj;

constexpr int64_t kObjects = 10000;
constexpr int kMotions = 100;

GObj* PointOnCircle(vel::Sketch& sketch, GObj* circle, double angle) {
  uint32_t pair[4] = {};
  vel::PathClassOf(circle)->EncodeParameter(sketch, circle, angle, pair);
  vel::HeapHandle params = 0;
  sketch.heap.AllocCounted(4, &params, 4);
  uint32_t count = 0;
  uint32_t* items = sketch.heap.GetBlockData(params, &count);
  for (int i = 0; i < 4; ++i) items[i] = pair[i];
  vel::HeapHandle parents = 0;
  sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(circle->self));
  GObj* p = vel::CreateObjectWithDefaults(sketch, vel::ToIndex(vel::ConstraintRow::PointOnPath),
                                          parents, 0, nullptr, params, true, false, nullptr);
  if (p != nullptr) GObj::Recompute(sketch, p, nullptr, false);
  return p;
}

void BM_MotionTick(benchmark::State& state) {
  vel::bench::BenchSketch bench;
  vel::bench::FillGeneratedSketch(*bench.sketch, kObjects, nullptr);
  vel::RecomputeAll(*bench.sketch);
  std::vector<GObj*> circles;
  std::vector<GObj*> freePoints;
  for (GObj* o = bench.sketch->At(bench.sketch->firstObject); o != nullptr;
       o = bench.sketch->At(o->next)) {
    if (vel::RowOf(*o) == vel::ConstraintRow::CircleCenterPoint) circles.push_back(o);
    if (vel::RowOf(*o) == vel::ConstraintRow::Free) freePoints.push_back(o);
  }
  vel::SetSpeedUnit(vel::kDefaultSpeedUnit);
  for (int i = 0; i < kMotions; ++i) {
    vel::RunningMotion* r = nullptr;
    if (state.range(0) == 0) {
      GObj* circle = circles[circles.size() - 1 - static_cast<size_t>(i)];
      GObj* p = PointOnCircle(*bench.sketch, circle, 0.1 * i);
      r = vel::NewMotion(*bench.sketch, vel::kPathMotion, p, circle, vel::kEndWrap,
                         3.0 * vel::SpeedUnit());
    } else {
      GObj* p = freePoints[static_cast<size_t>(i) * freePoints.size() / kMotions];
      r = vel::NewMotion(*bench.sketch, vel::kWanderMotion, p, nullptr, 0, 3.0 * vel::SpeedUnit());
    }
    bool isNew = false;
    if (vel::StartMotion(*bench.sketch, nullptr, r, &isNew) != 0) {
      state.SkipWithError("a motion did not start");
      return;
    }
  }
  vel::StepRunningMotions(*bench.sketch);  // collects the driven objects once
  for (auto _ : state) benchmark::DoNotOptimize(vel::StepRunningMotions(*bench.sketch));
  vel::ForgetSketchMotions(bench.sketch);
}
BENCHMARK(BM_MotionTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
