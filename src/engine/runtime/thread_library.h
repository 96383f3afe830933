#pragma once
// The program's POSIX-threads binding. A shared copy of the threads library
// beside the program is preferred when all 96 of its entry points resolve;
// otherwise the library linked into the program (the system's pthreads) is
// used. The choice is made once at start-up, before any thread exists, and
// every thread, mutex and condition call of the program goes through
// ThreadApi, which takes the bound entry point when there is one.
#include <pthread.h>

#include <cstdint>
#include <string>

namespace vel {

inline constexpr int32_t kThreadEntryPointCount = 96;
// The shared library's file name, looked up in the program's own folder.
inline constexpr char kThreadLibraryFileName[] = "libvelora_threads.so";

// The entry points in binding order; index i is slot i of the table.
extern const char* const kThreadEntryPointNames[kThreadEntryPointCount];

// Loads the shared library from the folder of the running program (never
// the current folder, which may be wherever a document was opened) and
// binds all 96 entry points, or none: the library is unloaded at the first
// missing name. The handle, or null. Used by InitThreadLibrary only.
void* LoadThreadLibrary();
// The same from the given folder.
void* LoadThreadLibraryFrom(const std::string& folder);

// Start-up: binds the shared library, or initialises the linked-in one.
// 1 on success, 0 on failure (the program must not start). The choice is
// made once: while bound, a further call changes nothing and answers 1.
int32_t InitThreadLibrary();
int32_t InitThreadLibraryFrom(const std::string& folder);
// At process exit: unloads the shared library or cleans up the linked-in
// one; always 1. Afterwards the binding is as before start-up.
int32_t ReleaseThreadLibrary();

enum class ThreadBinding { kUnbound, kShared, kLinkedIn };
ThreadBinding CurrentThreadBinding();
// The shared library's handle; null when the linked-in library is in use.
void* ThreadLibraryHandle();
// Slot i of the entry-point table; null when not bound.
void* BoundThreadEntryPoint(int32_t index);

// The folder of the running program's executable; empty when unknown.
std::string ProgramFolder();

// The thread interface as the program uses it: each operation takes the
// bound entry point when the shared library is bound and the linked-in
// function of the same name otherwise. Results are the entry points' own
// (0 or an error number such as ETIMEDOUT).
struct ThreadApi {
  static int Create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                    void* argument);
  static int Detach(pthread_t thread);
  static int Join(pthread_t thread, void** result);
  static pthread_t Self();

  static int MutexInit(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes);
  static int MutexDestroy(pthread_mutex_t* mutex);
  static int MutexLock(pthread_mutex_t* mutex);
  static int MutexTryLock(pthread_mutex_t* mutex);
  static int MutexUnlock(pthread_mutex_t* mutex);

  static int CondInit(pthread_cond_t* condition, const pthread_condattr_t* attributes);
  static int CondDestroy(pthread_cond_t* condition);
  static int CondWait(pthread_cond_t* condition, pthread_mutex_t* mutex);
  // The deadline is calendar time (CLOCK_REALTIME).
  static int CondTimedWait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                           const timespec* deadline);
  static int CondSignal(pthread_cond_t* condition);
  static int CondBroadcast(pthread_cond_t* condition);

  // The number of processors, at least 1.
  static int NumProcessors();
  // The library's process initialisation and clean-up: non-zero on success.
  static int ProcessAttach();
  static int ProcessDetach();
};

}  // namespace vel
