// The clipboard in the program: a construction copied in one document and
// pasted into another keeps its dependencies, lands where it was copied and
// cascades on further pastes; the copy also goes out as a picture (PNG at
// the clipboard scale, SVG unless bitmaps only); a picture object copies as
// its own image; a damaged private block is refused; image files dropped
// on a view become pictures at the drop point or replace the picture they
// land on.
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "app/clipboard_exchange.h"
#include "app/data_import.h"
#include "app/edit_commands.h"
#include "app/sketch_pictures.h"
#include "app/view_drop.h"
#include "app/view_setup_hook.h"
#include "command_records.h"
#include "commands/clipboard_selection.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "constructions/picture_store.h"
#include "document/clipboard_block.h"
#include "document/preferences.h"
#include "engine/engine_context.h"
#include "engine/selection.h"
#include "engine/sketch.h"
#include "engine/undo_apply.h"
#include "interaction/drop_tracking.h"
#include "interaction/pointer_state.h"
#include "render/picture_image.h"
#include "render/picture_services.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

using app_testing::kClearRecord;
using app_testing::kCopyRecord;
using app_testing::kUndoRecord;

// Run passes this number to the window. The cut test depends on it filling the clipboard as well
// as deleting the selection.
constexpr int32_t kCutRecord = 111;

// Tests run commands by record number and send drag events straight to the viewport, then read the
// result from the sketch's object list, the clipboard or the messages the shell recorded. The
// preferences, copy offset, clipboard, beep and view hook outlive a test, so SetUp and TearDown
// have to reset them in pairs.
class ClipboardScenario : public ShellFixture {
 protected:
  // Everything here runs before a test opens a document, because the hook has to be in place when
  // a view is set up.
  void SetUp() override {
    ShellFixture::SetUp();
    InstallPictureImages();
    InstallEditCommands();
    SetViewSetupHook(&EnableViewDrops);
    // The lambda holds this fixture's address, so TearDown must replace it before the fixture is
    // destroyed.
    SetEditBeep([this] { ++beeps; });
    // Repeated pastes shift further each time. Starting from a fresh offset keeps an earlier
    // test's copy or paste from moving the first paste here.
    LastCopyOffset() = CopyOffset{};
    // A whole copy is taken because the scale test writes to the shared preferences in place.
    savedPrefs = AppPreferences();
    QGuiApplication::clipboard()->clear();
  }
  // Preferences go back first, then the callbacks and clipboard are cleared while the shell still
  // exists; the base fixture is taken down last.
  void TearDown() override {
    AppPreferences() = savedPrefs;
    SetEditBeep(nullptr);
    SetViewSetupHook(nullptr);
    QGuiApplication::clipboard()->clear();
    ShellFixture::TearDown();
  }
  // Follows the sketch's linked list from firstObject through next. The links are ids that
  // ObjectAt resolves, so the sketch is made current for the walk. An empty sketch gives an empty
  // vector. The result keeps list order, which the paste test uses to find the objects of a given
  // paste.
  static std::vector<GObj*> All(Sketch* sketch) {
    std::vector<GObj*> out;
    ScopedCurrentSketch current(sketch);
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      out.push_back(obj);
    }
    return out;
  }
  // Keeps the order of All, so the drop tests can take index 0 as the first picture placed.
  static std::vector<Picture*> Pictures(Sketch* sketch) {
    std::vector<Picture*> out;
    for (GObj* obj : All(sketch)) {
      if (IsPicture(obj)) out.push_back(AsPicture(obj));
    }
    return out;
  }
  // Replaces the selection with the objects that are both shown and defined; hidden or undefined
  // ones stay out. The paste test compares the pasted count with the full count, so its sample
  // must hold none of those.
  static void SelectAll(Sketch* sketch) {
    ScopedCurrentSketch current(sketch);
    ClearSelection();
    for (GObj* obj : All(sketch)) {
      if (obj->hidden == 0 && obj->defined != 0) SelectObject(obj);
    }
  }
  // Selection calls work on the current sketch, so the scope is needed even when the sketch's
  // document is the active one.
  static void Select(Sketch* sketch, GObj* obj) {
    ScopedCurrentSketch current(sketch);
    ClearSelection();
    SelectObject(obj);
  }
  // As an application key runs a record: no menu opened to refresh the
  // states after the selection changed.
  bool Run(int32_t record) { return window->RunCommandRecord(record); }
  // Commands act on the active document. The events are processed so that the window switch has
  // taken effect before the next command runs.
  void Activate(VelAppDoc* document) {
    area->setActiveSubWindow(manager->FrameOf(document));
    QCoreApplication::processEvents();
  }
  // The clipboard owns the returned data and may replace it at the next copy, so fetch it again
  // after each change and do not delete it.
  static const QMimeData* Board() { return QGuiApplication::clipboard()->mimeData(); }
  // Writes a one-colour image into the test's work folder. EXPECT is used because ASSERT cannot
  // return from a function that has a result. Colours made with qRgb are fully opaque, so pixels
  // can be compared exactly later.
  QString PngFile(const QString& name, int w, int h, QRgb color) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = work.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  // A drag entering the view's window and the drop, as the window system
  // sends them.
  bool DropOnView(SketchView* view, const QMimeData& mime, QPoint at, bool* entered) {
    // The event keeps a pointer to the caller's mime data and does not own it, so that data must
    // live until both sends are done.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    *entered = enter.isAccepted();
    // The drop is sent even when the entry was refused, so a caller can check both answers
    // separately.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
  }

  Preferences savedPrefs;
  int beeps = 0;
};

