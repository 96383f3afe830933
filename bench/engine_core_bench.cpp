// Costs of the engine's innermost operations: heap lists, sketch switches
// and timer passes run on every frame and in every handler.
#include <benchmark/benchmark.h>

#include "engine/memory/sketch_heap.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/sketch.h"

namespace {

// Each benchmark sets up its state before the timed loop and takes it down afterwards, so the
// figures cover the list or timer calls alone. Every heap round grows a list from handle 0 and
// frees it again, so rounds start alike.
void BM_HeapAppendAndFree(benchmark::State& state) {
  vel::Sketch* sketch = vel::CreateSketch(nullptr, vel::ProgramModules());
  vel::SketchHeap& heap = sketch->heap;
  const auto items = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    vel::HeapHandle list = 0;
    for (uint32_t i = 0; i < items; ++i) heap.AppendPointer(&list, i);
    benchmark::DoNotOptimize(list);
    heap.Free(&list);
  }
  vel::DestroySketch(sketch);
}
BENCHMARK(BM_HeapAppendAndFree)->Arg(8)->Arg(64)->Arg(1024);

void BM_TimerPassWithIdleTasks(benchmark::State& state) {
  std::vector<vel::TimerTask> tasks(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < tasks.size(); ++i) {
    // Intervals cycle through 1, 2, 3, 1 and so on. The vector never grows after this, so
    // StopTimer gets the same addresses.
    vel::StartTimer(
        &tasks[i], [](vel::TimerTask*, int32_t) -> int32_t { return 1; },
        static_cast<int32_t>(1 + i % 3));
  }
  for (auto _ : state) benchmark::DoNotOptimize(vel::RunDueTimers());
  // Stopped while the vector still exists.
  for (auto& t : tasks) vel::StopTimer(&t);
}
BENCHMARK(BM_TimerPassWithIdleTasks)->Arg(4)->Arg(64);

}  // namespace
