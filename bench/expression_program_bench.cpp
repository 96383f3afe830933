// Compiled expression programs against the scalar evaluator, per value, and
// the sampling of a plot's million values on the worker pool: one job per
// slice, each evaluating its slice in blocks of 1024 samples (one program
// call per block, as plots do). The figure to watch in the pool runs is
// the speed-up over one worker.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "bench_modules.h"
#include "constructions/install.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/services/text_node_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "minimal_text_services.h"
#include "values/calculation.h"
#include "values/expression_program.h"
#include "values/install.h"
#include "values/measurement.h"
#include "values/worker_pool.h"

namespace {

using namespace vel;
using bench::MinimalText;

// Four functions of x are built once in a shared sketch, then evaluated one value at a time
// through EvaluateAt and in blocks through an ExpressionProgram, with the same argument picking
// the same function in both. The pool benchmark lets all jobs of a batch share one program while
// each writes its own slice of the output arrays. Programs are fetched before the timed loop and
// released after it.
constexpr uint16_t kX = kTokenVariable;
constexpr uint16_t kOpen = kTokenOpenParen;
constexpr uint16_t kClose = kTokenCloseParen;

// Turns tokens into a calculation object and recomputes it so that it is ready to evaluate. A
// callee becomes the only parent, which is what a kTokenFunctionCall with no index bits refers to,
// and also selects the Function row instead of Free. Returns null if creation fails.
GObj* Function(Sketch& sketch, const std::vector<uint16_t>& tokens, GObj* callee = nullptr) {
  CalculationRequest request;
  ValueDisplaySettings::Init(&sketch, kMeasureCalculation, &request);
  request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()));
  request.kind = kExprYOfX;
  ObjectBasics objectBasics;
  objectBasics.row =
      callee != nullptr ? ToIndex(ConstraintRow::Function) : ToIndex(ConstraintRow::Free);
  objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
  HeapHandle parents = 0;
  if (callee != nullptr) sketch.heap.AppendPointer(&parents, static_cast<uint32_t>(callee->self));
  GObj* f = CreateConstrainedObject(sketch, objectBasics, &request, parents, 0, nullptr, true,
                                    false, nullptr, false);
  if (f != nullptr) GObj::Recompute(sketch, f, nullptr, false);
  return f;
}

// One sketch with the functions the benchmarks evaluate, made once.
struct Functions {
  // The text services and the construction and value modules are installed before the sketch and
  // its objects are made. The polynomial must come before call, which takes it as its parent: at x
  // = 2, call gives 2 f(1) + 1 = 2 * 3 + 1 = 7.
  Functions() {
    ProgramModules().Service<TextNodeServices>().Install(&text);
    vel::bench::InstallConstructionsOnce();
    vel::bench::InstallValuesOnce();
    sketch = CreateSketch(nullptr, ProgramModules());
    // Set before any function is created, so all are built under the same angle unit.
    sketch->defaults.angleUnit = 0;
    // x^2 + 3x - 1
    polynomial = Function(*sketch, {kX, kTokenPower, 2, kTokenAdd, 3, kX, kTokenMinus, 1});
    // sin(x) * cos(2x)
    trigonometry = Function(*sketch, {FunctionToken(kFnSin), kX, kClose, kTokenMultiply,
                                      FunctionToken(kFnCos), 2, kX, kClose});
    // sqrt(abs(x)) + ln(x^2 + 1)
    roots = Function(*sketch,
                     {FunctionToken(kFnSqrt), FunctionToken(kFnAbs), kX, kClose, kClose, kTokenAdd,
                      FunctionToken(kFnLn), kX, kTokenPower, 2, kTokenAdd, 1, kClose});
    // 2 f(x/2) + 1, f the polynomial
    call = Function(
        *sketch, {2, kTokenMultiply, kTokenFunctionCall, kX, kTokenDivide, 2, kClose, kTokenAdd, 1},
        polynomial);
  }
  MinimalText text;
  Sketch* sketch = nullptr;
  GObj* polynomial = nullptr;
  GObj* trigonometry = nullptr;
  GObj* roots = nullptr;
  GObj* call = nullptr;
};

// Built on the first call, whichever benchmark a filter lets run first, and kept until the program
// exits.
Functions& TheFunctions() {
  static Functions functions;
  return functions;
}

GObj* ByIndex(int64_t i) {
  Functions& f = TheFunctions();
  // The order must match kNames, since one index picks both the function and its label.
  GObj* all[] = {f.polynomial, f.trigonometry, f.roots, f.call};
  return all[i];
}
const char* kNames[] = {"x^2+3x-1", "sin(x)*cos(2x)", "sqrt(abs(x))+ln(x^2+1)", "2f(x/2)+1"};

constexpr int32_t kValuesPerIteration = 1024;

