// The pointer state machine without a window: presses, moves and releases
// reach the tool registered for the current tool id, presses and double
// clicks go to the handler lists in order until one takes them, and the
// single-slot handlers get their part of a gesture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/pointer_action.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/selection.h"
#include "fakes/fake_activities.h"
#include "fakes/scoped_service.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "interaction_fixture.h"
#include "support/test_workspace.h"

namespace vel::testing {
namespace {

ScreenPoint ScreenAt(int x, int y) {
  return ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

class RecordingTool : public PointerTool {
 public:
  explicit RecordingTool(std::vector<std::string>* log) : log_(log) {}
  void Press(PointerStateMachine&, Sketch& s, int32_t tool, int32_t, ScreenPoint p) override {
    Add(&s, "press", tool, p);
    if (construct) TestMachine().SetPointerState(PointerStateId::Constructing);
  }
  void Drag(PointerStateMachine&, Sketch& s, int32_t tool, int32_t, ScreenPoint p) override {
    Add(&s, "drag", tool, p);
  }
  void Release(PointerStateMachine&, Sketch* s, int32_t tool, int32_t, ScreenPoint p,
               bool completed) override {
    Add(s, completed ? "release" : "cancel", tool, p);
  }
  void Hover(PointerStateMachine&, Sketch& s, int32_t tool, int32_t, ScreenPoint p,
             int32_t* cursor) override {
    Add(&s, "hover", tool, p);
    *cursor = 40;
  }
  bool DoubleClick(PointerStateMachine&, Sketch& s, int32_t tool, int32_t, ScreenPoint p) override {
    Add(&s, "double", tool, p);
    return takesDoubleClick;
  }
  bool construct = false;
  bool takesDoubleClick = true;
  // The sketch each call was given.
  std::vector<Sketch*> given;

 private:
  void Add(Sketch* s, const char* what, int32_t tool, ScreenPoint p) {
    given.push_back(s);
    log_->push_back(std::string(what) + " " + std::to_string(tool) + " " + std::to_string(p.x) +
                    "," + std::to_string(p.y));
  }
  std::vector<std::string>* log_;
};

class NamedPress : public PressHandler {
 public:
  NamedPress(std::string name, bool takes, std::vector<std::string>* log)
      : name_(std::move(name)), takes_(takes), log_(log) {}
  bool TakePress(Sketch& s, int32_t, ScreenPoint) override {
    given = &s;
    log_->push_back(name_);
    return takes_;
  }
  Sketch* given = nullptr;

 private:
  std::string name_;
  bool takes_;
  std::vector<std::string>* log_;
};

class NamedDoubleClick : public ObjectDoubleClickHandler {
 public:
  NamedDoubleClick(std::string name, bool takes, std::vector<std::string>* log)
      : name_(std::move(name)), takes_(takes), log_(log) {}
  bool DoubleClickObject(Sketch& s, GObj* obj, int32_t tool, int32_t) override {
    given = &s;
    log_->push_back(name_ + " " + std::to_string(obj->self) + " " + std::to_string(tool));
    return takes_;
  }
  Sketch* given = nullptr;

 private:
  std::string name_;
  bool takes_;
  std::vector<std::string>* log_;
};

class RecordingMenu : public ContextMenuHandler {
 public:
  void Show(Sketch& s, ScreenPoint p, bool nothingHit, bool somethingHit) override {
    shown.push_back({p.x, p.y, nothingHit, somethingHit, &s});
  }
  struct Call {
    int x, y;
    bool nothing, something;
    Sketch* sketch;
  };
  std::vector<Call> shown;
};

// A drag handle: every point offers one within 4 pixels of (100, 100); its
// action logs the events, answers from a script (1 when the script is
// empty) and asks for cursor 12 once pressed.
struct HandleAction {
  PointerAction action;
  std::vector<std::string>* log = nullptr;
  std::vector<int32_t> answers;
  bool endTrackingOnDrag = false;
};
HandleAction g_handle;
int32_t g_handlesMade = 0;

int32_t HandleEvent(ScreenPoint p, int32_t, int32_t event, void* record, int32_t* cursor) {
  auto* h = static_cast<HandleAction*>(record);
  h->log->push_back("handle " + std::to_string(event) + " " + std::to_string(p.x) + "," +
                    std::to_string(p.y));
  if (event == kPointerActionPress) *cursor = 12;
  // The handler's own step ends the tracking (as a parameter re-linked by
  // the step's undo record does).
  if (event == kPointerActionDrag && h->endTrackingOnDrag) PointerSvc().EndTrackingSession();
  if (h->answers.empty()) return 1;
  const int32_t answer = h->answers.front();
  h->answers.erase(h->answers.begin());
  return answer;
}

int32_t OfferHandle(Sketch&, GObj*, ScreenPoint p, void** out) {
  if (std::abs(p.x - 100) > 4 || std::abs(p.y - 100) > 4) return 0;
  ++g_handlesMade;
  g_handle.action.handler = &HandleEvent;
  g_handle.action.cursor = 13;
  *out = &g_handle;
  return 1;
}

class PointerMachineTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    AllocateReserves();                               // as at start-up: memory is not low
    fakes::ReplaceService<PointerServices>(nullptr);  // the real machine instead of the fake
    InstallPointerStateMachine(ProgramModules(), TestWorkspace());
    Machine().Reset(sketch);
    Machine().Settings() = PointerSettings{};
  }
  void TearDown() override {
    Machine().Reset(sketch);
    RestoreHandles();
    InteractionFixture::TearDown();
  }

