/*
 * Checks the life of a sketch from creation through display to destruction, together with the
 * state it shares with the rest of the engine. That shared state is the displayed sketch, the
 * timer list and the adaptive frame delay, so tests destroy their sketches and the fixture resets
 * the display and the delay. Calls into services are recorded by fakes, and their log shows what
 * creation, activation and destruction asked for. Further tests drive the frame timer by hand and
 * check object handles, the hit radius and visibility.
 */
#include "engine/sketch/sketch.h"

#include <gtest/gtest.h>

#include "engine/memory/sketch_heap.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/object_storage.h"
#include "fakes/failing_allocator.h"
#include "fakes/fake_activities.h"
#include "fakes/fake_services.h"

namespace vel {
namespace {

class SketchTest : public ::testing::Test {
 protected:
  // Runs after the test body has destroyed its sketches. The delay is global too, and a value left
  // over would shift the counts in the frame tests.
  void TearDown() override {
    // Leave no context behind for other tests.
    ActivateSketch(nullptr);
    SetAdaptiveDelay(0);
  }
  fakes::FakeServices services;
};

TEST_F(SketchTest, NewSketchStartsClean) {
  services.document.defaults.traceFade = 5;
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->dirty, ShortRect::Everything());
  EXPECT_TRUE(s->extent.IsEmpty());
  EXPECT_TRUE(s->pendingRedraw.IsEmpty());
  EXPECT_EQ(s->defaults.traceFade, 5);
  EXPECT_EQ(s->pasteAnchorX, 32767);
  EXPECT_EQ(s->pasteAnchorY, 32767);
  EXPECT_EQ(s->motionDefaults.distanceFactors[0], 100.0);  // unit 0 gives 100
  EXPECT_EQ(s->realHundred, 100.0);
  EXPECT_TRUE(services.Called("InitLabelCounters"));
  DestroySketch(s);
}

TEST_F(SketchTest, CreationFailsCleanlyWhenMemoryRunsOut) {
  // Creation needs more than one allocation, so failure is tried at the first and at the second.
  // Both must give null rather than a half-built sketch.
  for (int successes : {0, 1}) {
    fakes::FailingAllocator fail(successes);
    EXPECT_EQ(CreateSketch(nullptr, ProgramModules()), nullptr) << successes;
  }
}

TEST_F(SketchTest, EachSketchKeepsItsOwnGrownHeap) {
  Sketch* a = CreateSketch(nullptr, ProgramModules());
  Sketch* b = CreateSketch(nullptr, ProgramModules());
  HeapHandle list = 0;
  for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(a->heap.AppendPointer(&list, i), 1);
  const uint8_t* grown = a->heap.Arena();
  // Makes sure the 3000 appends really enlarged the arena; otherwise the comparison with b would
  // prove nothing.
  ASSERT_GT(a->heap.ArenaSize(), kHeapInitialSize);

  EXPECT_EQ(b->heap.ArenaSize(), kHeapInitialSize);
  HeapHandle other = 0;
  ASSERT_EQ(b->heap.AppendPointer(&other, 7), 1);
  // The arena address of a is compared after b has been used, so a shared or moved arena would
  // show up here.
  EXPECT_EQ(a->heap.Arena(), grown);
  EXPECT_EQ(a->heap.GetPointerAt(list, 2999), 2999u);
  EXPECT_EQ(b->heap.GetPointerAt(other, 0), 7u);
  DestroySketch(a);
  DestroySketch(b);
}

TEST_F(SketchTest, DestroyingTheDisplayedSketchLeavesNoneDisplayed) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  ActivateSketch(s);
  EXPECT_EQ(DisplayedSketch(), s);
  DestroySketch(s);
  EXPECT_EQ(DisplayedSketch(), nullptr);
}

TEST_F(SketchTest, DestroyingABackgroundSketchLeavesTheDisplayedOne) {
  Sketch* front = CreateSketch(nullptr, ProgramModules());
  Sketch* back = CreateSketch(nullptr, ProgramModules());
  ActivateSketch(front);
  const uint8_t* base = front->heap.Arena();
  DestroySketch(back);
  EXPECT_EQ(DisplayedSketch(), front);
  EXPECT_EQ(front->heap.Arena(), base);
  DestroySketch(front);
}