void PerValue(benchmark::State& state) {
  // The inverted rate is seconds per value: 1000 iterations in 1.024 ms are 1,024,000 values, so 1
  // ns each.
  state.counters["per_value"] =
      benchmark::Counter(kValuesPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

// The scalar evaluator, one call per value.
void BM_Scalar(benchmark::State& state) {
  GObj* f = ByIndex(state.range(0));
  const Sketch& sketch = *TheFunctions().sketch;
  state.SetLabel(kNames[state.range(0)]);
  double sum = 0.0;
  for (auto _ : state) {
    double x = -5.0;
    for (int32_t i = 0; i < kValuesPerIteration; ++i) {
      double v = 0.0;
      // Undefined results are left out of the sum, which keeps the evaluations from being
      // optimized away.
      if (Calculation::EvaluateAt(sketch, f, &v, &x)) sum += v;
      x += 0.01;
    }
    benchmark::DoNotOptimize(sum);
  }
  PerValue(state);
}
BENCHMARK(BM_Scalar)->DenseRange(0, 3);

// The compiled program, inputs given as start and step.
void BM_Compiled(benchmark::State& state) {
  GObj* f = ByIndex(state.range(0));
  state.SetLabel(kNames[state.range(0)]);
  ExpressionProgram* program = Calculation::GetProgram(*TheFunctions().sketch, f, nullptr);
  std::vector<double> out(kValuesPerIteration);
  std::vector<int32_t> defined(kValuesPerIteration);
  // Sample i lies at -5.0 + 0.01 i, so the last, 1023, is at 5.23, the same range as BM_Scalar
  // covers.
  const double startStep[] = {-5.0, 0.01};
  for (auto _ : state) {
    ExpressionProgram::EvaluateVector(program, kValuesPerIteration, startStep, 1, out.data(),
                                      defined.data());
    benchmark::DoNotOptimize(out.data());
  }
  ExpressionProgram::Release(program);
  PerValue(state);
}
BENCHMARK(BM_Compiled)->DenseRange(0, 3);

// --- a plot's sampling batch on the pool ------------------------------------------

constexpr int32_t kSamples = 1000000;
constexpr int32_t kPlotBlock = 1024;

// The job owns nothing: the program is shared, and values and defined point at the start of this
// job's slice.
struct SampleJob {
  const ExpressionProgram* program;
  int32_t count;
  double first;  // parameter of the job's first sample
  double step;
  double* values;
  int32_t* defined;
};

void RunSampleJob(void* record) {
  auto* job = static_cast<SampleJob*>(record);
  // The last block may be short: a job of 1,000,000 samples makes 976 full blocks and one of 576.
  for (int32_t offset = 0; offset < job->count; offset += kPlotBlock) {
    const int32_t n = std::min(kPlotBlock, job->count - offset);
    // Worked out from the job's start for each block, so rounding errors don't build up from block
    // to block.
    const double startStep[] = {job->first + offset * job->step, job->step};
    ExpressionProgram::EvaluateVector(job->program, n, startStep, 1, job->values + offset,
                                      job->defined + offset);
  }
}

void BM_SampleMillion(benchmark::State& state) {
  ExpressionProgram* program =
      Calculation::GetProgram(*TheFunctions().sketch, TheFunctions().trigonometry, nullptr);
  std::vector<double> values(kSamples);
  std::vector<int32_t> defined(kSamples);
  const double start = -50.0;
  // 0.0001 per sample, so the samples run from -50 to just short of 50.
  const double step = 100.0 / kSamples;
  const auto wanted = static_cast<int32_t>(state.range(0));
  int32_t granted = 0;
  for (auto _ : state) {
    WorkerBatch batch;
    // The pool may grant fewer workers than wanted, so the slices are cut by the granted number.
    // Reserving and releasing are part of the timed round.
    granted = WorkerPool::Reserve(wanted, sizeof(SampleJob), &batch);
    if (granted == 0) {
      state.SkipWithError("no workers");
      // SkipWithError doesn't leave the loop by itself, and a zero grant would divide by zero
      // below.
      break;
    }
    const int32_t slice = kSamples / granted;
    for (int32_t i = 0; i < granted; ++i) {
      SampleJob* job = batch.JobAs<SampleJob>(i);
      job->program = program;
      // With three workers the slices are 333,333, 333,333 and 333,334, so no sample is lost to
      // the integer division.
      job->count = i + 1 < granted ? slice : kSamples - i * slice;  // the last takes the rest
      // With four workers, job 1 starts at -50 + 250,000 * 0.0001 = -25.
      job->first = start + static_cast<double>(i) * slice * step;
      job->step = step;
      // The slices don't overlap, so the jobs can write at the same time without locks.
      job->values = values.data() + static_cast<ptrdiff_t>(i) * slice;
      job->defined = defined.data() + static_cast<ptrdiff_t>(i) * slice;
    }
    WorkerPool::Run(&RunSampleJob, &batch);
    WorkerPool::ReleaseBatch(&batch);
    benchmark::DoNotOptimize(values.data());
  }
  ExpressionProgram::Release(program);
  // Reports the workers granted in the last round, which may differ from the benchmark's argument.
  state.counters["workers"] = granted;
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void PoolSizes(benchmark::internal::Benchmark* b) {
  // hardware_concurrency may return 0 when the number is unknown; at least one worker is then
  // asked for.
  const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int n : {1, 2, 4}) {
    // Strictly less, so the full size is added just once: 8 threads give 1, 2, 4, 8 and 4 threads
    // give 1, 2, 4.
    if (n < all) b->Arg(n);
  }
  b->Arg(all);
}
// Real time is needed because the work runs on pool threads, whose processor time the main
// thread's clock doesn't count.
BENCHMARK(BM_SampleMillion)->Apply(PoolSizes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
