#pragma once
// What the worker pool asks the system for: the processor count, new
// threads and the locks the user-interface thread takes. A service of the
// modules, so that a test gives the pool its own count or failing calls on
// its own modules; the default is the threads binding's.
#include <pthread.h>

namespace vel {

class WorkerThreads {
 public:
  virtual ~WorkerThreads() = default;
  virtual int ProcessorCount();
  // A thread with default attributes; 0 on success.
  virtual int CreateThread(pthread_t* thread, void* (*start)(void*), void* argument);
  virtual int LockMutex(pthread_mutex_t* mutex);
};

}  // namespace vel
