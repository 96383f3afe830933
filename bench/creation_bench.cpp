// Cost of creating objects, per object, from a thousand to a million: the
// sketch heap and the object table must grow in amortised constant time.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "generated_sketch.h"

namespace {

void BM_CreateObjects(benchmark::State& state) {
  // The first touch of fresh memory costs a page fault per page, which
  // measures the system rather than the engine (and costs far more in a
  // virtual machine than the engine's own work): memory freed between fills
  // stays with the process, and one untimed fill comes first.
  static const bool keepMemory = mallopt(M_TRIM_THRESHOLD, -1) == 1 && mallopt(M_MMAP_MAX, 0) == 1;
  benchmark::DoNotOptimize(keepMemory);
  {
    vel::bench::BenchSketch warm;
    vel::bench::FillGeneratedSketch(state.range(0), nullptr);
  }
  int64_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* sketch = new vel::bench::BenchSketch;
    state.ResumeTiming();
    objects += vel::bench::FillGeneratedSketch(state.range(0), nullptr);
    state.PauseTiming();
    delete sketch;
    state.ResumeTiming();
  }
  // Seconds per object, shown in nanoseconds by the rate inversion.
  state.counters["s/object"] = benchmark::Counter(
      static_cast<double>(objects), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateObjects)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
