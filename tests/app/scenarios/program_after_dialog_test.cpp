// Objects made once a modal dialog has closed reach the screen as any
// others, in the program as main wires it: the dialog's own loop must
// leave neither the view's updates nor the engine's idle work waiting.
#include <QImage>
#include <QRect>

#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

// Pixels that differ between two pictures of the view inside a box around
// a client point.
int ChangedPixelsNear(const QImage& before, const QImage& after, QPoint at, int radius) {
  const QRect box =
      QRect(at - QPoint(radius, radius), at + QPoint(radius, radius)).intersected(after.rect());
  int changed = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) ++changed;
    }
  }
  return changed;
}

class AfterModalDialog : public ProgramFixture {};

TEST_F(AfterModalDialog, ObjectsMadeAfterADialogAreDrawn) {
  ASSERT_NE(NewSketch(), nullptr);
  Settle();
  const QImage empty = ViewImage();

  // Data ▸ 新建参数 through its dialog: the parameter is drawn.
  GObj* first = MakeParameter(QStringLiteral("3"));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(PendingModalSteps(), 0u) << "no dialog opened";
  Settle();
  const QImage withParameter = ViewImage();
  EXPECT_GT(ChangedPixelsNear(empty, withParameter, MiddleOf(first), 12), 0)
      << "the parameter made by the dialog is not drawn";

  // A second command makes an object without a dialog: a point of the
  // point tool, in the sketch and on the screen.
  const size_t before = Objects(ActiveSketch()).size();
  const size_t freeBefore = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).size();
  ASSERT_TRUE(ChooseTool(kToolPoint));
  Click(QPoint(420, 360));
  // The tool's floating point under the pointer goes with the tool.
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Settle();
  ASSERT_EQ(Objects(ActiveSketch()).size(), before + 1) << "the point tool made nothing";
  const std::vector<GObj*> free = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(free.size(), freeBefore + 1);
  GObj* point = free.back();
  ASSERT_EQ(ClassOf(point), ObjectClass::Point);
  const QImage withPoint = ViewImage();
  EXPECT_GT(ChangedPixelsNear(withParameter, withPoint, ClientOf(point), 6), 0)
      << "the point made after the dialog is not drawn";

  // And a dialog again: its parameter is drawn next to the others, which stay.
  GObj* second = MakeParameter(QStringLiteral("4"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  Settle();
  const QImage withBoth = ViewImage();
  EXPECT_GT(ChangedPixelsNear(withPoint, withBoth, MiddleOf(second), 12), 0)
      << "the second dialog's parameter is not drawn";
  EXPECT_GT(ChangedPixelsNear(empty, withBoth, ClientOf(point), 6), 0) << "the point went";
  EXPECT_GT(ChangedPixelsNear(empty, withBoth, MiddleOf(first), 12), 0) << "the first went";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
