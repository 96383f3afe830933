// Marker ink and page management in the program as main wires it: a free
// stroke of the marker tool on empty paper becomes a picture when the tool
// changes, and Undo takes it away; File ▸ Document Options duplicates and
// renames a page (the name typed into the name field), Cancel takes
// such changes back, and deleting a page asks first.
#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/documents/document_options.h"
#include "command_records.h"
#include "constructions/picture.h"
#include "dialogs/base/control_id.h"
#include "doc_options_steps.h"
#include "document/engine_document.h"
#include "document/page.h"
#include "engine/sketch/sketch.h"
#include "interaction/marker_ink.h"
#include "interaction/marker_tool.h"
#include "interaction/pointer_tools.h"
#include "interaction/whiteboard_input.h"
#include "program_fixture.h"
#include "render/colors.h"
#include "render/render_context.h"

namespace vel {
namespace program_testing {
namespace {

using app_testing::kUndoRecord;

class InkPageScenario : public ProgramFixture {
 protected:
  static std::vector<Picture*> InkPictures(Sketch* sketch) {
    std::vector<Picture*> out;
    for (GObj* obj : Objects(sketch)) {
      if (IsPicture(obj)) out.push_back(AsPicture(obj));
    }
    return out;
  }
  // A stroke of the pointer with the button held over the view's points.
  void InkDraw(const std::vector<QPoint>& points,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* viewport = ActiveView()->viewport();
    QTest::mouseMove(viewport, points.front());
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, points.front());
    for (size_t i = 1; i < points.size(); ++i) QTest::mouseMove(viewport, points[i]);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, points.back());
    Settle();
  }
  SketchDocument* InkEngineDocument() const { return ActiveDocument()->Engine(); }
  QTabBar* InkPageTabs() const { return Documents()->FrameOf(ActiveDocument())->PageTabs(); }

  static void InkClickOk(QWidget* dialog) {
    auto* ok = qobject_cast<QAbstractButton*>(Control(dialog, kControlIdOk));
    ASSERT_NE(ok, nullptr) << "no OK button";
    QTest::mouseClick(ok, Qt::LeftButton);
  }
  static void InkClickCancel(QWidget* dialog) {
    auto* cancel = qobject_cast<QAbstractButton*>(Control(dialog, kControlIdCancel));
    ASSERT_NE(cancel, nullptr) << "no Cancel button";
    QTest::mouseClick(cancel, Qt::LeftButton);
  }
  // The add button's 复制 ▸ the page of this document named `page`.
  static void InkCopyPage(QWidget* window, const QString& page) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(ChooseFromAddMenu(dialog, {QStringLiteral("复制"), page}));
  }
  static QListWidget* InkPageList(QWidget* window) {
    auto* dialog = qobject_cast<DocumentOptionsDialog*>(window);
    EXPECT_NE(dialog, nullptr) << window->metaObject()->className();
    return dialog != nullptr ? dialog->List() : nullptr;
  }
  // A click on the page list's row.
  static void InkPickRow(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // Text as an input method commits it (Chinese is not typed key by key).
  static void InkTypeThroughInputMethod(QWidget* field, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
  }
  // File ▸ 文档选项 with the step run inside the dialog, then the step for
  // the window that follows it, if any.
  bool InkDocumentOptions(ModalStep step, ModalStep then = {}) {
    OnModal(std::move(step));
    if (then) OnModal(std::move(then));
    return Menu({QStringLiteral("文件"), QStringLiteral("文档选项")});
  }
};

TEST_F(InkPageScenario, AMarkerStrokeOnEmptyPaperBecomesAPictureThatUndoRemoves) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  SketchView* view = ActiveView();
  ASSERT_TRUE(ChooseTool(kToolMarker));
  const QPoint from(40, 40);
  InkDraw({from, from + QPoint(20, 6), from + QPoint(40, 12), from + QPoint(60, 0)});
  ASSERT_TRUE(MarkerSessionOpen());
  ASSERT_EQ(MarkerInkStrokes().size(), 1u);
  EXPECT_GE(MarkerInkStrokes()[0].points.size(), 4u);
  // The ink shows before it is committed.
  EXPECT_NE(QColor(ViewImage().pixel(from + QPoint(30, 9))), QColor(Qt::white));
  EXPECT_TRUE(InkPictures(sketch).empty());

