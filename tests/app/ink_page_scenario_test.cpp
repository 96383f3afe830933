// Marker ink and page management in the program: a free stroke of the
// marker tool on empty paper becomes a picture when the tool changes, and
// Undo takes it away; Document Options duplicates and renames a page, and
// Cancel takes such changes back.
#include <QListWidget>
#include <QTabWidget>

#include "app/document_options.h"
#include "app/ink_wiring.h"
#include "command_records.h"
#include "constructions/picture.h"
#include "engine/engine_context.h"
#include "engine/sketch.h"
#include "interaction/current_tool.h"
#include "interaction/hit_testing.h"
#include "interaction/marker_ink.h"
#include "interaction/marker_tool.h"
#include "interaction/pointer_tools.h"
#include "interaction/whiteboard_input.h"
#include "render/colors.h"
#include "render/picture_image.h"
#include "render/picture_services.h"
#include "render/render_context.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

using app_testing::kUndoRecord;

constexpr int32_t kDocumentOptionsRecord = 107;

// Every test starts from the sample document opened in the shell, then drives the real view with
// simulated input or runs the options dialog code directly. What the engine holds is checked
// afterwards.
class InkPageScenario : public ShellFixture {
 protected:
  // The shell base is set up first and torn down last, so the marker tool and its wiring are
  // installed and removed while the shell is up.
  void SetUp() override {
    ShellFixture::SetUp();
    InstallPictureImages();
    InstallMarkerTool();
    InstallInkWiring();
  }
  void TearDown() override {
    UninstallMarkerTool();
    UninstallInkWiring();
    ShellFixture::TearDown();
  }
  // Follows the sketch's object list from firstObject through next and keeps the pictures in list
  // order. A sketch without pictures gives an empty vector, which the tests use to show that ink
  // is not yet committed.
  static std::vector<Picture*> Pictures(Sketch* sketch) {
    std::vector<Picture*> out;
    // Object references resolve in the current sketch, so this scope must be in place before the
    // first ObjectAt.
    ScopedCurrentSketch current(sketch);
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (IsPicture(obj)) out.push_back(AsPicture(obj));
    }
    return out;
  }
};

TEST_F(InkPageScenario, AMarkerStrokeOnEmptyPaperBecomesAPictureThatUndoRemoves) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_TRUE(SetCurrentTool(kToolMarker));
  const QPoint from(40, 40);
  {
    ScopedCurrentSketch current(sketch);
    // Checks a precondition on the sample: nothing may lie under the starting point, or the stroke
    // would not begin on empty paper.
    ASSERT_EQ(HitTestSketch(view->ToSketch(from), nullptr, false, nullptr, nullptr), nullptr);
  }
  QTest::mouseMove(view->viewport(), from);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view->viewport(), from + QPoint(20, 6));
  QTest::mouseMove(view->viewport(), from + QPoint(40, 12));
  QTest::mouseMove(view->viewport(), from + QPoint(60, 0));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
  // Releasing the button ends the stroke but leaves the session open, so the ink still waits to be
  // committed.
  ASSERT_TRUE(MarkerSessionOpen());
  ASSERT_EQ(MarkerInkStrokes().size(), 1u);
  // The press and the three moves give four different places. The count is a lower bound because
  // the release may add a point too.
  EXPECT_GE(MarkerInkStrokes()[0].points.size(), 4u);
  // The ink shows before it is committed.
  FrameTick();
  const QImage inked = view->grab().toImage();
  // The offset (30, 9) is halfway between the moves at (20, 6) and (40, 12), so this pixel lies on
  // the middle segment of the stroke.
  EXPECT_NE(QColor(inked.pixel(from + QPoint(30, 9))), QColor(Qt::white));
  EXPECT_TRUE(Pictures(sketch).empty());

  // Another tool ends the session: the ink is one picture at its place.
  ASSERT_TRUE(SetCurrentTool(kToolTranslateArrow));
  EXPECT_FALSE(MarkerSessionOpen());
  std::vector<Picture*> pictures = Pictures(sketch);
  ASSERT_EQ(pictures.size(), 1u);
  Picture* ink = pictures[0];
  EXPECT_EQ(ink->defined, 1);
  const ScreenPoint start = view->ToSketch(from);
  // Corner 0 is on the left side and corner 2 on the right, so together they must span the
  // stroke's 60 units. Adding 60 to a sketch coordinate relies on one sketch unit per view pixel.
  EXPECT_LE(ink->corners[0].x, start.x);
  EXPECT_GE(ink->corners[2].x, start.x + 60);
  // Strictly more than 60, because the ink has a width of its own beyond the distance between the
  // end points.
  EXPECT_GT(ink->pixelWidth, 60);

  // A single Undo must be enough: the whole ink session is one step.
  ASSERT_TRUE(window->RunCommandRecord(kUndoRecord));
  EXPECT_TRUE(Pictures(sketch).empty());
}

