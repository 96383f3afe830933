// What a new user meets in the menus, on the offscreen platform: Undo and
// Redo after a drag from the Edit menu and by key, items greyed by their
// state or for want of an action, filled item texts, the colour swatches,
// several documents with the Window menu and its keys, and printing.
#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QScrollBar>
#include <QToolBar>
#include <QWheelEvent>

#include "app/color_swatches.h"
#include "app/window_menu.h"
#include "commands/menu_builder.h"
#include "engine/selection.h"
#include "engine/undo_menu.h"
#include "engine/undo_timed.h"
#include "shell_fixture.h"
#include "view/view_updates.h"

namespace vel {
namespace shell_testing {
namespace {

// Command records of the items the tests use.
constexpr int32_t kSaveRecord = 19;
constexpr int32_t kUndoRecord = 25;
constexpr int32_t kRedoRecordNumber = 26;
constexpr int32_t kSegmentRecord = 3;
constexpr int32_t kMidpointRecord = 1;
constexpr int32_t kLengthRecord = 34;
constexpr int32_t kTranslateRecord = 10;
constexpr int32_t kCloseRecord = 101;
constexpr int32_t kPageSetupRecord = 108;
constexpr int32_t kPrintPreviewRecord = 109;
constexpr int32_t kPrintRecord = 110;
constexpr int32_t kCutRecord = 111;
constexpr int32_t kCopyRecord = 112;
constexpr int32_t kOpenRecord = 16;
constexpr int32_t kNewRecord = 24;
constexpr int32_t kPlotOnPathRecord = 63;

void NoWait(TimeValue) {}

class ShellMenus : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    SetUndoDeadlineWaitForTesting(&NoWait);
  }
  void TearDown() override {
    SetUndoDeadlineWaitForTesting(nullptr);
    SetCommandAlternateMode(0);
    ShellFixture::TearDown();
  }

  // The menu item of a command record, as the bar shows it.
  QAction* Item(int32_t record) {
    const int32_t row = GetCommandRow(record);
    if (row < 0) return nullptr;
    return ItemWithId(static_cast<uint32_t>(MenuIdOfCommandRow(row)));
  }
  QAction* ItemWithId(uint32_t id) {
    for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
      if (!action->menu() && !action->isSeparator() && action->data().toUInt() == id) {
        return action;
      }
    }
    return nullptr;
  }
  QMenu* TopMenu(const QString& title) {
    for (QAction* action : window->menuBar()->actions()) {
      if (action->menu() != nullptr && action->text() == title) return action->menu();
    }
    return nullptr;
  }
  // What opening a menu does before it shows.
  void OpenMenus() { window->OnInitMenu(false); }

  std::vector<QAction*> AllItems() {
    std::vector<QAction*> out;
    for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
      if (!action->menu() && !action->isSeparator()) out.push_back(action);
    }
    return out;
  }

  static QString UndoText(int32_t which, const char16_t* templateText) {
    char16_t text[kUndoMenuTextLimit + 1] = {};
    GetUndoMenuText(text, kUndoMenuTextLimit + 1, which, templateText);
    return QString::fromUtf16(text);
  }
};