  static PointerStateMachine& Machine() { return TestMachine(); }
  // Points offer the handle above for the test's life.
  void OfferHandles() {
    savedHandle_ = MutableClass(ObjectClass::Point)->HitDragHandle;
    MutableClass(ObjectClass::Point)->HitDragHandle = &OfferHandle;
    handlesOffered_ = true;
    g_handle = HandleAction{};
    g_handle.log = &log;
    g_handlesMade = 0;
  }
  void RestoreHandles() {
    if (handlesOffered_) MutableClass(ObjectClass::Point)->HitDragHandle = savedHandle_;
    handlesOffered_ = false;
  }
  void Click(ScreenPoint p, int32_t flags = 0) {
    Machine().OnPointerDown(sketch, flags, p);
    Machine().OnPointerUp(sketch, flags, p);
  }

  std::vector<std::string> log;
  RecordingTool tool{&log};
  NamedPress first{"first", false, &log};
  NamedPress second{"second", true, &log};
  NamedDoubleClick marks{"marks", false, &log};
  NamedDoubleClick calculator{"calculator", true, &log};
  NamedDoubleClick tables{"tables", true, &log};
  RecordingMenu menu;

 private:
  int32_t (*savedHandle_)(Sketch&, GObj*, ScreenPoint, void**) = nullptr;
  bool handlesOffered_ = false;
};

// Two points on one spot: each click selects the next one of the stack
// instead of the selected one; with Shift the selection grows. A click on
// the selected point itself keeps it (Shift takes it off).
TEST_F(PointerMachineTest, ClicksOnAStackCycleAndAClickOnTheSelectedPointKeepsIt) {
  GObj* lower = Pt(100, 100);
  GObj* upper = Pt(100, 100);
  Click(ScreenAt(100, 100));
  EXPECT_TRUE(IsSelected(upper));
  EXPECT_FALSE(IsSelected(lower));
  Click(ScreenAt(100, 100));
  EXPECT_TRUE(IsSelected(lower));
  EXPECT_FALSE(IsSelected(upper));
  Click(ScreenAt(100, 100), kPointerShift);
  EXPECT_TRUE(IsSelected(lower));
  EXPECT_TRUE(IsSelected(upper));

  GObj* alone = Pt(300, 300);
  ClearSelection(*sketch);
  Click(ScreenAt(300, 300));
  Click(ScreenAt(300, 300));
  EXPECT_TRUE(IsSelected(alone));
  Click(ScreenAt(300, 300), kPointerShift);
  EXPECT_FALSE(IsSelected(alone));
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
}

TEST_F(PointerMachineTest, AToolGetsThePressDragReleaseHoverAndDoubleClickOfItsId) {
  constexpr int32_t kSegmentTool = 5;
  ASSERT_TRUE(PointerTools().Register(kSegmentTool, &tool));
  EXPECT_TRUE(PointerTools().Register(kSegmentTool, &tool));  // the same tool again
  tool.construct = true;
  Machine().Settings().tool = kSegmentTool;

  Machine().OnPointerMove(sketch, 0, ScreenAt(10, 10));
  EXPECT_EQ(Machine().CursorKind(), 40);  // the tool chose the cursor
  Machine().OnPointerDown(sketch, 0, ScreenAt(10, 10));
  EXPECT_EQ(Machine().State(), PointerStateId::Constructing);
  Machine().OnPointerMove(sketch, 0, ScreenAt(30, 40));
  Machine().OnPointerUp(sketch, 0, ScreenAt(30, 40));
  EXPECT_EQ(log, (std::vector<std::string>{"hover 5 10,10", "press 5 10,10", "drag 5 30,40",
                                           "release 5 30,40", "hover 5 30,40"}));
  // Each call carries the sketch the pointer works on.
  EXPECT_EQ(tool.given, std::vector<Sketch*>(5, sketch));

  // A double click with a construction tool marks the construction finished.
  Machine().OnPointerDown(sketch, 0, ScreenAt(50, 50));
  Machine().OnPointerDoubleClick(sketch, 0, ScreenAt(50, 50));
  EXPECT_TRUE(Machine().ConstructionFinish());
  Machine().OnPointerUp(sketch, 0, ScreenAt(50, 50));

  // Another construction tool has nothing registered: its gestures do nothing.
  log.clear();
  Machine().Settings().tool = 6;
  Machine().OnPointerMove(sketch, 0, ScreenAt(60, 60));
  Machine().OnPointerDown(sketch, 0, ScreenAt(60, 60));
  Machine().OnPointerUp(sketch, 0, ScreenAt(60, 60));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);

