/*
 * Queues callbacks with their user data and checks which of them run, stay or get cancelled, and
 * in what order. The queue is global, so the fixture requires it to be empty before each test and
 * clears it afterwards. EntryCallback writes each call to a shared log, and Run empties that log,
 * runs at most one entry from the front and returns what was logged. Entries are locals of a test,
 * so a test has to drain the queue before it returns; otherwise the final clear would call back
 * into objects that are gone.
 */
#include "engine/runtime/idle_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/failing_allocator.h"

namespace vel {
namespace {

// An entry's user data: its name, the answer its callback gives and what
// else the callback does while it runs.
struct Entry {
  Entry(std::string n, int32_t a = 1) : name(std::move(n)), answer(a) {}
  std::string name;
  int32_t answer = 1;
  // Runs inside the callback, which lets a test change the queue while one of its entries is being
  // executed.
  std::function<void()> during;
};

std::vector<std::string> g_log;

// A non-zero cancel marks a call from clearing the queue. It is logged but does not run during, so
// a cancelled entry cannot start its work again.
int32_t EntryCallback(void* userData, int32_t cancel) {
  auto* e = static_cast<Entry*>(userData);
  g_log.push_back((cancel != 0 ? "cancel " : "run ") + e->name);
  if (cancel == 0 && e->during) e->during();
  return e->answer;
}

// Behaves and logs like EntryCallback but has another address, which is all that is needed to form
// a different key.
int32_t OtherCallback(void* userData, int32_t cancel) {
  return EntryCallback(userData, cancel);
}

using Log = std::vector<std::string>;

class IdleQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(IdleQueueHasEntries());
    g_log.clear();
  }
  void TearDown() override {
    IdleQueueClear();
    EXPECT_FALSE(IdleQueueHasEntries());
  }
  Log Run() {
    g_log.clear();
    IdleQueueRunFirst();
    return g_log;
  }
};

TEST_F(IdleQueueTest, RunsOneEntryPerCallInArrivalOrder) {
  Entry a{"a"}, b{"b"}, c{"c"};
  EXPECT_EQ(IdleQueueAdd(&a, &EntryCallback), 1);
  EXPECT_EQ(IdleQueueAdd(&b, &EntryCallback), 1);
  EXPECT_EQ(IdleQueueAdd(&c, &EntryCallback), 1);
  EXPECT_TRUE(IdleQueueHasEntries());
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_EQ(Run(), Log{"run b"});
  EXPECT_EQ(Run(), Log{"run c"});
  EXPECT_FALSE(IdleQueueHasEntries());
  EXPECT_EQ(Run(), Log{});
}

TEST_F(IdleQueueTest, SamePairQueuedTwiceRunsOnce) {
  Entry a{"a"};
  EXPECT_EQ(IdleQueueAdd(&a, &EntryCallback), 1);
  // The second add reports success as well, although the queue keeps a single entry.
  EXPECT_EQ(IdleQueueAdd(&a, &EntryCallback), 1);
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_FALSE(IdleQueueHasEntries());

  // The pair is the key: another callback with the same data is a new entry.
  EXPECT_EQ(IdleQueueAdd(&a, &EntryCallback), 1);
  EXPECT_EQ(IdleQueueAdd(&a, &OtherCallback), 1);
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_FALSE(IdleQueueHasEntries());
}

class IdleQueueAnswerTest : public IdleQueueTest, public ::testing::WithParamInterface<int32_t> {};

// Only the answer 1 means finished. With any other parameter a runs again on each call and holds b
// back, until its answer is changed to 1.
TEST_P(IdleQueueAnswerTest, AnyAnswerButOneKeepsTheEntryFirst) {
  Entry a{"a", GetParam()}, b{"b"};
  IdleQueueAdd(&a, &EntryCallback);
  IdleQueueAdd(&b, &EntryCallback);
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_TRUE(IdleQueueContains(&a, &EntryCallback));
  a.answer = 1;
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_EQ(Run(), Log{"run b"});
}

INSTANTIATE_TEST_SUITE_P(IdleQueueAnswers, IdleQueueAnswerTest, ::testing::Values(0, 2, -1, 100));

TEST_F(IdleQueueTest, FindContainsAndRemove) {
  Entry a{"a"}, b{"b"};
  IdleQueueAdd(&a, &EntryCallback);
  IdleQueueAdd(&b, &EntryCallback);
  IdleQueueNode* node = IdleQueueFind(&b, &EntryCallback);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->userData, &b);
  EXPECT_EQ(node->callback, &EntryCallback);
  // The data matches but the callback does not, so nothing is found.
  EXPECT_EQ(IdleQueueFind(&b, &OtherCallback), nullptr);
  EXPECT_FALSE(IdleQueueContains(&b, &OtherCallback));

  EXPECT_TRUE(IdleQueueRemove(&a, &EntryCallback));
  EXPECT_FALSE(IdleQueueRemove(&a, &EntryCallback));
  EXPECT_FALSE(IdleQueueContains(&a, &EntryCallback));
  EXPECT_TRUE(IdleQueueRemove(&b, &EntryCallback));
  EXPECT_FALSE(IdleQueueHasEntries());
  EXPECT_EQ(g_log, Log{});  // removal never calls the callback
}

