#pragma once
// The worker pool's system calls answered by the test, on the test's
// modules until the test ends: each function it is given stands in for the
// threads binding's, the others stay the binding's.
#include <pthread.h>

#include "engine/services/modules.h"
#include "fakes/scoped_service.h"
#include "fresh_modules.h"
#include "values/worker_threads.h"

namespace vel::fakes {

struct WorkerThreadAnswers {
  int (*processorCount)() = nullptr;
  int (*createThread)(pthread_t* thread, void* (*start)(void*), void* argument) = nullptr;
  int (*lockMutex)(pthread_mutex_t* mutex) = nullptr;
};

class StandInWorkerThreads : public WorkerThreads {
 public:
  WorkerThreadAnswers answers;

  int ProcessorCount() override {
    return answers.processorCount ? answers.processorCount() : WorkerThreads::ProcessorCount();
  }
  int CreateThread(pthread_t* thread, void* (*start)(void*), void* argument) override {
    return answers.createThread ? answers.createThread(thread, start, argument)
                                : WorkerThreads::CreateThread(thread, start, argument);
  }
  int LockMutex(pthread_mutex_t* mutex) override {
    return answers.lockMutex ? answers.lockMutex(mutex) : WorkerThreads::LockMutex(mutex);
  }

 private:
  ScopedService<WorkerThreads> inPlace_{this};
};

// Puts the answers in place for the rest of the test.
inline void UseWorkerThreads(const WorkerThreadAnswers& answers) {
  auto* threads =
      dynamic_cast<StandInWorkerThreads*>(&ProgramModules().Service<WorkerThreads>().Get());
  if (threads == nullptr) threads = &testing_support::MakeForTest<StandInWorkerThreads>();
  threads->answers = answers;
}

}  // namespace vel::fakes
