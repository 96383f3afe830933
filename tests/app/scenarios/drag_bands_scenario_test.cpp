// A drag in the program as a user makes it: the pointer rests on a point,
// and the view makes the still bands of the drag a press there would
// begin while it rests, so that the press and the drag's first frame find
// them ready; the dragged picture then settles to a plain repaint's.
#include <QTest>

#include "constructions/point.h"
#include "engine/base/object_class.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "view/sketch_view.h"

namespace vel {
namespace program_testing {
namespace {

class DragBandsScenario : public ProgramFixture {
 protected:
  GObj* FirstPoint() {
    for (GObj* o : Objects(ActiveSketch())) {
      if (ClassOf(o) == ObjectClass::Point && o->defined != 0 && o->hidden == 0) return o;
    }
    return nullptr;
  }
};

TEST_F(DragBandsScenario, BandsMadeWhileThePointerRestsServeThePressAndTheFirstFrame) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  SketchView* view = ActiveView();
  // The sample is small: split repaints from its size on, as a large
  // sketch has them.
  view->SetSplitPaintThreshold(0);
  view->InvalidateSketchRect(nullptr, true, false);
  Settle();
  GObj* point = FirstPoint();
  ASSERT_NE(point, nullptr);
  const QPoint at = ClientOf(point);
  Click(QPoint(5, 5));  // nothing selected
  Hover(at);
  Idle(kHoverBandsDelayMs + 150);
  ASSERT_TRUE(view->SplitPaintActive()) << "bands made while the pointer rested";
  EXPECT_TRUE(view->Bands().Split().IsLive(point));
  const int32_t built = view->BandBuildCount();

  QWidget* viewport = view->viewport();
  const double x = AsPoint(point)->x;
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
  Settle(30);
  EXPECT_EQ(ActiveSketch()->selectionHead, point->self) << "the press selected the point";
  EXPECT_TRUE(view->SplitPaintActive()) << "the press kept the bands";
  QTest::mouseMove(viewport, at + QPoint(6, 3));
  Settle(30);
  QTest::mouseMove(viewport, at + QPoint(12, 6));
  Settle(30);
  EXPECT_GT(AsPoint(point)->x, x + 5) << "the point was dragged";
  EXPECT_GT(view->SplitRepaintCount(), 0) << "the frames painted through the bands";
  EXPECT_EQ(view->BandBuildCount(), built) << "no bands made at the press or in a frame";
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at + QPoint(12, 6));
  Settle();

  // Once the motion rests the picture is what a plain repaint paints.
  Idle(kSplitPaintSettleMs + 200);
  EXPECT_FALSE(view->SplitPaintActive());
  const QImage settled = view->OffscreenBuffer().copy();
  view->SetSplitPaintThreshold(-1);
  view->InvalidateSketchRect(nullptr, true, false);
  Settle();
  EXPECT_EQ(view->OffscreenBuffer(), settled);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
