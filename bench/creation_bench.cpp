// Cost of creating objects, per object, from a thousand to a million: the
// sketch heap and the object table must grow in amortised constant time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    vel::bench::FillGeneratedSketch(*warm.sketch, state.range(0), nullptr);
  }
  int64_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* sketch = new vel::bench::BenchSketch;
    state.ResumeTiming();
    objects += vel::bench::FillGeneratedSketch(*sketch->sketch, state.range(0), nullptr);
    state.PauseTiming();
    delete sketch;
    state.ResumeTiming();
  }
  // Seconds per object, shown in nanoseconds by the rate inversion.
  state.counters["s/object"] = benchmark::Counter(
      static_cast<double>(objects), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CreateObjects)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Closing a document frees its sketch: what quitting or closing a large
// document waits for.
void BM_CloseSketch(benchmark::State& state) {
  int64_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* sketch = new vel::bench::BenchSketch;
    objects += vel::bench::FillGeneratedSketch(*sketch->sketch, state.range(0), nullptr);
    state.ResumeTiming();
    delete sketch;
  }
  state.counters["s/object"] = benchmark::Counter(
      static_cast<double>(objects), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CloseSketch)->Arg(20000)->Arg(60000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same for a sketch of N points followed by N segments joining them,
// as a document read from a file lays them out.
void BM_ClosePointsThenSegments(benchmark::State& state) {
  const int64_t half = state.range(0) / 2;
  for (auto _ : state) {
    state.PauseTiming();
    auto* sketch = new vel::bench::BenchSketch;
    std::vector<vel::GObj*> points;
    points.reserve(static_cast<size_t>(half));
    for (int64_t i = 0; i < half; ++i) {
      points.push_back(vel::bench::FreePoint(*sketch->sketch, static_cast<double>(i % 1600),
                                             static_cast<double>((i / 1600) % 1000)));
    }
    for (int64_t i = 0; i + 1 < half; ++i) {
      vel::bench::Make(*sketch->sketch, vel::ConstraintRow::Segment,
                       {points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)]});
    }
    state.ResumeTiming();
    delete sketch;
  }
  state.counters["s/object"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClosePointsThenSegments)
    ->Arg(20000)
    ->Arg(60000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// Single frees in address order, as deleting many objects gives them: each
// free must find its place in the free list without walking all of it.
void BM_HeapFreesInAddressOrder(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto* sketch = new vel::bench::BenchSketch;
    std::vector<vel::HeapHandle> blocks(n);
    for (vel::HeapHandle& block : blocks) sketch->sketch->heap.Alloc(2, &block, false);
    state.ResumeTiming();
    // Every other block, so that no two freed blocks merge.
    for (size_t i = 0; i < n; i += 2) sketch->sketch->heap.Free(&blocks[i]);
    state.PauseTiming();
    delete sketch;
    state.ResumeTiming();
  }
  state.counters["s/free"] =
      benchmark::Counter(static_cast<double>(state.iterations() * state.range(0) / 2),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HeapFreesInAddressOrder)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same fill in a process of its own, which starts from the memory a new
// program has, as opening a large document does: every page is touched for
// the first time. The benchmark runs itself again with this variable set to
// the object count; the child reports seconds and page faults.
constexpr char kFreshFillVariable[] = "VELORA_BENCH_FRESH_FILL";

int RunFreshFill(int64_t objects) {
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  {
    vel::bench::BenchSketch sketch;
    vel::bench::FillGeneratedSketch(*sketch.sketch, objects, nullptr);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::printf("%.9f %ld\n", seconds, after.ru_minflt - before.ru_minflt);
  }
  return 0;
}

void BM_CreateObjectsInAFreshProcess(benchmark::State& state) {
  const std::string count = std::to_string(state.range(0));
  double faults = 0;
  for (auto _ : state) {
    int out[2];
    if (pipe(out) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const pid_t child = fork();
    if (child == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      setenv(kFreshFillVariable, count.c_str(), 1);
      execl("/proc/self/exe", "creation_bench", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char reply[128] = {};
    ssize_t length = 0;
    for (ssize_t n = 0; (n = read(out[0], reply + length, sizeof reply - 1 - length)) > 0;) {
      length += n;
    }
    close(out[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || status != 0) {
      state.SkipWithError("the child failed");
      return;
    }
    double seconds = 0;
    long pageFaults = 0;
    if (std::sscanf(reply, "%lf %ld", &seconds, &pageFaults) != 2) {
      state.SkipWithError("no figures from the child");
      return;
    }
    state.SetIterationTime(seconds);
    faults += static_cast<double>(pageFaults);
  }
  const auto objects = static_cast<double>(state.iterations() * state.range(0));
  state.counters["s/object"] =
      benchmark::Counter(objects, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Memory first touched per object, in bytes, from the page faults.
  state.counters["touched/object"] = faults * static_cast<double>(sysconf(_SC_PAGESIZE)) / objects;
}
BENCHMARK(BM_CreateObjectsInAFreshProcess)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* fill = std::getenv(kFreshFillVariable)) {
    return RunFreshFill(std::strtoll(fill, nullptr, 10));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
