// A picture's corner handle in the program as main wires it: an image file
// dropped on the view becomes a picture, a click selects it, the pointer
// moved onto its lower-right corner takes the handle, dragging it scales
// the picture about the opposite corner, and one Undo puts it back.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/documents/document_class.h"
#include "command_records.h"
#include "constructions/picture.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_state.h"
#include "program_fixture.h"
#include "support/test_workspace.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kUndoRecord;

class PictureHandleScenario : public ProgramFixture {
 protected:
  // A one-colour image file dropped on the view at the client point, as
  // the window system hands a drop over (a test cannot start a real drag).
  void HandleDropImage(int w, int h, QPoint at) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(qRgba(0x20, 0xA0, 0x40, 255));
    const QString png = work.filePath(QStringLiteral("handle.png"));
    ASSERT_TRUE(image.save(png, "PNG"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(png)});
    QWidget* viewport = ActiveView()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_TRUE(drop.isAccepted());
    Settle();
  }
  GObj* HandlePicture() {
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsPicture(o)) return o;
    }
    return nullptr;
  }
};

TEST_F(PictureHandleScenario, DragTheCornerHandleThenUndoIt) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  SketchView* view = ActiveView();
  ASSERT_NO_FATAL_FAILURE(HandleDropImage(60, 40, ClientOf(150, 150)));
  GObj* obj = HandlePicture();
  ASSERT_NE(obj, nullptr);
  Picture* p = AsPicture(obj);
  const PointD origin = p->corners[0];
  const PointD corner = p->corners[2];
  ASSERT_DOUBLE_EQ(corner.x - origin.x, 60);
  ASSERT_DOUBLE_EQ(corner.y - origin.y, 40);
  // The handles are the selected picture's: a click on empty paper, then
  // on the picture.
  Click(QPoint(5, 5));
  Click(MiddleOf(obj));
  ASSERT_TRUE(IsSelected(obj));

  const QPoint on = ClientOf(corner.x, corner.y);
  ASSERT_TRUE(view->viewport()->rect().contains(on));
  // Resting on the corner hands the pointer to the handle.
  Hover(on);
  ASSERT_EQ(TestMachine().State(), PointerStateId::HandleHover);
  QWidget* viewport = view->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, on);
  EXPECT_EQ(TestMachine().State(), PointerStateId::HandlePressed);
  QTest::mouseMove(viewport, on + QPoint(30, 10));
  QTest::mouseMove(viewport, on + QPoint(60, 20));
  Settle();  // moves are applied on the frame tick, as a drag's are
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, on + QPoint(60, 20));
  Settle();
  // The pointer rests on the moved corner: it hovers the handle again until
  // it leaves.
  EXPECT_EQ(TestMachine().State(), PointerStateId::HandleHover);
  Hover(on + QPoint(120, 90));
  EXPECT_EQ(TestMachine().State(), PointerStateId::Idle);
  // Twice as wide, one and a half times as high; the upper-left stays.
  EXPECT_DOUBLE_EQ(p->corners[0].x, origin.x);
  EXPECT_DOUBLE_EQ(p->corners[0].y, origin.y);
  EXPECT_DOUBLE_EQ(p->corners[2].x, corner.x + 60);
  EXPECT_DOUBLE_EQ(p->corners[2].y, corner.y + 20);
  EXPECT_EQ(p->activeHandle, kNoPictureHandle);
  EXPECT_TRUE(ActiveDocument()->IsModified());

  ASSERT_TRUE(Command(kUndoRecord));
  EXPECT_DOUBLE_EQ(p->corners[2].x, corner.x);
  EXPECT_DOUBLE_EQ(p->corners[2].y, corner.y);
  // and the picture's placing
  ASSERT_TRUE(Command(kUndoRecord));
  EXPECT_EQ(HandlePicture(), nullptr);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
