// The pool's own cost per batch: Reserve, Run and ReleaseBatch of jobs that
// do nothing, with the threads already started (a drag's frames find them
// warm). What is left of a frame for the work itself is what this leaves.
#include <benchmark/benchmark.h>

#include "engine/runtime/thread_library.h"
#include "values/worker_pool.h"

namespace {

using namespace vel;

struct EmptyJob {
  int64_t unused[2];
};

void Nothing(void*) {}

int64_t RunEmptyBatch(int32_t wanted) {
  WorkerBatch batch;
  const int32_t granted = WorkerPool::Reserve(wanted, sizeof(EmptyJob), &batch);
  WorkerPool::Run(&Nothing, &batch);
  WorkerPool::ReleaseBatch(&batch);
  return granted;
}

// Argument: the wanted slots; 0 means one per processor.
void BM_EmptyBatch(benchmark::State& state) {
  const int32_t wanted =
      state.range(0) == 0 ? ThreadApi::NumProcessors() : static_cast<int32_t>(state.range(0));
  RunEmptyBatch(wanted);  // starts the pool and its threads
  int64_t granted = 0;
  for (auto _ : state) granted += RunEmptyBatch(wanted);
  state.counters["wanted"] = wanted;
  // The last worker of a batch may still be finishing when the next one
  // reserves, so a batch can be granted one slot fewer.
  state.counters["granted"] =
      benchmark::Counter(static_cast<double>(granted), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EmptyBatch)->ArgName("slots")->Arg(1)->Arg(2)->Arg(4)->Arg(0)->UseRealTime();

}  // namespace
