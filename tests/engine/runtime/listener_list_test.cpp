/*
 * Exercises a linked list of listeners that may be changed while it is being notified. Removing a
 * listener marks its node and tells it at once with a null sender, but the node stays linked until
 * a purge or the end of the outermost walk, so walks in progress can step over it. Every call
 * lands in one shared log through Hear, which keeps removal notices apart from events, while Nodes
 * shows what is still linked. Listeners live in the fixture's pool because clearing in TearDown
 * calls them once more.
 */
#include "engine/runtime/listener_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/failing_allocator.h"

namespace vel {
namespace {

// A listener object: its name and what it does when it hears an event.
struct Listener {
  Listener(std::string n) : name(std::move(n)) {}
  std::string name;
  // Handle returned by Add, needed to remove the listener; null until it has been added.
  ListenerNode* node = nullptr;
  std::function<void(int32_t event)> during;
};

std::vector<std::string> g_heard;
// Only its address matters: it is a non-null sender that Hear can recognise.
int g_sender = 0;

void Hear(void* sender, void* object, int32_t event) {
  auto* l = static_cast<Listener*>(object);
  // Removal notices carry no sender and event 0. They return before during runs, so a test's
  // action happens for real events only.
  if (sender == nullptr) {
    g_heard.push_back(l->name + " removed");
    EXPECT_EQ(event, 0);
    return;
  }
  EXPECT_EQ(sender, &g_sender);
  g_heard.push_back(l->name + " " + std::to_string(event));
  if (l->during) l->during(event);
}

using Heard = std::vector<std::string>;

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_heard.clear(); }
  void TearDown() override {
    ListenerList::Clear(&list);
    EXPECT_EQ(list.head, nullptr);
  }
  void Listen(Listener& l) {
    // The list keeps a raw pointer to the listener, which must therefore outlive its node.
    l.node = ListenerList::Add(&list, &l, &Hear);
    ASSERT_NE(l.node, nullptr);
  }
  Heard Notify(int32_t event) {
    g_heard.clear();
    ListenerList::Notify(event, &list, &g_sender);
    return g_heard;
  }
  // Reads the links directly and marks removed nodes with "(x)", which makes visible whether a
  // node is merely marked or already unlinked. It casts every object to Listener, so it must not
  // be used while another type is in the list.
  std::vector<std::string> Nodes() const {
    std::vector<std::string> names;
    for (ListenerNode* n = list.head; n != nullptr; n = n->next) {
      names.push_back(static_cast<Listener*>(n->object)->name + (n->removed ? "(x)" : ""));
    }
    return names;
  }

  // Listeners outlive the test body: TearDown still tells them of removal.
  Listener& New(std::string name) { return pool.emplace_back(std::move(name)); }

  // A deque keeps references valid when elements are added at its end; a vector could move the
  // listeners and break the pointers held by the list.
  std::deque<Listener> pool;
  ListenerList list;
};

TEST_F(ListenerTest, NotifyCallsNewestListenerFirst) {
  Listener& a = New("a");
  Listener& b = New("b");
  Listener& c = New("c");
  Listen(a);
  Listen(b);
  Listen(c);
  EXPECT_EQ(list.head, c.node);
  EXPECT_EQ(Notify(kObjectEventLinked), (Heard{"c 3", "b 3", "a 3"}));
}

TEST_F(ListenerTest, RemoveTellsOnceAndNodeIsFreedAtPurge) {
  Listener& a = New("a");
  Listener& b = New("b");
  Listener& c = New("c");
  Listen(a);
  Listen(b);
  Listen(c);
  ListenerList::Remove(b.node);
  EXPECT_EQ(g_heard, Heard{"b removed"});
  // The mark makes a second call harmless: no further notice is sent. This works only while the
  // node is still linked, that is, before the purge.
  ListenerList::Remove(b.node);  // already told
  EXPECT_EQ(g_heard, Heard{"b removed"});
  EXPECT_EQ(Nodes(), (Heard{"c", "b(x)", "a"}));
  ListenerList::Purge(&list);
  EXPECT_EQ(Nodes(), (Heard{"c", "a"}));
  EXPECT_EQ(Notify(kObjectEventUnlinked), (Heard{"c 2", "a 2"}));
  ListenerList::Remove(nullptr);
}

TEST_F(ListenerTest, ListenerRemovingItselfIsCalledOnceAndFreedAfterTheWalk) {
  Listener& a = New("a");
  Listener& b = New("b");
  Listener& c = New("c");
  b.during = [&](int32_t) {
    ListenerList::Remove(b.node);
    EXPECT_EQ(Nodes(), (Heard{"c", "b(x)", "a"}));  // still linked mid-walk
  };
  Listen(a);
  Listen(b);
  Listen(c);
  // The node is freed after the walk and not inside b's callback, because the walk still needs its
  // link to reach a.
  EXPECT_EQ(Notify(kObjectEventDestroyed), (Heard{"c 1", "b 1", "b removed", "a 1"}));
  EXPECT_EQ(Nodes(), (Heard{"c", "a"}));
  EXPECT_EQ(Notify(kObjectEventDestroyed), (Heard{"c 1", "a 1"}));
}

TEST_F(ListenerTest, ListenerRemovedByAnotherIsNotCalledAfterwards) {
  Listener& a = New("a");
  Listener& b = New("b");
  // b is newer and so is called first; a is marked before the walk gets to it and hears its
  // removal but never event 4.
  b.during = [&](int32_t) { ListenerList::Remove(a.node); };
  Listen(a);
  Listen(b);
  EXPECT_EQ(Notify(4), (Heard{"b 4", "a removed"}));
  EXPECT_EQ(Nodes(), Heard{"b"});
}