TEST_F(IdleQueueTest, ClearCancelsEveryEntryInOrder) {
  // b would answer 0, which keeps an entry during a normal run; when cancelled it is dropped all
  // the same.
  Entry a{"a"}, b{"b", 0}, c{"c"};
  IdleQueueAdd(&a, &EntryCallback);
  IdleQueueAdd(&b, &EntryCallback);
  IdleQueueAdd(&c, &EntryCallback);
  IdleQueueClear();
  EXPECT_EQ(g_log, (Log{"cancel a", "cancel b", "cancel c"}));
  EXPECT_FALSE(IdleQueueHasEntries());
  IdleQueueClear();  // an empty queue
}

TEST_F(IdleQueueTest, CallbackMayQueueMoreWork) {
  Entry a{"a"}, b{"b"}, c{"c"};
  a.during = [&] {
    IdleQueueAdd(&b, &EntryCallback);
    IdleQueueAdd(&c, &EntryCallback);
  };
  IdleQueueAdd(&a, &EntryCallback);
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_EQ(Run(), Log{"run b"});
  EXPECT_EQ(Run(), Log{"run c"});
  EXPECT_FALSE(IdleQueueHasEntries());
}

TEST_F(IdleQueueTest, CallbackMayRemoveItselfWhileRunning) {
  // The answer 2 would normally keep a in the queue. Its own removal takes precedence, so the next
  // call goes straight to b.
  Entry a{"a", 2}, b{"b"};
  a.during = [&] { EXPECT_TRUE(IdleQueueRemove(&a, &EntryCallback)); };
  IdleQueueAdd(&a, &EntryCallback);
  IdleQueueAdd(&b, &EntryCallback);
  EXPECT_EQ(Run(), Log{"run a"});
  EXPECT_FALSE(IdleQueueContains(&a, &EntryCallback));
  EXPECT_EQ(Run(), Log{"run b"});
}

// The clear cancels b at once but leaves the running a until its callback returns. If a then
// answers 1 it has finished and gets no cancel; if it answers 0 it is cancelled after b, as the
// queue no longer keeps it.
TEST_F(IdleQueueTest, ClearFromARunningCallbackCancelsItOnlyIfUnfinished) {
  for (int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    Entry a{"a", answer}, b{"b"};
    a.during = [] { IdleQueueClear(); };
    IdleQueueAdd(&a, &EntryCallback);
    IdleQueueAdd(&b, &EntryCallback);
    if (answer == 1) {
      EXPECT_EQ(Run(), (Log{"run a", "cancel b"}));
    } else {
      EXPECT_EQ(Run(), (Log{"run a", "cancel b", "cancel a"}));
    }
    EXPECT_FALSE(IdleQueueHasEntries());
  }
}

TEST_F(IdleQueueTest, NestedRunSkipsTheEntryThatIsRunning) {
  Entry a{"a"}, b{"b"}, c{"c"};
  // a is still first in the queue while it runs, so without the skip this call would enter a again
  // without end. b runs inside a, and c is left for the next call.
  a.during = [] { IdleQueueRunFirst(); };  // a modal loop's idle call
  IdleQueueAdd(&a, &EntryCallback);
  IdleQueueAdd(&b, &EntryCallback);
  IdleQueueAdd(&c, &EntryCallback);
  EXPECT_EQ(Run(), (Log{"run a", "run b"}));
  EXPECT_EQ(Run(), Log{"run c"});
  EXPECT_FALSE(IdleQueueHasEntries());
}

TEST_F(IdleQueueTest, AddFailsWithoutMemoryOrCallback) {
  Entry a{"a"};
  {
    // Allows no allocation until the end of the block, so the queue cannot get memory for its
    // node.
    fakes::FailingAllocator fail(0);
    EXPECT_EQ(IdleQueueAdd(&a, &EntryCallback), 0);
  }
  EXPECT_EQ(IdleQueueAdd(&a, nullptr), 0);
  EXPECT_FALSE(IdleQueueHasEntries());
  // The failed attempts left nothing behind that would block a later add of the same pair.
  EXPECT_EQ(IdleQueueAdd(&a, &EntryCallback), 1);
  EXPECT_TRUE(IdleQueueRemove(&a, &EntryCallback));
}

}  // namespace
}  // namespace vel