TEST_F(SketchTest, DestroyReleasesObjectsAndTellsListeners) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  // The listeners are lambdas without captures, so they can reach these counters only because they
  // are static. They are set to zero again below, as statics keep their values if the test is
  // repeated in one process.
  static int sketchEvents = 0;
  static int objectEvents = 0;
  sketchEvents = objectEvents = 0;
  ListenerList::Add(&s->listeners, nullptr, [](void* sender, void*, int32_t event) {
    if (sender && event == kSketchEventDestroyed) ++sketchEvents;
  });
  GObj* a = AllocObjectStorage(*s, ToIndex(ObjectClass::Point));
  GObj* b = AllocObjectStorage(*s, ToIndex(ObjectClass::Point));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The parent list lives in the sketch's heap, so b owns heap data as well as its storage when
  // destruction reaches it.
  ASSERT_EQ(s->heap.AppendPointer(&b->parents, static_cast<uint32_t>(a->self)), 1);
  ListenerList::Add(&b->listeners, nullptr, [](void* sender, void*, int32_t event) {
    if (sender && event == kObjectEventDestroyed) ++objectEvents;
  });
  // Link them as a list of two so destruction walks it.
  s->firstObject = a->self;
  s->lastObject = b->self;
  // New storage is not linked into the sketch's object list, so the test sets both directions by
  // hand. A 0 marks either end.
  a->prev = 0;
  a->next = b->self;
  b->prev = a->self;
  b->next = 0;
  // One unlinked object as well: it must not leak.
  ASSERT_NE(AllocObjectStorage(*s, ToIndex(ObjectClass::Circle)), nullptr);
  DestroySketch(s);
  EXPECT_EQ(sketchEvents, 1);
  EXPECT_EQ(objectEvents, 1);
  EXPECT_TRUE(services.Called("StopAllMotions"));
  EXPECT_TRUE(services.Called("ReleaseInPlaceEditor"));
}

TEST_F(SketchTest, ActivationRefreshesCommandsAndArmsTheFrameTimer) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  SketchStartFrameTimer(s);
  // Odd values are planted in the timer so that the reset by ActivateSketch is visible.
  s->frameTimer.period = 500;
  s->frameTimer.due = 123456;
  fakes::FakeActivities activities(&services.log);
  // Sets the activities running first, so that the mask checked below shows which of them
  // activation let go on.
  activities.RunAll();
  services.log.clear();
  ActivateSketch(s);
  EXPECT_EQ(s->frameTimer.period, kFramePeriodMs);
  EXPECT_EQ(s->frameTimer.due, 0);
  EXPECT_EQ(services.Matching("MarkCommandClassDirty").size(), 16u);
  EXPECT_EQ(ActivityMask(), kActivityMotions | kActivityPaused);  // only the motions go on
  // Being first in the log, the status text is flushed before any other recorded step of the
  // activation.
  EXPECT_EQ(services.log.front(), "FlushPendingStatusText");
  DestroySketch(s);
  // The timer task is a member of the sketch, so a task left in the list would point into freed
  // memory.
  EXPECT_EQ(TimerListHead(), nullptr);
}

TEST_F(SketchTest, ActivationEndsPointerTrackingOfTheOldDisplayedSketch) {
  Sketch* a = CreateSketch(nullptr, ProgramModules());
  Sketch* b = CreateSketch(nullptr, ProgramModules());
  ActivateSketch(a);
  services.log.clear();
  ActivateSketch(b);
  EXPECT_TRUE(services.Called("EndTrackingSession"));
  EXPECT_EQ(DisplayedSketch(), b);
  DestroySketch(a);
  DestroySketch(b);
}

TEST_F(SketchTest, FrameTimerArmedTwiceIsArmedOnce) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  SketchStartFrameTimer(s);
  SketchStartFrameTimer(s);
  // Counts the whole list, since a second entry for the same task could also tie the list into a
  // loop.
  int tasks = 0;
  for (TimerTask* t = TimerListHead(); t; t = t->next) ++tasks;
  EXPECT_EQ(tasks, 1);
  EXPECT_EQ(TimerListHead(), &s->frameTimer);
  DestroySketch(s);
  EXPECT_EQ(TimerListHead(), nullptr);
}

TEST_F(SketchTest, AdaptiveDelayClimbsAndFalls) {
  SetAdaptiveDelay(0);
  std::vector<int32_t> seen;
  for (int i = 0; i < 11; ++i) {
    AdaptFrameDelay(true);
    seen.push_back(AdaptiveDelay());
  }
  // Each late frame adds 30 until the ceiling of 270 is reached on the ninth call; the last two
  // calls change nothing.
  EXPECT_EQ(seen, (std::vector<int32_t>{30, 60, 90, 120, 150, 180, 210, 240, 270, 270, 270}));
  seen.clear();
  for (int i = 0; i < 19; ++i) {
    AdaptFrameDelay(false);
    seen.push_back(AdaptiveDelay());
  }
  // Recovery takes steps of 15, half the climb. From 270 the first call gives 255, the eighteenth
  // gives 270 - 18 * 15 = 0, and the nineteenth must not go below that.
  EXPECT_EQ(seen.front(), 255);
  EXPECT_EQ(seen[17], 0);
  EXPECT_EQ(seen[18], 0);
}