  // Another tool ends the session: the ink is one picture at its place.
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  EXPECT_FALSE(MarkerSessionOpen());
  std::vector<Picture*> pictures = InkPictures(sketch);
  ASSERT_EQ(pictures.size(), 1u);
  Picture* ink = pictures[0];
  EXPECT_EQ(ink->defined, 1);
  const ScreenPoint start = view->ToSketch(from);
  EXPECT_LE(ink->corners[0].x, start.x);
  EXPECT_GE(ink->corners[2].x, start.x + 60);
  EXPECT_GT(ink->pixelWidth, 60);

  ASSERT_TRUE(Command(kUndoRecord));
  EXPECT_TRUE(InkPictures(sketch).empty());
}

TEST_F(InkPageScenario, WhileErasingTheInkAreaIsShownInTheLightHighlight) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  SketchView* view = ActiveView();
  ASSERT_TRUE(ChooseTool(kToolMarker));
  const QPoint from(40, 40);
  InkDraw({from, QPoint(140, 100)});
  ASSERT_TRUE(MarkerSessionOpen());
  // A place inside the ink area, away from the ink and from the eraser.
  const QPoint probe(132, 46);
  const ScreenPoint inSketch = view->ToSketch(probe);
  const ShortRect area = MarkerInk().inkArea;
  ASSERT_TRUE(inSketch.x > area.left && inSketch.x < area.right && inSketch.y > area.top &&
              inSketch.y < area.bottom);
  const QColor before(ViewImage().pixel(probe));

  // Shift with the marker erases: the eraser is held down while the view
  // is looked at.
  QWidget* viewport = view->viewport();
  QTest::mouseMove(viewport, from + QPoint(4, 4));
  QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier, from + QPoint(4, 4));
  QTest::mouseMove(viewport, from + QPoint(6, 6));
  Settle();
  ASSERT_EQ(MarkerInk().mode, kInkErasing);
  const QColor shown(ViewImage().pixel(probe));
  const QColor light = ToQColor(view->Context()->highlightOnBackground);
  // The light highlight at alpha 229 over what was there.
  auto blend = [](int fill, int under) { return (fill * 229 + under * 26) / 255; };
  EXPECT_NEAR(shown.red(), blend(light.red(), before.red()), 3);
  EXPECT_NEAR(shown.green(), blend(light.green(), before.green()), 3);
  EXPECT_NEAR(shown.blue(), blend(light.blue(), before.blue()), 3);
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, from + QPoint(6, 6));
  Settle();
}

TEST_F(InkPageScenario, ClosingTheWindowKeepsUncommittedInkForTheSaveQuestion) {
  VelAppDoc* document = Open(SamplePath());
  ASSERT_NE(document, nullptr);
  ASSERT_FALSE(document->IsModified());
  Sketch* sketch = ActiveSketch();
  ASSERT_TRUE(ChooseTool(kToolMarker));
  InkDraw({QPoint(40, 40), QPoint(70, 50)});
  ASSERT_TRUE(MarkerSessionOpen());

  // The title-bar close: the ink becomes the picture first, so the document
  // is modified and the user is asked; Cancel keeps everything.
  int asked = 0;
  OnModal([&](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr) << window->metaObject()->className();
    ++asked;
    EXPECT_FALSE(MarkerSessionOpen());
    ASSERT_NE(box->button(QMessageBox::Cancel), nullptr);
    box->button(QMessageBox::Cancel)->click();
  });
  Documents()->FrameOf(document)->close();
  Settle();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  ASSERT_EQ(ActiveDocument(), document);
  EXPECT_FALSE(MarkerSessionOpen());
  EXPECT_EQ(InkPictures(sketch).size(), 1u);
  EXPECT_TRUE(document->IsModified());
}

