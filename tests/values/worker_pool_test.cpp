// The worker pool with a chosen processor count, counted thread creation
// and locks that can be made to fail; every test starts a fresh pool and
// shuts it down at the end.
#include "values/worker_pool.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/objects/engine_init.h"
#include "engine/runtime/listener_list.h"
#include "engine/runtime/thread_library.h"
#include "fakes/failing_allocator.h"
#include "fakes/stand_in_worker_threads.h"

namespace vel {
namespace {

std::atomic<int> g_processors{4};
std::atomic<int> g_created{0};  // threads created successfully
std::atomic<int> g_live{0};     // threads inside the worker function
std::atomic<int> g_createCalls{0};
// Creation fails for every call when set; for odd-numbered calls with the
// second flag.
std::atomic<bool> g_failCreate{false};
std::atomic<bool> g_failOddCreates{false};
// Locks the user-interface thread takes: the one numbered g_failLockCall
// (counted from 1 after arming) fails, and so does any lock of
// g_failMutex.
int g_lockCalls = 0;
int g_failLockCall = 0;
pthread_mutex_t* g_failMutex = nullptr;

struct ThreadStart {
  void* (*start)(void*);
  void* argument;
};

void* CountedThread(void* argument) {
  ThreadStart start = *static_cast<ThreadStart*>(argument);
  delete static_cast<ThreadStart*>(argument);
  ++g_live;
  void* result = start.start(start.argument);
  --g_live;
  return result;
}

int CountingCreate(pthread_t* thread, void* (*start)(void*), void* argument) {
  const int call = ++g_createCalls;
  if (g_failCreate || (g_failOddCreates && call % 2 == 1)) return EAGAIN;
  auto* counted = new ThreadStart{start, argument};
  int result = ThreadApi::Create(thread, nullptr, &CountedThread, counted);
  if (result != 0) {
    delete counted;
    return result;
  }
  ++g_created;
  return 0;
}

int FailableLock(pthread_mutex_t* mutex) {
  ++g_lockCalls;
  if (g_lockCalls == g_failLockCall || mutex == g_failMutex) return EINVAL;
  return ThreadApi::MutexLock(mutex);
}

void ArmLockFailure(int call, pthread_mutex_t* mutex) {
  g_lockCalls = 0;
  g_failLockCall = call;
  g_failMutex = mutex;
}

struct Job {
  int32_t begin;
  int32_t end;
  int64_t sum;
  int32_t runs;
  pthread_t thread;
};

void SumJob(void* record) {
  auto* job = static_cast<Job*>(record);
  for (int32_t v = job->begin; v < job->end; ++v) job->sum += v;
  ++job->runs;
  job->thread = pthread_self();
}

// Splits [0, total) into the granted number of slices, the last taking the
// remainder, as users do.
void FillSlices(WorkerBatch* batch, int32_t total) {
  const int32_t step = total / batch->count;
  for (int32_t i = 0; i < batch->count; ++i) {
    Job* job = batch->JobAs<Job>(i);
    job->begin = i * step;
    job->end = i + 1 == batch->count ? total : (i + 1) * step;
  }
}

int64_t Triangle(int64_t n) {
  return n * (n - 1) / 2;
}

std::vector<int32_t> States() {
  std::vector<int32_t> states;
  for (int32_t i = 0; i < WorkerPool::WorkerCount(); ++i)
    states.push_back(WorkerPool::WorkerState(i));
  return states;
}

std::vector<int32_t> AllStates(int32_t state) {
  return std::vector<int32_t>(static_cast<size_t>(WorkerPool::WorkerCount()), state);
}

class WorkerPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkerPool::ResetForTesting();
    g_processors = 4;
    g_created = 0;
    g_createCalls = 0;
    g_failCreate = false;
    g_failOddCreates = false;
    ArmLockFailure(0, nullptr);
    InstallHooks();
  }
  void TearDown() override {
    WorkerPool::ResetForTesting();  // shuts down, joining every thread
    EXPECT_EQ(g_live, 0);
  }
  static void InstallHooks(bool failableLocks = false) {
    fakes::WorkerThreadAnswers hooks;
    hooks.processorCount = [] { return g_processors.load(); };
    hooks.createThread = &CountingCreate;
    if (failableLocks) hooks.lockMutex = &FailableLock;
    fakes::UseWorkerThreads(hooks);
  }
  // Reserves, runs the sum over [0, total) and checks every slice ran once.
  int32_t RunSum(int32_t wanted, int32_t total) {
    WorkerBatch batch;
    const int32_t granted = WorkerPool::Reserve(wanted, sizeof(Job), &batch);
    EXPECT_GE(granted, 1);
    if (granted == 0) return 0;
    FillSlices(&batch, total);
    WorkerPool::Run(&SumJob, &batch);
    EXPECT_EQ(batch.done, 1);
    int64_t sum = 0;
    for (int32_t i = 0; i < granted; ++i) {
      EXPECT_EQ(batch.JobAs<Job>(i)->runs, 1) << "slot " << i;
      sum += batch.JobAs<Job>(i)->sum;
    }
    EXPECT_EQ(sum, Triangle(total));
    WorkerPool::ReleaseBatch(&batch);
    return granted;
  }
};