// Copy and paste across two documents, then dependency, cascade and undo, all on the same pasted
// objects. The order matters, since the later positions are measured from the first paste.
TEST_F(ClipboardScenario, ConstructionPastesIntoASecondDocumentWithItsDependencies) {
  VelAppDoc* first = OpenChecked(SamplePath());
  ASSERT_NE(first, nullptr);
  Sketch* source = SketchOf(first);
  const size_t count = All(source).size();
  SelectAll(source);
  ASSERT_TRUE(Run(kCopyRecord));
  ASSERT_TRUE(HasSketchData(Board()));
  EXPECT_EQ(All(source).size(), count);  // a copy takes nothing away

  VelAppDoc* second = manager->OnFileNew();
  ASSERT_NE(second, nullptr);
  Activate(second);
  Sketch* target = SketchOf(second);
  // Paste takes its target from the active document, so this must hold or the objects would land
  // in the source.
  ASSERT_EQ(CommandHostSvc().ActiveDocumentSketch(), target);
  ASSERT_TRUE(Run(kPasteRecord));
  std::vector<GObj*> pasted = All(target);
  ASSERT_EQ(pasted.size(), count);
  // Before the vertex below moves: it may be the first pasted object.
  const PointD2 p1 = At(pasted[0]);

  // The triangle's midpoints hang on pasted objects and sit halfway
  // between their segment's ends, at the copy's place relative to the
  // window.
  const TriangleObjects copied = Objects(target);
  ASSERT_EQ(copied.vertices.size(), 3u);
  ASSERT_EQ(copied.midpoints.size(), 3u);
  const TriangleObjects original = Objects(source);
  const ShortRect& sv = source->visibleRect;
  const ShortRect& tv = target->visibleRect;
  for (size_t i = 0; i < 3; ++i) {
    // Positions are compared relative to each window's visible corner. For example, a vertex at x
    // 120 with the view starting at 20 must be 100 from the left edge of the target's view as
    // well.
    EXPECT_NEAR(At(copied.vertices[i]).x - tv.left, At(original.vertices[i]).x - sv.left, 1e-6);
    EXPECT_NEAR(At(copied.vertices[i]).y - tv.top, At(original.vertices[i]).y - sv.top, 1e-6);
  }
  GObj* vertex = copied.vertices[0];
  GObj* midpoint = copied.midpoints[0];
  // Both midpoints are recorded before the move: the pasted one has to change and the source's has
  // to stay.
  const PointD2 before = At(midpoint);
  const PointD2 originalBefore = At(original.midpoints[0]);
  {
    ScopedCurrentSketch current(target);
    // A midpoint is the average of its two ends, so moving one end by 60 shifts it by 60 / 2 = 30.
    // This needs vertices[0] to be an end of the segment midpoints[0] belongs to. The dependents
    // are recomputed explicitly, as no mouse drag does it here.
    Point::MoveTo(vertex, 1, nullptr, false, At(vertex).x + 60, At(vertex).y);
    GObj::RecomputeDependents(vertex);
  }
  EXPECT_NEAR(At(midpoint).x, before.x + 30, 1e-6) << "the midpoint follows the pasted vertex";
  EXPECT_EQ(At(original.midpoints[0]).x, originalBefore.x) << "the copied one stays";

  // The next pastes land 20 and 40 pixels on; an undo takes one back.
  ASSERT_TRUE(Run(kPasteRecord));
  // Two more pastes without a new copy in between, so the offset keeps growing.
  ASSERT_TRUE(Run(kPasteRecord));
  const std::vector<GObj*> thrice = All(target);
  ASSERT_EQ(thrice.size(), 3 * count);
  // New objects join the end of the list. With a count of 10 the pastes fill 0 to 9, 10 to 19 and
  // 20 to 29, so 2 * count is the third paste's counterpart of pasted[0].
  const PointD2 p3 = At(thrice[2 * count]);
  EXPECT_NEAR(p3.x - p1.x, 40, 1e-6);
  EXPECT_NEAR(p3.y - p1.y, 40, 1e-6);
  {
    ScopedCurrentSketch current(target);
    // True steps back and 0 reports success. One step removes a whole paste, taking the total from
    // 3 * count to 2 * count.
    ASSERT_EQ(StepUndoRedo(true), 0);
  }
  EXPECT_EQ(All(target).size(), 2 * count);
}

