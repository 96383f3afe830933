#include <vector>

#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/paint/overlays.h"
#include "engine/runtime/clock.h"
#include "engine/runtime/timers.h"
#include "engine/services/editor_services.h"
#include "engine/services/modules.h"
#include "engine/services/pointer_services.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/fake_clock.h"
#include "fakes/scoped_service.h"
#include "value_test_support.h"
#include "values/calc_edit.h"
#include "values/param_stepper.h"

namespace vel::testing {
namespace {

int64_t g_trackerNow = 0;
int64_t TrackerClock() {
  return g_trackerNow;
}

// Every parameter's value box: 40 x 12 pixels at (100, 100).
constexpr ShortRect kBox{100, 100, 140, 112};
bool FixedBox(const GObj*, ShortRect* out) {
  *out = kBox;
  return true;
}

bool ArrowSize(int32_t, int32_t* w, int32_t* h) {
  *w = 10;
  *h = 8;
  return true;
}

// An in-place editor that records what reaches it.
class EditorText : public EditorServices {
 public:
  bool BeginValueEdit(Sketch& sketch, GObj* obj, int32_t x, int32_t y, int32_t modifier) override {
    opened.push_back(obj);
    openedIn.push_back(&sketch);
    press = {x, y, modifier};
    return openWorks;
  }
  int32_t EditorPointerEvent(Sketch*, int32_t, int32_t, int32_t, int32_t event) override {
    events.push_back(event);
    return 1;
  }
  std::vector<GObj*> opened;
  std::vector<Sketch*> openedIn;
  std::vector<int32_t> press;
  std::vector<int32_t> events;
  bool openWorks = true;

 private:
  fakes::ScopedService<EditorServices> installed_{this};
};

// The pointer machine's end of tracking: counted, and, with a live
// tracker, a cancel sent to it as the machine sends one.
class TrackingView : public PointerServices {
 public:
  void EndTrackingSession() override {
    ++ended;
    if (ParamStepper* t = live) {
      live = nullptr;
      int32_t cursor = 0;
      t->action.handler(ScreenPoint{0, 0}, 0, 0, t, &cursor);
    }
  }
  int32_t ended = 0;
  ParamStepper* live = nullptr;

 private:
  fakes::ScopedService<PointerServices> installed_{this};
};

ScreenPoint P(int x, int y) {
  return ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// The undoable edit of a parameter's value: counted, then applied as the
// value is set without undo; optionally it tells the parameter's listeners
// that it was re-linked, as performing an undo record may.
int32_t g_undoSteps = 0;
bool g_relinkDuringEdit = false;
int32_t CountingEdit(Sketch& sketch, GObj* obj, HeapHandle parents, ExpressionSource* source,
                     Expression* parsed) {
  ++g_undoSteps;
  sketch.heap.Free(&parents);
  Calculation* c = AsCalculation(obj);
  FreeExpressionSource(&c->source);
  FreeExpression(&c->expression);
  Calculation::ReleaseProgram(obj);
  ++obj->recomputeCount;
  c->source = *source;
  c->expression = *parsed;
  Calculation::Evaluate(sketch, obj, nullptr);
  if (g_relinkDuringEdit) ListenerList::Notify(kObjectEventUnlinked, &obj->listeners, obj);
  return 0;
}

// The drawing of the arrows: icon, corner and opacity of each.
struct ArrowDraw {
  int32_t icon, x, y;
  double opacity;
};
std::vector<ArrowDraw> g_draws;
void RecordArrow(DrawContext*, int32_t icon, int32_t x, int32_t y, double opacity) {
  g_draws.push_back({icon, x, y, opacity});
}

class ParameterTrackerTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    editor = std::make_unique<EditorText>();
    fakes::UseClock(2, 1000, &TrackerClock);
    g_trackerNow = 100000;
    ProgramModules().Hooks<ValueBoxSourceHook>().Install({&FixedBox});
    StepArrowPictures pictures;
    pictures.size = &ArrowSize;
    pictures.draw = &RecordArrow;
    ProgramModules().Hooks<StepArrowPictures>().Install(pictures);
    g_undoSteps = 0;
    g_relinkDuringEdit = false;
    g_draws.clear();
  }
  void TearDown() override {
    // A tracker still alive here would be a leak the sanitizer reports.
    EXPECT_EQ(PaintOverlayList(), nullptr);
    editor.reset();
    ValueFixture::TearDown();
  }
  GObj* Param(double x, double keyIncrement) {
    GObj* p = CreateParameterWithValue(*sketch, x);
    EXPECT_NE(p, nullptr);
    Eval(p);
    Parameter::SetMotionSettings(sketch, p, 2, -100, 100, 1, 1, keyIncrement, 1);
    AsCalculation(p)->editableInPlace = 1;  // shown with its value box
    return p;
  }
  ParamStepper* Hit(GObj* p, ScreenPoint at) {
    void* out = nullptr;
    const GObjClass* cls = GetClass(ObjectClass::Calculation);
    if (cls->HitDragHandle(*sketch, p, at, &out) == 0) return nullptr;
    return static_cast<ParamStepper*>(out);
  }
  int32_t Event(ParamStepper* t, int32_t type, ScreenPoint at, int32_t modifiers = 0) {
    cursor = 0;
    return t->action.handler(at, modifiers, type, t, &cursor);
  }
  // Frame ticks of the engine's timer pass for the given time.
  void Run(int32_t milliseconds) {
    for (int32_t ms = 0; ms < milliseconds; ms += 11) {
      g_trackerNow += 11;
      RunDueTimers();
    }
  }
  bool TimersIdle() { return TimerListHead() == nullptr; }