TEST_F(ShellMenus, UndoAndRedoAfterADragFromTheMenuAndByKey) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(document), &vertex, &midpoint));
  OpenMenus();
  QAction* undo = Item(kUndoRecord);
  QAction* redo = Item(kRedoRecordNumber);
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->text(), QStringLiteral("撤消(&U)\tCtrl+Z"));
  EXPECT_FALSE(redo->isEnabled());

  ASSERT_NO_FATAL_FAILURE(DragBy(manager->FrameOf(document)->View(), vertex, 40, 20));
  ASSERT_EQ(At(vertex).x, 520.0);
  OpenMenus();
  ASSERT_TRUE(undo->isEnabled());
  // The item names the step to undo, filled as the history describes it.
  Sketch* previous = nullptr;
  SetCurrentSketch(SketchOf(document), &previous);
  const QString named = UndoText(kUndoMenuItem, u"撤消^A^B^C(&U)");
  SetCurrentSketch(previous, nullptr);
  EXPECT_EQ(undo->text(), named + QStringLiteral("\tCtrl+Z"));
  EXPECT_FALSE(undo->text().contains(u'^'));
  // A drag is a move ("平移") of what was dragged.
  EXPECT_TRUE(named.startsWith(QStringLiteral("撤消平移"))) << named.toStdString();

  undo->trigger();
  EXPECT_EQ(At(vertex).x, 480.0);
  EXPECT_EQ(At(vertex).y, 390.0);
  EXPECT_NEAR(At(midpoint).x, 630.0, 1e-9);
  OpenMenus();
  EXPECT_FALSE(undo->isEnabled());
  ASSERT_TRUE(redo->isEnabled());
  EXPECT_TRUE(redo->text().startsWith(QStringLiteral("重做")));
  EXPECT_FALSE(redo->text().contains(u'^'));

  // Ctrl+R redoes, Ctrl+Z undoes again, on the sketch's own window.
  SketchView* view = manager->FrameOf(document)->View();
  QTest::keyClick(view->viewport(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(At(vertex).x, 520.0);
  QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(At(vertex).x, 480.0);
  EXPECT_EQ(window->beeps, 0);
}

TEST_F(ShellMenus, UndoAllAndRedoAllWithShift) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(document), &vertex, &midpoint));
  SketchView* view = manager->FrameOf(document)->View();
  ASSERT_NO_FATAL_FAILURE(DragBy(view, vertex, 20, 0));
  ASSERT_NO_FATAL_FAILURE(DragBy(view, vertex, 20, 0));
  ASSERT_NO_FATAL_FAILURE(DragBy(view, vertex, 20, 0));
  ASSERT_EQ(At(vertex).x, 540.0);

  window->OnInitMenu(true);  // the menu opens with Shift held
  QAction* undo = Item(kUndoRecord);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->text(), QStringLiteral("撤消所有(&U)\tCtrl+Z"));
  undo->trigger();
  EXPECT_EQ(At(vertex).x, 480.0);

  window->OnInitMenu(true);
  QAction* redo = Item(kRedoRecordNumber);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->text(), QStringLiteral("重做所有(&R)\tCtrl+R"));
  redo->trigger();
  EXPECT_EQ(At(vertex).x, 540.0);

  // Without Shift the items name single steps again.
  OpenMenus();
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("撤消")));
  EXPECT_FALSE(undo->text().startsWith(QStringLiteral("撤消所有")));
  undo->trigger();
  EXPECT_EQ(At(vertex).x, 520.0);
}