// Cut and Clear both delete the vertex with what depends on it, and one undo restores the full
// count in either case.
TEST_F(ClipboardScenario, CutDeletesAndClearDeletesWithUndo) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  const size_t count = All(sketch).size();
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  // The midpoint must depend on this vertex, or the unlinked check after the cut would prove
  // nothing.
  FindVertexAndMidpoint(sketch, &vertex, &midpoint);
  Select(sketch, vertex);
  ASSERT_TRUE(Run(kCutRecord));
  EXPECT_TRUE(HasSketchData(Board()));
  EXPECT_LT(All(sketch).size(), count);
  // The pointer was taken before the cut and is still read here, so the test relies on deletion
  // unlinking the object while leaving its memory in place for undo.
  EXPECT_FALSE(GObj::IsLinked(midpoint));  // it hung on the cut vertex
  ASSERT_TRUE(Run(kUndoRecord));
  EXPECT_EQ(All(sketch).size(), count);

  // Uses the same vertex pointer again, which relies on undo bringing the object back at its old
  // address.
  Select(sketch, vertex);
  ASSERT_TRUE(Run(kClearRecord));
  EXPECT_LT(All(sketch).size(), count);
  ASSERT_TRUE(Run(kUndoRecord));
  EXPECT_EQ(All(sketch).size(), count);
}