TEST_F(WorkerPoolTest, OneSlotRunsOnTheCallingThreadWithoutAWorker) {
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(1, sizeof(Job), &batch), 1);
  EXPECT_EQ(batch.workers, nullptr);
  EXPECT_EQ(batch.jobSize, static_cast<int32_t>(sizeof(Job)));
  EXPECT_EQ(batch.done, 0);
  EXPECT_EQ(States(), AllStates(kWorkerNoThread));
  FillSlices(&batch, 100);
  WorkerPool::Run(&SumJob, &batch);
  EXPECT_EQ(batch.done, 1);
  EXPECT_EQ(batch.JobAs<Job>(0)->sum, Triangle(100));
  EXPECT_NE(pthread_equal(batch.JobAs<Job>(0)->thread, pthread_self()), 0);
  EXPECT_EQ(g_created, 0);
  WorkerPool::ReleaseBatch(&batch);
  EXPECT_EQ(batch.count, 0);
  EXPECT_EQ(batch.jobs, nullptr);
}

struct SizeCase {
  int processors;
  int32_t wanted;
  int32_t workers;  // the pool's size
  int32_t granted;
};

class WorkerPoolSizeTest : public WorkerPoolTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(WorkerPoolSizeTest, OneWorkerPerProcessorAtMost512) {
  const SizeCase c = GetParam();
  g_processors = c.processors;
  EXPECT_EQ(RunSum(c.wanted, 10000), c.granted);
  EXPECT_EQ(WorkerPool::WorkerCount(), c.workers);
}

INSTANTIATE_TEST_SUITE_P(Processors, WorkerPoolSizeTest,
                         ::testing::Values(SizeCase{4, 8, 4, 4}, SizeCase{4, 3, 4, 3},
                                           SizeCase{600, 8, 512, 8}, SizeCase{512, 2, 512, 2},
                                           SizeCase{1, 8, 1, 1}, SizeCase{0, 8, 1, 1}));

// With one processor the caller is the only thread: no worker is reserved
// and the batch runs inline.
TEST_F(WorkerPoolTest, OneProcessorRunsInlineWithoutAThread) {
  g_processors = 1;
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(8, sizeof(Job), &batch), 1);
  EXPECT_EQ(batch.workers, nullptr);
  EXPECT_EQ(States(), std::vector<int32_t>{kWorkerNoThread});
  EXPECT_EQ(g_created, 0);
  FillSlices(&batch, 10);
  WorkerPool::Run(&SumJob, &batch);
  EXPECT_NE(pthread_equal(batch.JobAs<Job>(0)->thread, pthread_self()), 0);
  WorkerPool::ReleaseBatch(&batch);
}

// The caller takes slot 0, so four processors serve four slots with three
// workers.
TEST_F(WorkerPoolTest, ABatchRunsSlotZeroOnTheCallerAndEveryOtherOnItsOwnWorker) {
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(4, sizeof(Job), &batch), 4);
  ASSERT_NE(batch.workers, nullptr);
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 1, 1, 0}));
  EXPECT_EQ(batch.workers[0], batch.workers[1] - 1);  // pool order
  FillSlices(&batch, 1001);
  WorkerPool::Run(&SumJob, &batch);
  EXPECT_EQ(batch.done, 1);
  int64_t sum = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const Job* job = batch.JobAs<Job>(i);
    EXPECT_EQ(job->runs, 1);
    EXPECT_EQ(pthread_equal(job->thread, pthread_self()) != 0, i == 0) << "slot " << i;
    for (int32_t k = 0; k < i; ++k) {
      EXPECT_EQ(pthread_equal(job->thread, batch.JobAs<Job>(k)->thread), 0);
    }
    sum += job->sum;
  }
  EXPECT_EQ(sum, Triangle(1001));
  EXPECT_EQ(g_created, 3);
  WorkerPool::ReleaseBatch(&batch);
}