  // Events without a sketch (a view that shows none) reach no tool.
  Machine().Settings().tool = kSegmentTool;
  Machine().OnPointerMove(nullptr, 0, ScreenAt(70, 70));
  Machine().OnPointerDown(nullptr, 0, ScreenAt(70, 70));
  Machine().OnPointerDoubleClick(nullptr, 0, ScreenAt(70, 70));
  Machine().OnPointerUp(nullptr, 0, ScreenAt(70, 70));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
}

TEST_F(PointerMachineTest, OneToolPerIdASecondIsRefused) {
  RecordingTool other(&log);
  ASSERT_TRUE(PointerTools().Register(13, &tool));
  [[maybe_unused]] bool accepted = true;  // read only where the refusal does not abort
  EXPECT_DEBUG_DEATH(accepted = PointerTools().Register(13, &other), "");
#ifdef NDEBUG
  EXPECT_FALSE(accepted);
#endif
  EXPECT_FALSE(PointerTools().Register(0, &other));
  EXPECT_FALSE(PointerTools().Register(18, &other));
  // The text tool's press and its second click reach the registered tool.
  Machine().Settings().tool = 13;
  Machine().OnPointerDown(sketch, 0, ScreenAt(5, 5));
  Machine().OnPointerUp(sketch, 0, ScreenAt(5, 5));
  Machine().OnPointerDoubleClick(sketch, 0, ScreenAt(5, 5));
  Machine().OnPointerUp(sketch, 0, ScreenAt(5, 5));
  EXPECT_EQ(log, (std::vector<std::string>{"press 13 5,5", "double 13 5,5"}));
  PointerTools().Unregister(13, &other);  // not its own: nothing changes
  EXPECT_TRUE(PointerTools().Has(13));
}

TEST_F(PointerMachineTest, PressHandlersAreAskedInOrderUntilOneTakesThePress) {
  GObj* p = Pt(100, 100);
  ProgramModules().Subscribers<PressHandler>().Add(&first);
  ProgramModules().Subscribers<PressHandler>().Add(&second);
  Click(ScreenAt(100, 100));
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(IsSelected(p));  // the arrow never saw the press
  ProgramModules().Subscribers<PressHandler>().Remove(&second);
  log.clear();
  Click(ScreenAt(100, 100));
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(IsSelected(p));
}