  std::unique_ptr<EditorText> editor;
  TrackingView view;
  int32_t cursor = 0;
};

TEST_F(ParameterTrackerTest, FlickDirectionTable) {
  struct Case {
    ScreenPoint reference, pointer;
    int32_t answer, direction;
  };
  // Half height 6: rows 94 to 118 are still the box's band.
  const Case cases[] = {
      {P(120, 106), P(120, 94), 0, -1},         {P(120, 106), P(120, 118), 0, -1},
      {P(120, 106), P(120, 93), 1, kStepUp},    {P(120, 106), P(120, 119), 1, kStepDown},
      {P(120, 106), P(180, 80), 1, kStepNone},  // dx x 0.5 = 30 is above 26
      {P(120, 106), P(170, 80), 1, kStepUp},    // 25 is not
      {P(120, 106), P(400, 200), 1, kStepNone}, {P(120, 106), P(300, 200), 1, kStepDown},
  };
  for (const Case& c : cases) {
    int32_t direction = -1;
    EXPECT_EQ(FlickDirection(kBox, c.reference, c.pointer, &direction), c.answer);
    EXPECT_EQ(direction, c.direction);
  }
}

TEST_F(ParameterTrackerTest, OnlyParametersValueBoxesStartTheTracker) {
  GObj* p = Param(1, 1);
  EXPECT_EQ(Hit(p, P(99, 106)), nullptr);
  GObj* calc = Calc("$0 * 2", {p});
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(Hit(calc, P(120, 106)), nullptr);
  GObj* boxless = Param(2, 1);
  AsCalculation(boxless)->editableInPlace = 0;  // its value is plain text
  EXPECT_EQ(Hit(boxless, P(120, 106)), nullptr);

  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->action.cursor, kCursorStepperHover);
  EXPECT_EQ(Event(t, 1, P(110, 105)), 1);  // hovering inside is consumed
  EXPECT_EQ(Event(t, 1, P(90, 105)), 0);   // leaving ends (and frees) it
  EXPECT_TRUE(TimersIdle());
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);
}

TEST_F(ParameterTrackerTest, HoldingAFlickStepsByTheKeyIncrementFasterWhenFarther) {
  GObj* p = Param(1, 0.5);
  GObj* twice = Calc("$0 * 2", {p});
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(Event(t, 2, P(120, 106)), 1);
  EXPECT_EQ(cursor, kCursorStepperPress);
  EXPECT_EQ(Event(t, 3, P(121, 104)), 1);  // still in the band
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);

  // Out of the band upwards: one step at once, with its arrow.
  EXPECT_EQ(Event(t, 3, P(120, 66)), 1);
  EXPECT_EQ(t->phase, kStepperStepping);
  EXPECT_DOUBLE_EQ(ValueOf(p), 1.5);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 3);  // dependents follow
  EXPECT_EQ(t->arrowCount, 1);
  EXPECT_EQ(PaintOverlayList(), &t->overlay);

  // 40 pixels from the box centre: factor 0.9, a step every 360 ms.
  Run(330);
  EXPECT_DOUBLE_EQ(ValueOf(p), 1.5);
  Run(60);
  EXPECT_DOUBLE_EQ(ValueOf(p), 2.0);
  // 200 pixels away: factor 0.5, every 200 ms.
  EXPECT_EQ(Event(t, 3, P(120, -94)), 1);
  Run(370);
  EXPECT_DOUBLE_EQ(ValueOf(p), 2.5);
  Run(210);
  EXPECT_DOUBLE_EQ(ValueOf(p), 3.0);

  // Release: the gesture is over, the arrows fade, then the tracker goes.
  EXPECT_EQ(Event(t, 4, P(120, -94)), 0);
  EXPECT_FALSE(TimersIdle());
  Run(2000);
  EXPECT_TRUE(TimersIdle());
  EXPECT_DOUBLE_EQ(ValueOf(p), 3.0);
}

