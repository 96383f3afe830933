// The clipboard in the program as main wires it: a construction copied in
// one document and pasted into another keeps its dependencies, lands where
// it was copied and cascades on further pastes; the copy also goes out as
// a picture (PNG at the clipboard scale, SVG unless bitmaps only); a
// picture object copies as its own image; a damaged private block is
// refused; image files dropped on a view become pictures at the drop point
// or replace the picture they land on.
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <utility>

#include "app/clipboard/clipboard_exchange.h"
#include "app/clipboard/data_import.h"
#include "app/clipboard/edit_commands.h"
#include "app/clipboard/sketch_pictures.h"
#include "app/frame/frame_commands.h"
#include "command_records.h"
#include "constructions/picture.h"
#include "constructions/point.h"
#include "document/clipboard_block.h"
#include "document/preference_file.h"
#include "document/preferences.h"
#include "engine/services/document_services.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/drop_tracking.h"
#include "interaction/pointer_state.h"
#include "program_fixture.h"
#include "support/test_workspace.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kClearRecord;

class ClipboardScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    ProgramFixture::TearDown();
  }
  static const QMimeData* ClipBoard() { return QGuiApplication::clipboard()->mimeData(); }
  std::vector<Picture*> ClipPictures() {
    std::vector<Picture*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (IsPicture(o)) out.push_back(AsPicture(o));
    }
    return out;
  }
  static QPointF ClipAt(const GObj* o) { return QPointF(AsPoint(o)->x, AsPoint(o)->y); }
  QString ClipPngFile(const QString& name, int w, int h, QRgb color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = work.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  QString ClipWriteFile(const QString& name, const QByteArray& bytes) {
    QFile file(work.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  // A drag entering the view and the drop, as the window system sends them
  // (a test cannot start a real drag); whether each was accepted.
  bool ClipDropOn(const QMimeData& mime, QPoint at, bool* entered = nullptr,
                  Qt::KeyboardModifiers keys = Qt::NoModifier) {
    QWidget* viewport = ActiveView()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(viewport, &enter);
    if (entered != nullptr) *entered = enter.isAccepted();
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(viewport, &drop);
    Settle();
    return drop.isAccepted();
  }
  bool ClipDragEnter(const QMimeData& mime, QPoint at) {
    QDragEnterEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ActiveView()->viewport(), &event);
    return event.isAccepted();
  }
  bool ClipDragMove(const QMimeData& mime, QPoint at) {
    QDragMoveEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ActiveView()->viewport(), &event);
    return event.isAccepted();
  }
  void ClipDragLeave() {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(ActiveView()->viewport(), &event);
  }
  // The Edit menu's Paste row as it reads, without its shortcut.
  QString ClipPasteItemText() { return MenuRowText("编辑", kPasteRecord).section(u'\t', 0, 0); }
  // A click on empty paper, then on the picture's middle.
  void ClipSelectPicture(GObj* picture) {
    Click(QPoint(5, 5));
    Click(MiddleOf(picture));
  }
  // The clipboard preferences as the user's preference file holds them,
  // read as the engine reads it when it starts.
  void ClipSavedPreferences(int32_t scale, int32_t bitmapOnly) {
    Preferences prefs = AppPreferences();
    prefs.clipboardBitmapScale = scale;
    prefs.clipboardBitmapOnly = bitmapOnly;
    const std::u16string& path = PreferenceFilePath();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(WritePreferenceFile(path.c_str(), prefs), kStatusOk);
    ASSERT_EQ(DocumentSvc().LoadPreferenceFile(), kStatusOk);
  }
};