TEST_F(PointerMachineTest, ADoubleClickOnAnObjectGoesToTheFirstHandlerThatTakesIt) {
  GObj* p = Pt(100, 100);
  ProgramModules().Subscribers<ObjectDoubleClickHandler>().Add(&marks);
  ProgramModules().Subscribers<ObjectDoubleClickHandler>().Add(&calculator);
  ProgramModules().Subscribers<ObjectDoubleClickHandler>().Add(&tables);
  Click(ScreenAt(100, 100));
  Machine().OnPointerDoubleClick(sketch, 0, ScreenAt(100, 100));
  Machine().OnPointerUp(sketch, 0, ScreenAt(100, 100));
  const std::string self = std::to_string(p->self);
  EXPECT_EQ(log, (std::vector<std::string>{"marks " + self + " 1", "calculator " + self + " 1"}));
}

TEST_F(PointerMachineTest, ARightPressSelectsStopsActivitiesAndOpensTheContextMenu) {
  GObj* p = Pt(100, 100);
  ProgramModules().Service<ContextMenuHandler>().Install(&menu);
  fakes::FakeActivities activities(&services.log);
  activities.RunAll();
  services.log.clear();
  Machine().OnPointerDown(sketch, kPointerSecondary, ScreenAt(100, 100));
  EXPECT_TRUE(IsSelected(p));
  // Everything but the motions and their pause ends.
  EXPECT_EQ(services.Matching("StopActivity"),
            (std::vector<std::string>{"StopActivity(1)", "StopActivity(8)", "StopActivity(16)",
                                      "StopActivity(32)", "StopActivity(64)"}));
  EXPECT_EQ(ActivityMask(), kActivityMotions | kActivityPaused);
  ASSERT_EQ(menu.shown.size(), 1u);
  EXPECT_FALSE(menu.shown[0].nothing);
  EXPECT_TRUE(menu.shown[0].something);
  EXPECT_FALSE(Machine().ButtonDown());

  SetSketchContextMenuEnabled(false);  // a host switched it off
  Machine().OnPointerDown(sketch, kPointerSecondary, ScreenAt(300, 300));
  SetSketchContextMenuEnabled(true);
  EXPECT_EQ(menu.shown.size(), 1u);
}

// The gesture acts on the sketch its events carry (the view's), not on the
// fixture's: a right press selects in that sketch and the menu hears of
// it; a click and a double click there reach the handlers with it.
TEST_F(PointerMachineTest, EventsActOnTheSketchTheyCarryNotTheCurrentOne) {
  GObj* here = Pt(100, 100);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->visibleRect = sketch->visibleRect;
  GObj* there = Pt(*other, 100, 100);
  ASSERT_NE(there, nullptr);
  ProgramModules().Service<ContextMenuHandler>().Install(&menu);
  ProgramModules().Subscribers<PressHandler>().Add(&first);
  ProgramModules().Subscribers<ObjectDoubleClickHandler>().Add(&calculator);

  Machine().OnPointerDown(other, kPointerSecondary, ScreenAt(100, 100));
  EXPECT_TRUE(IsSelected(there));
  EXPECT_EQ(other->selectionHead, there->self);
  EXPECT_FALSE(IsSelected(here));
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  ASSERT_EQ(menu.shown.size(), 1u);
  EXPECT_EQ(menu.shown[0].sketch, other);

  Machine().OnPointerDown(other, 0, ScreenAt(100, 100));
  Machine().OnPointerUp(other, 0, ScreenAt(100, 100));
  EXPECT_EQ(first.given, other);
  Machine().OnPointerDoubleClick(other, 0, ScreenAt(100, 100));
  Machine().OnPointerUp(other, 0, ScreenAt(100, 100));
  EXPECT_EQ(calculator.given, other);
  EXPECT_EQ(sketch->selectionHead, kNoObject);

  ProgramModules().Subscribers<PressHandler>().Remove(&first);
  ProgramModules().Subscribers<ObjectDoubleClickHandler>().Remove(&calculator);
  Machine().Reset(other);
  DestroySketch(other);
}

