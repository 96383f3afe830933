// Pictures in the program: an image file dropped on a sketch view joins
// its sketch as a picture with its corner at the drop point, is painted by
// the view, and comes back with the same pixels and place after Save As and
// reopening; a file named as an image that holds none places nothing.
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <utility>

#include "app/view_drop.h"
#include "app/view_setup_hook.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "engine/engine_context.h"
#include "engine/sketch.h"
#include "render/picture_image.h"
#include "render/picture_services.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

class PictureScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallPictureImages();
    SetViewSetupHook(&EnableViewDrops);
  }
  void TearDown() override {
    SetViewSetupHook(nullptr);
    ShellFixture::TearDown();
  }
  // The drag entering the view and the drop, as the window system sends
  // them; whether each was accepted.
  static std::pair<bool, bool> DropOn(SketchView* view, const QMimeData& mime, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return {enter.isAccepted(), drop.isAccepted()};
  }
  static Sketch* SketchOf(VelAppDoc* document) { return PageAt(document->Engine(), 0)->sketch; }
  static std::vector<Picture*> Pictures(Sketch* sketch) {
    std::vector<Picture*> out;
    ScopedCurrentSketch current(sketch);
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (IsPicture(obj)) out.push_back(AsPicture(obj));
    }
    return out;
  }
};

TEST_F(PictureScenario, DroppedImageIsPlacedSavedAndReopened) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(qRgba(200, 30, 40, 255));
  for (int x = 0; x < 40; ++x) image.setPixel(x, 10, qRgba(0, 0, 255, 90));
  const QString png = work.filePath(QStringLiteral("dropped.png"));
  ASSERT_TRUE(image.save(png, "PNG"));

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(png)});
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NE(view, nullptr);
  const QPoint at(300, 300);
  ASSERT_EQ(DropOn(view, mime, at), std::make_pair(true, true));
  std::vector<Picture*> pictures = Pictures(SketchOf(document));
  ASSERT_EQ(pictures.size(), 1u);
  Picture* placed = pictures[0];
  EXPECT_EQ(placed->defined, 1);
  EXPECT_EQ(placed->pixelWidth, 40);
  const ScreenPoint point = view->ToSketch(at);
  EXPECT_NEAR(placed->corners[0].x, point.x, 1.0);
  EXPECT_NEAR(placed->corners[0].y, point.y, 1.0);
  EXPECT_TRUE(document->IsModified());
  const PointD corner = placed->corners[0];
  // The view paints it.
  const QImage shown = view->grab().toImage();
  const QPoint inside(static_cast<int>(corner.x) + 5, static_cast<int>(corner.y) + 20);
  EXPECT_EQ(QColor(shown.pixel(inside)), QColor(200, 30, 40)) << inside.x() << "," << inside.y();

  const QString saved = work.filePath(QStringLiteral("with picture.vel"));
  dialogs.answers.push_back({saved});
  ASSERT_TRUE(document->DoSave(QString(), true));
  EXPECT_TRUE(reported.empty()) << reported.front().toStdString();
  ASSERT_TRUE(manager->CloseAllDocuments());

  VelAppDoc* reopened = OpenChecked(saved);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->OpenedAsCopy());
  pictures = Pictures(SketchOf(reopened));
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_DOUBLE_EQ(pictures[0]->corners[0].x, corner.x);
  EXPECT_DOUBLE_EQ(pictures[0]->corners[0].y, corner.y);
  const PictureEntry* entry = PictureStore::Get(pictures[0]->imageId);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->width, 40);
  const PictureImage* back = entry->handle;
  EXPECT_EQ(back->bitmap.pixel(1 + 5, 1 + 10), qRgba(0, 0, 255, 90));
  EXPECT_EQ(back->bitmap.pixel(1 + 5, 1 + 20), qRgba(200, 30, 40, 255));
  ASSERT_TRUE(manager->CloseAllDocuments());
}

TEST_F(PictureScenario, UnreadableImageFileIsNotTakenForAPicture) {
  const QString fake = work.filePath(QStringLiteral("not really.png"));
  QFile file(fake);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain text, not an image");
  file.close();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(fake)});
  // Offered by its name, but nothing is placed and the drop is refused.
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(DropOn(view, mime, QPoint(300, 300)).second);
  EXPECT_TRUE(Pictures(SketchOf(document)).empty());
  // The main window takes only documents.
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