TEST_F(InkPageScenario, WhileErasingTheInkAreaIsShownInTheLightHighlight) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_TRUE(SetCurrentTool(kToolMarker));
  const QPoint from(40, 40);
  // A diagonal stroke leaves the corners of its bounding area free of ink, which gives the test a
  // clean place to probe.
  const QPoint to(140, 100);
  QTest::mouseMove(view->viewport(), from);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view->viewport(), to);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
  ASSERT_TRUE(MarkerSessionOpen());
  // A place inside the ink area, away from the ink and from the eraser.
  const QPoint probe(132, 46);
  // At x = 132 the stroke from (40, 40) to (140, 100) has reached y of about 95, some 49 pixels
  // below the probe at y = 46.
  const ScreenPoint inSketch = view->ToSketch(probe);
  const ShortRect area = MarkerInk().inkArea;
  ASSERT_TRUE(inSketch.x > area.left && inSketch.x < area.right && inSketch.y > area.top &&
              inSketch.y < area.bottom);
  FrameTick();
  // Sampled with the ink already on screen but before erasing starts, so the highlight is the only
  // difference at this pixel.
  const QColor before(view->grab().toImage().pixel(probe));

  // Shift makes the press erase instead of draw. It lands near the start of the stroke, far from
  // the probe.
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, from + QPoint(4, 4));
  QTest::mouseMove(view->viewport(), from + QPoint(6, 6));
  ASSERT_EQ(MarkerInk().mode, kInkErasing);
  FrameTick();
  // Grabbed while the button is still down, since the highlight belongs to the erasing in
  // progress.
  const QColor shown(view->grab().toImage().pixel(probe));
  const QColor light = ToQColor(view->Context()->highlightOnBackground);
  // The light highlight at alpha 229 over what was there.
  auto blend = [](int fill, int under) { return (fill * 229 + under * 26) / 255; };
  // The weights 229 and 26 add up to 255. A fill of 200 over white gives (45800 + 6630) / 255 =
  // 205 after integer division. The tolerance of 3 absorbs rounding in the painting.
  EXPECT_NEAR(shown.red(), blend(light.red(), before.red()), 3);
  EXPECT_NEAR(shown.green(), blend(light.green(), before.green()), 3);
  EXPECT_NEAR(shown.blue(), blend(light.blue(), before.blue()), 3);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, from + QPoint(6, 6));
}

TEST_F(InkPageScenario, ClosingTheWindowKeepsUncommittedInkForTheSaveQuestion) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  // The document must start unmodified, or the question on closing would prove nothing about the
  // ink.
  ASSERT_FALSE(document->IsModified());
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_TRUE(SetCurrentTool(kToolMarker));
  const QPoint from(40, 40);
  QTest::mouseMove(view->viewport(), from);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(view->viewport(), from + QPoint(30, 10));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 10));
  ASSERT_TRUE(MarkerSessionOpen());

  // The title-bar close: the ink becomes the picture first, so the document
  // is modified and the user is asked; Cancel keeps everything.
  answer = SaveAnswer::kCancel;
  manager->FrameOf(document)->close();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_FALSE(MarkerSessionOpen());
  // Cancel stops the closing but does not undo the commit: the picture stays and the session stays
  // ended.
  EXPECT_EQ(Pictures(sketch).size(), 1u);
  EXPECT_TRUE(document->IsModified());
}