TEST_F(ClipboardScenario, ConstructionPastesIntoASecondDocumentWithItsDependencies) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* source = ActiveSketch();
  const size_t count = Objects(source).size();
  ASSERT_TRUE(Menu({"编辑", "全选"}));
  ASSERT_TRUE(Menu({"编辑", "复制"}));
  ASSERT_TRUE(HasSketchData(ClipBoard()));
  EXPECT_EQ(Objects(source).size(), count);  // a copy takes nothing away

  ASSERT_NE(NewSketch(), nullptr);
  Sketch* target = ActiveSketch();
  ASSERT_NE(target, source);
  // Sketch data: the plain Paste item.
  EXPECT_EQ(ClipPasteItemText(), QStringLiteral("粘贴(&P)"));
  ASSERT_TRUE(Menu({"编辑", "粘贴"}));
  const std::vector<GObj*> pasted = Objects(target);
  ASSERT_EQ(pasted.size(), count);
  // Before the vertex below moves: it may be the first pasted object.
  const QPointF p1 = ClipAt(pasted[0]);

  // The triangle's vertices sit at the copy's place relative to the window.
  const std::vector<GObj*> vertices = ObjectsOfRow(target, ToIndex(ConstraintRow::Free));
  const std::vector<GObj*> midpoints = ObjectsOfRow(target, ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(vertices.size(), 3u);
  ASSERT_EQ(midpoints.size(), 3u);
  const std::vector<GObj*> originals = ObjectsOfRow(source, ToIndex(ConstraintRow::Free));
  const std::vector<GObj*> originalMidpoints =
      ObjectsOfRow(source, ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(originals.size(), 3u);
  const ShortRect& sv = source->visibleRect;
  const ShortRect& tv = target->visibleRect;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(ClipAt(vertices[i]).x() - tv.left, ClipAt(originals[i]).x() - sv.left, 1e-6);
    EXPECT_NEAR(ClipAt(vertices[i]).y() - tv.top, ClipAt(originals[i]).y() - sv.top, 1e-6);
  }

  // A pasted vertex dragged with the mouse: the midpoints of its sides,
  // pasted with it, follow it; the copied ones stay.
  const QPointF originalMidpoint = ClipAt(originalMidpoints[0]);
  std::vector<QPointF> before;
  for (GObj* m : midpoints) before.push_back(ClipAt(m));
  GObj* vertex = vertices[0];
  const QPointF vertexBefore = ClipAt(vertex);
  Click(QPoint(5, 5));
  Drag(ClientOf(vertex), ClientOf(vertex) + QPoint(60, 0));
  ASSERT_NEAR(ClipAt(vertex).x(), vertexBefore.x() + 60, 1.0);
  int followed = 0;
  for (size_t i = 0; i < midpoints.size(); ++i) {
    if (std::abs(ClipAt(midpoints[i]).x() - (before[i].x() + 30)) < 1.0) ++followed;
  }
  EXPECT_EQ(followed, 2) << "the two midpoints of the vertex's sides follow it";
  EXPECT_EQ(ClipAt(originalMidpoints[0]), originalMidpoint);

  // The next pastes land 20 and 40 pixels on; an undo takes one back.
  ASSERT_TRUE(Menu({"编辑", "粘贴"}));
  ASSERT_TRUE(Menu({"编辑", "粘贴"}));
  const std::vector<GObj*> thrice = Objects(target);
  ASSERT_EQ(thrice.size(), 3 * count);
  const QPointF p3 = ClipAt(thrice[2 * count]);
  EXPECT_NEAR(p3.x() - p1.x(), 40, 1e-6);
  EXPECT_NEAR(p3.y() - p1.y(), 40, 1e-6);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Objects(target).size(), 2 * count);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// Copy and Clear act on the sketch they are handed, not on whichever
// document is active: the selection of a document behind another is copied
// and then cleared, and the document in front keeps what it has.
TEST_F(ClipboardScenario, CopyAndClearWorkOnTheSketchTheyAreGiven) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* behind = ActiveSketch();
  const size_t count = Objects(behind).size();
  ASSERT_GT(count, 0u);
  ASSERT_TRUE(Menu({"编辑", "全选"}));
  ASSERT_NE(NewSketch(), nullptr);
  Sketch* front = ActiveSketch();
  ASSERT_NE(front, behind);
  ASSERT_TRUE(Objects(front).empty());
  ASSERT_NE(behind->selectionHead, kNoObject);
  CopySelection(behind, false);
  ASSERT_TRUE(HasSketchData(ClipBoard()));
  ASSERT_TRUE(Menu({"编辑", "粘贴"}));
  EXPECT_EQ(Objects(front).size(), count);
  EXPECT_EQ(Objects(behind).size(), count);
  ClearCommand(behind);
  EXPECT_TRUE(Objects(behind).empty());
  EXPECT_EQ(Objects(front).size(), count);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// An action button copies with what it acts on and pastes as a button with