TEST_F(ShellMenus, ItemsAreGreyedByTheirStateOrForWantOfAnAction) {
  // No document: only what needs none is offered.
  OpenMenus();
  struct Case {
    int32_t record;
    bool enabled;
  };
  const Case empty[] = {{kOpenRecord, true},       {kNewRecord, true},       {kQuitRecord, true},
                        {kSaveRecord, false},      {kCloseRecord, false},    {kPrintRecord, false},
                        {kPageSetupRecord, false}, {kUndoRecord, false},     {kCutRecord, false},
                        {kCopyRecord, false},      {kMidpointRecord, false}, {kLengthRecord, false},
                        {kTranslateRecord, false}};
  for (const Case& c : empty) {
    QAction* item = Item(c.record);
    ASSERT_NE(item, nullptr) << c.record;
    EXPECT_EQ(item->isEnabled(), c.enabled) << "record " << c.record << " without a document";
  }
  // There is no About window yet.
  QAction* about = ItemWithId(kAboutCommandId);
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(about->isEnabled());
  // A bar button of the Print command follows the same state as the item.
  auto* button = new QAction(QStringLiteral("print"), window->ToolboxBar());
  button->setData(
      QVariant::fromValue(static_cast<uint32_t>(MenuIdOfCommandRow(GetCommandRow(kPrintRecord)))));
  window->ToolboxBar()->addAction(button);
  const QPointer<QAction> shownBefore = Item(kPrintRecord);
  window->RebuildMenuBar();
  // The menus shown before are gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shownBefore.isNull());

  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  OpenMenus();
  const Case open[] = {{kPrintRecord, true},        {kPageSetupRecord, true},
                       {kPrintPreviewRecord, true}, {kCloseRecord, true},
                       {kSaveRecord, false},        {kUndoRecord, false},
                       {kMidpointRecord, false},    {kTranslateRecord, false}};
  for (const Case& c : open) {
    QAction* item = Item(c.record);
    ASSERT_NE(item, nullptr) << c.record;
    EXPECT_EQ(item->isEnabled(), c.enabled) << "record " << c.record << " with a document";
  }
  EXPECT_TRUE(button->isEnabled());

  // Two points selected: the segment command's state is enabled, but no
  // construction action exists yet, so the item stays greyed.
  Sketch* sketch = SketchOf(document);
  const TriangleObjects objects = Objects(sketch);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  SelectObject(objects.vertices[0]);
  SelectObject(objects.vertices[1]);
  SetCurrentSketch(previous, nullptr);
  OpenMenus();
  const int32_t segmentRow = GetCommandRow(kSegmentRecord);
  ASSERT_GE(segmentRow, 0);
  EXPECT_NE(GetCommandRowState(segmentRow)->enabled, 0);
  EXPECT_FALSE(Item(kSegmentRecord)->isEnabled());
  // Choosing it anyway does nothing and changes nothing.
  const size_t objectCount = sketch->objects.size();
  EXPECT_TRUE(window->OnCommand(static_cast<uint32_t>(MenuIdOfCommandRow(segmentRow)),
                                CommandSource::kMenu));
  EXPECT_EQ(sketch->objects.size(), objectCount);
  SetCurrentSketch(sketch, &previous);
  ClearSelection();
  SetCurrentSketch(previous, nullptr);

  // Closed again: printing greys out on the bar too.
  ASSERT_TRUE(manager->CloseAllDocuments());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  OpenMenus();
  EXPECT_FALSE(Item(kPrintRecord)->isEnabled());
  EXPECT_FALSE(button->isEnabled());
}

TEST_F(ShellMenus, ItemTextsAreFilledAndColoursAreDrawn) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  OpenMenus();
  for (QAction* action : AllItems()) {
    EXPECT_FALSE(action->text().contains(u'^')) << action->text().toStdString();
  }
  QAction* plot = Item(kPlotOnPathRecord);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(plot->text(), QStringLiteral("在轴上绘制点(&V)…"));

  // The 16 swatches each show their colour.
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    QAction* swatch = ItemWithId(kFirstColorSwatchId + static_cast<uint32_t>(i));
    ASSERT_NE(swatch, nullptr) << i;
    ASSERT_FALSE(swatch->icon().isNull()) << i;
    const QImage image = swatch->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(image.pixelColor(8, 8).rgb(), SwatchColor(i).rgb()) << i;
  }
}

