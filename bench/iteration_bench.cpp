// Iterating a construction: the chaos-game triangle (a point and the
// midpoints towards three corners, one map per corner) to depth 10, which
// makes 3 + 9 + ... + 3^10 = 88 572 images of each of the seven objects
// built from the pre-image.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "bench_modules.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "generated_sketch.h"
#include "minimal_text_services.h"
#include "values/install.h"
#include "values/iteration.h"

namespace {

using namespace vel;

// Builds a start point and its midpoints towards three fixed corners, turns them into an iteration
// with three maps, and times recomputing the iteration rule. Made creates each dependent object
// and recomputes it at once, so the next one is built on parents with current values; it returns
// null when creation fails. Creating the iteration happens once, ahead of the timed loop.
GObj* Made(Sketch& sketch, ConstraintRow row, std::initializer_list<GObj*> parents) {
  HeapHandle block = 0;
  for (GObj* p : parents) sketch.heap.AppendPointer(&block, static_cast<uint32_t>(p->self));
  GObj* obj =
      CreateObjectWithDefaults(sketch, ToIndex(row), block, 0, nullptr, 0, true, false, nullptr);
  if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, false);
  return obj;
}

void BM_IterateThreeMapsToDepth10(benchmark::State& state) {
  // Declared before the bench sketch so that the service is in place when value objects are made
  // and, as locals are destroyed in reverse, is removed only after the sketch is gone.
  struct TextFirst {
    TextFirst() { ProgramModules().Service<TextNodeServices>().Install(&text); }
    ~TextFirst() { ProgramModules().Service<TextNodeServices>().Install(nullptr); }
    bench::MinimalText text;
  } text;
  bench::BenchSketch bench;
  Sketch& sketch = *bench.sketch;
  vel::bench::InstallValuesOnce();
  GObj* start = bench::FreePoint(sketch, 300, 300);
  std::vector<GObj*> objects{start};
  for (const auto& corner : {std::pair{100.0, 800.0}, {800.0, 100.0}, {1500.0, 800.0}}) {
    GObj* segment = Made(sketch, ConstraintRow::Segment,
                         {start, bench::FreePoint(sketch, corner.first, corner.second)});
    // The list ends up as the pre-image followed by its image under each map, 1 + 3 entries. For
    // the corner (100, 800) the midpoint of the segment from (300, 300) is (200, 550).
    objects.push_back(Made(sketch, ConstraintRow::Midpoint, {segment}));
  }
  IterationRequest request;
  request.maps = 3;
  request.preImages = 1;
  request.objects = objects.data();
  request.depth = static_cast<int32_t>(state.range(0));
  request.makeTable = false;
  const IterationResult made = CreateIteration(sketch, request);
  // The rule may come back with another depth than requested; timing it would then report a
  // different amount of work, so the run is skipped.
  if (made.rule == nullptr || AsIterationRule(made.rule)->depth != state.range(0)) {
    state.SkipWithError("no iteration of that depth");
    return;
  }
  for (auto _ : state) {
    GObj::Recompute(sketch, made.rule, nullptr, false);
    benchmark::DoNotOptimize(made.rule->recomputeCount);
  }
  // Counts images rather than recomputes, so the reported rate is images per second.
  state.SetItemsProcessed(state.iterations() * AsIterationRule(made.rule)->totalImages);
}
BENCHMARK(BM_IterateThreeMapsToDepth10)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