// its caption; the point it hides copies too, alone (Copy takes what was
// selected, not the objects built on it).
class ButtonClipboardScenario : public ClipboardScenario,
                                public ::testing::WithParamInterface<bool> {};

TEST_P(ButtonClipboardScenario, AnActionButtonCopiesAndPastesWithItsCaption) {
  const QString path =
      QStringLiteral(VELORA_FEATURES_DIR) + QStringLiteral("/button/hide_show_button.vel");
  ASSERT_NE(Open(path), nullptr);
  Sketch* source = ActiveSketch();
  const std::vector<GObj*> buttons = ObjectsOfRow(source, ToIndex(ConstraintRow::ActionButton));
  ASSERT_EQ(buttons.size(), 1u);
  GObj* picked = GetParam() ? buttons[0] : ParentOf(buttons[0], 0);
  ASSERT_NE(picked, nullptr);
  ClearSelection(*source);
  SelectObject(*source, picked);
  ASSERT_TRUE(Menu({"编辑", "复制"}));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  ASSERT_TRUE(HasSketchData(ClipBoard()));

  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(Menu({"编辑", "粘贴"}));
  const std::vector<GObj*> pasted =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::ActionButton));
  if (!GetParam()) {
    EXPECT_TRUE(pasted.empty());
    EXPECT_EQ(Objects(ActiveSketch()).size(), 1u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    return;
  }
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_EQ(LabelOf(pasted[0]), LabelOf(buttons[0]));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ButtonOrItsPoint, ButtonClipboardScenario, ::testing::Bool());

TEST_F(ClipboardScenario, CutDeletesAndClearDeletesWithUndo) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  const size_t count = Objects(sketch).size();
  GObj* vertex = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Free)).at(0);
  GObj* midpoint = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Midpoint)).at(0);
  SelectOnly(vertex);
  ASSERT_EQ(sketch->selectionHead, vertex->self);
  ASSERT_TRUE(Menu({"编辑", "剪切"}));
  EXPECT_TRUE(HasSketchData(ClipBoard()));
  EXPECT_LT(Objects(sketch).size(), count);
  EXPECT_FALSE(GObj::IsLinked(midpoint));  // it hung on the cut vertex
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Objects(sketch).size(), count);

  SelectOnly(vertex);
  // The Clear item names the object: sent as its row sends it.
  ASSERT_TRUE(Command(kClearRecord));
  EXPECT_LT(Objects(sketch).size(), count);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Objects(sketch).size(), count);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(ClipboardScenario, CopyGoesOutAsAPictureAtTheClipboardScale) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_TRUE(Menu({"编辑", "全选"}));
  ASSERT_TRUE(Menu({"编辑", "复制"}));
  const QByteArray png = ClipBoard()->data(QString::fromLatin1(kPngMimeType));
  ASSERT_FALSE(png.isEmpty());
  QImage picture;
  ASSERT_TRUE(picture.loadFromData(png, "PNG"));
  EXPECT_GT(picture.width(), 100);
  EXPECT_GT(picture.height(), 100);
  // The sketch's lines are drawn: the picture is not all one colour.
  bool dark = false;
  for (int y = 0; y < picture.height() && !dark; ++y) {
    for (int x = 0; x < picture.width() && !dark; ++x) dark = qGray(picture.pixel(x, y)) < 128;
  }
  EXPECT_TRUE(dark);
  EXPECT_FALSE(ClipBoard()->data(QString::fromLatin1(kSvgMimeType)).isEmpty());
  EXPECT_TRUE(ClipBoard()->hasImage());

  // Twice the scale, twice the pixels; bitmaps only: no drawing.
  ClipSavedPreferences(2, 1);
  ASSERT_TRUE(Menu({"编辑", "全选"}));
  ASSERT_TRUE(Menu({"编辑", "复制"}));
  QImage doubled;
  ASSERT_TRUE(doubled.loadFromData(ClipBoard()->data(QString::fromLatin1(kPngMimeType)), "PNG"));
  EXPECT_EQ(doubled.width(), 2 * picture.width());
  EXPECT_EQ(doubled.height(), 2 * picture.height());
  EXPECT_FALSE(ClipBoard()->hasFormat(QString::fromLatin1(kSvgMimeType)));
  EXPECT_TRUE(HasSketchData(ClipBoard()));
}

