// Touch contacts: each finger beyond the pointer grabs the object under it
// and drags it with a touch motion.
#include <gtest/gtest.h>

#include "engine/runtime/touch_contacts.h"
#include "engine/services/modules.h"
#include "motion_fixture.h"

namespace vel::testing {
namespace {

class TouchInputTest : public MotionFixture {
 protected:
  // Walks the list from its head, so a record that is listed but not pressed counts as well.
  static int32_t ContactCount() {
    int32_t n = 0;
    for (TouchContact* c = TouchContactList(); c != nullptr; c = c->next) ++n;
    return n;
  }
};

TEST_F(TouchInputTest, AFingerDragsThePointUnderIt) {
  // With this setting off and no drag under way, a contact grabs nothing, as
  // ASecondFingerWithoutADragGrabsNothing checks.
  SetTouchGrabWithoutDrag(true);
  GObj* p = Pt(100, 100);
  TouchContact* contact = TouchContactBegin(sketch, PointD{100, 100}, 5);
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->pressed, 1);
  EXPECT_TRUE(ActivityRunning(kActivityTouch));
  EXPECT_TRUE(IsSelected(p));
  TouchContactMove(5, PointD{130, 90});
  Tick();
  EXPECT_NEAR(Pos(p).x, 130.0, 1e-9);
  EXPECT_NEAR(Pos(p).y, 90.0, 1e-9);
  // Moves carry the finger's absolute position, not a step: after 130 the point goes to 120, not
  // to 250.
  TouchContactMove(5, PointD{120, 80});
  Tick();
  EXPECT_NEAR(Pos(p).x, 120.0, 1e-9);
  TouchContactEnd(5);
  EXPECT_EQ(ContactCount(), 0);
  EXPECT_FALSE(ActivityRunning(kActivityTouch));
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
}

// A finger on a view of a sketch grabs in that sketch: the point there is
// selected and held, another sketch's selection stays as it was.
TEST_F(TouchInputTest, AFingerGrabsInTheSketchOfItsViewNotTheCurrentOne) {
  SetTouchGrabWithoutDrag(true);
  GObj* p = Pt(100, 100);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  TouchContact* contact = TouchContactBegin(sketch, PointD{100, 100}, 4);
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->sketch, sketch);
  EXPECT_EQ(sketch->selectionHead, p->self);
  EXPECT_EQ(other->selectionHead, kNoObject);
  EXPECT_EQ(TouchContactBegin(nullptr, PointD{100, 100}, 6), nullptr);  // no sketch: nothing
  // Contact 4 is still down. The contact list is reached without naming a sketch, so it is emptied
  // here rather than left holding a contact of this test.
  TouchContactsClear();
  DestroySketch(other);
}

TEST_F(TouchInputTest, ASecondFingerWithoutADragGrabsNothing) {
  GObj* p = Pt(100, 100);
  // A null result does not mean that nothing was recorded: the finger is still listed and needs
  // its TouchContactEnd.
  EXPECT_EQ(TouchContactBegin(sketch, PointD{100, 100}, 2), nullptr);
  ASSERT_EQ(ContactCount(), 1);  // listed, inactive
  EXPECT_EQ(TouchContactList()->pressed, 0);
  TouchContactMove(2, PointD{150, 150});
  Tick();
  // Compared exactly, without a tolerance, because the point must not have been moved at all.
  EXPECT_EQ(Pos(p).x, 100.0);
  EXPECT_FALSE(ActivityRunning(kActivityTouch));
  TouchContactEnd(2);
  EXPECT_EQ(ContactCount(), 0);
}

TEST_F(TouchInputTest, BeginningTheSameContactTwiceKeepsOneRecord) {
  SetTouchGrabWithoutDrag(true);
  Pt(100, 100);
  TouchContact* first = TouchContactBegin(sketch, PointD{100, 100}, 9);
  TouchContact* again = TouchContactBegin(sketch, PointD{100, 100}, 9);
  EXPECT_EQ(first, again);
  EXPECT_EQ(ContactCount(), 1);
  // A motion at the head of the list adds 1, so the total stays 1 only if CountRunningMotions then
  // gives 0. A second grab that added a counted motion would fail here.
  EXPECT_EQ(CountRunningMotions(*sketch) + (FirstMotion(*sketch) != nullptr ? 1 : 0), 1);
}

TEST_F(TouchInputTest, LiftingAFingerWhoseObjectWentFreesOnlyTheRecord) {
  SetTouchGrabWithoutDrag(true);
  GObj* p = Pt(100, 100);
  ASSERT_NE(TouchContactBegin(sketch, PointD{100, 100}, 3), nullptr);
  ASSERT_NE(FirstMotion(*sketch), nullptr);
  // The object goes while the finger is still down, which ends the motion first. The later
  // TouchContactEnd(3) therefore has a record to free but no motion left to stop.
  NotifyObjectGone(*sketch, p);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  TouchContactEnd(3);
  EXPECT_EQ(ContactCount(), 0);
  TouchContactEnd(42);  // an unknown id does nothing
}

TEST_F(TouchInputTest, ClearingEndsEveryContact) {
  ActivateSketch(sketch);  // the stoppers work on the displayed sketch
  SetTouchGrabWithoutDrag(true);
  Pt(100, 100);
  Pt(300, 300);
  TouchContactBegin(sketch, PointD{100, 100}, 1);
  TouchContactBegin(sketch, PointD{300, 300}, 2);
  EXPECT_EQ(ContactCount(), 2);
  // No TouchContactEnd is called for either finger: stopping activities has to drop the records
  // and their motions by itself.
  StopActivities(0);
  EXPECT_EQ(ContactCount(), 0);
  EXPECT_EQ(FirstMotion(*sketch), nullptr);
  EXPECT_FALSE(ActivityRunning(kActivityTouch));
}

}  // namespace
}  // namespace vel::testing
