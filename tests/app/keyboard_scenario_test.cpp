// The keyboard on the sketch view in the shell: a held arrow nudges the
// selected vertex of the sample and the release ends the nudge; Tab from a
// selected vertex selects another point.
#include <QTest>
#include <algorithm>

#include "app/keyboard_wiring.h"
#include "constructions/point.h"
#include "engine/selection.h"
#include "interaction/key_nudge.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

class KeyboardViewScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallKeyboardWiring();
  }
  void TearDown() override {
    UninstallKeyboardWiring();
    ShellFixture::TearDown();
  }
};

TEST_F(KeyboardViewScenario, AHeldArrowNudgesTheSelectedVertexUntilReleased) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  GObj* vertex = Objects(sketch).vertices.at(0);
  {
    ScopedCurrentSketch scope(sketch);
    ClearSelection();
    SelectObject(vertex);
  }
  const double x = AsPoint(vertex)->x;
  const double y = AsPoint(vertex)->y;
  view->setFocus();
  QTest::keyPress(view, Qt::Key_Right);
  EXPECT_TRUE(NudgeRunning());
  EXPECT_DOUBLE_EQ(AsPoint(vertex)->x, x + 1);
  // Still held after the first slow step: it moves on.
  QTRY_VERIFY_WITH_TIMEOUT(AsPoint(vertex)->x >= x + 2, 2000);
  QTest::keyRelease(view, Qt::Key_Right);
  QTRY_VERIFY_WITH_TIMEOUT(!NudgeRunning(), 2000);
  const double stopped = AsPoint(vertex)->x;
  QTest::qWait(100);
  EXPECT_EQ(AsPoint(vertex)->x, stopped);
  EXPECT_DOUBLE_EQ(AsPoint(vertex)->y, y);
}

TEST_F(KeyboardViewScenario, TabFromASelectedVertexSelectsAnotherPoint) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  const TriangleObjects objects = Objects(sketch);
  GObj* vertex = objects.vertices.at(0);
  {
    ScopedCurrentSketch scope(sketch);
    ClearSelection();
    SelectObject(vertex);
  }
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Tab);
  // Object references resolve in the current sketch.
  ScopedCurrentSketch scope(sketch);
  GObj* selected = ObjectAt(sketch->selectionHead);
  ASSERT_NE(selected, nullptr);
  EXPECT_NE(selected, vertex);
  EXPECT_EQ(selected->classIndex, kClassPoint);
  EXPECT_EQ(ObjectAt(selected->nextSelected), nullptr);
  // Shift+Tab keeps the vertex it came from.
  QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
  int selectedCount = 0;
  for (GObj* o = ObjectAt(sketch->selectionHead); o != nullptr; o = ObjectAt(o->nextSelected)) {
    ++selectedCount;
  }
  EXPECT_EQ(selectedCount, 2);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
