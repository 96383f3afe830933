// The threads binding: one table of 96 entry points, all bound or none.
// The table is written only while binding (before any thread exists) and
// at release (after the last one has ended), so it needs no lock.
#include "engine/runtime/thread_library.h"

#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vel {

// The position of a name is its slot number, so the order matters: LoadThreadLibraryFrom fills the
// table by the same index. Being constexpr, the list can be searched by Slot at compile time. A
// library that lacks even one of these names is turned down, including names the program never
// calls.
constexpr const char* kThreadEntryPointNames[kThreadEntryPointCount] = {
    "pthread_attr_init",
    "pthread_attr_destroy",
    "pthread_attr_getdetachstate",
    "pthread_attr_getstackaddr",
    "pthread_attr_getstacksize",
    "pthread_attr_setdetachstate",
    "pthread_attr_setstackaddr",
    "pthread_attr_setstacksize",
    "pthread_attr_getschedparam",
    "pthread_attr_setschedparam",
    "pthread_attr_setschedpolicy",
    "pthread_attr_getschedpolicy",
    "pthread_attr_setinheritsched",
    "pthread_attr_getinheritsched",
    "pthread_attr_setscope",
    "pthread_attr_getscope",
    "pthread_create",
    "pthread_detach",
    "pthread_equal",
    "pthread_exit",
    "pthread_join",
    "pthread_self",
    "pthread_cancel",
    "pthread_setcancelstate",
    "pthread_setcanceltype",
    "pthread_testcancel",
    "pthread_once",
    "ptw32_push_cleanup",
    "pthread_key_create",
    "pthread_key_delete",
    "pthread_setspecific",
    "pthread_mutexattr_init",
    "pthread_mutexattr_destroy",
    "pthread_mutexattr_getpshared",
    "pthread_mutexattr_setpshared",
    "pthread_mutexattr_settype",
    "pthread_mutexattr_gettype",
    "pthread_barrierattr_init",
    "pthread_barrierattr_destroy",
    "pthread_barrierattr_getpshared",
    "pthread_barrierattr_setpshared",
    "pthread_mutex_init",
    "pthread_mutex_destroy",
    "pthread_mutex_lock",
    "pthread_mutex_timedlock",
    "pthread_mutex_trylock",
    "pthread_mutex_unlock",
    "pthread_spin_init",
    "pthread_spin_destroy",
    "pthread_spin_lock",
    "pthread_spin_trylock",
    "pthread_spin_unlock",
    "pthread_barrier_init",
    "pthread_barrier_destroy",
    "pthread_barrier_wait",
    "pthread_condattr_init",
    "pthread_condattr_destroy",
    "pthread_condattr_getpshared",
    "pthread_condattr_setpshared",
    "pthread_cond_init",
    "pthread_cond_destroy",
    "pthread_cond_wait",
    "pthread_cond_timedwait",
    "pthread_cond_signal",
    "pthread_cond_broadcast",
    "pthread_setschedparam",
    "pthread_getschedparam",
    "pthread_setconcurrency",
    "pthread_getconcurrency",
    "pthread_rwlock_init",
    "pthread_rwlock_destroy",
    "pthread_rwlock_tryrdlock",
    "pthread_rwlock_trywrlock",
    "pthread_rwlock_rdlock",
    "pthread_rwlock_timedrdlock",
    "pthread_rwlock_wrlock",
    "pthread_rwlock_timedwrlock",
    "pthread_rwlock_unlock",
    "pthread_rwlockattr_init",
    "pthread_rwlockattr_destroy",
    "pthread_rwlockattr_getpshared",
    "pthread_rwlockattr_setpshared",
    "pthread_kill",
    "pthread_mutexattr_setkind_np",
    "pthread_mutexattr_getkind_np",
    "pthread_delay_np",
    "pthread_num_processors_np",
    "pthread_win32_process_attach_np",
    "pthread_win32_process_detach_np",
    "pthread_win32_thread_attach_np",
    "pthread_win32_thread_detach_np",
    "pthread_win32_test_features_np",
    "pthread_getw32threadhandle_np",
    "pthreadCancelableWait",
    "pthreadCancelableTimedWait",
    "ptw32_get_exception_services_code",
};

