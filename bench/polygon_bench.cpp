// Recompute of sketches of polygons with points on their edges, angle
// markers and tick marks, reported per object.
#include <benchmark/benchmark.h>

#include "constructions/polygon.h"
#include "constructions/tick_mark.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/recompute.h"
#include "generated_sketch.h"

namespace {

using vel::GObj;

// Groups of ten objects: four free points, a quadrilateral, a point on its
// boundary, a segment with a tick mark, and an angle marker, chained by
// sharing a vertex with the previous group.
int64_t FillPolygonSketch(vel::Sketch& sketch, int64_t target) {
  using vel::bench::FreePoint;
  using vel::bench::Make;
  int64_t objects = 0;
  GObj* shared = nullptr;
  for (int64_t i = 0; objects < target; ++i) {
    const double x = static_cast<double>(i % 40) * 40;
    const double y = static_cast<double>((i / 40) % 25) * 40;
    GObj* a = shared != nullptr ? shared : FreePoint(sketch, x, y);
    GObj* b = FreePoint(sketch, x + 30, y + 2);
    GObj* c = FreePoint(sketch, x + 28, y + 31);
    GObj* d = FreePoint(sketch, x + 3, y + 27);
    GObj* quad = Make(sketch, vel::ConstraintRow::Polygon, {a, b, c, d});
    uint32_t record[4] = {};
    vel::GetPathClass(vel::kPathPolygon)->EncodeParameter(sketch, quad, 0.4, record);
    vel::HeapHandle params = 0;
    uint32_t count = 0;
    sketch.heap.AllocCounted(4, &params, 4);
    std::copy(record, record + 4, sketch.heap.GetBlockData(params, &count));
    vel::HeapHandle parents = 0;
    sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(quad->self));
    vel::CreateObjectWithDefaults(sketch, vel::ToIndex(vel::ConstraintRow::PointOnPath), parents, 0,
                                  nullptr, params, true, false, nullptr);
    GObj* side = Make(sketch, vel::ConstraintRow::Segment, {b, c});
    Make(sketch, vel::ConstraintRow::TickMark, {side});
    Make(sketch, vel::ConstraintRow::MarkMinorAngle, {b, c, d});
    objects += shared == a ? 9 : 10;
    shared = c;
  }
  return objects;
}

void BM_RecomputePolygons(benchmark::State& state) {
  vel::bench::BenchSketch bench;
  const int64_t objects = FillPolygonSketch(*bench.sketch, state.range(0));
  vel::RecomputeAll(*bench.sketch);
  for (auto _ : state) vel::RecomputeAll(*bench.sketch);
  state.counters["s/object"] =
      benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecomputePolygons)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The general sketch of the recompute benchmark, for comparison per object.
void BM_RecomputeStraightsAndCircles(benchmark::State& state) {
  vel::bench::BenchSketch bench;
  const int64_t objects = vel::bench::FillGeneratedSketch(*bench.sketch, state.range(0), nullptr);
  vel::RecomputeAll(*bench.sketch);
  for (auto _ : state) vel::RecomputeAll(*bench.sketch);
  state.counters["s/object"] =
      benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecomputeStraightsAndCircles)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
