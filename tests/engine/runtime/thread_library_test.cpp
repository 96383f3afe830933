// The threads binding against two stand-in libraries (complete, and lacking
// the last entry point) and against none at all.
#include "engine/runtime/thread_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vel {
namespace {

const std::string kCompleteDir = VELORA_COMPLETE_THREAD_LIBRARY_DIR;
const std::string kIncompleteDir = VELORA_INCOMPLETE_THREAD_LIBRARY_DIR;

std::string LibraryIn(const std::string& folder) {
  return folder + "/" + kThreadLibraryFileName;
}

// Whether the library at path is loaded in this process.
bool IsLoaded(const std::string& path) {
  // RTLD_NOLOAD answers a handle only for a library already in the process, so asking does not
  // load it. A successful call still adds a reference, which dlclose must give back, or the check
  // itself would keep the library loaded and the unload tests would fail.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

int32_t SlotOf(const char* name) {
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) {
    if (std::strcmp(kThreadEntryPointNames[i], name) == 0) return i;
  }
  return -1;
}

// The stand-in's call counter of one entry point.
int StubCalls(const char* name) {
  // Needs a bound shared library, since the counter is looked up through its handle. If the symbol
  // is missing, the answer is -1 both before and after a call, so a check for before + 1 fails
  // instead of passing by accident.
  auto calls = reinterpret_cast<int (*)(int)>(dlsym(ThreadLibraryHandle(), "velora_stub_calls"));
  return calls == nullptr ? -1 : calls(SlotOf(name));
}

// The binding belongs to the whole process and the first start-up's choice stands until a release.
// Releasing on both sides lets each test make its own choice, whatever ran before it.
class ThreadLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { ReleaseThreadLibrary(); }
  void TearDown() override { ReleaseThreadLibrary(); }
};

// The processors the calling thread may run on.
int AllowedProcessors() {
  // Process id 0 means the calling thread. The -1 on failure cannot be taken for a real count, as
  // a running thread has at least one processor.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return -1;
  return CPU_COUNT(&allowed);
}

// Hands its argument straight back, so a matching result from Join shows both that the argument
// reached the thread and that its return value came out.
void* Answer(void* argument) {
  return argument;
}

TEST(ThreadEntryPoints, NinetySixDistinctNamesEndingWithTheExceptionCode) {
  std::vector<std::string> names(kThreadEntryPointNames,
                                 kThreadEntryPointNames + kThreadEntryPointCount);
  EXPECT_EQ(names.front(), "pthread_attr_init");
  EXPECT_EQ(names[16], "pthread_create");
  EXPECT_EQ(names.back(), "ptw32_get_exception_services_code");
  // The checks by position come first because sorting loses the table's order. Sorting is needed
  // because adjacent_find sees only equal neighbours; it works on a copy, so the table itself is
  // untouched.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(ThreadLibraryTest, WithoutASharedLibraryTheLinkedInOneServes) {
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
  EXPECT_EQ(ProgramFolder(), self.parent_path().string());
  // A precondition, not a result: with a library beside the test program, start-up could bind that
  // one and the checks below would be about something else.
  ASSERT_FALSE(std::filesystem::exists(LibraryIn(ProgramFolder())));

  EXPECT_EQ(InitThreadLibrary(), 1);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kLinkedIn);
  EXPECT_EQ(ThreadLibraryHandle(), nullptr);
  // The linked-in binding fills no slots, yet the ThreadApi calls below must still work, so an
  // empty slot has to lead to the linked-in function.
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) EXPECT_EQ(BoundThreadEntryPoint(i), nullptr);

  pthread_t thread;
  int token = 7;
  ASSERT_EQ(ThreadApi::Create(&thread, nullptr, &Answer, &token), 0);
  void* result = nullptr;
  EXPECT_EQ(ThreadApi::Join(thread, &result), 0);
  EXPECT_EQ(result, &token);
  EXPECT_EQ(ThreadApi::NumProcessors(), AllowedProcessors());
  EXPECT_EQ(ReleaseThreadLibrary(), 1);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kUnbound);
}

// A library in the current folder (where a document may have been opened)
// must never be loaded: only the program's own folder is searched.
TEST_F(ThreadLibraryTest, ALibraryInTheCurrentFolderIsNotLoaded) {
  const std::filesystem::path before = std::filesystem::current_path();
  // This folder holds a complete library, so a search of the current folder would end in kShared.
  // The working directory is shared by the process and is put back before the checks.
  std::filesystem::current_path(kCompleteDir);
  EXPECT_EQ(InitThreadLibrary(), 1);
  std::filesystem::current_path(before);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kLinkedIn);
  EXPECT_FALSE(IsLoaded(LibraryIn(kCompleteDir)));
}

