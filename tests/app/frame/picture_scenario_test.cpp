// Pictures in the program as main wires it: an image file dropped on a
// sketch view joins its sketch as a picture with its corner at the drop
// point, is painted by the view, and comes back with the same pixels and
// place after Save As and reopening; a file named as an image that holds
// none places nothing; a colour swatch recolours a drawing made with the
// marker; a document whose picture carries an enhanced metafile shows the
// metafile's drawing.
#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <utility>

#include "app/clipboard/picture_wiring.h"
#include "app/documents/document_class.h"
#include "app/frame/color_swatches.h"
#include "app/frame/main_frame.h"
#include "command_records.h"
#include "commands/menu_builder.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "document/picture_records.h"
#include "emf_writer.h"
#include "engine/base/little_endian.h"
#include "engine/sketch/sketch.h"
#include "fakes/stand_in_files.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "render/picture_image.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kCloseRecord;
using app_testing::kUndoRecord;

class PictureScenario : public ProgramFixture {
 protected:
  // The drag entering the view and the drop, as the window system sends
  // them (a test cannot start a real drag); whether each was accepted.
  bool PictureDropOn(const QMimeData& mime, QPoint at, bool* entered = nullptr) {
    QWidget* viewport = ActiveView()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    if (entered != nullptr) *entered = enter.isAccepted();
    Settle();
    return drop.isAccepted();
  }
  // An image file of one colour, dropped on the view.
  bool PictureDropImage(int w, int h, QRgb colour, const char* name, QPoint at) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    const QString png = work.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(png, "PNG"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(png)});
    return PictureDropOn(mime, at);
  }
  std::vector<GObj*> PictureObjects() {
    std::vector<GObj*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsPicture(o)) out.push_back(o);
    }
    return out;
  }
  // The menu bar's item that sends the command id, wherever it sits.
  QAction* PictureMenuItemOf(uint32_t id) {
    std::vector<QMenu*> menus;
    for (QAction* a : Frame()->menuBar()->actions()) {
      if (a->menu() != nullptr) menus.push_back(a->menu());
    }
    for (size_t i = 0; i < menus.size(); ++i) {
      emit menus[i]->aboutToShow();
      for (QAction* a : menus[i]->actions()) {
        if (a->menu() != nullptr) menus.push_back(a->menu());
        if (!a->isSeparator() && a->data().toUInt() == id) return a;
      }
    }
    return nullptr;
  }
};

TEST_F(PictureScenario, DroppedImageIsPlacedSavedAndReopened) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(qRgba(200, 30, 40, 255));
  for (int x = 0; x < 40; ++x) image.setPixel(x, 10, qRgba(0, 0, 255, 90));
  const QString png = work.filePath(QStringLiteral("dropped.png"));
  ASSERT_TRUE(image.save(png, "PNG"));

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(png)});
  const QPoint at(300, 300);
  bool entered = false;
  ASSERT_TRUE(PictureDropOn(mime, at, &entered));
  EXPECT_TRUE(entered);
  std::vector<GObj*> pictures = PictureObjects();
  ASSERT_EQ(pictures.size(), 1u);
  Picture* placed = AsPicture(pictures[0]);
  EXPECT_EQ(placed->defined, 1);
  EXPECT_EQ(placed->pixelWidth, 40);
  const ScreenPoint point = ActiveView()->ToSketch(at);
  EXPECT_NEAR(placed->corners[0].x, point.x, 1.0);
  EXPECT_NEAR(placed->corners[0].y, point.y, 1.0);
  EXPECT_TRUE(ActiveDocument()->IsModified());
  const PointD corner = placed->corners[0];
  // The view paints it.
  const QImage shown = ViewImage();
  const QPoint inside = ClientOf(corner.x + 5, corner.y + 20);
  EXPECT_EQ(QColor(shown.pixel(inside)), QColor(200, 30, 40)) << inside.x() << "," << inside.y();

  const QString saved = work.filePath(QStringLiteral("with picture.vel"));
  ASSERT_FALSE(SaveAs(saved).isEmpty());
  ASSERT_TRUE(Command(kCloseRecord));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

  VelAppDoc* reopened = Open(saved);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->OpenedAsCopy());
  pictures = PictureObjects();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_DOUBLE_EQ(AsPicture(pictures[0])->corners[0].x, corner.x);
  EXPECT_DOUBLE_EQ(AsPicture(pictures[0])->corners[0].y, corner.y);
  const PictureEntry* entry = PictureStore::Get(AsPicture(pictures[0])->imageId);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->width, 40);
  const PictureImage* back = entry->handle;
  EXPECT_EQ(back->bitmap.pixel(1 + 5, 1 + 10), qRgba(0, 0, 255, 90));
  EXPECT_EQ(back->bitmap.pixel(1 + 5, 1 + 20), qRgba(200, 30, 40, 255));
}