TEST_F(WorkerPoolTest, BatchesWithinTwoSecondsReuseTheThreads) {
  RunSum(4, 5000);
  ASSERT_EQ(g_created, 3);
  // The last worker of a batch may still be finishing; the rest are free.
  EXPECT_GE(RunSum(4, 5000), 3);
  EXPECT_GE(RunSum(4, 5000), 3);
  EXPECT_LE(g_created, 4);
}

TEST_F(WorkerPoolTest, IdleWorkersEndAndTheNextBatchCreatesThreadsAgain) {
  RunSum(4, 5000);
  ASSERT_EQ(g_created, 3);
  // The idle time is one to two seconds; allow plenty more on a loaded
  // machine.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(4500);
  while ((States() != AllStates(kWorkerNoThread) || g_live != 0) &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(States(), AllStates(kWorkerNoThread));
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(RunSum(4, 5000), 4);
  EXPECT_EQ(g_created, 6);
}

TEST_F(WorkerPoolTest, ReservedAndReleasedWithoutRunLeavesTheWorkersIdle) {
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(3, sizeof(Job), &batch), 3);
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 1, 0, 0}));
  WorkerPool::ReleaseBatch(&batch);
  EXPECT_EQ(batch.count, 0);
  EXPECT_EQ(batch.jobs, nullptr);
  EXPECT_EQ(batch.workers, nullptr);
  EXPECT_EQ(States(), (std::vector<int32_t>{3, 3, 0, 0}));
  EXPECT_EQ(RunSum(4, 100), 4);  // the idle ones serve again
  EXPECT_EQ(g_created, 3);
}

TEST_F(WorkerPoolTest, RunOnAnEmptyBatchOnlySetsDone) {
  WorkerBatch batch;
  WorkerPool::Run([](void*) { FAIL() << "no job to run"; }, &batch);
  EXPECT_EQ(batch.done, 1);
  WorkerPool::ReleaseBatch(&batch);
}

TEST_F(WorkerPoolTest, WithoutThreadsTheWorkIsStillDoneOnTheCaller) {
  g_failCreate = true;
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(16, sizeof(Job), &batch), 1);
  EXPECT_EQ(States(), AllStates(kWorkerNoThread));
  FillSlices(&batch, 300);
  WorkerPool::Run(&SumJob, &batch);
  EXPECT_EQ(batch.JobAs<Job>(0)->sum, Triangle(300));
  EXPECT_NE(pthread_equal(batch.JobAs<Job>(0)->thread, pthread_self()), 0);
  WorkerPool::ReleaseBatch(&batch);
  EXPECT_EQ(g_created, 0);
}

// A worker whose thread cannot be created stays unreserved; the scan goes on.
TEST_F(WorkerPoolTest, AFailedCreationSkipsOnlyThatWorker) {
  g_failOddCreates = true;
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(4, sizeof(Job), &batch), 3);  // the caller and two workers
  EXPECT_EQ(States(), (std::vector<int32_t>{0, 1, 0, 1}));
  WorkerPool::ReleaseBatch(&batch);
}

TEST_F(WorkerPoolTest, ShutdownJoinsEveryThreadAndThePoolStaysDown) {
  RunSum(4, 1000);
  WorkerBatch reserved;
  ASSERT_EQ(WorkerPool::Reserve(2, sizeof(Job), &reserved), 2);  // a reserved, unrun batch
  WorkerPool::Shutdown();
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(WorkerPool::WorkerCount(), 0);
  reserved.done = 1;  // its workers are gone; only the blocks remain to free
  WorkerPool::ReleaseBatch(&reserved);

  WorkerBatch batch;
  batch.count = 77;
  EXPECT_EQ(WorkerPool::Reserve(4, sizeof(Job), &batch), 0);
  EXPECT_EQ(batch.count, 77);  // untouched
  EXPECT_EQ(WorkerPool::Reserve(1, sizeof(Job), &batch), 0);
  WorkerPool::Shutdown();  // a second shut-down does nothing
}

