// A picture's corner handle in the program: the pointer resting on the
// lower-right corner of the selected picture takes the handle, dragging it
// scales the picture about the opposite corner, and one Undo puts it back.
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "constructions/picture_store.h"
#include "engine/engine_context.h"
#include "engine/selection.h"
#include "engine/sketch.h"
#include "engine/undo_apply.h"
#include "interaction/pointer_state.h"
#include "render/picture_image.h"
#include "render/picture_services.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

class PictureHandleScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallPictureImages();
  }
};

TEST_F(PictureHandleScenario, DragTheCornerHandleThenUndoIt) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  GObj* obj = nullptr;
  {
    ScopedCurrentSketch current(sketch);
    std::vector<uint32_t> green(60 * 40, 0xFF20A040);
    PictureImage* image = PictureFromOpaquePixels(60, 40, green.data(), 60);
    ASSERT_NE(image, nullptr);
    obj = CreatePictureObject({image, 60, 40}, kGenusPicture, kPictureCornerOnPoint,
                              PointD{150, 150});
    ASSERT_NE(obj, nullptr);
    ASSERT_TRUE(IsSelected(obj));
  }
  Picture* p = AsPicture(obj);
  const PointD corner = p->corners[2];
  ASSERT_DOUBLE_EQ(corner.x, 210);
  ASSERT_DOUBLE_EQ(corner.y, 190);
  const QPoint on = view->ToClient(ScreenPoint{210, 190});
  ASSERT_TRUE(view->viewport()->rect().contains(on));
  // Resting on the corner hands the pointer to the handle.
  QTest::mouseMove(view->viewport(), on + QPoint(1, 0));
  QTest::mouseMove(view->viewport(), on);
  ASSERT_EQ(ThePointerMachine().State(), kPointerHandleHover);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, on);
  EXPECT_EQ(ThePointerMachine().State(), kPointerHandleDown);
  QTest::mouseMove(view->viewport(), on + QPoint(30, 10));
  QTest::mouseMove(view->viewport(), on + QPoint(60, 20));
  FrameTick();  // moves are applied on the frame tick, as a drag's are
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, on + QPoint(60, 20));
  FrameTick();
  // The pointer rests on the moved corner: it hovers the handle again until
  // it leaves.
  EXPECT_EQ(ThePointerMachine().State(), kPointerHandleHover);
  QTest::mouseMove(view->viewport(), on + QPoint(120, 90));
  FrameTick();
  EXPECT_EQ(ThePointerMachine().State(), kPointerIdle);
  // Twice as wide, one and a half times as high; the upper-left stays.
  EXPECT_DOUBLE_EQ(p->corners[0].x, 150);
  EXPECT_DOUBLE_EQ(p->corners[0].y, 150);
  EXPECT_DOUBLE_EQ(p->corners[2].x, 270);
  EXPECT_DOUBLE_EQ(p->corners[2].y, 210);
  EXPECT_EQ(p->activeHandle, kNoPictureHandle);
  EXPECT_TRUE(document->IsModified());

  {
    ScopedCurrentSketch current(sketch);
    ASSERT_EQ(StepUndoRedo(true), 0);
  }
  EXPECT_DOUBLE_EQ(p->corners[2].x, 210);
  EXPECT_DOUBLE_EQ(p->corners[2].y, 190);
  {
    ScopedCurrentSketch current(sketch);
    ASSERT_EQ(StepUndoRedo(true), 0);  // and the picture's creation
  }
  ASSERT_TRUE(manager->CloseAllDocuments());
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