TEST_F(InkPageScenario, TheFileMenusDocumentOptionsCommitsTheInkAndOpensOnThePages) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  Sketch* sketch = ActiveSketch();
  ASSERT_TRUE(ChooseTool(kToolMarker));
  InkDraw({QPoint(40, 40), QPoint(70, 50)});
  ASSERT_TRUE(MarkerSessionOpen());

  int runs = 0;
  ASSERT_TRUE(InkDocumentOptions([&](QWidget* window) {
    ++runs;
    // The ink is a picture before the pages can change under it.
    EXPECT_FALSE(MarkerSessionOpen());
    EXPECT_EQ(InkPictures(sketch).size(), 1u);
    ASSERT_NE(DocOptionsOf(window), nullptr);
    EXPECT_TRUE(DocOptionsOf(window)->PagesRadio()->isChecked());
    QListWidget* pages = InkPageList(window);
    ASSERT_NE(pages, nullptr);
    InkPickRow(pages, 0);
    InkCopyPage(window, QStringLiteral("1"));
    EXPECT_EQ(pages->count(), 2);
    InkClickOk(window);
  }));
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(SketchDocument::PageCount(InkEngineDocument()), 2);
  EXPECT_EQ(InkPictures(PageAt(InkEngineDocument(), 1)->sketch).size(), 1u);
}

// A finger on the view: touch events of a simulated touch screen, since
// this machine has none.
TEST_F(InkPageScenario, AFingerOnTheViewDrawsInkAsThePointerDoes) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  QWidget* viewport = ActiveView()->viewport();
  ASSERT_TRUE(ChooseTool(kToolMarker));
  static QPointingDevice* const touch = QTest::createTouchDevice();
  const QPoint from(40, 40);
  QTest::touchEvent(viewport, touch).press(0, from);
  // The view took the touch as a whiteboard contact: the first is the pointer.
  EXPECT_NE(WhiteboardPrimaryContact(), 0);
  EXPECT_TRUE(WhiteboardContactsDown());
  QTest::touchEvent(viewport, touch).move(0, from + QPoint(30, 8));
  QTest::touchEvent(viewport, touch).move(0, from + QPoint(60, 0));
  QTest::touchEvent(viewport, touch).release(0, from + QPoint(60, 0));
  Settle();
  ASSERT_TRUE(MarkerSessionOpen());
  ASSERT_EQ(MarkerInkStrokes().size(), 1u);
  EXPECT_GE(MarkerInkStrokes()[0].points.size(), 2u);
  EXPECT_FALSE(WhiteboardContactsDown());
  EXPECT_EQ(WhiteboardPrimaryContact(), 0);
}

// How the new name leaves the name field: Enter (which is OK), or a
// click on OK.
enum class InkRenameEnd { kEnter, kClickOk };

class InkPageRename : public InkPageScenario, public ::testing::WithParamInterface<InkRenameEnd> {};

