// The keyboard on the sketch view in the program: a held arrow nudges the
// selected vertex of the sample and the release ends the nudge, while
// Ctrl+Up reaches it as nothing; Tab from a selected vertex selects another
// point.
#include <QTest>
#include <algorithm>

#include "app/documents/document_class.h"
#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/key_nudge.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

class KeyboardViewScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
  }
  // The selection of the shown sketch, first to last.
  std::vector<GObj*> KeyboardSelected() {
    const Sketch* sketch = ActiveSketch();
    std::vector<GObj*> out;
    for (GObj* o = sketch->At(sketch->selectionHead); o != nullptr;
         o = sketch->At(o->nextSelected)) {
      out.push_back(o);
    }
    return out;
  }
  std::vector<GObj*> vertices;
};

TEST_F(KeyboardViewScenario, AHeldArrowNudgesTheSelectedVertexUntilReleased) {
  GObj* vertex = vertices[0];
  SelectOnly(vertex);
  ASSERT_EQ(KeyboardSelected(), std::vector<GObj*>{vertex});
  const double x = AsPoint(vertex)->x;
  const double y = AsPoint(vertex)->y;
  QWidget* viewport = ActiveView()->viewport();
  viewport->setFocus();
  QTest::keyPress(viewport, Qt::Key_Right);
  EXPECT_TRUE(NudgeRunning());
  EXPECT_DOUBLE_EQ(AsPoint(vertex)->x, x + 1);
  // Still held after the first slow step: it moves on.
  for (int i = 0; i < 40 && AsPoint(vertex)->x < x + 2; ++i) Settle(50);
  EXPECT_GE(AsPoint(vertex)->x, x + 2);
  QTest::keyRelease(viewport, Qt::Key_Right);
  for (int i = 0; i < 40 && NudgeRunning(); ++i) Settle(50);
  EXPECT_FALSE(NudgeRunning());
  const double stopped = AsPoint(vertex)->x;
  Settle(150);
  EXPECT_EQ(AsPoint(vertex)->x, stopped);
  EXPECT_DOUBLE_EQ(AsPoint(vertex)->y, y);
  EXPECT_TRUE(ActiveDocument()->IsModified());
}

// Ctrl+Up is no key of the sketch: the selected vertex stays and nothing
// is recorded; the plain arrow still nudges it.
TEST_F(KeyboardViewScenario, CtrlUpReachesTheSketchAsNothing) {
  GObj* vertex = vertices[0];
  SelectOnly(vertex);
  const double y = AsPoint(vertex)->y;
  QWidget* viewport = ActiveView()->viewport();
  viewport->setFocus();
  QTest::keyPress(viewport, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_FALSE(NudgeRunning());
  Settle(100);
  QTest::keyRelease(viewport, Qt::Key_Up, Qt::ControlModifier);
  Settle(50);
  EXPECT_EQ(AsPoint(vertex)->y, y);
  EXPECT_FALSE(ActiveDocument()->IsModified());
  EXPECT_EQ(KeyboardSelected(), std::vector<GObj*>{vertex});
  QTest::keyPress(viewport, Qt::Key_Up);
  QTest::keyRelease(viewport, Qt::Key_Up);
  for (int i = 0; i < 40 && NudgeRunning(); ++i) Settle(50);
  EXPECT_NE(AsPoint(vertex)->y, y);
}

TEST_F(KeyboardViewScenario, TabFromASelectedVertexSelectsAnotherPoint) {
  GObj* vertex = vertices[0];
  SelectOnly(vertex);
  Key(Qt::Key_Tab);
  std::vector<GObj*> selected = KeyboardSelected();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_NE(selected[0], vertex);
  EXPECT_EQ(ClassOf(selected[0]), ObjectClass::Point);
  // Shift+Tab keeps the point it came from.
  Key(Qt::Key_Tab, Qt::ShiftModifier);
  selected = KeyboardSelected();
  EXPECT_EQ(selected.size(), 2u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