TEST_F(ClipboardScenario, CopyGoesOutAsAPictureAtTheClipboardScale) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SelectAll(sketch);
  ASSERT_TRUE(Run(kCopyRecord));
  const QByteArray png = Board()->data(QString::fromLatin1(kPngMimeType));
  ASSERT_FALSE(png.isEmpty());
  QImage picture;
  // Decoding the bytes, instead of just checking that the format is listed, proves that they form
  // a real PNG.
  ASSERT_TRUE(picture.loadFromData(png, "PNG"));
  EXPECT_GT(picture.width(), 100);
  EXPECT_GT(picture.height(), 100);
  // The sketch's lines are drawn: the picture is not all one colour.
  bool dark = false;
  // Stops at the first pixel with a grey value under 128, so a single dark pixel is enough.
  for (int y = 0; y < picture.height() && !dark; ++y) {
    for (int x = 0; x < picture.width() && !dark; ++x) dark = qGray(picture.pixel(x, y)) < 128;
  }
  EXPECT_TRUE(dark);
  EXPECT_FALSE(Board()->data(QString::fromLatin1(kSvgMimeType)).isEmpty());
  EXPECT_TRUE(Board()->hasImage());

  // Twice the scale, twice the pixels; bitmaps only: no drawing.
  AppPreferences().clipboardBitmapScale = 2;
  // Both preferences are read when a copy is made, so the picture already on the clipboard is
  // unaffected and a second copy is needed.
  AppPreferences().clipboardBitmapOnly = 1;
  SelectAll(sketch);
  ASSERT_TRUE(Run(kCopyRecord));
  QImage doubled;
  ASSERT_TRUE(doubled.loadFromData(Board()->data(QString::fromLatin1(kPngMimeType)), "PNG"));
  // A first picture 300 pixels wide has to come out exactly 600 wide, with no rounding allowance.
  EXPECT_EQ(doubled.width(), 2 * picture.width());
  EXPECT_EQ(doubled.height(), 2 * picture.height());
  EXPECT_FALSE(Board()->hasFormat(QString::fromLatin1(kSvgMimeType)));
  // Bitmaps only drops the SVG but not the private sketch data, so pasting as objects still works.
  EXPECT_TRUE(HasSketchData(Board()));
}

TEST_F(ClipboardScenario, PictureObjectCopiesAsItsOwnImage) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  Activate(document);
  Sketch* sketch = SketchOf(document);
  PictureImage* image = LoadPictureFromFile(PngFile("own.png", 30, 20, qRgb(10, 200, 30)), true,
                                            AppPreferences().resolution);
  ASSERT_NE(image, nullptr);
  GObj* picture = nullptr;
  {
    ScopedCurrentSketch current(sketch);
    // The object is created in whichever sketch is current, hence the scope around the call.
    picture = CreatePictureObject(PictureEntry{image, image->width, image->height}, kGenusPicture,
                                  kPictureCornerOnPoint, PointD{50, 60});
  }
  ASSERT_NE(picture, nullptr);
  Select(sketch, picture);
  ASSERT_TRUE(Run(kCopyRecord));
  const QMimeData* data = Board();
  // A picture copied alone carries neither sketch data nor a drawing, which is why pasting it
  // takes the picture path below.
  EXPECT_FALSE(HasSketchData(data));
  EXPECT_FALSE(data->hasFormat(QString::fromLatin1(kSvgMimeType)));
  QImage own;
  ASSERT_TRUE(
      own.loadFromData(data->data(QString::fromLatin1(ClipboardMimeType(kClipPng))), "PNG"));
  EXPECT_EQ(own.size(), QSize(30, 20));
  // Samples the middle of the 30 by 20 image. PNG is lossless, so the colour must match exactly.
  EXPECT_EQ(QColor(own.pixel(15, 10)), QColor(10, 200, 30));
  EXPECT_EQ(GetClipboardPictureGenus(data), kPictureGenusCode);

  // Pasted back it is a second picture; with the copy selected the Paste
  // item offers to replace its image instead.
  CommandState state;
  {
    ScopedCurrentSketch current(sketch);
    ClearSelection();
  }
  // Asks for the item's state directly, as no menu is opened to refresh it. With nothing selected
  // it offers a plain picture paste, without the replace bit.
  ASSERT_NE(PasteCommandState(0, 0, &state), 0);
  EXPECT_EQ(state.text, 241);
  EXPECT_EQ(state.argument & kPasteReplace, 0);
  ASSERT_TRUE(Run(kPasteRecord));
  EXPECT_EQ(Pictures(sketch).size(), 2u);
  // With a picture selected the text and the replace bit both change. The state is queried here
  // but the replacement is not run.
  Select(sketch, picture);
  ASSERT_NE(PasteCommandState(0, 0, &state), 0);
  EXPECT_EQ(state.text, 243);
  EXPECT_NE(state.argument & kPasteReplace, 0);
}

