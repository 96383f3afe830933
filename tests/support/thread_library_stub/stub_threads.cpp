// A stand-in for a shared threads library, built twice for the binding's
// tests: complete (all 96 entry points) and, with
// VELORA_STUB_WITHOUT_LAST_NAME, lacking the last one. The entry points the
// program calls forward to the process's own threads functions, found in the
// global scope so that a sanitizer's interceptors stay in the path; the
// others are never called and answer ENOSYS. Every call is counted.
//
// No system header that declares the threads functions may be included
// here: these definitions take their names with types of their own.
#include <dlfcn.h>

#include <cerrno>

// C linkage keeps the plain names that a lookup by string asks for, and default visibility exports
// them even when the library is built with hidden symbols.
#define VELORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Slots run from 0 to 95, one for each entry point below. The slot literal in a function body ties
// the function to its counter, so two functions sharing a number would add to the same count.
constexpr int kEntryPoints = 96;
// What pthread_num_processors_np answers, unlike any real machine's count
// the tests might see.
constexpr int kStubProcessors = 3;

// Zero from the start by static storage, so a count can be read before the first call.
int g_calls[kEntryPoints];
// Addresses found so far, by slot; null means not looked up yet. Slots of entry points that do not
// forward stay null.
void* g_real[kEntryPoints];

// Relaxed order is enough because the number alone matters: no other data is published through it.
// The addition is atomic, so calls from several threads at once are not lost.
void Count(int slot) {
  __atomic_add_fetch(&g_calls[slot], 1, __ATOMIC_RELAXED);
}

// Finds the process's function of that name on the first call and keeps its address in the slot.
// Function must be the exact type of the real one, since the cast checks nothing. The first match
// in the global scope has to be the process's own function: if this library's export of the same
// name came first, the forwarder would call itself without end.
template <typename Function>
Function Real(int slot, const char* name) {
  void* entry = __atomic_load_n(&g_real[slot], __ATOMIC_ACQUIRE);
  // Two threads may both find null here. Both then look up the same name and store the same
  // address, so no lock is needed, and a lock would itself have to come from the functions being
  // forwarded.
  if (entry == nullptr) {
    entry = dlsym(RTLD_DEFAULT, name);
    __atomic_store_n(&g_real[slot], entry, __ATOMIC_RELEASE);
  }
  return reinterpret_cast<Function>(entry);
}

}  // namespace

// The number of calls of entry point slot so far.
VELORA_EXPORT int velora_stub_calls(int slot) {
  // Real counts start at 0, so -1 marks a slot outside the table: 95 is the last one accepted, 96
  // gives -1. In the build that lacks the last name, slot 95 is still accepted and reads 0.
  if (slot < 0 || slot >= kEntryPoints) return -1;
  return __atomic_load_n(&g_calls[slot], __ATOMIC_RELAXED);
}

// Clears the counters one by one, so a call made meanwhile in another thread may land before or
// after its slot is cleared. The addresses already found are kept.
VELORA_EXPORT void velora_stub_reset_calls() {
  for (int& calls : g_calls) __atomic_store_n(&calls, 0, __ATOMIC_RELAXED);
}

