#pragma once
// Real points, paths and parameters with the motions installed and a
// clock the test moves by hand.
#include <cstdint>

#include "engine/objects/shared_slots.h"
#include "engine/runtime/clock.h"
#include "engine/services/modules.h"
#include "engine/services/motion_services.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/path_class.h"
#include "engine/sketch/undo_hooks.h"
#include "fakes/fake_clock.h"
#include "interaction/motion_button_link.h"
#include "interaction/motion_create.h"
#include "interaction/motion_list.h"
#include "interaction/motion_module.h"
#include "interaction/motion_types.h"
#include "interaction/touch_input.h"
#include "interaction_fixture.h"
#include "values/calculation.h"
#include "values/expression_objects.h"
#include "values/install.h"

namespace vel::testing {

// The motions installed on a sketch with a hand-moved clock and counting
// button hooks; shared by the fixtures of the motion tests.
struct MotionHarness {
  struct ButtonCounts {
    int32_t acquired = 0;
    int32_t released = 0;
  };
  static ButtonCounts& Counts() {
    static ButtonCounts counts;
    return counts;
  }
  struct CountingLink final : MotionButtonLink {
    void Acquire(Sketch&, GObj*) override { ++Counts().acquired; }
    void Release(Sketch&, GObj*) override { ++Counts().released; }
  };
  static CountingLink& Link() {
    static CountingLink link;
    return link;
  }
  static int64_t& Now() {
    static int64_t now = 0;
    return now;
  }
  static int64_t ReadClock() { return Now(); }

  // The motions tick and start in the fixture's sketch.
  void Begin(Sketch& sketch) {
    motionSketch = &sketch;
    Now() = 1000;
    fakes::UseClock(2, 1000, &ReadClock);
    SetSpeedUnit(kDefaultSpeedUnit);
    // The real motion module takes the place of the test services' fake.
    ProgramModules().Service<MotionServices>().Install(nullptr);
    InstallMotions(ProgramModules());
    Counts() = {};
    ProgramModules().Service<MotionButtonLink>().Install(&Link());
  }
  static void End(Sketch* sketch) {
    TouchContactsClear();
    SetTouchGrabWithoutDrag(false);
    ForgetSketchMotions(sketch);
    SetActivity(kAllActivities, false);
  }
  // One frame tick of the motions; the clock moves by ms first.
  int32_t Tick(int64_t ms = 33) const {
    Now() += ms;
    return StepRunningMotions(*motionSketch);
  }
  RunningMotion* Start(RunningMotion* r, GObj* button = nullptr) const {
    bool isNew = false;
    EXPECT_EQ(StartMotion(*motionSketch, button, r, &isNew), kStatusOk);
    return r;
  }
  Sketch* motionSketch = nullptr;
};

class MotionFixture : public InteractionFixture, public MotionHarness {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    DropTestValueReader();
    InstallValues(ProgramModules());
    sketch->defaults.lengthUnit = 0;
    sketch->defaults.angleUnit = 0;
    Begin(*sketch);
  }
  void TearDown() override {
    End(sketch);
    InteractionFixture::TearDown();
  }

  GObj* Circle(double cx, double cy, double r) {
    return Build(ConstraintRow::CircleCenterPoint, {Pt(cx, cy), Pt(cx + r, cy)});
  }
  // A point on a circle at the angle (radians, as the circle measures it).
  GObj* OnCircle(GObj* circle, double angle) {
    uint32_t pair[4] = {};
    PathClassOf(circle)->EncodeParameter(*sketch, circle, angle, pair);
    return Build(ConstraintRow::PointOnPath, {circle},
                 Params({LoadParameterDouble(pair), LoadParameterDouble(pair + 2)}));
  }
  GObj* OnSegment(GObj* segment, double t) {
    return Build(ConstraintRow::PointOnPath, {segment}, Params({t}));
  }
};

}  // namespace vel::testing
