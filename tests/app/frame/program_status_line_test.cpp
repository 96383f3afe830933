// What the status line and the motion controller say about objects, in
// the program as main wires it: the arrow's hints over an object name its
// kind, its label and the selection; the controller names its target by
// the name the object shows.
#include <QTest>
#include <QToolButton>

#include "app/frame/main_frame.h"
#include "command_records.h"
#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kAnimateRecord;
using app_testing::kCloseRecord;
using app_testing::kPointOnObjectRecord;

class StatusLine : public ProgramFixture {
 protected:
  void OpenSample(const char* name) {
    ASSERT_NE(Open(QStringLiteral(VELORA_SAMPLES_DIR "/") + QString::fromLatin1(name)), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    ASSERT_EQ(vertices.size(), 3u);
  }
  // A point a quarter of the way from a to b, on the side between them.
  QPoint OnSide(GObj* a, GObj* b) const {
    const Point* p = AsPoint(a);
    const Point* q = AsPoint(b);
    return ClientOf(p->x + (q->x - p->x) / 4, p->y + (q->y - p->y) / 4);
  }
  std::vector<GObj*> vertices;
};

// The hint's variants by the selection; a named object (the labelled
// sample's points) is named by its label, an object with a placeholder
// label (the plain sample's) only by its kind.
TEST_F(StatusLine, TheArrowsHintNamesTheObjectAndTheSelection) {
  struct Case {
    const char* name;
    const char* sample;
    std::vector<int> selected;  // vertices by index
    int under;
    QString hint;  // %1: the label of the vertex under the pointer
  };
  const Case cases[] = {
      {"not selected", "labelled_triangle.vel", {}, 0, QStringLiteral("拖动或选择点 %1")},
      {"the only selected object",
       "labelled_triangle.vel",
       {0},
       0,
       QStringLiteral("拖动或取消选择点 %1")},
      {"one of the selection",
       "labelled_triangle.vel",
       {0, 1},
       1,
       QStringLiteral("拖动选定的点 或取消选择点 %1")},
      {"unnamed, not selected", "triangle.vel", {}, 0, QStringLiteral("拖动或选择点")},
      {"unnamed, one of the selection",
       "triangle.vel",
       {0, 1},
       1,
       QStringLiteral("拖动选定的点 或取消选择点")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(OpenSample(c.sample));
    const std::vector<GObj*> points = vertices;
    Key(Qt::Key_Escape);  // nothing selected
    bool first = true;
    for (int i : c.selected) {
      Click(ClientOf(points[static_cast<size_t>(i)]), first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
    GObj* under = points[static_cast<size_t>(c.under)];
    Hover(ClientOf(under));
    Idle();
    const QString expected =
        c.hint.contains(QStringLiteral("%1")) ? c.hint.arg(LabelOf(under)) : c.hint;
    EXPECT_EQ(StatusText(), expected);
    EXPECT_FALSE(StatusText().contains(u'^'));
    ASSERT_TRUE(Command(kCloseRecord));
  }
}

// Moving off an object onto empty paper drops the hint about it; a
// parameter, like any object, is described while the pointer rests on it.
TEST_F(StatusLine, TheHintFollowsThePointerOntoParametersAndEmptyPaper) {
  ASSERT_NO_FATAL_FAILURE(OpenSample("labelled_triangle.vel"));
  Key(Qt::Key_Escape);
  Hover(ClientOf(vertices[0]));
  Idle();
  ASSERT_EQ(StatusText(), QStringLiteral("拖动或选择点 %1").arg(LabelOf(vertices[0])));
  Hover(QPoint(5, 5));
  Idle();
  EXPECT_EQ(StatusText(), QString());

  GObj* parameter = MakeParameter(QStringLiteral("2"));
  ASSERT_NE(parameter, nullptr);
  Key(Qt::Key_Escape);
  Hover(QPoint(5, 5));
  Idle();
  // On its name, left of the value box (which takes the pointer itself).
  Hover(ActiveView()->ToClient(ScreenPoint{
      static_cast<int16_t>(parameter->screenRect.left + 4),
      static_cast<int16_t>((parameter->screenRect.top + parameter->screenRect.bottom) / 2)}));
  Idle();
  EXPECT_TRUE(StatusText().startsWith(QStringLiteral("拖动或选择"))) << StatusText().toStdString();
  EXPECT_FALSE(StatusText().contains(u'^'));
}

// The controller's target button names a new point by the label it gets
// when shown, never by its placeholder.
TEST_F(StatusLine, TheMotionControllerNamesItsTargetByItsLabel) {
  ASSERT_NO_FATAL_FAILURE(OpenSample("triangle.vel"));
  Click(QPoint(5, 5));
  Click(OnSide(vertices[0], vertices[1]));
  ASSERT_TRUE(Command(kPointOnObjectRecord));
  std::vector<GObj*> onPath = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::PointOnPath));
  ASSERT_EQ(onPath.size(), 1u);
  ASSERT_TRUE(Command(kAnimateRecord));
  Settle(200);
  auto* target = Frame()->findChild<QToolButton*>(QStringLiteral("MotionTarget"));
  ASSERT_NE(target, nullptr);
  const QString label = LabelOf(onPath[0]);
  EXPECT_FALSE(target->text().contains(u'#')) << target->text().toStdString();
  ASSERT_FALSE(label.isEmpty());
  EXPECT_FALSE(label.startsWith(u'#')) << label.toStdString();
  EXPECT_EQ(target->text(), QStringLiteral("目标：点 ") + label);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