TEST_F(ShellMenus, ANewDocumentComesToTheFrontAndTheWindowMenuListsAndSwitches) {
  VelAppDoc* first = manager->OpenDocumentFile(SamplePath());
  ASSERT_NE(first, nullptr);
  VelAppDoc* second = manager->OpenDocumentFile(SamplePath());
  ASSERT_NE(second, nullptr);
  QCoreApplication::processEvents();
  ChildFrame* firstFrame = manager->FrameOf(first);
  ChildFrame* secondFrame = manager->FrameOf(second);
  EXPECT_EQ(area->currentSubWindow(), secondFrame);
  EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), secondFrame);
  EXPECT_TRUE(secondFrame->isMaximized());

  QMenu* windows = TopMenu(QString::fromStdU16String(kWindowMenuTitle));
  ASSERT_NE(windows, nullptr);
  emit windows->aboutToShow();
  QStringList texts;
  QAction* firstEntry = nullptr;
  for (QAction* action : windows->actions()) {
    if (action->isSeparator()) continue;
    texts << action->text();
    if (action->data().toUInt() == kFirstDocumentWindowId) firstEntry = action;
  }
  ASSERT_EQ(texts.size(), 5) << texts.join(u'|').toStdString();
  EXPECT_EQ(texts[0], QStringLiteral("层叠(&C)"));
  EXPECT_EQ(texts[1], QStringLiteral("平铺(&T)"));
  EXPECT_EQ(texts[2], QStringLiteral("排列图标(&A)"));
  EXPECT_EQ(texts[3], DocumentWindowEntryText(0, firstFrame->windowTitle()));
  EXPECT_EQ(texts[4], DocumentWindowEntryText(1, secondFrame->windowTitle()));
  EXPECT_TRUE(texts[3].startsWith(QStringLiteral("&1 ")));
  ASSERT_NE(firstEntry, nullptr);
  EXPECT_FALSE(firstEntry->isChecked());
  firstEntry->trigger();
  EXPECT_EQ(area->currentSubWindow(), firstFrame);
  // Opening again lists the same two, the active one checked.
  emit windows->aboutToShow();
  int entries = 0;
  for (QAction* action : windows->actions()) {
    if (action->data().toUInt() == kFirstDocumentWindowId) {
      EXPECT_TRUE(action->isChecked());
    }
    if (action->data().toUInt() >= kFirstDocumentWindowId) ++entries;
  }
  EXPECT_EQ(entries, 2);

  // The window's own menu speaks the program's language and takes no keys
  // from the frame's commands.
  QStringList systemTexts;
  for (QAction* action : firstFrame->systemMenu()->actions()) {
    EXPECT_TRUE(action->shortcuts().isEmpty()) << action->text().toStdString();
    if (!action->isSeparator()) systemTexts << action->text();
  }
  EXPECT_TRUE(systemTexts.contains(QStringLiteral("还原(&R)")));
  EXPECT_TRUE(systemTexts.contains(QStringLiteral("关闭(&C)\tCtrl+F4")));

  // The keys move between the windows.
  SketchView* view = firstFrame->View();
  QTest::keyClick(view->viewport(), Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(area->currentSubWindow(), secondFrame);
  QTest::keyClick(secondFrame->View()->viewport(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(area->currentSubWindow(), firstFrame);

  // Ctrl+W is File > Close: the active document goes.
  QTest::keyClick(view->viewport(), Qt::Key_W, Qt::ControlModifier);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(manager->Documents().size(), 1u);
  EXPECT_EQ(manager->Documents().front(), second);
  EXPECT_EQ(window->beeps, 0);
}

TEST_F(ShellMenus, CascadeTileAndArrangeRunFromTheWindowMenu) {
  ASSERT_NE(manager->OpenDocumentFile(SamplePath()), nullptr);
  ASSERT_NE(manager->OpenDocumentFile(SamplePath()), nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window->OnCommand(kWindowTileId, CommandSource::kMenu));
  const QList<QMdiSubWindow*> windows = area->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_FALSE(windows[0]->isMaximized());
  EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
  EXPECT_TRUE(window->OnCommand(kWindowCascadeId, CommandSource::kMenu));
  EXPECT_NE(windows[0]->pos(), windows[1]->pos());
  windows[0]->showMinimized();
  windows[1]->showMinimized();
  EXPECT_TRUE(window->OnCommand(kWindowArrangeId, CommandSource::kMenu));
  // The icons line up along the bottom without overlapping.
  EXPECT_EQ(windows[0]->geometry().bottom(), area->viewport()->rect().bottom());
  EXPECT_EQ(windows[1]->geometry().bottom(), area->viewport()->rect().bottom());
  EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
}

TEST_F(ShellMenus, ScrollBarsFitTheDrawingAndMoveWithTheView) {
  // A main window lower than the drawing (its vertices lie at y 390 and
  // 420 and below), the document opened maximised in it and left alone:
  // the bars learn the drawing's extent only from its first paint.
  window->resize(1200, 360);
  QCoreApplication::processEvents();
  VelAppDoc* document = manager->OpenDocumentFile(SamplePath());
  ASSERT_NE(document, nullptr);
  ChildFrame* frame = manager->FrameOf(document);
  SketchView* view = frame->View();
  ASSERT_NE(view, nullptr);
  QCoreApplication::processEvents();
  FrameTick();
  ASSERT_LT(view->viewport()->height(), 380);
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return bar->maximum() > bar->minimum(); }, 4 * kScrollRangeDelayMs))
      << bar->minimum() << ".." << bar->maximum();
  EXPECT_GE(bar->maximum() + view->viewport()->height(), 420);
  EXPECT_EQ(bar->pageStep(), view->viewport()->height());

  GObj* vertex = nullptr;
  GObj* midpoint = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindVertexAndMidpoint(SketchOf(document), &vertex, &midpoint));
  const auto shownY = [&] {
    return view
        ->ToClient(
            ScreenPoint{static_cast<int16_t>(At(vertex).x), static_cast<int16_t>(At(vertex).y)})
        .y();
  };
  // Moving the thumb down moves the drawing up by as much, and back.
  const int before = shownY();
  const int start = bar->value();
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  const int moved = bar->value() - start;
  ASSERT_GT(moved, 0);
  EXPECT_EQ(shownY(), before - moved);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(shownY(), before - (bar->value() - start));
  // The wheel turned toward the user scrolls down: the thumb goes down too.
  const int wheelStart = bar->value();
  QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view->viewport(), &wheel);
  EXPECT_GT(bar->value(), wheelStart);
  EXPECT_EQ(shownY(), before - (bar->value() - start));
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ShellMenus, PrintPageSetupAndPreviewRunOnTheActiveView) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  OpenMenus();
  const QString pdf = work.filePath(QStringLiteral("printed.pdf"));
  int asked = 0;
  window->printDialog = [&](QPrinter* printer) {
    ++asked;
    // What the user picks in the dialog: a PDF file.
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return true;
  };
  window->pageSetupDialog = [](QPrinter* printer) {
    printer->setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  QAction* setup = Item(kPageSetupRecord);
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(setup->isEnabled());
  setup->trigger();
  EXPECT_EQ(window->Printer()->pageLayout().orientation(), QPageLayout::Landscape);

  QAction* print = Item(kPrintRecord);
  ASSERT_NE(print, nullptr);
  ASSERT_TRUE(print->isEnabled());
  print->trigger();
  EXPECT_EQ(asked, 1);
  const QByteArray bytes = ReadFile(pdf);
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_GT(bytes.size(), 1000);
  // The page setup stayed with the job.
  EXPECT_EQ(window->Printer()->pageLayout().orientation(), QPageLayout::Landscape);

  // A cancelled dialog prints nothing.
  QFile::remove(pdf);
  window->printDialog = [](QPrinter*) { return false; };
  print->trigger();
  EXPECT_FALSE(QFile::exists(pdf));

  // The preview draws the same job on the preview's printer.
  const QString previewed = work.filePath(QStringLiteral("preview.pdf"));
  window->printPreview = [&](QPrinter*, const std::function<void(QPrinter*)>& paint) {
    QPrinter target(QPrinter::HighResolution);
    target.setOutputFormat(QPrinter::PdfFormat);
    target.setOutputFileName(previewed);
    paint(&target);
  };
  QAction* preview = Item(kPrintPreviewRecord);
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->isEnabled());
  preview->trigger();
  EXPECT_TRUE(ReadFile(previewed).startsWith("%PDF"));
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