TEST_F(PointerMachineTest, ADragHandleTakesTheHoverPressDragAndRelease) {
  GObj* p = Pt(100, 100);
  OfferHandles();
  Machine().OnPointerMove(sketch, 0, ScreenAt(102, 101));
  EXPECT_EQ(Machine().State(), PointerStateId::HandleHover);
  EXPECT_EQ(Machine().CursorKind(), 13);
  Machine().OnPointerMove(sketch, 0, ScreenAt(101, 101));
  Machine().OnPointerDown(sketch, 0, ScreenAt(101, 101));
  EXPECT_EQ(Machine().State(), PointerStateId::HandlePressed);
  EXPECT_EQ(Machine().CursorKind(), 12);
  Machine().OnPointerMove(sketch, 0, ScreenAt(101, 60));
  Machine().OnPointerUp(sketch, 0, ScreenAt(101, 60));
  EXPECT_EQ(log, (std::vector<std::string>{"handle 1 101,101", "handle 2 101,101",
                                           "handle 3 101,60", "handle 4 101,60"}));
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
  EXPECT_EQ(Machine().HandleAction(), nullptr);
  EXPECT_FALSE(IsSelected(p));  // the handle's press is not a selection
  EXPECT_EQ(g_handlesMade, 1);

  // Back over the handle: a new action, which a cancel of the pointer ends.
  Machine().OnPointerMove(sketch, 0, ScreenAt(100, 100));
  EXPECT_EQ(g_handlesMade, 2);
  log.clear();
  PointerSvc().EndTrackingSession();
  EXPECT_EQ(log, std::vector<std::string>{"handle 0 100,100"});
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
  PointerSvc().EndTrackingSession();  // nothing tracked: nothing sent
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(PointerMachineTest, APressTheHandleRefusesIsAnOrdinaryPress) {
  GObj* p = Pt(100, 100);
  OfferHandles();
  Machine().OnPointerMove(sketch, 0, ScreenAt(100, 100));
  g_handle.answers = {0};  // the press lands outside its box
  Machine().OnPointerDown(sketch, 0, ScreenAt(100, 100));
  EXPECT_EQ(Machine().State(), PointerStateId::ObjectPressed);
  EXPECT_TRUE(IsSelected(p));
  Machine().OnPointerUp(sketch, 0, ScreenAt(100, 100));

  // A move the handle does not take leaves it; the right button ends it.
  Machine().OnPointerMove(sketch, 0, ScreenAt(101, 100));
  ASSERT_EQ(Machine().State(), PointerStateId::HandleHover);
  g_handle.answers = {0};  // the pointer left its box
  Machine().OnPointerMove(sketch, 0, ScreenAt(130, 100));
  EXPECT_EQ(Machine().HandleAction(), nullptr);
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
  Machine().OnPointerMove(sketch, 0, ScreenAt(100, 100));
  ASSERT_EQ(Machine().State(), PointerStateId::HandleHover);
  log.clear();
  Machine().OnPointerMove(sketch, kPointerSecondary, ScreenAt(100, 101));
  EXPECT_EQ(log, std::vector<std::string>{"handle 0 100,101"});
  EXPECT_NE(Machine().State(), PointerStateId::HandleHover);
}

TEST_F(PointerMachineTest, AHandleThatEndsTheTrackingFromItsOwnStepGetsOneCancel) {
  Pt(100, 100);
  OfferHandles();
  g_handle.endTrackingOnDrag = true;
  Machine().OnPointerMove(sketch, 0, ScreenAt(100, 100));
  Machine().OnPointerDown(sketch, 0, ScreenAt(100, 100));
  log.clear();
  Machine().OnPointerMove(sketch, 0, ScreenAt(100, 40));
  EXPECT_EQ(log, (std::vector<std::string>{"handle 3 100,40", "handle 0 100,40"}));
  EXPECT_EQ(Machine().State(), PointerStateId::Idle);
  Machine().OnPointerUp(sketch, 0, ScreenAt(100, 40));
  EXPECT_EQ(log.size(), 2u);  // the release is not sent to an ended action
}

}  // namespace
}  // namespace vel::testing
