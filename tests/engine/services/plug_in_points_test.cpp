// The seams modules plug into: a service takes one implementation and
// refuses a second; notices reach every subscriber in registration order,
// the frame timer runs while any of them is busy, and subscribers may
// leave during a notice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/services/notices.h"
#include "engine/services/service_slot.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/frame_timer.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "fakes/engine_fixture.h"

namespace vel {
namespace {

class PlugAnswer {
 public:
  virtual ~PlugAnswer() = default;
  virtual int Value() { return 0; }
};
class Seven : public PlugAnswer {
 public:
  int Value() override { return 7; }
};
class Eight : public PlugAnswer {
 public:
  int Value() override { return 8; }
};

TEST(ServiceSlotTest, OneImplementationAtATimeAndNullPutsTheDefaultBack) {
  ServiceSlot<PlugAnswer> slot("Answer");
  EXPECT_FALSE(slot.Installed());
  EXPECT_EQ(slot.Get().Value(), 0);
  Seven seven;
  Eight eight;
  EXPECT_TRUE(slot.Install(&seven));
  EXPECT_TRUE(slot.Install(&seven));  // the same one again changes nothing
  EXPECT_EQ(slot.Get().Value(), 7);
  [[maybe_unused]] bool accepted = true;  // read only where the refusal does not abort
  EXPECT_DEBUG_DEATH(accepted = slot.Install(&eight), "");
#ifdef NDEBUG
  EXPECT_FALSE(accepted);  // refused, not a silent replacement
#endif
  EXPECT_EQ(slot.Get().Value(), 7);
  PlugAnswer* installedDefault = &slot.Get();
  EXPECT_TRUE(slot.Install(nullptr));
  EXPECT_FALSE(slot.Installed());
  EXPECT_EQ(slot.Get().Value(), 0);
  // Handing back what Get() answered while the default was installed
  // restores the default too (how tests put back what they found).
  installedDefault = &slot.Get();
  EXPECT_TRUE(slot.Install(installedDefault));
  EXPECT_FALSE(slot.Installed());
  EXPECT_TRUE(slot.Install(&eight));
  EXPECT_EQ(slot.Get().Value(), 8);
}

TEST(ServiceSlotTest, TheEngineServicesRefuseASecondImplementation) {
  ShellServices first;
  ShellServices second;
  ASSERT_TRUE(ProgramModules().Service<ShellServices>().Install(&first));
  [[maybe_unused]] bool accepted = true;  // read only where the refusal does not abort
  EXPECT_DEBUG_DEATH(accepted = ProgramModules().Service<ShellServices>().Install(&second), "");
#ifdef NDEBUG
  EXPECT_FALSE(accepted);
#endif
  EXPECT_EQ(&ShellSvc(), &first);
  EXPECT_TRUE(ProgramModules().Service<ShellServices>().Install(nullptr));
}

struct PlugHooks {
  int (*first)() = nullptr;
  int (*second)() = nullptr;
};
int AnswerOne() {
  return 1;
}
int AnswerTwo() {
  return 2;
}

TEST(ModulesTest, SeamsAreFoundByTypeAndEachSetStartsEmpty) {
  Seven seven;
  Modules outer;
  {
    ModulesScope scope(outer);
    ASSERT_TRUE(ProgramModules().Service<PlugAnswer>().Install(&seven));
    EXPECT_EQ(&ProgramModules().Service<PlugAnswer>().Get(), &seven);
    Modules inner;
    {
      ModulesScope innerScope(inner);
      // A fresh set answers with the defaults; the outer set keeps its own.
      EXPECT_FALSE(ProgramModules().Service<PlugAnswer>().Installed());
      EXPECT_EQ(ProgramModules().Service<PlugAnswer>().Get().Value(), 0);
      EXPECT_EQ(ProgramModules().Hooks<PlugHooks>().Get().first, nullptr);
    }
    EXPECT_EQ(ProgramModules().Service<PlugAnswer>().Get().Value(), 7);
  }
  EXPECT_NE(&ProgramModules(), &outer);
}

TEST(ModulesTest, AHookFieldIsAnsweredOnceAndAWrapperKeepsTheOneItReplaced) {
  Modules modules;
  HookSlot<PlugHooks>& hooks = modules.Hooks<PlugHooks>();
  EXPECT_FALSE(hooks.Installed());
  EXPECT_TRUE(hooks.Set(&PlugHooks::first, &AnswerOne));
  EXPECT_TRUE(hooks.Set(&PlugHooks::second, &AnswerTwo));  // another module, another field
  [[maybe_unused]] bool accepted = true;
  EXPECT_DEBUG_DEATH(accepted = hooks.Set(&PlugHooks::first, &AnswerTwo), "");
#ifdef NDEBUG
  EXPECT_FALSE(accepted);
#endif
  EXPECT_EQ(hooks.Get().first(), 1);
  // A whole record over filled fields is a second answer.
  EXPECT_DEBUG_DEATH(accepted = hooks.Install(PlugHooks{}), "");
  EXPECT_EQ(hooks.Get().second(), 2);
  int (*kept)() = hooks.Replace(&PlugHooks::first, &AnswerTwo);
  EXPECT_EQ(kept(), 1);
  EXPECT_EQ(hooks.Get().first(), 2);
}

struct PlugListener {
  virtual ~PlugListener() = default;
  virtual void Hear() = 0;
};
struct Named : PlugListener {
  Named(std::string name, std::vector<std::string>* heard) : name(std::move(name)), heard(heard) {}
  void Hear() override {
    heard->push_back(name);
    if (action) action();
  }
  std::string name;
  std::vector<std::string>* heard;
  std::function<void()> action;
};

TEST(SubscriberListTest, WalksInRegistrationOrderAndCopesWithChangesDuringAWalk) {
  SubscriberList<PlugListener> list;
  std::vector<std::string> heard;
  Named a("a", &heard), b("b", &heard), c("c", &heard), d("d", &heard);
  EXPECT_TRUE(list.Add(&a));
  EXPECT_TRUE(list.Add(&b));
  EXPECT_TRUE(list.Add(&c));
  EXPECT_FALSE(list.Add(&b));  // once only
  EXPECT_FALSE(list.Add(nullptr));
  list.ForEach([](PlugListener& l) { l.Hear(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "c"}));

  // a removes c (not called any more) and adds d (called from the next walk on).
  a.action = [&] {
    list.Remove(&c);
    list.Add(&d);
  };
  heard.clear();
  list.ForEach([](PlugListener& l) { l.Hear(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
  a.action = nullptr;
  heard.clear();
  list.ForEach([](PlugListener& l) { l.Hear(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(list.Size(), 3u);

  // A subscriber may leave while it is being told.
  b.action = [&] { list.Remove(&b); };
  heard.clear();
  list.ForEach([](PlugListener& l) { l.Hear(); });
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_FALSE(list.Contains(&b));
  EXPECT_FALSE(list.Remove(&b));
  EXPECT_EQ(list.Size(), 2u);
}

// Per-frame work that logs its name and reports work while it has some.
class Ticker : public FrameTickSubscriber {
 public:
  Ticker(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  int32_t OnFrameTick(Sketch* sketch) override {
    log_->push_back(name_);
    handed.push_back(sketch);
    return framesLeft > 0 ? framesLeft-- : 0;
  }
  int32_t framesLeft = 0;
  std::vector<Sketch*> handed;  // the sketch of every tick

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class PlugInPointsTest : public fakes::EngineFixture {};

TEST_F(PlugInPointsTest, TheFrameTimerRunsWhileAnySubscriberHasWork) {
  std::vector<std::string> ticks;
  Ticker motions("motions", &ticks);
  Ticker caret("caret", &ticks);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&motions);
  ProgramModules().Subscribers<FrameTickSubscriber>().Add(&caret);
  motions.framesLeft = 1;
  caret.framesLeft = 3;
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  SketchStartFrameTimer(s);
  int frames = 0;
  while (s->frameTimer.active && frames < 10) {
    s->frameTimer.due = 0;  // due now
    RunDueTimers();
    ++frames;
  }
  // Busy for three frames (the caret), stopped at the fourth where both are idle.
  EXPECT_EQ(frames, 4);
  EXPECT_FALSE(s->frameTimer.active);
  ASSERT_EQ(ticks.size(), 8u);
  for (size_t i = 0; i < ticks.size(); i += 2) {
    EXPECT_EQ(ticks[i], "motions");  // every frame, in registration order
    EXPECT_EQ(ticks[i + 1], "caret");
  }
  // Each tick is handed the sketch whose timer ticks.
  EXPECT_EQ(motions.handed, std::vector<Sketch*>(4, s));
  EXPECT_EQ(caret.handed, std::vector<Sketch*>(4, s));
  ProgramModules().Subscribers<FrameTickSubscriber>().Remove(&motions);
  ProgramModules().Subscribers<FrameTickSubscriber>().Remove(&caret);
  DestroySketch(s);
}

TEST_F(PlugInPointsTest, AnObjectLeavingItsSketchIsAnnouncedToEverySubscriber) {
  GObj* p = FreePoint(1, 2);
  GObj* q = FreePoint(3, 4);
  services.log.clear();
  GObj::UnlinkFromSketch(*sketch, p);
  EXPECT_EQ(services.log, (fakes::CallLog{"StopMotionsInvolving", "ReleaseActionButton"}));
  services.log.clear();
  GObj::Destroy(*sketch, p, false, true);  // already out of the list: told once more on destruction
  GObj::Destroy(*sketch, q, true, true);
  EXPECT_EQ(services.Matching("StopMotionsInvolving").size(), 2u);
  EXPECT_EQ(services.Matching("ReleaseActionButton").size(), 2u);
}

// A sketch destroyed whole tells the modules once: no object of it is
// announced on its own (a large document would send one notice an object
// to every module as the program quits), and the objects and their heap
// still go with it.
TEST_F(PlugInPointsTest, ASketchDestroyedWholeIsAnnouncedOnceNotObjectByObject) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  GObj* a = FreePoint(*s, 1, 2);
  GObj* b = FreePoint(*s, 3, 4);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  services.log.clear();
  DestroySketch(s);
  EXPECT_EQ(services.Matching("StopAllMotions").size(), 1u);
  EXPECT_TRUE(services.Matching("StopMotionsInvolving").empty());
  EXPECT_TRUE(services.Matching("ReleaseActionButton").empty());
  // Another sketch's objects are still announced one by one.
  GObj* p = FreePoint(5, 6);
  services.log.clear();
  GObj::Destroy(*sketch, p, true, true);
  EXPECT_EQ(services.Matching("StopMotionsInvolving").size(), 1u);
}

TEST_F(PlugInPointsTest, ASketchGoingAwayOrOutOfSightTellsTheModulesInOrder) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  SketchStartFrameTimer(s);
  services.log.clear();
  NotifySketch(s, SketchNotice::kHidden);
  EXPECT_EQ(services.log,
            (fakes::CallLog{"StopAllMotions", "StopButtonSounds", "RemoveHotSpotPopups"}));
  services.log.clear();
  DestroySketch(s);
  EXPECT_EQ(services.log,
            (fakes::CallLog{"StopAllMotions", "CancelPointerInteraction", "StopButtonSounds",
                            "RemoveHotSpotPopups", "ReleaseInPlaceEditor"}));
  EXPECT_EQ(TimerListHead(), nullptr);
}

// Counts the notices and stops that reach it.
class NoticeAndStopCounter : public SketchNoticeSubscriber, public ActivityStopper {
 public:
  void OnSketchNotice(Sketch*, SketchNotice) override { ++notices; }
  void StopActivity(Sketch*, int32_t) override { ++stops; }
  int notices = 0;
  int stops = 0;
};

TEST_F(PlugInPointsTest, NoticesReachTheSketchsModulesAndStoppersTheModulesTheyJoined) {
  Sketch* s = CreateSketch(nullptr, ProgramModules());
  NoticeAndStopCounter counter;
  {
    Modules other;
    ModulesScope scope(other);
    ASSERT_TRUE(other.Subscribers<SketchNoticeSubscriber>().Add(&counter));
    ASSERT_TRUE(RegisterActivityStopper(other, kActivityTracking, &counter));
    services.log.clear();
    // The program the sketch belongs to hears of it, not the modules in
    // force.
    NotifySketch(s, SketchNotice::kHidden);
    EXPECT_EQ(counter.notices, 0);
    EXPECT_EQ(services.Matching("StopAllMotions").size(), 1u);
    StopActivity(kActivityTracking);
    EXPECT_EQ(counter.stops, 1);
  }
  StopActivity(kActivityTracking);
  EXPECT_EQ(counter.stops, 1);
  DestroySketch(s);
}

}  // namespace
}  // namespace vel