TEST_F(PictureScenario, PicturesPastTheDocumentsBoundAreRefusedAndAReadPastItSaysWhy) {
  // The bound on a document's decoded pixels, made small: three pictures
  // of 1200 pixels do not fit in 3000.
  fakes::TestFiles().picturePixels = 3000;
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_TRUE(PictureDropImage(40, 30, qRgb(200, 0, 0), "one.png", QPoint(200, 200)));
  ASSERT_TRUE(PictureDropImage(40, 30, qRgb(0, 200, 0), "two.png", QPoint(300, 200)));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_FALSE(PictureDropImage(40, 30, qRgb(0, 0, 200), "three.png", QPoint(400, 200)));
  EXPECT_EQ(PictureObjects().size(), 2u);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QString::fromStdU16String(kPictureTooLargeForDocumentText)))
      << messages[0].toStdString();
  // What was let in reads back whole.
  const QString saved = work.filePath(QStringLiteral("two pictures.vel"));
  ASSERT_FALSE(SaveAs(saved).isEmpty());
  ASSERT_TRUE(Command(kCloseRecord));
  messages.clear();
  VelAppDoc* reopened = Open(saved);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->OpenedAsCopy());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  ASSERT_TRUE(Command(kCloseRecord));
  // With a smaller bound the same file opens as a copy that says why.
  fakes::TestFiles().picturePixels = 2000;
  messages.clear();
  VelAppDoc* capped = Open(saved);
  ASSERT_NE(capped, nullptr);
  EXPECT_TRUE(capped->OpenedAsCopy());
  ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
  EXPECT_TRUE(messages[0].contains(QString::fromStdU16String(kPicturesPastBoundText)))
      << messages[0].toStdString();
}

// A document's picture that carries a metafile (record 8000, as other
// writers store drawings) is played: the view shows the drawing, not a
// placeholder, and the document opens without a warning.
TEST_F(PictureScenario, AMetafilePictureIsDrawnInTheView) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_TRUE(PictureDropImage(40, 30, qRgba(0, 0, 0, 255), "black.png", QPoint(300, 300)));
  const QString saved = work.filePath(QStringLiteral("with metafile.vel"));
  ASSERT_FALSE(SaveAs(saved).isEmpty());
  ASSERT_TRUE(Command(kCloseRecord));

  // The metafile's frame is 40 × 30 device pixels: red on the left half,
  // a blue ellipse on the right.
  test::EmfWriter emf(0, 0, 1016, 762);
  emf.Record(39, {1, 0, 0x0000FF, 0})
      .Record(37, {1})
      .Record(37, {static_cast<int32_t>(0x80000008u)});
  emf.Record(43, {0, 0, 20, 30});
  emf.Record(39, {2, 0, 0xFF0000, 0}).Record(37, {2}).Record(42, {20, 0, 40, 30});
  const std::vector<uint8_t> metafile = emf.Finish();

  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  // The picture names its image by index (8004): it carries the metafile
  // instead.
  QByteArray edited;
  bool replaced = false;
  qsizetype at = 4;
  edited.append(bytes.left(4));
  while (at + 8 <= bytes.size()) {
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.constData() + at);
    const uint32_t length = le::Get32(head);
    const uint32_t tag = le::Get32(head + 4);
    const qsizetype end = at + 8 + static_cast<qsizetype>((length + 1) & ~1u);
    ASSERT_LE(end, bytes.size());
    if (tag == kTagPictureReference && !replaced) {
      uint8_t record[8];
      le::Put32(record, static_cast<uint32_t>(metafile.size()));
      le::Put32(record + 4, kTagPictureMetafile);
      edited.append(reinterpret_cast<const char*>(record), 8);
      edited.append(reinterpret_cast<const char*>(metafile.data()),
                    static_cast<qsizetype>(metafile.size()));
      replaced = true;
    } else {
      edited.append(bytes.mid(at, end - at));
    }
    at = end;
  }
  ASSERT_TRUE(replaced);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(edited);
  file.close();

  messages.clear();
  ASSERT_NE(Open(saved), nullptr);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  const std::vector<GObj*> pictures = PictureObjects();
  ASSERT_EQ(pictures.size(), 1u);
  const PointD corner = AsPicture(pictures[0])->corners[0];
  const QImage shown = ViewImage();
  const QPoint left = ClientOf(corner.x + 8, corner.y + 15);
  const QPoint right = ClientOf(corner.x + 30, corner.y + 15);
  EXPECT_EQ(QColor(shown.pixel(left)), QColor(255, 0, 0)) << left.x() << "," << left.y();
  EXPECT_EQ(QColor(shown.pixel(right)), QColor(0, 0, 255)) << right.x() << "," << right.y();
}