namespace {

// Searches the list while compiling, so the slot constants below cost nothing at run time. An
// unknown name gives -1, which must not reach Bound, as that indexes the table without a check.
constexpr int32_t Slot(std::string_view name) {
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) {
    if (name == kThreadEntryPointNames[i]) return i;
  }
  return -1;
}

// The slots of the entry points that the program calls.
constexpr int32_t kCreate = Slot("pthread_create");
constexpr int32_t kDetach = Slot("pthread_detach");
constexpr int32_t kJoin = Slot("pthread_join");
constexpr int32_t kSelf = Slot("pthread_self");
constexpr int32_t kMutexInit = Slot("pthread_mutex_init");
constexpr int32_t kMutexDestroy = Slot("pthread_mutex_destroy");
constexpr int32_t kMutexLock = Slot("pthread_mutex_lock");
constexpr int32_t kMutexTryLock = Slot("pthread_mutex_trylock");
constexpr int32_t kMutexUnlock = Slot("pthread_mutex_unlock");
constexpr int32_t kCondInit = Slot("pthread_cond_init");
constexpr int32_t kCondDestroy = Slot("pthread_cond_destroy");
constexpr int32_t kCondWait = Slot("pthread_cond_wait");
constexpr int32_t kCondTimedWait = Slot("pthread_cond_timedwait");
constexpr int32_t kCondSignal = Slot("pthread_cond_signal");
constexpr int32_t kCondBroadcast = Slot("pthread_cond_broadcast");
constexpr int32_t kNumProcessors = Slot("pthread_num_processors_np");
constexpr int32_t kProcessAttach = Slot("pthread_win32_process_attach_np");
constexpr int32_t kProcessDetach = Slot("pthread_win32_process_detach_np");
// Landmarks spread over the list stop the build when an edit shifts it: a name inserted ahead of
// pthread_create would move that one from 16 to 17.
static_assert(kCreate == 16 && kSelf == 21 && kMutexLock == 43 && kCondTimedWait == 62);
static_assert(kNumProcessors == 86 && kProcessAttach == 87 && kProcessDetach == 88);
// An array with too few initialisers still compiles, with null pointers at its end. Requiring the
// last name to sit at 95 catches a dropped entry.
static_assert(Slot("ptw32_get_exception_services_code") == kThreadEntryPointCount - 1);

// Set by InitThreadLibraryFrom and owned here until ReleaseThreadLibrary closes it. Once start-up
// has chosen, it is non-null exactly when the binding is kShared.
void* g_library = nullptr;
// ThreadApi decides by these pointers and not by g_binding: a null slot sends the call to the
// linked-in function.
void* g_entries[kThreadEntryPointCount] = {};
ThreadBinding g_binding = ThreadBinding::kUnbound;

// The slot holds an untyped address, so the caller must name the exact signature of that entry
// point; the compiler cannot check it. A null slot comes back as a null function pointer, which
// callers test before the call.
template <typename Function>
Function Bound(int32_t slot) {
  return reinterpret_cast<Function>(g_entries[slot]);
}

void ClearEntries() {
  for (void*& entry : g_entries) entry = nullptr;
}

// The linked-in library's entry points that glibc does not have.
// The processors this process may run on: a process pinned to some of the
// machine's (taskset, a container's CPU set) gains nothing from more
// threads than that.
int LinkedNumProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Process id 0 means the calling thread. On a 16-processor machine with four allowed, this gives
  // 4. If the call fails, for instance because the kernel's mask is larger than cpu_set_t, the
  // count of online processors is used instead.
  if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count >= 1) return count;
  }
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf answers -1 when it cannot tell, and callers are promised at least 1.
  return count < 1 ? 1 : static_cast<int>(count);
}
// Non-zero means success here, unlike the pthread calls, where 0 does; InitThreadLibraryFrom turns
// it into its own 1 or 0.
int LinkedProcessAttach() {
  return 1;  // glibc needs no per-process set-up
}
int LinkedProcessDetach() {
  return 1;
}

}  // namespace

std::string ProgramFolder() {
  char path[4096];
  // readlink writes no terminating zero, so the string is built from the returned length. A
  // failure gives -1 and ends in an empty folder.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string text(path, static_cast<size_t>(length));
  size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {};
  // A program directly in the root keeps the slash: "/prog" gives "/", while "/opt/app/prog" gives
  // "/opt/app".
  return text.substr(0, slash == 0 ? 1 : slash);
}