TEST_F(SketchTest, FrameTickStopsWhenIdleAndReportsLateFrames) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  ActivateSketch(s);
  SketchStartFrameTimer(s);
  s->lateMark = 0;  // long past: this frame is late
  services.motions.motionsBusy = 0;
  RunTimersAdaptive();
  // One late frame raises the delay by a single step from 0.
  EXPECT_EQ(AdaptiveDelay(), 30);
  EXPECT_FALSE(s->frameTimer.active);  // nothing moved: the timer stopped
  EXPECT_TRUE(services.Called("RequestViewUpdate(0)"));

  services.motions.motionsBusy = 1;
  // The idle tick above stopped the timer, so it has to be started again before busy motions can
  // keep it alive.
  SketchStartFrameTimer(s);
  RunTimersAdaptive();
  EXPECT_TRUE(s->frameTimer.active);
  DestroySketch(s);
}

TEST_F(SketchTest, TraceFadeStepsEveryFewTicks) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  s->defaults.traceFade = 9;  // reload = max(1, (17 - 9) * 2 / 4) = 4
  s->pendingRedraw = ShortRect{0, 0, 10, 10};
  TimerTask* task = &s->frameTimer;
  // The tick handler is called directly, without SketchStartFrameTimer, so the sketch is placed in
  // the task by hand.
  task->data = s;
  int steps = 0;
  // Steps fall on ticks 0, 5 and 10, because a reload of 4 leaves four quiet ticks between two
  // steps. Ten ticks would show only two of them.
  for (int tick = 0; tick < 11; ++tick) {
    services.log.clear();
    EXPECT_EQ(SketchOnFrameTick(task, 0), 1);  // fading keeps the timer busy
    if (services.Called("ReleaseViewOverlays")) ++steps;
  }
  // First tick steps at once (countdown 0), then every fifth tick.
  EXPECT_EQ(steps, 3);
  DestroySketch(s);
}

TEST_F(SketchTest, SetNameCopiesAndRefreshesScriptSteps) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  std::u16string text = u"页 1";
  EXPECT_EQ(SketchSetName(s, text.c_str()), 0);
  // Changes the caller's buffer after the call; a name that still pointed into it would now begin
  // with X.
  text[0] = u'X';
  EXPECT_EQ(s->name, u"页 1");
  EXPECT_TRUE(services.Called("RefreshScriptSteps"));
  // A null name is accepted and stored as an empty one, with the same return value of 0.
  EXPECT_EQ(SketchSetName(s, nullptr), 0);
  EXPECT_TRUE(s->name.empty());
  DestroySketch(s);
}

TEST_F(SketchTest, HitRadiusGrowsUnderTouch) {
  services.document.preferences.basePickRadius = 5;
  EXPECT_EQ(GetHitRadius(), 5);
  services.pointer.touch = 1;
  EXPECT_EQ(GetHitRadius(), 9);
}

TEST_F(SketchTest, AnyVisibleObject) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  EXPECT_EQ(AnyVisibleObject(*s), 0);
  GObj* a = AllocObjectStorage(*s, ToIndex(ObjectClass::Point));
  // The object is linked by hand as the only entry, being both first and last.
  s->firstObject = s->lastObject = a->self;
  a->prev = a->next = 0;
  a->defined = 1;
  a->hidden = 1;
  EXPECT_EQ(AnyVisibleObject(*s), 0);
  a->hidden = 0;
  EXPECT_EQ(AnyVisibleObject(*s), 1);
  // Visibility needs both conditions: defined set and hidden clear.
  a->defined = 0;
  EXPECT_EQ(AnyVisibleObject(*s), 0);
  DestroySketch(s);
}

TEST_F(SketchTest, ObjectHandlesAreReusedAndStaleOnesReadAsNone) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  GObj* a = AllocObjectStorage(*s, ToIndex(ObjectClass::Point));
  ObjRef ra = a->self;
  EXPECT_EQ(s->At(ra), a);
  DestroyObjectStorage(*s, a);
  EXPECT_EQ(s->At(ra), nullptr);
  // 0 stands for no object. Negative and far too large handles must also read as none instead of
  // indexing the storage.
  EXPECT_EQ(s->At(0), nullptr);
  EXPECT_EQ(s->At(-1), nullptr);
  EXPECT_EQ(s->At(1 << 30), nullptr);
  GObj* b = AllocObjectStorage(*s, ToIndex(ObjectClass::Point));
  // The freed slot is used again under the same number, so ra, which read as null a moment ago,
  // now reaches b. A handle kept across a destruction can therefore name a different object.
  EXPECT_EQ(b->self, ra);
  // kClassCount lies one past the last class index and is refused.
  EXPECT_EQ(AllocObjectStorage(*s, kClassCount), nullptr);
  DestroySketch(s);
}

}  // namespace
}  // namespace vel