// A second image dropped on the picture replaces its image (one picture,
// the new size); undoing gives the old one back.
TEST_F(PictureScenario, AnImageDroppedOnAPictureReplacesItsImage) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_TRUE(PictureDropImage(40, 30, qRgba(200, 30, 40, 255), "first.png", QPoint(300, 300)));
  ASSERT_TRUE(PictureDropImage(60, 20, qRgba(0, 200, 0, 255), "second.png", QPoint(320, 315)));
  std::vector<GObj*> pictures = PictureObjects();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(AsPicture(pictures[0])->pixelWidth, 60);
  EXPECT_EQ(AsPicture(pictures[0])->pixelHeight, 20);
  ASSERT_TRUE(Command(kUndoRecord));
  EXPECT_EQ(AsPicture(pictures[0])->pixelWidth, 40);
  // Away from the picture a drop places a new one.
  ASSERT_TRUE(PictureDropImage(10, 10, qRgba(0, 0, 200, 255), "third.png", QPoint(150, 300)));
  EXPECT_EQ(PictureObjects().size(), 2u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A colour swatch recolours a selected drawing's pixels as one undoable
// step: its inked pixels take the colour, its clear ones stay clear.
TEST_F(PictureScenario, AColourSwatchRecoloursASelectedDrawing) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // A diagonal stroke of the marker on empty paper.
  ASSERT_TRUE(ChooseTool(kToolMarker));
  Drag(QPoint(40, 60), QPoint(100, 120));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  std::vector<GObj*> pictures = PictureObjects();
  ASSERT_EQ(pictures.size(), 1u);
  GObj* drawing = pictures[0];
  // The diagonal stroke passes through the middle of its box.
  Click(QPoint(5, 5));
  Click(MiddleOf(drawing));
  ASSERT_EQ(ObjectOf(ActiveSketch()->selectionHead), drawing);
  const int32_t before = AsPicture(drawing)->imageId;
  const uint32_t oldColour = drawing->color;
  const PictureImage* old = PictureStore::Get(before)->handle;
  ASSERT_NE(old, nullptr);
  const QImage oldBitmap = old->bitmap;
  const int swatch = 4;
  const QColor colour = SwatchColor(swatch);
  const uint32_t colourRef = static_cast<uint32_t>(colour.red()) |
                             (static_cast<uint32_t>(colour.green()) << 8) |
                             (static_cast<uint32_t>(colour.blue()) << 16);
  ASSERT_NE(colourRef, oldColour);
  QAction* item = PictureMenuItemOf(kFirstColorSwatchId + swatch);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  Settle();
  EXPECT_EQ(drawing->color, colourRef);
  const int32_t after = AsPicture(drawing)->imageId;
  ASSERT_NE(after, before);
  const QImage recoloured = PictureStore::Get(after)->handle->bitmap;
  ASSERT_EQ(recoloured.size(), oldBitmap.size());
  int inked = 0;
  for (int y = 0; y < recoloured.height(); ++y) {
    for (int x = 0; x < recoloured.width(); ++x) {
      const QRgb was = oldBitmap.pixel(x, y);
      const QRgb now = recoloured.pixel(x, y);
      if (qAlpha(was) == 0) {
        EXPECT_EQ(qAlpha(now), 0) << x << "," << y;
      } else if (qAlpha(was) == 255) {
        ++inked;
        EXPECT_EQ(now, qRgba(colour.red(), colour.green(), colour.blue(), 255)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inked, 0);
  ASSERT_TRUE(Command(kUndoRecord));
  EXPECT_EQ(AsPicture(drawing)->imageId, before);
  EXPECT_EQ(drawing->color, oldColour);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The drawing the swatches and the colour button would colour is the one
// selected in the sketch asked about, not in whichever sketch is current:
// here a document in front of it, current, with nothing selected.
TEST_F(PictureScenario, TheSelectedDrawingIsTheOneOfTheSketchAskedAbout) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_TRUE(ChooseTool(kToolMarker));
  Drag(QPoint(40, 60), QPoint(100, 120));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  const std::vector<GObj*> pictures = PictureObjects();
  ASSERT_EQ(pictures.size(), 1u);
  Click(QPoint(5, 5));
  Click(MiddleOf(pictures[0]));
  Sketch* behind = ActiveSketch();
  ASSERT_EQ(behind->At(behind->selectionHead), pictures[0]);
  ASSERT_NE(NewSketch(), nullptr);
  Sketch* front = ActiveSketch();
  ASSERT_NE(front, behind);
  EXPECT_EQ(SelectedDrawing(behind), pictures[0]);
  EXPECT_EQ(SelectedDrawing(front), nullptr);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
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
  ASSERT_NE(Open(SamplePath()), nullptr);
  EXPECT_FALSE(PictureDropOn(mime, QPoint(300, 300)));
  EXPECT_TRUE(PictureObjects().empty());
  // The main window takes only documents.
  QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Frame(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