TEST_F(ClipboardScenario, PictureObjectCopiesAsItsOwnImage) {
  ASSERT_NE(NewSketch(), nullptr);
  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(ClipPngFile("own.png", 30, 20, qRgb(10, 200, 30)))});
  ASSERT_TRUE(ClipDropOn(file, QPoint(150, 160)));
  ASSERT_EQ(ClipPictures().size(), 1u);
  Picture* picture = ClipPictures()[0];
  ClipSelectPicture(picture);
  ASSERT_EQ(ActiveSketch()->selectionHead, picture->self);
  ASSERT_TRUE(Menu({"编辑", "复制"}));
  const QMimeData* data = ClipBoard();
  EXPECT_FALSE(HasSketchData(data));
  EXPECT_FALSE(data->hasFormat(QString::fromLatin1(kSvgMimeType)));
  QImage own;
  ASSERT_TRUE(
      own.loadFromData(data->data(QString::fromLatin1(ClipboardMimeType(kClipPng))), "PNG"));
  EXPECT_EQ(own.size(), QSize(30, 20));
  EXPECT_EQ(QColor(own.pixel(15, 10)), QColor(10, 200, 30));
  EXPECT_EQ(GetClipboardPictureGenus(data), kPictureGenusCode);

  // Pasted back it is a second picture; with the copy selected the Paste
  // item offers to replace its image instead.
  Click(QPoint(5, 5));
  EXPECT_EQ(ClipPasteItemText(), QStringLiteral("粘贴图片(&P)"));
  ASSERT_TRUE(Menu({"编辑", "粘贴图片"}));
  EXPECT_EQ(ClipPictures().size(), 2u);
  ClipSelectPicture(picture);
  EXPECT_EQ(ClipPasteItemText(), QStringLiteral("粘贴替换图片(&P)"));
  ASSERT_TRUE(Menu({"编辑", "粘贴替换图片"}));
  EXPECT_EQ(ClipPictures().size(), 2u) << "the image is replaced, no picture added";
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(ClipboardScenario, DamagedPrivateBlockIsRefusedAndNothingIsPlaced) {
  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<QByteArray> blocks = {
      QByteArray("short"),
      QByteArray::fromHex("090000000000000010001000deadbeef"),  // part-1 length 9
      QByteArray::fromHex("080000000000000010001000") + QByteArray(200, '\xff'),
  };
  for (const QByteArray& block : blocks) {
    // What another program left on the clipboard.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(ClipboardMimeType(kClipScript)), block);
    QGuiApplication::clipboard()->setMimeData(mime);
    messages.clear();
    Command(kPasteRecord);
    EXPECT_TRUE(Objects(ActiveSketch()).empty()) << block.toHex().toStdString();
    EXPECT_EQ(messages.size(), 1) << "the failure is reported";
  }
  EXPECT_TRUE(unexpectedWindows.isEmpty()) << unexpectedWindows.join(u'|').toStdString();
}

