// The worker pool. Lock order: the dispatching thread holds a batch's
// completion mutex while it hands the jobs out and takes each worker's mutex
// in turn under it; a finishing worker holds its own mutex and then takes the
// completion's. A worker takes the completion's mutex only after the
// dispatcher is done with that worker's mutex for the batch, so neither
// waits for the other in a cycle. The dispatcher runs its own slot with no
// lock held and takes the completion's mutex again to wait. The worker count
// and array change only in Start and Shutdown, both on the user-interface
// thread, so Reserve, Run and ReleaseBatch read them without the pool mutex.
#include "values/worker_pool.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <new>

#include "engine/memory/reserve_alloc.h"
#include "engine/objects/engine_init.h"
#include "engine/runtime/listener_list.h"
#include "engine/runtime/thread_library.h"
#include "engine/services/modules.h"
#include "values/worker_threads.h"

namespace vel {
namespace {

pthread_mutex_t g_poolMutex = PTHREAD_MUTEX_INITIALIZER;
int32_t g_count = 0;
WorkerRecord* g_workers = nullptr;
bool g_dead = false;  // shut down: the pool mutex is destroyed
ListenerNode* g_exitNode = nullptr;
bool g_ignoreRemoval = false;

// The idle deadline is this many whole seconds after the current one.
constexpr time_t kIdleSeconds = 2;

WorkerThreads& Threads() {
  return ProgramModules().Service<WorkerThreads>().Get();
}

int Lock(pthread_mutex_t* mutex) {
  return Threads().LockMutex(mutex);
}

int CreateThread(pthread_t* thread, void* (*start)(void*), void* argument) {
  return Threads().CreateThread(thread, start, argument);
}

int32_t ProcessorCount() {
  int count = Threads().ProcessorCount();
  if (count < 1) return 1;
  return count > kMaxWorkers ? kMaxWorkers : count;
}

// Removal from the engine's exit list (ShutdownEngine clears it) stops the
// pool.
void OnExitListRemoval(void* sender, void*, int32_t event) {
  if (sender != nullptr || event != 0) return;
  g_exitNode = nullptr;
  if (!g_ignoreRemoval) WorkerPool::Shutdown();
}

// Hands a reserved or reserved-and-unrun worker back: alive and free.
void GiveBack(WorkerRecord* worker) {
  if (Lock(&worker->mutex) != 0) return;
  worker->state = kWorkerIdle;
  ThreadApi::MutexUnlock(&worker->mutex);
  ThreadApi::CondSignal(&worker->condition);
}

}  // namespace

int32_t WorkerPool::Start() {
  if (g_dead) return 0;
  if (Lock(&g_poolMutex) != 0) return 0;
  if (g_count != 0) {
    ThreadApi::MutexUnlock(&g_poolMutex);
    return 1;
  }
  const int32_t count = ProcessorCount();
  void* memory = AllocWithReserve(sizeof(WorkerRecord) * static_cast<size_t>(count), kAllocZero);
  if (memory == nullptr) {
    ThreadApi::MutexUnlock(&g_poolMutex);
    return 0;
  }
  auto* workers = static_cast<WorkerRecord*>(memory);
  int32_t made = 0;
  for (; made < count; ++made) {
    WorkerRecord* worker = new (&workers[made]) WorkerRecord;
    if (ThreadApi::MutexInit(&worker->mutex, nullptr) != 0) break;
    if (ThreadApi::CondInit(&worker->condition, nullptr) != 0) {
      ThreadApi::MutexDestroy(&worker->mutex);
      break;
    }
  }
  if (made < count) {
    for (int32_t i = 0; i < made; ++i) {
      ThreadApi::MutexDestroy(&workers[i].mutex);
      ThreadApi::CondDestroy(&workers[i].condition);
    }
    FreeMemory(memory);
    ThreadApi::MutexUnlock(&g_poolMutex);
    return 0;
  }
  g_workers = workers;
  g_count = count;
  // Without a node the pool is still stopped by an explicit Shutdown.
  g_exitNode = ListenerList::Add(ExitHooks(), nullptr, &OnExitListRemoval);
  ThreadApi::MutexUnlock(&g_poolMutex);
  return 1;
}

int32_t WorkerPool::Reserve(int32_t wanted, int32_t jobSize, WorkerBatch* batch) {
  if (batch == nullptr) return 0;
  if (g_count == 0 && Start() == 0) return 0;
  uint8_t flags[kMaxWorkers] = {};
  // The caller runs slot 0 itself, so a batch takes at most one worker less
  // than there are processors.
  int32_t helpers = 0;
  const int32_t helpersWanted = std::min(wanted, g_count) - 1;
  for (int32_t i = 0; i < g_count && helpers < helpersWanted; ++i) {
    WorkerRecord* worker = &g_workers[i];
    if (Lock(&worker->mutex) != 0) continue;
    bool usable = false;
    if (worker->state == kWorkerNoThread) {
      // The state is 1 before this mutex is released, so the new thread
      // always starts by waiting.
      usable = CreateThread(&worker->thread, &WorkerPool::WorkerMain, worker) == 0;
    } else if (worker->state == kWorkerIdle) {
      usable = true;
    }
    if (usable) {
      worker->state = kWorkerReserved;
      flags[i] = 1;
      ++helpers;
    }
    ThreadApi::MutexUnlock(&worker->mutex);
  }
  int32_t granted = helpers + 1;
  WorkerRecord** list = nullptr;
  if (helpers > 0) {
    list = static_cast<WorkerRecord**>(
        AllocWithReserve(sizeof(WorkerRecord*) * static_cast<size_t>(helpers), 0));
    if (list == nullptr) {
      ReturnReserved(helpers, flags);
      granted = 0;
    } else {
      int32_t n = 0;
      for (int32_t i = 0; i < g_count && n < helpers; ++i) {
        if (flags[i] != 0) list[n++] = &g_workers[i];
      }
    }
  }
  unsigned char* jobs = nullptr;
  if (granted > 0) {
    if (jobSize >= 0) {
      const size_t bytes = static_cast<size_t>(jobSize) * static_cast<size_t>(granted);
      // A zero-size record still gets a block, so that success means one.
      jobs = static_cast<unsigned char*>(AllocWithReserve(bytes == 0 ? 1 : bytes, kAllocZero));
    }
    if (jobs == nullptr) {
      if (granted > 1) {
        ReturnReserved(granted - 1, flags);
        FreeMemory(list);
        list = nullptr;
      }
      granted = 0;
    }
  }
  batch->count = granted;
  batch->jobSize = jobSize;
  batch->workers = granted > 1 ? list : nullptr;
  batch->jobs = jobs;
  batch->done = 0;
  return granted;
}

void WorkerPool::Run(WorkerJobFunction job, WorkerBatch* batch) {
  if (batch == nullptr) return;
  if (batch->count == 1) {
    job(batch->JobRecord(0));
    batch->done = 1;
    return;
  }
  if (batch->count <= 0 || batch->workers == nullptr) {
    batch->done = 1;
    return;
  }
  BatchCompletion completion;
  completion.pending = 0;
  completion.job = job;
  bool ready = ThreadApi::MutexInit(&completion.mutex, nullptr) == 0;
  if (ready && ThreadApi::CondInit(&completion.condition, nullptr) != 0) {
    ThreadApi::MutexDestroy(&completion.mutex);
    ready = false;
  }
  if (ready && Lock(&completion.mutex) != 0) {
    ThreadApi::CondDestroy(&completion.condition);
    ThreadApi::MutexDestroy(&completion.mutex);
    ready = false;
  }
  const int32_t helpers = batch->count - 1;
  if (!ready) {
    // Nothing to wait on: every job runs here, and the reserved workers go
    // back to the pool unused.
    for (int32_t i = 0; i < batch->count; ++i) job(batch->JobRecord(i));
    for (int32_t i = 0; i < helpers; ++i) GiveBack(batch->workers[i]);
    batch->done = 1;
    return;
  }
  bool handed[kMaxWorkers] = {};
  for (int32_t i = 0; i < helpers; ++i) {
    WorkerRecord* worker = batch->workers[i];
    if (Lock(&worker->mutex) != 0) continue;
    worker->job = batch->JobRecord(i + 1);
    worker->completion = &completion;
    worker->state = kWorkerJobAssigned;
    ThreadApi::MutexUnlock(&worker->mutex);
    ThreadApi::CondSignal(&worker->condition);
    handed[i] = true;
    ++completion.pending;
  }
  ThreadApi::MutexUnlock(&completion.mutex);
  // Slot 0 is the caller's own share. A worker that could not be locked got
  // no job; its job runs here too, so that done always means every job
  // record has run.
  job(batch->JobRecord(0));
  for (int32_t i = 0; i < helpers; ++i) {
    if (!handed[i]) job(batch->JobRecord(i + 1));
  }
  // Workers may still hold the completion: wait for all of them before it
  // goes, whatever the test hooks say about locking.
  ThreadApi::MutexLock(&completion.mutex);
  while (completion.pending != 0) {
    ThreadApi::CondWait(&completion.condition, &completion.mutex);
  }
  ThreadApi::MutexUnlock(&completion.mutex);
  ThreadApi::CondDestroy(&completion.condition);
  ThreadApi::MutexDestroy(&completion.mutex);
  batch->done = 1;
}

void WorkerPool::ReleaseBatch(WorkerBatch* batch) {
  if (batch == nullptr) return;
  if (batch->done == 0 && batch->count > 1 && batch->workers != nullptr) {
    for (int32_t i = 0; i + 1 < batch->count; ++i) GiveBack(batch->workers[i]);
  }
  FreeMemory(batch->jobs);
  FreeMemory(batch->workers);
  batch->workers = nullptr;
  batch->count = 0;
  batch->jobs = nullptr;
}

void WorkerPool::ReturnReserved(int32_t n, uint8_t* flags) {
  int32_t returned = 0;
  for (int32_t i = 0; i < g_count && returned < n; ++i) {
    if (flags[i] == 0) continue;
    GiveBack(&g_workers[i]);
    flags[i] = 0;
    ++returned;
  }
}

void* WorkerPool::WorkerMain(void* argument) {
  auto* worker = static_cast<WorkerRecord*>(argument);
  ThreadApi::MutexLock(&worker->mutex);
  for (;;) {
    while (worker->state == kWorkerReserved) {
      ThreadApi::CondWait(&worker->condition, &worker->mutex);
    }
    if (worker->state == kWorkerJobAssigned) {
      void* job = worker->job;
      BatchCompletion* completion = worker->completion;
      ThreadApi::MutexUnlock(&worker->mutex);
      completion->job(job);
      ThreadApi::MutexLock(&worker->mutex);
      ThreadApi::MutexLock(&completion->mutex);
      if (--completion->pending == 0) {
        // Run may destroy the completion as soon as it wakes: release the
        // own mutex first and the completion's last, and never touch it
        // again.
        ThreadApi::MutexUnlock(&worker->mutex);
        ThreadApi::CondSignal(&completion->condition);
        ThreadApi::MutexUnlock(&completion->mutex);
        ThreadApi::MutexLock(&worker->mutex);
      } else {
        ThreadApi::MutexUnlock(&completion->mutex);
      }
      // Shut-down may have asked this worker to stop meanwhile; that stays.
      if (worker->state == kWorkerJobAssigned) worker->state = kWorkerIdle;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec deadline{};
    deadline.tv_sec = now.tv_sec + kIdleSeconds;
    deadline.tv_nsec = 0;
    while (worker->state == kWorkerIdle) {
      if (ThreadApi::CondTimedWait(&worker->condition, &worker->mutex, &deadline) != 0) break;
    }
    if (worker->state == kWorkerReserved || worker->state == kWorkerJobAssigned) continue;
    if (worker->state == kWorkerIdle) {
      // Idle too long: the record has no thread until the next Reserve.
      worker->state = kWorkerNoThread;
      ThreadApi::Detach(ThreadApi::Self());
      ThreadApi::MutexUnlock(&worker->mutex);
      return nullptr;
    }
    worker->state = kWorkerNoThread;  // stop requested; Shutdown joins
    ThreadApi::MutexUnlock(&worker->mutex);
    return nullptr;
  }
}

void WorkerPool::Shutdown() {
  if (g_dead) return;
  if (Lock(&g_poolMutex) == 0) {
    // A worker that cannot be locked may still have a thread using its
    // record: its record, and so the array, is then never freed.
    bool keepArray = false;
    for (int32_t i = 0; i < g_count; ++i) {
      WorkerRecord* worker = &g_workers[i];
      if (Lock(&worker->mutex) != 0) {
        keepArray = true;
        continue;
      }
      if (worker->state == kWorkerNoThread) {
        ThreadApi::MutexUnlock(&worker->mutex);
      } else {
        worker->state = kWorkerStopRequested;
        ThreadApi::CondSignal(&worker->condition);
        ThreadApi::MutexUnlock(&worker->mutex);
        ThreadApi::Join(worker->thread, nullptr);
      }
      ThreadApi::MutexDestroy(&worker->mutex);
      ThreadApi::CondDestroy(&worker->condition);
    }
    if (!keepArray) FreeMemory(g_workers);
    g_workers = nullptr;
    g_count = 0;
    ThreadApi::MutexUnlock(&g_poolMutex);
  }
  ThreadApi::MutexDestroy(&g_poolMutex);
  g_dead = true;
}

int32_t WorkerPool::WorkerCount() {
  return g_count;
}

int32_t WorkerPool::WorkerState(int32_t i) {
  if (i < 0 || i >= g_count) return -1;
  WorkerRecord* worker = &g_workers[i];
  if (ThreadApi::MutexLock(&worker->mutex) != 0) return -1;
  int32_t state = worker->state;
  ThreadApi::MutexUnlock(&worker->mutex);
  return state;
}

int WorkerThreads::ProcessorCount() {
  return ThreadApi::NumProcessors();
}

int WorkerThreads::CreateThread(pthread_t* thread, void* (*start)(void*), void* argument) {
  return ThreadApi::Create(thread, nullptr, start, argument);
}

int WorkerThreads::LockMutex(pthread_mutex_t* mutex) {
  return ThreadApi::MutexLock(mutex);
}

void WorkerPool::ResetForTesting() {
  if (!g_dead) Shutdown();
  if (g_exitNode != nullptr) {
    g_ignoreRemoval = true;
    ListenerList::Remove(g_exitNode);
    g_ignoreRemoval = false;
    ListenerList::Purge(ExitHooks());
  }
  ThreadApi::MutexInit(&g_poolMutex, nullptr);
  g_dead = false;
}

}  // namespace vel