TEST_F(ListenerTest, ListenerAddedDuringTheWalkWaitsForTheNextNotify) {
  Listener& a = New("a");
  Listener& late = New("late");
  a.during = [&](int32_t) {
    // New listeners go to the head, which the walk has already passed. The check on node keeps a
    // from adding late again in the second round.
    if (late.node == nullptr) Listen(late);
  };
  Listen(a);
  EXPECT_EQ(Notify(5), Heard{"a 5"});
  EXPECT_EQ(Notify(5), (Heard{"late 5", "a 5"}));
}

TEST_F(ListenerTest, ClearOnEmptyListDoesNothing) {
  ListenerList::Clear(&list);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(g_heard, Heard{});
  ListenerList::Clear(nullptr);
  ListenerList::Purge(nullptr);
  ListenerList::Notify(1, nullptr, &g_sender);
}

TEST_F(ListenerTest, ClearTellsOnlyListenersNotYetRemovedAndEmptiesTheList) {
  Listener& a = New("a");
  Listener& b = New("b");
  Listener& c = New("c");
  Listen(a);
  Listen(b);
  Listen(c);
  // a has had its notice here, so the clear must free its node without telling it again.
  ListenerList::Remove(a.node);
  g_heard.clear();
  ListenerList::Clear(&list);
  EXPECT_EQ(g_heard, (Heard{"c removed", "b removed"}));
  EXPECT_EQ(list.head, nullptr);
}

TEST_F(ListenerTest, PurgeKeepsTheOrderOfTheRest) {
  Listener* l[5];
  for (int i = 0; i < 5; ++i) {
    l[i] = &New(std::to_string(i));
    Listen(*l[i]);
  }
  // The list runs 4, 3, 2, 1, 0, so these removals cover the head, a middle node and the tail,
  // each of which is unlinked differently.
  ListenerList::Remove(l[4]->node);
  ListenerList::Remove(l[2]->node);
  ListenerList::Remove(l[0]->node);
  ListenerList::Purge(&list);
  EXPECT_EQ(Nodes(), (Heard{"3", "1"}));
}

TEST_F(ListenerTest, OwnerMayClearTheListInsideANotification) {
  // The object being destroyed drops its listeners while they are told.
  Listener& a = New("a");
  Listener& b = New("b");
  Listener& c = New("c");
  Listener& late = New("late");
  // The clear tells c, b and a in list order, although c and b have already heard the event and b
  // is still running. The outer walk then finds a marked and does not call it with event 1.
  b.during = [&](int32_t) {
    ListenerList::Clear(&list);
    Listen(late);  // a listener added after the clear survives the walk
  };
  Listen(a);
  Listen(b);
  Listen(c);
  EXPECT_EQ(Notify(1), (Heard{"c 1", "b 1", "c removed", "b removed", "a removed"}));
  EXPECT_EQ(Nodes(), Heard{"late"});
}

TEST_F(ListenerTest, NestedNotifyDefersFreeingToTheOuterWalk) {
  Listener& a = New("a");
  Listener& b = New("b");
  Listener& c = New("c");
  // The outer walk stands at c when the inner one starts. If the inner walk freed b at its end,
  // the outer one would continue through a freed node; instead it passes over the marked b, calls
  // a, and b is freed afterwards.
  c.during = [&](int32_t event) {
    if (event == 1) ListenerList::Notify(2, &list, &g_sender);
  };
  b.during = [&](int32_t event) {
    if (event == 2) ListenerList::Remove(b.node);
  };
  Listen(a);
  Listen(b);
  Listen(c);
  // The inner walk removes b, which the outer walk has not reached yet.
  EXPECT_EQ(Notify(1), (Heard{"c 1", "c 2", "b 2", "b removed", "a 2", "a 1"}));
  EXPECT_EQ(Nodes(), (Heard{"c", "a"}));
}

TEST_F(ListenerTest, ClearTellsListenersAddedByRemovalCallbacks) {
  Listener& a = New("a");
  Listener& added = New("added");
  Listen(a);
  // a's removal notice has no sender, so add from a wrapper callback.
  struct Adder {
    ListenerList* list;
    Listener* added;
  } adder{&list, &added};
  // Captures nothing, so it converts to the plain function pointer that Add takes; what it needs
  // comes in through object.
  auto addOnRemoval = [](void* sender, void* object, int32_t) {
    auto* ad = static_cast<Adder*>(object);
    // Adds one listener at most, otherwise the clear would keep finding new ones.
    if (sender == nullptr && ad->added->node == nullptr) {
      g_heard.push_back("adder removed");
      ad->added->node = ListenerList::Add(ad->list, ad->added, &Hear);
    }
  };
  ASSERT_NE(ListenerList::Add(&list, &adder, addOnRemoval), nullptr);
  g_heard.clear();
  ListenerList::Clear(&list);
  // The clear goes on until the list is empty, so it also tells the listener that appeared while
  // it was at work.
  EXPECT_EQ(g_heard, (Heard{"adder removed", "a removed", "added removed"}));
  EXPECT_EQ(list.head, nullptr);
}

TEST_F(ListenerTest, AddFailsWithoutMemoryOrCallback) {
  Listener& a = New("a");
  Listen(a);
  {
    fakes::FailingAllocator fail(0);
    Listener& b = New("b");
    EXPECT_EQ(ListenerList::Add(&list, &b, &Hear), nullptr);
  }
  EXPECT_EQ(ListenerList::Add(&list, &a, nullptr), nullptr);
  EXPECT_EQ(ListenerList::Add(nullptr, &a, &Hear), nullptr);
  // None of the three failed adds changed the list.
  EXPECT_EQ(Nodes(), Heard{"a"});
}

}  // namespace
}  // namespace vel