TEST_F(ThreadLibraryTest, ALibraryLackingOneNameIsUnloadedAndTheLinkedInOneServes) {
  // Without this, the null answer below could simply mean that there is no file to load.
  ASSERT_TRUE(std::filesystem::exists(LibraryIn(kIncompleteDir)));
  EXPECT_EQ(LoadThreadLibraryFrom(kIncompleteDir), nullptr);
  EXPECT_FALSE(IsLoaded(LibraryIn(kIncompleteDir)));
  // Slots must be empty even for the names this library does have, because their addresses would
  // point into a library that is no longer loaded.
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) EXPECT_EQ(BoundThreadEntryPoint(i), nullptr);

  EXPECT_EQ(InitThreadLibraryFrom(kIncompleteDir), 1);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kLinkedIn);
  EXPECT_EQ(ThreadLibraryHandle(), nullptr);
  EXPECT_FALSE(IsLoaded(LibraryIn(kIncompleteDir)));
  EXPECT_EQ(ThreadApi::NumProcessors(), AllowedProcessors());
}

TEST_F(ThreadLibraryTest, AFolderWithoutTheLibraryBindsNothing) {
  EXPECT_EQ(LoadThreadLibraryFrom("/nonexistent-folder"), nullptr);
  EXPECT_EQ(LoadThreadLibraryFrom(""), nullptr);
  // Start-up answers 1 here too, since falling back to the linked-in functions counts as success.
  // Only CurrentThreadBinding tells which kind was chosen.
  EXPECT_EQ(InitThreadLibraryFrom("/nonexistent-folder"), 1);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kLinkedIn);
}

TEST_F(ThreadLibraryTest, ACompleteLibraryIsBoundAndItsProcessInitialisationNotCalled) {
  EXPECT_EQ(InitThreadLibraryFrom(kCompleteDir), 1);
  ASSERT_EQ(CurrentThreadBinding(), ThreadBinding::kShared);
  ASSERT_NE(ThreadLibraryHandle(), nullptr);
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) {
    // Looking each name up again in the same handle catches a table shifted by a slot, which a
    // check for non-null would miss.
    EXPECT_EQ(BoundThreadEntryPoint(i), dlsym(ThreadLibraryHandle(), kThreadEntryPointNames[i]))
        << kThreadEntryPointNames[i];
  }
  // The attach function is bound like the rest, but binding must not call it.
  EXPECT_EQ(StubCalls("pthread_win32_process_attach_np"), 0);
  EXPECT_EQ(ThreadApi::NumProcessors(), 3);  // the stand-in's own answer

  // The choice stands for the run: a second start-up changes nothing.
  void* handle = ThreadLibraryHandle();
  EXPECT_EQ(InitThreadLibraryFrom(kIncompleteDir), 1);
  EXPECT_EQ(InitThreadLibrary(), 1);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kShared);
  EXPECT_EQ(ThreadLibraryHandle(), handle);
  // The last slot is the name the incomplete library lacks, so a value here shows the table still
  // comes from the first library.
  EXPECT_NE(BoundThreadEntryPoint(kThreadEntryPointCount - 1), nullptr);
}