TEST_F(ParameterTrackerTest, ChangingDirectionWaitsBeforeStepping) {
  GObj* p = Param(0, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  Event(t, 3, P(120, 60));
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);
  Event(t, 3, P(120, 152));  // below: 46 pixels, factor 0.885
  Run(850);
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);
  Run(100);
  EXPECT_DOUBLE_EQ(ValueOf(p), 0);
  Event(t, 3, P(125, 105));  // back in the box: no steps
  Run(1500);
  EXPECT_DOUBLE_EQ(ValueOf(p), 0);
  EXPECT_EQ(Event(t, 9, P(125, 105)), 0);  // cancel clears the arrows at once
  EXPECT_TRUE(TimersIdle());
}

TEST_F(ParameterTrackerTest, QuickFlickAndReleaseStepsOnce) {
  GObj* p = Param(5, 2);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  EXPECT_EQ(Event(t, 4, P(121, 170)), 0);
  EXPECT_DOUBLE_EQ(ValueOf(p), 3);
  EXPECT_TRUE(TimersIdle());
  EXPECT_TRUE(editor->opened.empty());
}

TEST_F(ParameterTrackerTest, AngleParametersStepInDegrees) {
  GObj* p = Calc("30 deg", {});
  ASSERT_NE(p, nullptr);
  AsCalculation(p)->editableInPlace = 1;
  ASSERT_EQ(GenusOf(p), Genus::AngleParameter);  // key increment 5 degrees
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  Event(t, 4, P(120, 40));
  EXPECT_DOUBLE_EQ(ValueOf(p), 35);
}