TEST_F(ClipboardScenario, DroppedFilesBecomePicturesOrReplaceThePictureUnderThem) {
  ASSERT_NE(NewSketch(), nullptr);
  const QString red = ClipPngFile("red.png", 40, 30, qRgb(220, 20, 20));
  const QString blue = ClipPngFile("blue.png", 40, 30, qRgb(20, 20, 220));
  const QString green = ClipPngFile("green.png", 40, 30, qRgb(20, 220, 20));
  QMimeData three;
  three.setUrls({QUrl::fromLocalFile(red), QUrl::fromLocalFile(blue), QUrl::fromLocalFile(green)});
  bool entered = false;
  const QPoint at(200, 150);
  ASSERT_TRUE(ClipDropOn(three, at, &entered));
  EXPECT_TRUE(entered);
  std::vector<Picture*> pictures = ClipPictures();
  ASSERT_EQ(pictures.size(), 3u);
  const ScreenPoint point = ActiveView()->ToSketch(at);
  EXPECT_NEAR(pictures[0]->corners[0].x, point.x, 1.0) << "the first lands at the drop point";
  EXPECT_NEAR(pictures[0]->corners[0].y, point.y, 1.0);
  EXPECT_GT(pictures[1]->corners[0].x, pictures[0]->corners[0].x);

  // One image dropped on the first picture replaces its image.
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(green)});
  const int32_t before = pictures[0]->imageVersion;
  ASSERT_TRUE(ClipDropOn(one, at + QPoint(5, 5), &entered));
  EXPECT_EQ(ClipPictures().size(), 3u);
  EXPECT_NE(pictures[0]->imageVersion, before);

  // A drop outside the visible part is refused; a file that is no image
  // is not offered at all.
  EXPECT_FALSE(ClipDropOn(one, QPoint(-50, -50), &entered));
  EXPECT_FALSE(entered);
  QMimeData none;
  none.setUrls({QUrl::fromLocalFile(
      ClipWriteFile(QStringLiteral("notes.txt"), QByteArrayLiteral("not a picture")))});
  EXPECT_FALSE(ClipDragEnter(none, at));
  ClipDragLeave();
  EXPECT_EQ(ClipPictures().size(), 3u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(ClipboardScenario, ASingleImageDraggedOverAPictureLightsItUntilItLeaves) {
  ASSERT_NE(NewSketch(), nullptr);
  const QString red = ClipPngFile("red.png", 40, 30, qRgb(220, 20, 20));
  const QString blue = ClipPngFile("blue.png", 40, 30, qRgb(20, 20, 220));
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(red)});
  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(red), QUrl::fromLocalFile(blue)});
  const QPoint at(200, 150);
  ASSERT_TRUE(ClipDropOn(one, at));
  std::vector<Picture*> pictures = ClipPictures();
  ASSERT_EQ(pictures.size(), 1u);
  GObj* picture = pictures[0];
  auto lit = [&] { return (picture->displayFlags & 0x01) != 0; };

  // One image over the picture: the picture is lit while drop tracking runs.
  ASSERT_TRUE(ClipDragEnter(one, at + QPoint(5, 5)));
  EXPECT_EQ(TestMachine().State(), PointerStateId::DropTracking);
  EXPECT_TRUE(lit());
  EXPECT_EQ(DropHighlight(), picture);
  // Off the picture the light goes out; back over it, it comes on again.
  EXPECT_TRUE(ClipDragMove(one, QPoint(500, 400)));
  EXPECT_FALSE(lit());
  EXPECT_TRUE(ClipDragMove(one, at + QPoint(10, 10)));
  EXPECT_TRUE(lit());
  // Leaving the view puts it out and ends the tracking.
  ClipDragLeave();
  EXPECT_FALSE(lit());
  EXPECT_EQ(TestMachine().State(), PointerStateId::Idle);
  // Two images cannot replace one picture: nothing is lit.
  ASSERT_TRUE(ClipDragEnter(two, at + QPoint(5, 5)));
  EXPECT_FALSE(lit());
  ClipDragLeave();
  // While the mouse drags a selection rectangle, a drag is not tracked.
  QWidget* viewport = ActiveView()->viewport();
  const QPoint paper(500, 400);
  QTest::mouseMove(viewport, paper);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, paper);
  QTest::mouseMove(viewport, paper + QPoint(20, 20));
  QTest::mouseMove(viewport, paper + QPoint(40, 30));
  ASSERT_NE(TestMachine().State(), PointerStateId::Idle);
  EXPECT_FALSE(ClipDragEnter(one, at + QPoint(5, 5)));
  EXPECT_FALSE(lit());
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, paper + QPoint(40, 30));
  Settle();
  ASSERT_EQ(TestMachine().State(), PointerStateId::Idle);
  // A drop puts the light out as it replaces the image (the same image
  // again would change nothing, and is refused).
  QMimeData other;
  other.setUrls({QUrl::fromLocalFile(blue)});
  ASSERT_TRUE(ClipDropOn(other, at + QPoint(5, 5)));
  EXPECT_FALSE(lit());
  EXPECT_EQ(TestMachine().State(), PointerStateId::Idle);
  EXPECT_EQ(ClipPictures().size(), 1u);
}