TEST_F(WorkerPoolTest, EngineShutDownStopsThePool) {
  RunSum(4, 1000);
  ASSERT_EQ(g_created, 3);
  ListenerList::Clear(ExitHooks());  // what ShutdownEngine does with the exit list
  EXPECT_EQ(g_live, 0);
  EXPECT_EQ(WorkerPool::WorkerCount(), 0);
  WorkerBatch batch;
  EXPECT_EQ(WorkerPool::Reserve(2, sizeof(Job), &batch), 0);
}

// A worker that cannot be locked gets no job; its job runs on the caller so
// that the batch is never reported done with a job left unrun.
TEST_F(WorkerPoolTest, AJobWhoseWorkerCannotBeLockedRunsOnTheCaller) {
  InstallHooks(true);
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(4, sizeof(Job), &batch), 4);
  FillSlices(&batch, 4000);
  WorkerRecord* stuck = batch.workers[2];
  ArmLockFailure(0, &stuck->mutex);
  WorkerPool::Run(&SumJob, &batch);
  ArmLockFailure(0, nullptr);
  EXPECT_EQ(batch.done, 1);
  int64_t sum = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const Job* job = batch.JobAs<Job>(i);
    EXPECT_EQ(job->runs, 1) << "slot " << i;
    // Slot 0 is the caller's own; slot 3 belonged to the stuck worker.
    EXPECT_EQ(pthread_equal(job->thread, pthread_self()) != 0, i == 0 || i == 3) << "slot " << i;
    sum += job->sum;
  }
  EXPECT_EQ(sum, Triangle(4000));
  WorkerPool::ReleaseBatch(&batch);
}

// Without the completion's lock nothing can be waited for: every job runs on
// the caller and the reserved workers go back to the pool.
TEST_F(WorkerPoolTest, WithoutTheCompletionLockEveryJobRunsOnTheCaller) {
  InstallHooks(true);
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(3, sizeof(Job), &batch), 3);
  FillSlices(&batch, 900);
  ArmLockFailure(1, nullptr);  // the first lock Run takes is the completion's
  WorkerPool::Run(&SumJob, &batch);
  EXPECT_EQ(batch.done, 1);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(batch.JobAs<Job>(i)->runs, 1);
    EXPECT_NE(pthread_equal(batch.JobAs<Job>(i)->thread, pthread_self()), 0);
  }
  EXPECT_EQ(States(), (std::vector<int32_t>{3, 3, 0, 0}));
  WorkerPool::ReleaseBatch(&batch);
  EXPECT_EQ(RunSum(3, 900), 3);
  EXPECT_EQ(g_created, 2);
}

TEST_F(WorkerPoolTest, AWorkerThatCannotBeLockedIsNotReserved) {
  WorkerBatch first;
  ASSERT_EQ(WorkerPool::Reserve(3, sizeof(Job), &first), 3);
  WorkerPool::ReleaseBatch(&first);  // workers 0 and 1 idle, 2 and 3 without threads
  InstallHooks(true);
  ArmLockFailure(2, nullptr);  // worker 1's lock in the scan
  WorkerBatch batch;
  ASSERT_EQ(WorkerPool::Reserve(3, sizeof(Job), &batch), 3);
  ArmLockFailure(0, nullptr);
  EXPECT_EQ(States(), (std::vector<int32_t>{1, 3, 1, 0}));
  WorkerPool::ReleaseBatch(&batch);
}