void* LoadThreadLibrary() {
  std::string folder = ProgramFolder();
  if (folder.empty()) return nullptr;  // never fall back to the current folder
  return LoadThreadLibraryFrom(folder);
}

void* LoadThreadLibraryFrom(const std::string& folder) {
  // Needed before back() below, which is undefined on an empty string.
  if (folder.empty()) return nullptr;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += kThreadLibraryFileName;
  // The path contains a slash, so dlopen opens that very file and does not search the library
  // directories. RTLD_NOW makes unresolved functions fail here, where falling back is still
  // possible, and not at some later call. RTLD_LOCAL keeps the library's symbols from serving
  // later-loaded libraries.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  // Bound aside first, so that the table never holds part of a library.
  void* entries[kThreadEntryPointCount] = {};
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) {
    entries[i] = dlsym(handle, kThreadEntryPointNames[i]);
    if (entries[i] == nullptr) {
      // The table has not been touched yet, so closing the library is all the undoing needed.
      dlclose(handle);
      return nullptr;
    }
  }
  // Reached only with all 96 addresses found. The caller now owns the handle and must clear the
  // table before closing it.
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) g_entries[i] = entries[i];
  return handle;
}

int32_t InitThreadLibrary() {
  if (g_binding != ThreadBinding::kUnbound) return 1;  // chosen once
  std::string folder = ProgramFolder();
  // Without a known folder there is nowhere to look, so the linked-in library is chosen directly.
  if (folder.empty()) {
    g_library = nullptr;
    g_binding = ThreadBinding::kLinkedIn;
    return LinkedProcessAttach() != 0 ? 1 : 0;
  }
  return InitThreadLibraryFrom(folder);
}

// A shared library that is absent or incomplete is not an error: the linked-in one takes over and
// the answer is still 1. The choice has to precede the first thread or mutex, because an object
// set up by one library must not be handed to the other.
int32_t InitThreadLibraryFrom(const std::string& folder) {
  if (g_binding != ThreadBinding::kUnbound) return 1;  // chosen once
  g_library = LoadThreadLibraryFrom(folder);
  if (g_library != nullptr) {
    g_binding = ThreadBinding::kShared;
    return 1;
  }
  g_binding = ThreadBinding::kLinkedIn;
  return LinkedProcessAttach() != 0 ? 1 : 0;
}

// The last thread must have ended, as its code or its locks may belong to the library being
// unloaded. Calling this while unbound does no harm and also answers 1; a later InitThreadLibrary
// chooses afresh.
int32_t ReleaseThreadLibrary() {
  if (g_library != nullptr) {
    // Cleared before dlclose, so that no slot points into unloaded code; ThreadApi calls made
    // afterwards go to the linked-in functions.
    ClearEntries();
    dlclose(g_library);
    g_library = nullptr;
  } else if (g_binding == ThreadBinding::kLinkedIn) {
    LinkedProcessDetach();
  }
  g_binding = ThreadBinding::kUnbound;
  return 1;
}

ThreadBinding CurrentThreadBinding() {
  return g_binding;
}

void* ThreadLibraryHandle() {
  return g_library;
}

void* BoundThreadEntryPoint(int32_t index) {
  // Valid slots are 0 to 95; -1 and 96 both give null.
  if (index < 0 || index >= kThreadEntryPointCount) return nullptr;
  return g_entries[index];
}

// The pattern for the operations below: read the slot on each call, use it if bound, else call the
// system function with the same arguments. Since the table is filled whole or not at all, related
// calls such as Create and Join reach the same library.
int ThreadApi::Create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                      void* argument) {
  if (auto f = Bound<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>(kCreate))
    return f(thread, attributes, start, argument);
  return pthread_create(thread, attributes, start, argument);
}

int ThreadApi::Detach(pthread_t thread) {
  if (auto f = Bound<int (*)(pthread_t)>(kDetach)) return f(thread);
  return pthread_detach(thread);
}

int ThreadApi::Join(pthread_t thread, void** result) {
  if (auto f = Bound<int (*)(pthread_t, void**)>(kJoin)) return f(thread, result);
  return pthread_join(thread, result);
}