TEST_P(InkPageRename, APageIsDuplicatedAndRenamedAndCancelTakesItBack) {
  VelAppDoc* document = Open(SamplePath());
  ASSERT_NE(document, nullptr);
  SketchDocument* engine = InkEngineDocument();
  const size_t objects = ActiveSketch()->objects.size();
  const InkRenameEnd end = GetParam();

  ASSERT_TRUE(InkDocumentOptions([end](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    QListWidget* pages = dialog->List();
    InkPickRow(pages, 0);
    InkCopyPage(window, QStringLiteral("1"));
    ASSERT_EQ(pages->count(), 2);
    // The copy is selected; its name is typed into the name field.
    EXPECT_EQ(pages->currentRow(), 1);
    QLineEdit* name = dialog->NameEdit();
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    InkTypeThroughInputMethod(name, QStringLiteral("副本"));
    if (end == InkRenameEnd::kEnter) {
      QTest::keyClick(name, Qt::Key_Return);
    } else {
      InkClickOk(window);
    }
  }));
  ASSERT_EQ(SketchDocument::PageCount(engine), 2);
  PageRecord* copy = PageAt(engine, 1);
  EXPECT_EQ(copy->sketch->name, u"副本");
  EXPECT_EQ(copy->sketch->objects.size(), objects);
  EXPECT_TRUE(document->IsModified());
  ASSERT_EQ(InkPageTabs()->count(), 2);
  EXPECT_EQ(InkPageTabs()->tabText(1), QStringLiteral("副本"));
  // The page selected in the list is the one shown.
  EXPECT_EQ(SketchDocument::CurrentPageIndex(engine), 1);

  // Cancel: a move and a deletion are taken back, the current page too.
  ASSERT_TRUE(InkDocumentOptions([](QWidget* window) {
    DocumentOptionsDialog* dialog = DocOptionsOf(window);
    ASSERT_NE(dialog, nullptr);
    QListWidget* pages = dialog->List();
    DragDocOptionsRow(pages, 1, pages->visualItemRect(pages->item(0)).center());
    EXPECT_EQ(pages->item(0)->text(), QStringLiteral("副本"));
    InkPickRow(pages, 1);
    QTest::mouseClick(dialog->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(pages->count(), 1);
    InkClickCancel(window);
  }));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  ASSERT_EQ(SketchDocument::PageCount(engine), 2);
  EXPECT_EQ(PageAt(engine, 1), copy);
  EXPECT_EQ(SketchDocument::CurrentPageIndex(engine), 1);
  EXPECT_EQ(InkPageTabs()->tabText(1), QStringLiteral("副本"));
}

INSTANTIATE_TEST_SUITE_P(EnterOrClick, InkPageRename,
                         ::testing::Values(InkRenameEnd::kEnter, InkRenameEnd::kClickOk));

TEST_F(InkPageScenario, DeletingAPageAsksThroughTheMessageBoxAndNoPutsItBack) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  SketchDocument* engine = InkEngineDocument();
  // A second page, duplicated in the dialog.
  ASSERT_TRUE(InkDocumentOptions([](QWidget* window) {
    QListWidget* pages = InkPageList(window);
    ASSERT_NE(pages, nullptr);
    InkPickRow(pages, 0);
    InkCopyPage(window, QStringLiteral("1"));
    InkClickOk(window);
  }));
  ASSERT_EQ(SketchDocument::PageCount(engine), 2);
  PageRecord* second = PageAt(engine, 1);
  const auto deleteSecond = [](QWidget* window) {
    QListWidget* pages = InkPageList(window);
    ASSERT_NE(pages, nullptr);
    InkPickRow(pages, 1);
    QTest::mouseClick(DocOptionsOf(window)->DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(pages->count(), 1);
    InkClickOk(window);
  };
  QStringList asked;
  const auto answer = [&asked](QMessageBox::StandardButton which) {
    return [&asked, which](QWidget* window) {
      auto* box = qobject_cast<QMessageBox*>(window);
      ASSERT_NE(box, nullptr) << window->metaObject()->className();
      asked.push_back(box->text());
      ASSERT_NE(box->button(which), nullptr);
      box->button(which)->click();
    };
  };
  ASSERT_TRUE(InkDocumentOptions(deleteSecond, answer(QMessageBox::No)));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0],
            QStringLiteral("您的修改将使当前文档中的一个或多个页面被删除。\n删除的页面无法恢复，"
                           "您真的想执行修改？"));
  ASSERT_EQ(SketchDocument::PageCount(engine), 2);
  EXPECT_EQ(PageAt(engine, 1), second);
  EXPECT_EQ(InkPageTabs()->count(), 2);

  ASSERT_TRUE(InkDocumentOptions(deleteSecond, answer(QMessageBox::Yes)));
  EXPECT_EQ(asked.size(), 2);
  EXPECT_EQ(SketchDocument::PageCount(engine), 1);
  EXPECT_EQ(InkPageTabs()->count(), 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