// When memory runs out the reserved workers are given back, the batch says
// 0 and nothing is left to release.
TEST_F(WorkerPoolTest, OutOfMemoryGivesTheWorkersBack) {
  ASSERT_EQ(RunSum(4, 10), 4);  // start the pool first
  // No worker reserved or still busy: the last job's worker may be finishing
  // for a while on a loaded machine, and an idle one may end meanwhile.
  const auto noneHeld = [] {
    for (int32_t state : States()) {
      if (state == kWorkerReserved || state == kWorkerJobAssigned) return false;
    }
    return true;
  };
  const auto settle = [&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!noneHeld() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  for (int successes : {0, 1}) {  // the workers array, then the job block
    SCOPED_TRACE(successes);
    settle();
    WorkerBatch batch;
    {
      fakes::FailingAllocator failing(successes);
      EXPECT_EQ(WorkerPool::Reserve(4, sizeof(Job), &batch), 0);
    }
    EXPECT_EQ(batch.count, 0);
    EXPECT_EQ(batch.jobs, nullptr);
    EXPECT_EQ(batch.workers, nullptr);
    EXPECT_TRUE(noneHeld());
  }
  WorkerBatch negative;
  EXPECT_EQ(WorkerPool::Reserve(4, -1, &negative), 0);
  EXPECT_TRUE(noneHeld());
}

TEST_F(WorkerPoolTest, AStartWithoutMemoryFailsAndTheNextReserveStartsThePool) {
  WorkerBatch batch;
  batch.count = 5;
  {
    fakes::FailingAllocator failing(0);
    EXPECT_EQ(WorkerPool::Reserve(4, sizeof(Job), &batch), 0);
  }
  EXPECT_EQ(batch.count, 5);  // untouched
  EXPECT_EQ(WorkerPool::WorkerCount(), 0);
  EXPECT_EQ(RunSum(4, 100), 4);
}

// Many batches in a row, each slice writing its own part of one output:
// every value written once, by the slice that owns it.
TEST_F(WorkerPoolTest, ManyBatchesWriteDisjointResults) {
  g_processors = 8;
  struct Slice {
    int32_t begin;
    int32_t end;
    int32_t* out;
    int32_t batch;
  };
  constexpr int32_t kValues = 4096;
  std::vector<int32_t> out(kValues);
  for (int32_t round = 0; round < 300; ++round) {
    WorkerBatch batch;
    const int32_t wanted = 2 + round % 7;
    const int32_t granted = WorkerPool::Reserve(wanted, sizeof(Slice), &batch);
    ASSERT_GE(granted, 1);
    ASSERT_LE(granted, wanted);
    if (round % 50 == 49) {  // now and then a batch given back unrun
      WorkerPool::ReleaseBatch(&batch);
      continue;
    }
    const int32_t step = kValues / granted;
    for (int32_t i = 0; i < granted; ++i) {
      Slice* slice = batch.JobAs<Slice>(i);
      *slice = Slice{i * step, i + 1 == granted ? kValues : (i + 1) * step, out.data(), round};
    }
    WorkerPool::Run(
        [](void* record) {
          auto* slice = static_cast<Slice*>(record);
          for (int32_t v = slice->begin; v < slice->end; ++v) slice->out[v] = slice->batch * v;
        },
        &batch);
    WorkerPool::ReleaseBatch(&batch);
    for (int32_t v = 0; v < kValues; ++v) {
      if (out[static_cast<size_t>(v)] != round * v) {
        FAIL() << "round " << round << " value " << v;
      }
    }
  }
  EXPECT_LT(g_created, 100);  // threads are reused, not made per batch
}

// With a complete shared threads library bound, the pool's threads, locks
// and conditions go through it.
TEST_F(WorkerPoolTest, ThePoolWorksThroughABoundLibrary) {
  WorkerPool::ResetForTesting();
  ASSERT_EQ(InitThreadLibraryFrom(VELORA_COMPLETE_THREAD_LIBRARY_DIR), 1);
  ASSERT_EQ(CurrentThreadBinding(), ThreadBinding::kShared);
  auto calls = reinterpret_cast<int (*)(int)>(dlsym(ThreadLibraryHandle(), "velora_stub_calls"));
  ASSERT_NE(calls, nullptr);
  constexpr int kCreateSlot = 16;
  constexpr int kTimedWaitSlot = 62;
  // The binding's own calls: the processor count is the library's (3).
  fakes::UseWorkerThreads({});
  EXPECT_EQ(RunSum(8, 3000), 3);
  EXPECT_EQ(WorkerPool::WorkerCount(), 3);
  EXPECT_EQ(calls(kCreateSlot), 2);  // the caller is the third thread
  WorkerPool::Shutdown();            // every thread ends before the library goes
  EXPECT_GE(calls(kTimedWaitSlot), 1);
  ReleaseThreadLibrary();
  WorkerPool::ResetForTesting();
  // None bound: the linked-in library serves.
  ASSERT_EQ(InitThreadLibraryFrom("/nonexistent-folder"), 1);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kLinkedIn);
  InstallHooks();
  EXPECT_EQ(RunSum(4, 3000), 4);
  ReleaseThreadLibrary();
}

}  // namespace
}  // namespace vel
