#pragma once
// The pool of worker threads that runs work split into independent slices
// (plot sampling, transformed pictures, transparency scans) in fork and
// join: the user-interface thread reserves workers, fills one job record
// per slice, runs the batch, waits for every job and only then uses the
// results. Threads start lazily (one per processor, at most 512) and end by
// themselves after one to two seconds without a job.
//
// A user always does:
//   WorkerBatch batch;
//   int32_t g = WorkerPool::Reserve(wanted, sizeof(MyJob), &batch);
//   if (g == 0) give up (nothing to release);
//   split the work into exactly g slices and fill batch.JobAs<MyJob>(i);
//   WorkerPool::Run(&MyJobFunction, &batch);
//   merge the g job records in slot order;
//   WorkerPool::ReleaseBatch(&batch);
// Slot 0 always runs on the calling thread and slots 1 to g - 1 on reserved
// workers, so a batch never uses more threads than there are processors and
// the caller does not sit idle while it waits. Jobs run without any pool
// lock held and must touch only their own record and read-only shared data.
// Every call except the jobs themselves is made on the user-interface thread.
//
// Job records are zero-filled raw memory, job size bytes each: a job type
// must be trivially copyable (or constructed in place by the caller), and
// its size a multiple of its alignment.
#include <pthread.h>

#include <cstdint>

namespace vel {

inline constexpr int32_t kMaxWorkers = 512;

// Worker states.
inline constexpr int32_t kWorkerNoThread = 0;
inline constexpr int32_t kWorkerReserved = 1;
inline constexpr int32_t kWorkerJobAssigned = 2;
inline constexpr int32_t kWorkerIdle = 3;
inline constexpr int32_t kWorkerStopRequested = 4;

using WorkerJobFunction = void (*)(void* jobRecord);

struct BatchCompletion;

// One per worker; every field is guarded by the record's own mutex.
struct WorkerRecord {
  pthread_t thread{};  // valid only while a thread serves the record
  pthread_mutex_t mutex;
  pthread_cond_t condition;  // signalled when the state changes for this worker
  int32_t state = kWorkerNoThread;
  void* job = nullptr;                    // valid in state 2
  BatchCompletion* completion = nullptr;  // valid in state 2
};

// Owned by the caller, usually a local variable.
struct WorkerBatch {
  int32_t count = 0;    // job slots granted; 0 after a failure or release
  int32_t jobSize = 0;  // bytes of one job record
  // The count - 1 reserved workers in pool order, worker i serving slot i + 1;
  // null when count <= 1.
  WorkerRecord** workers = nullptr;
  unsigned char* jobs = nullptr;  // count * jobSize bytes
  int32_t done = 0;               // 1 once the batch has run

  void* JobRecord(int32_t i) const { return jobs + static_cast<int64_t>(i) * jobSize; }
  template <typename T>
  T* JobAs(int32_t i) const {
    return static_cast<T*>(JobRecord(i));
  }
};

// Lives in WorkerPool::Run's frame while a batch runs.
struct BatchCompletion {
  pthread_mutex_t mutex;
  pthread_cond_t condition;
  int32_t pending = 0;
  WorkerJobFunction job = nullptr;
};

class WorkerPool {
 public:
  // 1 when the pool is running, 0 on failure (the next Reserve tries again).
  // Called by Reserve; not by users.
  static int32_t Start();
  // Grants g job slots, 1 <= g <= min(wanted, processors), reserving g - 1
  // workers (slot 0 is the caller's), and fills the batch; 0 on failure,
  // with nothing to release.
  static int32_t Reserve(int32_t wanted, int32_t jobSize, WorkerBatch* batch);
  // Runs the job function once on each job record and returns when every
  // one has finished; sets done.
  static void Run(WorkerJobFunction job, WorkerBatch* batch);
  // Gives back what the batch holds; count becomes 0 and jobs null.
  static void ReleaseBatch(WorkerBatch* batch);
  // Gives back the first n workers whose flag is set and clears the flags.
  static void ReturnReserved(int32_t n, uint8_t* flags);
  // The thread function of every worker; the argument is its WorkerRecord.
  static void* WorkerMain(void* worker);
  // Stops all threads and frees the pool, which cannot start again. Run at
  // engine shut-down (the pool is on the engine's exit list once started).
  static void Shutdown();

  // The number of workers; 0 while the pool is not started.
  static int32_t WorkerCount();
  // Worker i's state, read under its mutex.
  static int32_t WorkerState(int32_t i);

  // The system's calls come from the modules' WorkerThreads
  // (worker_threads.h), read at each call that uses them.
  // After Shutdown: lets the pool start again.
  static void ResetForTesting();
};

}  // namespace vel