TEST_F(ClipboardScenario, AltAtTheDropKeepsTheImagesOwnPixelSize) {
  ASSERT_NE(NewSketch(), nullptr);
  // A picture of 192 dots per inch.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(qRgb(20, 150, 20));
  image.setDotsPerMeterX(7559);
  image.setDotsPerMeterY(7559);
  const QString path = work.filePath(QStringLiteral("fine.png"));
  ASSERT_TRUE(image.save(path, "PNG"));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  ASSERT_TRUE(ClipDropOn(mime, QPoint(100, 100), nullptr, Qt::AltModifier));
  ASSERT_TRUE(ClipDropOn(mime, QPoint(400, 300)));
  const std::vector<Picture*> pictures = ClipPictures();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0]->pixelWidth, 40);
  // Without Alt the picture is scaled from its resolution to the working one.
  EXPECT_NEAR(pictures[1]->pixelWidth, 40.0 * AppPreferences().resolution / 192.0, 1.0);
}

// An internet shortcut file dropped on the view: one naming a local image
// places it; one naming a web address (no cache here), or whose text does
// not begin as a shortcut's must, places nothing.
TEST_F(ClipboardScenario, InternetShortcutsNameAFileOrNothing) {
  const QString red = ClipPngFile("red.png", 12, 8, qRgb(220, 20, 20));
  const QByteArray target = QUrl::fromLocalFile(red).toEncoded();
  const QByteArray good = "[InternetShortcut]\r\nURL=" + target + "\r\nIconIndex=0\r\n";
  EXPECT_EQ(InternetShortcutUrl(good), QUrl::fromLocalFile(red).toString());
  EXPECT_EQ(InternetShortcutUrl("[InternetShortcut]\r\nURL=http://example.org/a.png"),
            QStringLiteral("http://example.org/a.png"));

  ASSERT_NE(NewSketch(), nullptr);
  const std::vector<std::pair<QByteArray, size_t>> shortcuts = {
      {good, 1},
      {"[InternetShortcut]\r\nURL=http://example.org/a.png\r\n", 0},
      {"[InternetShortcut]\nURL=" + target, 0},
      {"URL=" + target, 0},
  };
  int n = 0;
  for (const auto& [bytes, placed] : shortcuts) {
    const size_t before = ClipPictures().size();
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(ClipWriteFile(QStringLiteral("shortcut%1.url").arg(n++), bytes))});
    ClipDropOn(mime, QPoint(100 + 60 * n, 200));
    EXPECT_EQ(ClipPictures().size() - before, placed) << bytes.toStdString();
  }
}

// No menu reaches the snapshot: it is read from the program's own view.
TEST_F(ClipboardScenario, SnapshotOfTheViewIsAPngOfItsBuffer) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  SketchView* view = ActiveView();
  const QByteArray png = SnapshotViewToPng(view);
  QImage image;
  ASSERT_TRUE(image.loadFromData(png, "PNG"));
  EXPECT_EQ(image.size(), view->OffscreenBuffer().size());
  EXPECT_TRUE(SnapshotViewToPng(nullptr).isEmpty());
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
