// Pictures in the program: an image file dropped on a sketch view joins
// its sketch as a picture with its corner at the drop point, is painted by
// the view, and comes back with the same pixels and place after Save As and
// reopening; a file named as an image that holds none places nothing.
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <utility>

#include "app/color_swatches.h"
#include "app/frame_commands.h"
#include "app/picture_wiring.h"
#include "app/view_drop.h"
#include "app/view_setup_hook.h"
#include "commands/menu_builder.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "constructions/picture_store.h"
#include "engine/engine_context.h"
#include "engine/sketch.h"
#include "engine/status.h"
#include "engine/undo_apply.h"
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

// A second image dropped on the picture replaces its image (one picture,
// the new size); undoing gives the old one back.
TEST_F(PictureScenario, AnImageDroppedOnAPictureReplacesItsImage) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NE(view, nullptr);
  auto dropImage = [&](int w, int h, QRgb colour, const char* name, QPoint at) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    const QString png = work.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(png, "PNG"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(png)});
    return DropOn(view, mime, at).second;
  };
  ASSERT_TRUE(dropImage(40, 30, qRgba(200, 30, 40, 255), "first.png", QPoint(300, 300)));
  ASSERT_TRUE(dropImage(60, 20, qRgba(0, 200, 0, 255), "second.png", QPoint(320, 315)));
  Sketch* sketch = SketchOf(document);
  std::vector<Picture*> pictures = Pictures(sketch);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->pixelWidth, 60);
  EXPECT_EQ(pictures[0]->pixelHeight, 20);
  {
    ScopedCurrentSketch scope(sketch);
    ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  }
  EXPECT_EQ(pictures[0]->pixelWidth, 40);
  // Away from the picture a drop places a new one.
  ASSERT_TRUE(dropImage(10, 10, qRgba(0, 0, 200, 255), "third.png", QPoint(150, 300)));
  EXPECT_EQ(Pictures(sketch).size(), 2u);
  ASSERT_TRUE(manager->CloseAllDocuments());
}

// A colour swatch recolours a selected drawing's pixels as one undoable
// step; a picture that is no drawing keeps its pixels.
TEST_F(PictureScenario, AColourSwatchRecoloursASelectedDrawing) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  // A diagonal stroke on a transparent ground.
  QImage ink(16, 16, QImage::Format_ARGB32);
  ink.fill(Qt::transparent);
  for (int i = 0; i < 16; ++i) ink.setPixel(i, i, qRgba(0, 0, 0, 255));
  GObj* drawing = nullptr;
  {
    ScopedCurrentSketch scope(sketch);
    PictureImage* image = PictureFromImage(ink, true, 96);
    ASSERT_NE(image, nullptr);
    drawing = CreatePictureObject({image, 16, 16}, kGenusDrawing, kPictureCornerOnPoint,
                                  PointD{200, 200});
    ASSERT_NE(drawing, nullptr);
    ASSERT_EQ(SelectedDrawing(), drawing);
  }
  const int32_t before = AsPicture(drawing)->imageId;
  const uint32_t oldColour = drawing->color;
  const int swatch = 4;
  const QColor colour = SwatchColor(swatch);
  const uint32_t colourRef = static_cast<uint32_t>(colour.red()) |
                             (static_cast<uint32_t>(colour.green()) << 8) |
                             (static_cast<uint32_t>(colour.blue()) << 16);
  ASSERT_NE(colourRef, oldColour);
  EXPECT_TRUE(window->OnCommand(kFirstColorSwatchId + swatch, CommandSource::kMenu));
  EXPECT_EQ(drawing->color, colourRef);
  const int32_t after = AsPicture(drawing)->imageId;
  ASSERT_NE(after, before);
  const PictureImage* shown = PictureStore::Get(after)->handle;
  EXPECT_EQ(shown->bitmap.pixel(1 + 3, 1 + 3),
            qRgba(colour.red(), colour.green(), colour.blue(), 255));
  EXPECT_EQ(qAlpha(shown->bitmap.pixel(1 + 3, 1 + 4)), 0);
  {
    ScopedCurrentSketch scope(sketch);
    ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  }
  EXPECT_EQ(AsPicture(drawing)->imageId, before);
  EXPECT_EQ(drawing->color, oldColour);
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