// The identifier means something only to the library that issued it, so compare or join it through
// this interface.
pthread_t ThreadApi::Self() {
  if (auto f = Bound<pthread_t (*)()>(kSelf)) return f();
  return pthread_self();
}

int ThreadApi::MutexInit(pthread_mutex_t* mutex, const pthread_mutexattr_t* attributes) {
  if (auto f = Bound<int (*)(pthread_mutex_t*, const pthread_mutexattr_t*)>(kMutexInit))
    return f(mutex, attributes);
  return pthread_mutex_init(mutex, attributes);
}

int ThreadApi::MutexDestroy(pthread_mutex_t* mutex) {
  if (auto f = Bound<int (*)(pthread_mutex_t*)>(kMutexDestroy)) return f(mutex);
  return pthread_mutex_destroy(mutex);
}

int ThreadApi::MutexLock(pthread_mutex_t* mutex) {
  if (auto f = Bound<int (*)(pthread_mutex_t*)>(kMutexLock)) return f(mutex);
  return pthread_mutex_lock(mutex);
}

// Does not block: a mutex that is already held gives EBUSY.
int ThreadApi::MutexTryLock(pthread_mutex_t* mutex) {
  if (auto f = Bound<int (*)(pthread_mutex_t*)>(kMutexTryLock)) return f(mutex);
  return pthread_mutex_trylock(mutex);
}

int ThreadApi::MutexUnlock(pthread_mutex_t* mutex) {
  if (auto f = Bound<int (*)(pthread_mutex_t*)>(kMutexUnlock)) return f(mutex);
  return pthread_mutex_unlock(mutex);
}

int ThreadApi::CondInit(pthread_cond_t* condition, const pthread_condattr_t* attributes) {
  if (auto f = Bound<int (*)(pthread_cond_t*, const pthread_condattr_t*)>(kCondInit))
    return f(condition, attributes);
  return pthread_cond_init(condition, attributes);
}

int ThreadApi::CondDestroy(pthread_cond_t* condition) {
  if (auto f = Bound<int (*)(pthread_cond_t*)>(kCondDestroy)) return f(condition);
  return pthread_cond_destroy(condition);
}

// The caller must hold the mutex; it is released while waiting and held again on return. Wake-ups
// can occur without a signal, so the condition has to be tested again in a loop.
int ThreadApi::CondWait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
  if (auto f = Bound<int (*)(pthread_cond_t*, pthread_mutex_t*)>(kCondWait))
    return f(condition, mutex);
  return pthread_cond_wait(condition, mutex);
}

int ThreadApi::CondTimedWait(pthread_cond_t* condition, pthread_mutex_t* mutex,
                             const timespec* deadline) {
  // The deadline is a point in time and not a span, so a loop that waits again after an early
  // wake-up passes the same value.
  if (auto f = Bound<int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*)>(kCondTimedWait))
    return f(condition, mutex, deadline);
  return pthread_cond_timedwait(condition, mutex, deadline);
}

int ThreadApi::CondSignal(pthread_cond_t* condition) {
  if (auto f = Bound<int (*)(pthread_cond_t*)>(kCondSignal)) return f(condition);
  return pthread_cond_signal(condition);
}

int ThreadApi::CondBroadcast(pthread_cond_t* condition) {
  if (auto f = Bound<int (*)(pthread_cond_t*)>(kCondBroadcast)) return f(condition);
  return pthread_cond_broadcast(condition);
}

int ThreadApi::NumProcessors() {
  if (auto f = Bound<int (*)()>(kNumProcessors)) {
    int count = f();
    // The shared library's answer is raised to 1 here, so 0 or -1 becomes 1; LinkedNumProcessors
    // does the same for itself.
    return count < 1 ? 1 : count;
  }
  return LinkedNumProcessors();
}

int ThreadApi::ProcessAttach() {
  if (auto f = Bound<int (*)()>(kProcessAttach)) return f();
  return LinkedProcessAttach();
}

int ThreadApi::ProcessDetach() {
  if (auto f = Bound<int (*)()>(kProcessDetach)) return f();
  return LinkedProcessDetach();
}

}  // namespace vel