TEST_F(ClipboardScenario, DamagedPrivateBlockIsRefusedAndNothingIsPlaced) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  Activate(document);
  Sketch* sketch = SketchOf(document);
  // Three kinds of damage: data too short to hold a header, a wrong first length, and an
  // accepted-looking start with 200 bytes of 0xff behind it.
  const std::vector<QByteArray> blocks = {
      QByteArray("short"),
      QByteArray::fromHex("090000000000000010001000deadbeef"),  // part-1 length 9
      QByteArray::fromHex("080000000000000010001000") + QByteArray(200, '\xff'),
  };
  for (const QByteArray& block : blocks) {
    // The clipboard takes ownership in setMimeData, so the object is allocated with new and not
    // deleted here.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(ClipboardMimeType(kClipScript)), block);
    QGuiApplication::clipboard()->setMimeData(mime);
    // Cleared on each round so that the count of 1 below belongs to this block alone.
    shell.shown.clear();
    Run(kPasteRecord);
    EXPECT_TRUE(All(sketch).empty()) << block.toHex().toStdString();
    EXPECT_EQ(shell.shown.size(), 1u) << "the failure is reported";
  }
}

TEST_F(ClipboardScenario, DroppedFilesBecomePicturesOrReplaceThePictureUnderThem) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  Activate(document);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NE(view, nullptr);

  const QString red = PngFile("red.png", 40, 30, qRgb(220, 20, 20));
  const QString blue = PngFile("blue.png", 40, 30, qRgb(20, 20, 220));
  const QString green = PngFile("green.png", 40, 30, qRgb(20, 220, 20));
  QMimeData three;
  three.setUrls({QUrl::fromLocalFile(red), QUrl::fromLocalFile(blue), QUrl::fromLocalFile(green)});
  EXPECT_EQ(CountDroppableItems(&three), 3);
  bool entered = false;
  const QPoint at(200, 150);
  ASSERT_TRUE(DropOnView(view, three, at, &entered));
  EXPECT_TRUE(entered);
  // Three files in one drop give three pictures, in the order of the URLs.
  std::vector<Picture*> pictures = Pictures(sketch);
  ASSERT_EQ(pictures.size(), 3u);
  const ScreenPoint point = view->ToSketch(at);
  EXPECT_NEAR(pictures[0]->corners[0].x, point.x, 1.0) << "the first lands at the drop point";
  EXPECT_NEAR(pictures[0]->corners[0].y, point.y, 1.0);
  EXPECT_GT(pictures[1]->corners[0].x, pictures[0]->corners[0].x);

  // One image dropped on the first picture replaces its image.
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(green)});
  // The version number shows that the image changed while the picture object stayed the same.
  const int32_t before = pictures[0]->imageVersion;
  // The first picture's corner is at the drop point, so 5 pixels right and down is inside it and
  // the drop counts as a replacement. The total therefore stays 3.
  ASSERT_TRUE(DropOnView(view, one, at + QPoint(5, 5), &entered));
  EXPECT_EQ(Pictures(sketch).size(), 3u);
  EXPECT_NE(pictures[0]->imageVersion, before);

  // A drop outside the visible part is refused; a file that is no image
  // is not offered at all.
  const QPoint outside(-50, -50);
  EXPECT_FALSE(DropOnView(view, one, outside, &entered));
  EXPECT_FALSE(entered);
  QFile text(work.filePath(QStringLiteral("notes.txt")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture");
  // Closing flushes the text to disk before the count below looks at the file.
  text.close();
  QMimeData none;
  none.setUrls({QUrl::fromLocalFile(text.fileName())});
  EXPECT_EQ(CountDroppableItems(&none), 0);
  EXPECT_EQ(Pictures(sketch).size(), 3u);
}

TEST_F(ClipboardScenario, ASingleImageDraggedOverAPictureLightsItUntilItLeaves) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  Activate(document);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NE(view, nullptr);
  const QString red = PngFile("red.png", 40, 30, qRgb(220, 20, 20));
  const QString blue = PngFile("blue.png", 40, 30, qRgb(20, 20, 220));
  QMimeData one;
  one.setUrls({QUrl::fromLocalFile(red)});
  QMimeData two;
  two.setUrls({QUrl::fromLocalFile(red), QUrl::fromLocalFile(blue)});
  bool entered = false;
  const QPoint at(200, 150);
  ASSERT_TRUE(DropOnView(view, one, at, &entered));
  std::vector<Picture*> pictures = Pictures(sketch);
  ASSERT_EQ(pictures.size(), 1u);
  GObj* picture = pictures[0];
  // Bit 0 of displayFlags is the highlight. It is read afresh at each call, so the lambda follows
  // the drag.
  auto lit = [&] { return (picture->displayFlags & 0x01) != 0; };
  // These helpers send one event apiece, so the state can be checked between entering, moving and
  // leaving. DropOnView would run straight through to the drop.
  auto enter = [&](const QMimeData& mime, QPoint point) {
    QDragEnterEvent event(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &event);
    return event.isAccepted();
  };
  auto move = [&](const QMimeData& mime, QPoint point) {
    QDragMoveEvent event(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &event);
    return event.isAccepted();
  };
  auto leave = [&] {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(view->viewport(), &event);
  };

  // One image over the picture: the picture is lit while drop tracking runs.
  ASSERT_TRUE(enter(one, at + QPoint(5, 5)));
  EXPECT_EQ(ThePointerMachine().State(), kPointerDropTracking);
  EXPECT_TRUE(lit());
  EXPECT_EQ(DropHighlight(), picture);
  // Off the picture the light goes out; back over it, it comes on again.
  EXPECT_TRUE(move(one, QPoint(500, 400)));
  EXPECT_FALSE(lit());
  EXPECT_TRUE(move(one, at + QPoint(10, 10)));
  EXPECT_TRUE(lit());
  // Leaving the view puts it out and ends the tracking.
  leave();
  EXPECT_FALSE(lit());
  EXPECT_EQ(ThePointerMachine().State(), kPointerIdle);
  // Two images cannot replace one picture: nothing is lit.
  ASSERT_TRUE(enter(two, at + QPoint(5, 5)));
  EXPECT_FALSE(lit());
  leave();
  // While another pointer interaction runs, a drag is not tracked.
  ThePointerMachine().SetPointerState(kPointerDragging);
  EXPECT_FALSE(enter(one, at + QPoint(5, 5)));
  EXPECT_FALSE(lit());
  // Must go back to idle, or the entry sent by the last drop would be turned away in the same
  // manner.
  ThePointerMachine().SetPointerState(kPointerIdle);
  // A drop puts the light out as it replaces the image (the same image
  // again would change nothing, and is refused).
  QMimeData other;
  // The picture already holds the red image, so blue is needed to make a real change.
  other.setUrls({QUrl::fromLocalFile(blue)});
  ASSERT_TRUE(DropOnView(view, other, at + QPoint(5, 5), &entered));
  EXPECT_FALSE(lit());
  EXPECT_EQ(ThePointerMachine().State(), kPointerIdle);
  EXPECT_EQ(Pictures(sketch).size(), 1u);
}