// Each operation the program uses goes through the bound entry point of its
// own name, and the forwarded call still does its work.
TEST_F(ThreadLibraryTest, EveryOperationGoesThroughTheBoundEntryPoint) {
  ASSERT_EQ(InitThreadLibraryFrom(kCompleteDir), 1);
  ASSERT_EQ(CurrentThreadBinding(), ThreadBinding::kShared);

  pthread_mutex_t mutex;
  pthread_cond_t condition;
  pthread_t joined{};
  pthread_t detached{};
  struct Case {
    const char* entry;
    std::function<void()> call;
  };
  // The order matters, as the cases share one mutex and one condition. The lock is still held when
  // trylock expects EBUSY and when the timed wait needs it, it is released before the mutex is
  // destroyed, and each create comes before its join or detach.
  const std::vector<Case> cases = {
      {"pthread_mutex_init", [&] { EXPECT_EQ(ThreadApi::MutexInit(&mutex, nullptr), 0); }},
      {"pthread_mutex_lock", [&] { EXPECT_EQ(ThreadApi::MutexLock(&mutex), 0); }},
      {"pthread_mutex_trylock", [&] { EXPECT_EQ(ThreadApi::MutexTryLock(&mutex), EBUSY); }},
      {"pthread_cond_init", [&] { EXPECT_EQ(ThreadApi::CondInit(&condition, nullptr), 0); }},
      {"pthread_cond_timedwait",
       [&] {
         // One second after the epoch is long past, so the wait times out at once. It returns with
         // the mutex held again, which the later unlock relies on.
         timespec past{1, 0};
         EXPECT_EQ(ThreadApi::CondTimedWait(&condition, &mutex, &past), ETIMEDOUT);
       }},
      {"pthread_cond_signal", [&] { EXPECT_EQ(ThreadApi::CondSignal(&condition), 0); }},
      {"pthread_cond_broadcast", [&] { EXPECT_EQ(ThreadApi::CondBroadcast(&condition), 0); }},
      {"pthread_mutex_unlock", [&] { EXPECT_EQ(ThreadApi::MutexUnlock(&mutex), 0); }},
      {"pthread_cond_destroy", [&] { EXPECT_EQ(ThreadApi::CondDestroy(&condition), 0); }},
      {"pthread_mutex_destroy", [&] { EXPECT_EQ(ThreadApi::MutexDestroy(&mutex), 0); }},
      {"pthread_create",
       [&] { EXPECT_EQ(ThreadApi::Create(&joined, nullptr, &Answer, &mutex), 0); }},
      {"pthread_join",
       [&] {
         void* result = nullptr;
         EXPECT_EQ(ThreadApi::Join(joined, &result), 0);
         EXPECT_EQ(result, &mutex);
       }},
      {"pthread_create",
       [&] { EXPECT_EQ(ThreadApi::Create(&detached, nullptr, &Answer, nullptr), 0); }},
      {"pthread_detach", [&] { EXPECT_EQ(ThreadApi::Detach(detached), 0); }},
      {"pthread_self", [&] { EXPECT_NE(pthread_equal(ThreadApi::Self(), pthread_self()), 0); }},
      {"pthread_num_processors_np", [&] { EXPECT_EQ(ThreadApi::NumProcessors(), 3); }},
      {"pthread_win32_process_detach_np", [&] { EXPECT_EQ(ThreadApi::ProcessDetach(), 1); }},
      {"pthread_win32_process_attach_np", [&] { EXPECT_EQ(ThreadApi::ProcessAttach(), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // "pthread_create" is listed twice, so the count is compared with its value just before the
    // call rather than with 1. Exactly one more also rules out a call forwarded twice.
    const int before = StubCalls(c.entry);
    c.call();
    EXPECT_EQ(StubCalls(c.entry), before + 1);
  }
}

TEST_F(ThreadLibraryTest, TheLinkedInCountIsOfTheProcessorsTheProcessMayUse) {
  EXPECT_EQ(InitThreadLibrary(), 1);
  ASSERT_EQ(CurrentThreadBinding(), ThreadBinding::kLinkedIn);
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  // Pinned to one processor (as taskset would), on one of those allowed.
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &before)) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  // Counted while pinned but checked only after the old mask is back, so a wrong count cannot
  // leave the thread pinned for later tests.
  const int pinned = ThreadApi::NumProcessors();
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  EXPECT_EQ(pinned, 1);
  // Asking again shows that the count follows the current mask and is not kept from the pinned
  // call.
  EXPECT_EQ(ThreadApi::NumProcessors(), CPU_COUNT(&before));
}

TEST_F(ThreadLibraryTest, ReleaseUnloadsTheBoundLibrary) {
  ASSERT_EQ(InitThreadLibraryFrom(kCompleteDir), 1);
  // Must hold first, or the check after the release would pass for a library that was never
  // loaded.
  ASSERT_TRUE(IsLoaded(LibraryIn(kCompleteDir)));
  EXPECT_EQ(ReleaseThreadLibrary(), 1);
  EXPECT_EQ(CurrentThreadBinding(), ThreadBinding::kUnbound);
  EXPECT_EQ(ThreadLibraryHandle(), nullptr);
  EXPECT_FALSE(IsLoaded(LibraryIn(kCompleteDir)));
  for (int32_t i = 0; i < kThreadEntryPointCount; ++i) EXPECT_EQ(BoundThreadEntryPoint(i), nullptr);
  // With nothing bound the linked-in functions serve again.
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  EXPECT_EQ(ThreadApi::MutexLock(&mutex), 0);
  EXPECT_EQ(ThreadApi::MutexUnlock(&mutex), 0);
  EXPECT_EQ(ReleaseThreadLibrary(), 1);  // a second release does nothing
}

}  // namespace
}  // namespace vel