TEST_F(InkPageScenario, TheFileMenusDocumentOptionsCommitsTheInkAndOpensOnThePages) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_TRUE(SetCurrentTool(kToolMarker));
  QTest::mouseMove(view->viewport(), QPoint(40, 40));
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  QTest::mouseMove(view->viewport(), QPoint(70, 50));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
  ASSERT_TRUE(MarkerSessionOpen());

  int runs = 0;
  // The runner stands in for the user at the dialog and is called during RunCommandRecord below.
  // It returns an int, so it uses EXPECT checks: a GoogleTest ASSERT needs a function returning
  // void.
  SetDocumentOptionsRunner([&](DocumentOptionsDialog& dialog) {
    ++runs;
    // The ink is a picture before the pages can change under it.
    EXPECT_FALSE(MarkerSessionOpen());
    EXPECT_EQ(Pictures(sketch).size(), 1u);
    auto* tabs = dialog.findChild<QTabWidget*>();
    // The null test shares the expression with the index test, so a missing tab widget fails the
    // check instead of crashing.
    EXPECT_TRUE(tabs != nullptr && tabs->currentIndex() == 0);
    EXPECT_TRUE(dialog.DuplicatePage(0));
    return static_cast<int>(QDialog::Accepted);
  });
  // The File menu's Document Options (record 107), as the program wires it.
  InstallDocumentOptionsCommand();
  EXPECT_TRUE(window->RunCommandRecord(kDocumentOptionsRecord));
  // The runner captures locals of this test by reference, so it must be cleared before they go out
  // of scope.
  SetDocumentOptionsRunner({});
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(SketchDocument::PageCount(document->Engine()), 2);
  // The copy holds the picture only because the ink was committed before the page was duplicated.
  EXPECT_EQ(Pictures(PageAt(document->Engine(), 1)->sketch).size(), 1u);
}

TEST_F(InkPageScenario, AFingerOnTheViewDrawsInkAsThePointerDoes) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_TRUE(SetCurrentTool(kToolMarker));
  // Static, so that repeated runs in one process share a single device.
  static QPointingDevice* const touch = QTest::createTouchDevice();
  const QPoint from(40, 40);
  // The temporary touch sequence sends its event when it is destroyed at the end of the statement,
  // so each of these lines is a separate event.
  QTest::touchEvent(view->viewport(), touch).press(0, from);
  // The view took the touch as a whiteboard contact: the first is the pointer.
  EXPECT_NE(WhiteboardPrimaryContact(), 0);
  EXPECT_TRUE(WhiteboardContactsDown());
  QTest::touchEvent(view->viewport(), touch).move(0, from + QPoint(30, 8));
  QTest::touchEvent(view->viewport(), touch).move(0, from + QPoint(60, 0));
  QTest::touchEvent(view->viewport(), touch).release(0, from + QPoint(60, 0));
  ASSERT_TRUE(MarkerSessionOpen());
  ASSERT_EQ(MarkerInkStrokes().size(), 1u);
  EXPECT_GE(MarkerInkStrokes()[0].points.size(), 2u);
  EXPECT_FALSE(WhiteboardContactsDown());
  // With the last finger lifted the primary contact goes back to 0, the value for none.
  EXPECT_EQ(WhiteboardPrimaryContact(), 0);
}