TEST_F(ClipboardScenario, AltAtTheDropKeepsTheImagesOwnPixelSize) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  Activate(document);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NE(view, nullptr);
  // A picture of 192 dots per inch.
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(qRgb(20, 150, 20));
  // PNG stores resolution per metre: 7559 * 0.0254 is about 192 dots per inch.
  image.setDotsPerMeterX(7559);
  image.setDotsPerMeterY(7559);
  const QString path = work.filePath(QStringLiteral("fine.png"));
  ASSERT_TRUE(image.save(path, "PNG"));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  // The keys go into both events, as a user would hold Alt from entry to drop.
  auto dropWith = [&](Qt::KeyboardModifiers keys, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, keys);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
  };
  ASSERT_TRUE(dropWith(Qt::AltModifier, QPoint(100, 100)));
  // Dropped well away from the first picture; landing on it would replace its image and leave one
  // picture instead of two.
  ASSERT_TRUE(dropWith(Qt::NoModifier, QPoint(400, 300)));
  const std::vector<Picture*> pictures = Pictures(sketch);
  ASSERT_EQ(pictures.size(), 2u);
  // With Alt the 40 file pixels stay 40. Without it, a working resolution of 96 would give 40 * 96
  // / 192 = 20, and the tolerance of 1 covers rounding.
  EXPECT_EQ(pictures[0]->pixelWidth, 40);
  // Without Alt the picture is scaled from its resolution to the working one.
  EXPECT_NEAR(pictures[1]->pixelWidth, 40.0 * AppPreferences().resolution / 192.0, 1.0);
}