// The pattern of the entry points that do not forward: count, then give the error as the return
// value, the way threads functions report errors, leaving errno alone. The empty parameter list
// does no harm to the lookup, because a C symbol name carries no types.
VELORA_EXPORT int pthread_attr_init() {
  Count(0);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_destroy() {
  Count(1);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_getdetachstate() {
  Count(2);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_getstackaddr() {
  Count(3);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_getstacksize() {
  Count(4);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_setdetachstate() {
  Count(5);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_setstackaddr() {
  Count(6);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_setstacksize() {
  Count(7);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_getschedparam() {
  Count(8);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_setschedparam() {
  Count(9);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_setschedpolicy() {
  Count(10);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_getschedpolicy() {
  Count(11);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_setinheritsched() {
  Count(12);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_getinheritsched() {
  Count(13);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_setscope() {
  Count(14);
  return ENOSYS;
}

VELORA_EXPORT int pthread_attr_getscope() {
  Count(15);
  return ENOSYS;
}

// The slot appears twice, for the counter and for the cached address, and both must be the same
// number. The arguments pass through as opaque pointers, so the new thread is an ordinary thread
// of the process.
VELORA_EXPORT int pthread_create(void* a0, void* a1, void* a2, void* a3) {
  Count(16);
  return Real<int (*)(void*, void*, void*, void*)>(16, "pthread_create")(a0, a1, a2, a3);
}

// A thread handle travels as unsigned long, which is what pthread_t is in the Linux C library.
VELORA_EXPORT int pthread_detach(unsigned long a0) {
  Count(17);
  return Real<int (*)(unsigned long)>(17, "pthread_detach")(a0);
}

VELORA_EXPORT int pthread_equal() {
  Count(18);
  return ENOSYS;
}

VELORA_EXPORT int pthread_exit() {
  Count(19);
  return ENOSYS;
}

// Counted before the real join blocks, so a join still waiting already shows in its slot.
VELORA_EXPORT int pthread_join(unsigned long a0, void* a1) {
  Count(20);
  return Real<int (*)(unsigned long, void*)>(20, "pthread_join")(a0, a1);
}

// Gives a thread handle and not an error code, hence the different return type.
VELORA_EXPORT unsigned long pthread_self() {
  Count(21);
  return Real<unsigned long (*)()>(21, "pthread_self")();
}

VELORA_EXPORT int pthread_cancel() {
  Count(22);
  return ENOSYS;
}

VELORA_EXPORT int pthread_setcancelstate() {
  Count(23);
  return ENOSYS;
}

VELORA_EXPORT int pthread_setcanceltype() {
  Count(24);
  return ENOSYS;
}

VELORA_EXPORT int pthread_testcancel() {
  Count(25);
  return ENOSYS;
}

VELORA_EXPORT int pthread_once() {
  Count(26);
  return ENOSYS;
}

VELORA_EXPORT int ptw32_push_cleanup() {
  Count(27);
  return ENOSYS;
}

VELORA_EXPORT int pthread_key_create() {
  Count(28);
  return ENOSYS;
}

VELORA_EXPORT int pthread_key_delete() {
  Count(29);
  return ENOSYS;
}

VELORA_EXPORT int pthread_setspecific() {
  Count(30);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_init() {
  Count(31);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_destroy() {
  Count(32);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_getpshared() {
  Count(33);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_setpshared() {
  Count(34);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_settype() {
  Count(35);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_gettype() {
  Count(36);
  return ENOSYS;
}

VELORA_EXPORT int pthread_barrierattr_init() {
  Count(37);
  return ENOSYS;
}

VELORA_EXPORT int pthread_barrierattr_destroy() {
  Count(38);
  return ENOSYS;
}

VELORA_EXPORT int pthread_barrierattr_getpshared() {
  Count(39);
  return ENOSYS;
}

VELORA_EXPORT int pthread_barrierattr_setpshared() {
  Count(40);
  return ENOSYS;
}

// The mutex is initialised by the same library that later locks, waits on and destroys it, so its
// layout is consistent without being known here.
VELORA_EXPORT int pthread_mutex_init(void* a0, const void* a1) {
  Count(41);
  return Real<int (*)(void*, const void*)>(41, "pthread_mutex_init")(a0, a1);
}

VELORA_EXPORT int pthread_mutex_destroy(void* a0) {
  Count(42);
  return Real<int (*)(void*)>(42, "pthread_mutex_destroy")(a0);
}

VELORA_EXPORT int pthread_mutex_lock(void* a0) {
  Count(43);
  return Real<int (*)(void*)>(43, "pthread_mutex_lock")(a0);
}

VELORA_EXPORT int pthread_mutex_timedlock() {
  Count(44);
  return ENOSYS;
}

// The real answer goes back unchanged, so a mutex held elsewhere still reads as EBUSY.
VELORA_EXPORT int pthread_mutex_trylock(void* a0) {
  Count(45);
  return Real<int (*)(void*)>(45, "pthread_mutex_trylock")(a0);
}

VELORA_EXPORT int pthread_mutex_unlock(void* a0) {
  Count(46);
  return Real<int (*)(void*)>(46, "pthread_mutex_unlock")(a0);
}

VELORA_EXPORT int pthread_spin_init() {
  Count(47);
  return ENOSYS;
}

VELORA_EXPORT int pthread_spin_destroy() {
  Count(48);
  return ENOSYS;
}

VELORA_EXPORT int pthread_spin_lock() {
  Count(49);
  return ENOSYS;
}

VELORA_EXPORT int pthread_spin_trylock() {
  Count(50);
  return ENOSYS;
}

VELORA_EXPORT int pthread_spin_unlock() {
  Count(51);
  return ENOSYS;
}

VELORA_EXPORT int pthread_barrier_init() {
  Count(52);
  return ENOSYS;
}

VELORA_EXPORT int pthread_barrier_destroy() {
  Count(53);
  return ENOSYS;
}

VELORA_EXPORT int pthread_barrier_wait() {
  Count(54);
  return ENOSYS;
}

VELORA_EXPORT int pthread_condattr_init() {
  Count(55);
  return ENOSYS;
}

VELORA_EXPORT int pthread_condattr_destroy() {
  Count(56);
  return ENOSYS;
}

VELORA_EXPORT int pthread_condattr_getpshared() {
  Count(57);
  return ENOSYS;
}

VELORA_EXPORT int pthread_condattr_setpshared() {
  Count(58);
  return ENOSYS;
}

VELORA_EXPORT int pthread_cond_init(void* a0, const void* a1) {
  Count(59);
  return Real<int (*)(void*, const void*)>(59, "pthread_cond_init")(a0, a1);
}

VELORA_EXPORT int pthread_cond_destroy(void* a0) {
  Count(60);
  return Real<int (*)(void*)>(60, "pthread_cond_destroy")(a0);
}

// One call adds one to the count however long the wait lasts.
VELORA_EXPORT int pthread_cond_wait(void* a0, void* a1) {
  Count(61);
  return Real<int (*)(void*, void*)>(61, "pthread_cond_wait")(a0, a1);
}

// The deadline is passed on untouched and a timeout comes back as the real function's ETIMEDOUT.
VELORA_EXPORT int pthread_cond_timedwait(void* a0, void* a1, const void* a2) {
  Count(62);
  return Real<int (*)(void*, void*, const void*)>(62, "pthread_cond_timedwait")(a0, a1, a2);
}

VELORA_EXPORT int pthread_cond_signal(void* a0) {
  Count(63);
  return Real<int (*)(void*)>(63, "pthread_cond_signal")(a0);
}

VELORA_EXPORT int pthread_cond_broadcast(void* a0) {
  Count(64);
  return Real<int (*)(void*)>(64, "pthread_cond_broadcast")(a0);
}

VELORA_EXPORT int pthread_setschedparam() {
  Count(65);
  return ENOSYS;
}

VELORA_EXPORT int pthread_getschedparam() {
  Count(66);
  return ENOSYS;
}

VELORA_EXPORT int pthread_setconcurrency() {
  Count(67);
  return ENOSYS;
}

VELORA_EXPORT int pthread_getconcurrency() {
  Count(68);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_init() {
  Count(69);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_destroy() {
  Count(70);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_tryrdlock() {
  Count(71);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_trywrlock() {
  Count(72);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_rdlock() {
  Count(73);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_timedrdlock() {
  Count(74);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_wrlock() {
  Count(75);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_timedwrlock() {
  Count(76);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlock_unlock() {
  Count(77);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlockattr_init() {
  Count(78);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlockattr_destroy() {
  Count(79);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlockattr_getpshared() {
  Count(80);
  return ENOSYS;
}

VELORA_EXPORT int pthread_rwlockattr_setpshared() {
  Count(81);
  return ENOSYS;
}

VELORA_EXPORT int pthread_kill() {
  Count(82);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_setkind_np() {
  Count(83);
  return ENOSYS;
}

VELORA_EXPORT int pthread_mutexattr_getkind_np() {
  Count(84);
  return ENOSYS;
}

VELORA_EXPORT int pthread_delay_np() {
  Count(85);
  return ENOSYS;
}

// The result is a count and not an error code, so the stub gives its own recognisable number here
// instead of ENOSYS.
VELORA_EXPORT int pthread_num_processors_np() {
  Count(86);
  return kStubProcessors;
}

// In pthreads-win32 the process attach and detach calls report success as nonzero, so these two
// answer 1.
VELORA_EXPORT int pthread_win32_process_attach_np() {
  Count(87);
  return 1;
}

VELORA_EXPORT int pthread_win32_process_detach_np() {
  Count(88);
  return 1;
}

VELORA_EXPORT int pthread_win32_thread_attach_np() {
  Count(89);
  return ENOSYS;
}

VELORA_EXPORT int pthread_win32_thread_detach_np() {
  Count(90);
  return ENOSYS;
}

VELORA_EXPORT int pthread_win32_test_features_np() {
  Count(91);
  return ENOSYS;
}

VELORA_EXPORT int pthread_getw32threadhandle_np() {
  Count(92);
  return ENOSYS;
}

VELORA_EXPORT int pthreadCancelableWait() {
  Count(93);
  return ENOSYS;
}

VELORA_EXPORT int pthreadCancelableTimedWait() {
  Count(94);
  return ENOSYS;
}

#ifndef VELORA_STUB_WITHOUT_LAST_NAME

// Last in slot order. Leaving it out takes away exactly one name, so a binding that asks for all
// 96 finds the first 95 and misses this one.
VELORA_EXPORT int ptw32_get_exception_services_code() {
  Count(95);
  return ENOSYS;
}

#endif