TEST_F(InkPageScenario, APageIsDuplicatedAndRenamedAndCancelTakesItBack) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchDocument* engine = document->Engine();
  const size_t objects = SketchOf(document)->objects.size();

  // The result is 1 here and also for the cancelled run below, so it does not tell OK from Cancel.
  // The pages have to be checked instead.
  ASSERT_EQ(ShowDocumentOptions(true, engine,
                                [](DocumentOptionsDialog& dialog) {
                                  EXPECT_TRUE(dialog.DuplicatePage(0));
                                  EXPECT_EQ(dialog.Pages()->count(), 2);
                                  EXPECT_TRUE(dialog.RenamePage(1, QStringLiteral("副本")));
                                  EXPECT_EQ(dialog.Pages()->item(1)->text(),
                                            QStringLiteral("副本"));
                                  return static_cast<int>(QDialog::Accepted);
                                }),
            1);
  ASSERT_EQ(SketchDocument::PageCount(engine), 2);
  PageRecord* copy = PageAt(engine, 1);
  EXPECT_EQ(copy->sketch->name, u"副本");
  EXPECT_EQ(copy->sketch->objects.size(), objects);
  EXPECT_TRUE(document->IsModified());
  ChildFrame* frame = manager->FrameOf(document);
  ASSERT_EQ(frame->PageTabs()->count(), 2);
  EXPECT_EQ(frame->PageTabs()->tabText(1), QStringLiteral("副本"));

  // Cancel: a move and a deletion are taken back, the current page too.
  ASSERT_EQ(ShowDocumentOptions(true, engine,
                                [](DocumentOptionsDialog& dialog) {
                                  // The move turns original, copy into copy, original, so the
                                  // deletion at index 1 then removes the original.
                                  EXPECT_TRUE(dialog.MovePageBy(1, -1));
                                  EXPECT_TRUE(dialog.DeletePage(1));
                                  return static_cast<int>(QDialog::Rejected);
                                }),
            1);
  ASSERT_EQ(SketchDocument::PageCount(engine), 2);
  // Compares the record's address: Cancel must bring back the same page in its old place, not an
  // equal one.
  EXPECT_EQ(PageAt(engine, 1), copy);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(engine), 0);
  EXPECT_EQ(frame->PageTabs()->tabText(1), QStringLiteral("副本"));
}

TEST_F(InkPageScenario, DeletingAPageAsksThroughTheMessageBoxAndNoPutsItBack) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchDocument* engine = document->Engine();
  // Any status below kStatusFailure counts as success. The second page is made without the dialog,
  // so the runs below only delete.
  ASSERT_LT(DuplicatePage(engine, 0, nullptr), kStatusFailure);
  PageRecord* second = PageAt(engine, 1);
  // Both runs make the same edits, so only the answer to the message box can explain their
  // different outcomes.
  const auto run = [](DocumentOptionsDialog& dialog) {
    EXPECT_TRUE(dialog.DeletePage(1));
    // The page leaves the list at once even when the answer will be No, so the refusal takes
    // effect only after the dialog is accepted.
    EXPECT_EQ(dialog.Pages()->count(), 1);
    return static_cast<int>(QDialog::Accepted);
  };
  shell.boxAnswer = false;
  ASSERT_EQ(ShowDocumentOptions(true, engine, run), 1);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_EQ(
      shell.boxes[0],
      u"您的修改将使当前文档中的一个或多个页面被删除。\n删除的页面无法恢复，您真的想执行修改？");
  ASSERT_EQ(SketchDocument::PageCount(engine), 2);
  // The refused deletion puts back the very same record, and the window still has both tabs.
  EXPECT_EQ(PageAt(engine, 1), second);
  EXPECT_EQ(manager->FrameOf(document)->PageTabs()->count(), 2);

  shell.boxAnswer = true;
  ASSERT_EQ(ShowDocumentOptions(true, engine, run), 1);
  // The list of boxes is not cleared between the runs, so 2 means one question for each.
  EXPECT_EQ(shell.boxes.size(), 2u);
  EXPECT_EQ(SketchDocument::PageCount(engine), 1);
  EXPECT_EQ(manager->FrameOf(document)->PageTabs()->count(), 1);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