TEST_F(ClipboardScenario, InternetShortcutsNameAFileOrNothing) {
  const QString red = PngFile("red.png", 12, 8, qRgb(220, 20, 20));
  const QByteArray good =
      "[InternetShortcut]\r\nURL=" + QUrl::fromLocalFile(red).toEncoded() + "\r\nIconIndex=0\r\n";
  // The address ends at its line break, so the IconIndex line does not become part of it.
  EXPECT_EQ(InternetShortcutUrl(good), QUrl::fromLocalFile(red).toString());
  // A bare line feed after the header gives an empty result, as does text without the header on
  // the next line.
  EXPECT_TRUE(InternetShortcutUrl("[InternetShortcut]\nURL=file:///x.png").isEmpty());
  EXPECT_TRUE(InternetShortcutUrl("URL=file:///x.png").isEmpty());
  // The address may also end with the text itself, with no line break after it.
  EXPECT_EQ(InternetShortcutUrl("[InternetShortcut]\r\nURL=http://example.org/a.png"),
            QStringLiteral("http://example.org/a.png"));

  // The file closes when the local QFile goes out of scope on return, so its contents are on disk
  // before the import reads them.
  const auto write = [this](const QString& name, const QByteArray& bytes) {
    QFile file(work.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  const QString local = write(QStringLiteral("local.url"), good);
  const QString web =
      write(QStringLiteral("web.url"), "[InternetShortcut]\r\nURL=http://example.org/a.png\r\n");
  const QString bad =
      write(QStringLiteral("bad.url"), "URL=" + QUrl::fromLocalFile(red).toEncoded());
  // Pairs each shortcut with the number of pictures it should deliver: 1 for the local image, 0
  // for the web address and for the text without a header.
  for (const auto& [path, expected] :
       std::vector<std::pair<QString, int>>{{local, 1}, {web, 0}, {bad, 0}}) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    int got = 0;
    // Calls the import directly with a counting callback, so no view or document is needed.
    ImportDataObject(
        &mime,
        [&got](PictureEntry picture) {
          ++got;
          // The callback receives the picture and places it nowhere, so it has to release it
          // itself.
          FreePictureEntry(&picture);
          return true;
        },
        true);
    EXPECT_EQ(got, expected) << path.toStdString();
  }
}

TEST_F(ClipboardScenario, SnapshotOfTheViewIsAPngOfItsBuffer) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchView* view = manager->FrameOf(document)->View();
  const QByteArray png = SnapshotViewToPng(view);
  QImage image;
  ASSERT_TRUE(image.loadFromData(png, "PNG"));
  // The snapshot has the size of the view's offscreen buffer, pixel for pixel, with no scaling.
  EXPECT_EQ(image.size(), view->OffscreenBuffer().size());
  // A null view gives an empty array, so callers can test the result instead of the view.
  EXPECT_TRUE(SnapshotViewToPng(nullptr).isEmpty());
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