TEST_F(ParameterTrackerTest, HoldingStillOpensTheEditor) {
  GObj* p = Param(1, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(118, 107), 2);
  Run(290);
  EXPECT_TRUE(editor->opened.empty());
  Run(30);
  ASSERT_EQ(editor->opened, std::vector<GObj*>{p});
  EXPECT_EQ(editor->press, (std::vector<int32_t>{118, 107, 1}));
  EXPECT_EQ(t->phase, kStepperEditing);
  Event(t, 3, P(130, 108));
  EXPECT_EQ(Event(t, 4, P(130, 108)), 1);  // the editor's answer
  EXPECT_EQ(editor->events, (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(TimersIdle());
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);
}

TEST_F(ParameterTrackerTest, ReleaseInsideOpensTheEditorUnlessOneIsOpen) {
  GObj* p = Param(1, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  Event(t, 2, P(120, 106));
  Event(t, 4, P(121, 106));
  EXPECT_EQ(editor->opened.size(), 1u);
  EXPECT_EQ(editor->events, std::vector<int32_t>{4});

  sketch->editor = reinterpret_cast<InPlaceEditor*>(this);  // another edit is open
  t = Hit(p, P(120, 106));
  Event(t, 2, P(120, 106));
  Run(400);
  EXPECT_EQ(Event(t, 4, P(121, 106)), 0);
  sketch->editor = nullptr;
  EXPECT_EQ(editor->opened.size(), 1u);
  EXPECT_TRUE(TimersIdle());
}

TEST_F(ParameterTrackerTest, SketchGoingAwayEndsTheTracking) {
  GObj* p = Param(1, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  Event(t, 2, P(120, 106));
  ListenerList::Notify(kSketchEventDestroyed, &sketch->listeners, sketch);
  EXPECT_EQ(view.ended, 1);
  EXPECT_EQ(Event(t, 9, P(120, 106)), 0);  // the view's cancel ends it
  EXPECT_TRUE(TimersIdle());
}

TEST_F(ParameterTrackerTest, ParameterDestroyedMidGesture) {
  GObj* p = Param(1, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  Event(t, 2, P(120, 106));
  Event(t, 3, P(120, 40));
  GObj::Destroy(*sketch, p, false, true);
  EXPECT_GE(view.ended, 1);
  Run(200);  // ticks after the parameter went: nothing touches it
  EXPECT_EQ(Event(t, 9, P(120, 106)), 0);
  Run(2000);
  EXPECT_TRUE(TimersIdle());
}

TEST_F(ParameterTrackerTest, ASidewaysPullWaitsForTheHoldTimeThenOpensTheEditor) {
  GObj* p = Param(1, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  // 80 sideways, 26 up: out of the band, but more sideways than up.
  EXPECT_EQ(Event(t, 3, P(200, 80)), 1);
  Run(290);
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);
  EXPECT_TRUE(editor->opened.empty());
  EXPECT_EQ(t->arrowCount, 0);
  Run(30);
  EXPECT_EQ(editor->opened, std::vector<GObj*>{p});
  Event(t, 4, P(200, 80));
  EXPECT_TRUE(TimersIdle());
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);
}

TEST_F(ParameterTrackerTest, SpeedOfStepsByDistanceFromTheBox) {
  // Distance from the box centre (120, 106) and the delay between steps.
  struct Case {
    int32_t distance, delayMs;
  };
  for (const Case c : {Case{320, 80}, Case{600, 80}, Case{100, 300}}) {
    SCOPED_TRACE(c.distance);
    GObj* p = Param(0, 1);
    ParamStepper* t = Hit(p, P(120, 106));
    ASSERT_NE(t, nullptr);
    Event(t, 2, P(120, 106));
    Event(t, 3, P(120, 106 + c.distance));  // the first step, down
    Run(40);                                // the box's centre becomes the reference
    const double first = ValueOf(p);
    EXPECT_DOUBLE_EQ(first, -1);
    Run(c.delayMs - 40 - 34);
    EXPECT_DOUBLE_EQ(ValueOf(p), first);
    Run(34 + 33);  // at most a tick late
    EXPECT_DOUBLE_EQ(ValueOf(p), first - 1);
    Event(t, 9, P(120, 106 + c.distance));
    EXPECT_TRUE(TimersIdle());
  }
}

TEST_F(ParameterTrackerTest, ArrowsGlideToTheBoxAndFade) {
  GObj* p = Param(1, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  Event(t, 3, P(120, -94));  // 200 pixels up: factor 0.5, 15 frames
  ASSERT_EQ(t->arrowCount, 1);
  const StepArrow first = t->arrows[0];
  EXPECT_EQ(first.frames, 15);
  EXPECT_EQ(first.up, 1);
  // A 10 x 8 picture centred on the pointer, one pixel more each way.
  EXPECT_EQ(first.rect, (ShortRect{115, -98, 126, -89}));
  EXPECT_EQ(Event(t, 4, P(120, -94)), 0);  // released; the arrow stays

  Run(99);  // three frames: a fifth of the way to the box centre (106)
  ASSERT_EQ(t->arrowCount, 1);
  EXPECT_EQ(t->arrows[0].progress, 3);
  EXPECT_EQ(t->arrows[0].rect.top, -58);
  const ShortRect everything{-32000, -32000, 32000, 32000};
  ParamStepper::PaintArrows(&t->overlay, everything, nullptr);
  ASSERT_EQ(g_draws.size(), 1u);
  EXPECT_EQ(g_draws[0].icon, 3);
  EXPECT_EQ(g_draws[0].x, 115);
  EXPECT_EQ(g_draws[0].y, -58);
  EXPECT_DOUBLE_EQ(g_draws[0].opacity, 1.0 - 3.0 / 16.0);
  // Only arrows that meet the area being painted are drawn.
  ParamStepper::PaintArrows(&t->overlay, ShortRect{0, 0, 50, 50}, nullptr);
  EXPECT_EQ(g_draws.size(), 1u);

  Run(12 * 33);  // progress 15 is still shown, the next frame drops it
  ASSERT_EQ(t->arrowCount, 1);
  EXPECT_EQ(t->arrows[0].progress, 15);
  Run(33);
  EXPECT_EQ(PaintOverlayList(), nullptr);
  EXPECT_TRUE(TimersIdle());
}

TEST_F(ParameterTrackerTest, ArrowsFarFromTheBoxAreClamped) {
  GObj* p = Param(1, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  Event(t, 3, P(120, 32767));
  ASSERT_EQ(t->arrowCount, 1);
  EXPECT_EQ(t->arrows[0].rect.top, 30000);
  EXPECT_EQ(t->arrows[0].rect.bottom, 30009);
  EXPECT_EQ(t->arrows[0].up, 0);
  Event(t, 9, P(120, 32767));
}

TEST_F(ParameterTrackerTest, AtMostSixArrowsTheSeventhStepDropsTheOldest) {
  GObj* p = Param(0, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  // A busy program: no frame passes between the moves that step, so no
  // arrow fades meanwhile.
  for (int32_t i = 0; i < 7; ++i) {
    g_trackerNow += 100;
    Event(t, 3, P(100 + i, -300));
  }
  EXPECT_DOUBLE_EQ(ValueOf(p), 7);
  ASSERT_EQ(t->arrowCount, 6);
  EXPECT_EQ(t->arrows[0].x, 101);  // the first step's arrow is gone
  EXPECT_EQ(t->arrows[5].x, 106);
  Event(t, 9, P(106, -300));
  EXPECT_TRUE(TimersIdle());
}

TEST_F(ParameterTrackerTest, OneUndoStepCoversEveryStepOfAHold) {
  InstallCalcEditOperation(ProgramModules());  // the program's undoable value edit
  GObj* p = Param(0, 1);
  GObj* twice = Calc("$0 * 2", {p});
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  Event(t, 3, P(120, -300));  // far away: a step every 80 ms
  Run(500);
  Event(t, 4, P(120, -300));
  const double held = ValueOf(p);
  EXPECT_GE(held, 5);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 2 * held);
  Run(2000);

  // A quick flick and release is a step of its own.
  t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  Event(t, 2, P(120, 106));
  Event(t, 4, P(120, 150));
  EXPECT_DOUBLE_EQ(ValueOf(p), held - 1);
  EXPECT_TRUE(TimersIdle());

  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_DOUBLE_EQ(ValueOf(p), held);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);  // the whole hold at once
  EXPECT_DOUBLE_EQ(ValueOf(p), 0);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 0);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_DOUBLE_EQ(ValueOf(p), held);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 2 * held);
}

TEST_F(ParameterTrackerTest, TrackingEndedFromInsideAStepLeavesNothingBehind) {
  // Performing the step's undo record re-links the parameter, which ends
  // the pointer's tracking while the step is still running.
  ProgramModules().Hooks<ExpressionEditHook>().Install({&CountingEdit});
  g_relinkDuringEdit = true;
  GObj* p = Param(0, 1);
  ParamStepper* t = Hit(p, P(120, 106));
  ASSERT_NE(t, nullptr);
  view.live = t;
  Event(t, 2, P(120, 106));
  EXPECT_EQ(Event(t, 3, P(120, 40)), 0);
  EXPECT_EQ(view.ended, 1);
  EXPECT_DOUBLE_EQ(ValueOf(p), 1);
  EXPECT_TRUE(TimersIdle());
}

// A tracker works on the sketch it was started on: its steps change that
// sketch's parameter and dirty that sketch's area, not the fixture
// sketch's, and its editor opens in that sketch.
TEST_F(ParameterTrackerTest, ATrackerStepsTheSketchItStartedOn) {
  GObj* mine = Param(1, 0.5);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  other->visibleRect = sketch->visibleRect;
  other->defaults = sketch->defaults;
  GObj* theirs = CreateParameterWithValue(*other, 1);
  ASSERT_NE(theirs, nullptr);
  Eval(*other, theirs);
  Parameter::SetMotionSettings(other, theirs, 2, -100, 100, 1, 1, 0.5, 1);
  AsCalculation(theirs)->editableInPlace = 1;
  void* out = nullptr;
  ASSERT_EQ(GetClass(ObjectClass::Calculation)->HitDragHandle(*other, theirs, P(120, 106), &out),
            1);
  auto* t = static_cast<ParamStepper*>(out);
  EXPECT_EQ(t->sketch, other);
  sketch->dirty = ShortRect{};
  other->dirty = ShortRect{};

  Event(t, 2, P(120, 106));
  EXPECT_EQ(Event(t, 3, P(120, 66)), 1);  // one step at once
  EXPECT_DOUBLE_EQ(ValueOf(theirs), 1.5);
  Run(390);  // and one from a tick
  EXPECT_DOUBLE_EQ(ValueOf(theirs), 2.0);
  EXPECT_DOUBLE_EQ(ValueOf(mine), 1);
  EXPECT_FALSE(other->dirty.IsEmpty());  // the arrows
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  EXPECT_EQ(Event(t, 4, P(120, 66)), 0);
  Run(2000);
  EXPECT_TRUE(TimersIdle());

  // Held still, the tick opens the editor in the tracker's sketch.
  ASSERT_EQ(GetClass(ObjectClass::Calculation)->HitDragHandle(*other, theirs, P(120, 106), &out),
            1);
  t = static_cast<ParamStepper*>(out);
  Event(t, 2, P(118, 107));
  Run(320);
  ASSERT_EQ(editor->opened, std::vector<GObj*>{theirs});
  EXPECT_EQ(editor->openedIn, std::vector<Sketch*>{other});
  EXPECT_EQ(Event(t, 4, P(118, 107)), 1);
  EXPECT_TRUE(TimersIdle());
  DestroySketch(other);
}

}  // namespace
}  // namespace vel::testing
