// What a new user meets in the menus of the program as main wires it:
// Undo and Redo after a drag from the Edit menu and by key, items greyed by
// their state, filled item texts, the colour swatches, several documents
// with the Window menu and its keys, and printing.
#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/frame/color_swatches.h"
#include "app/frame/frame_commands.h"
#include "app/frame/main_frame.h"
#include "dialogs/file/print_preview.h"
#include "app/frame/window_menu.h"
#include "commands/command_rows.h"
#include "commands/menu_builder.h"
#include "constructions/point.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_menu.h"
#include "program_fixture.h"
#include "view/view_updates.h"

namespace vel {
namespace program_testing {
namespace {

// Command records of the items the tests use.
constexpr int32_t kMenusSaveRecord = 19;
constexpr int32_t kMenusUndoRecord = 25;
constexpr int32_t kMenusRedoRecord = 26;
constexpr int32_t kMenusSegmentRecord = 3;
constexpr int32_t kMenusMidpointRecord = 1;
constexpr int32_t kMenusLengthRecord = 34;
constexpr int32_t kMenusTranslateRecord = 10;
constexpr int32_t kMenusCloseRecord = 101;
constexpr int32_t kMenusPageSetupRecord = 108;
constexpr int32_t kMenusPrintPreviewRecord = 109;
constexpr int32_t kMenusPrintRecord = 110;
constexpr int32_t kMenusCutRecord = 111;
constexpr int32_t kMenusCopyRecord = 112;
constexpr int32_t kMenusOpenRecord = 16;
constexpr int32_t kMenusNewRecord = 24;
constexpr int32_t kMenusPlotOnPathRecord = 63;

class ShellMenus : public ProgramFixture {
 protected:
  // Every menu opened, as the user opens them (their rows refresh), with
  // Shift held or not.
  void OpenMenus(bool shift = false) {
    QWidget* target = ActiveView() != nullptr ? ActiveView()->viewport() : Frame();
    if (shift) QTest::keyPress(target, Qt::Key_Shift, Qt::ShiftModifier);
    for (QAction* action : Frame()->menuBar()->actions()) {
      if (QMenu* menu = action->menu()) emit menu->aboutToShow();
    }
    if (shift) QTest::keyRelease(target, Qt::Key_Shift, Qt::NoModifier);
  }
  // The menu item of a command record, as the bar shows it.
  QAction* Item(int32_t record) {
    const int32_t row = GetCommandRow(record);
    if (row < 0) return nullptr;
    return ItemWithId(static_cast<uint32_t>(MenuIdOfCommandRow(row)));
  }
  QAction* ItemWithId(uint32_t id) {
    for (QAction* action : Frame()->menuBar()->findChildren<QAction*>()) {
      if (!action->menu() && !action->isSeparator() && action->data().toUInt() == id) {
        return action;
      }
    }
    return nullptr;
  }
  QMenu* TopMenu(const QString& title) {
    for (QAction* action : Frame()->menuBar()->actions()) {
      if (action->menu() != nullptr && action->text() == title) return action->menu();
    }
    return nullptr;
  }
  std::vector<QAction*> AllItems() {
    std::vector<QAction*> out;
    for (QAction* action : Frame()->menuBar()->findChildren<QAction*>()) {
      if (!action->menu() && !action->isSeparator()) out.push_back(action);
    }
    return out;
  }
  // The sample's first vertex and the midpoint of its first side.
  GObj* Vertex() const { return ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free)).at(0); }
  GObj* Midpoint() const {
    return ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint)).at(0);
  }
  // Drags the vertex by (dx, dy) view pixels with the mouse.
  void DragBy(GObj* vertex, int dx, int dy) {
    Click(QPoint(5, 5));
    const QPoint from = ClientOf(vertex);
    Drag(from, from + QPoint(dx, dy));
  }
  static double X(GObj* p) { return AsPoint(p)->x; }
  static double Y(GObj* p) { return AsPoint(p)->y; }

  static QString UndoText(Sketch* sketch, int32_t which, const char16_t* templateText) {
    char16_t text[kUndoMenuTextLimit + 1] = {};
    GetUndoMenuText(sketch, text, kUndoMenuTextLimit + 1, which, templateText);
    return QString::fromUtf16(text);
  }
};

TEST_F(ShellMenus, UndoAndRedoAfterADragFromTheMenuAndByKey) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* vertex = Vertex();
  GObj* midpoint = Midpoint();
  OpenMenus();
  QAction* undo = Item(kMenusUndoRecord);
  QAction* redo = Item(kMenusRedoRecord);
  ASSERT_NE(undo, nullptr);
  ASSERT_NE(redo, nullptr);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(undo->text(), QStringLiteral("撤消(&U)\tCtrl+Z"));
  EXPECT_FALSE(redo->isEnabled());

  DragBy(vertex, 40, 20);
  ASSERT_EQ(X(vertex), 520.0);
  OpenMenus();
  ASSERT_TRUE(undo->isEnabled());
  // The item names the step to undo, filled as the history describes it.
  const QString named = UndoText(ActiveSketch(), kUndoMenuItem, u"撤消^A^B^C(&U)");
  EXPECT_EQ(undo->text(), named + QStringLiteral("\tCtrl+Z"));
  EXPECT_FALSE(undo->text().contains(u'^'));
  // A drag is a move ("平移") of what was dragged.
  EXPECT_TRUE(named.startsWith(QStringLiteral("撤消平移"))) << named.toStdString();

  undo->trigger();
  Settle();
  EXPECT_EQ(X(vertex), 480.0);
  EXPECT_EQ(Y(vertex), 390.0);
  EXPECT_NEAR(X(midpoint), 630.0, 1e-9);
  OpenMenus();
  EXPECT_FALSE(undo->isEnabled());
  ASSERT_TRUE(redo->isEnabled());
  EXPECT_TRUE(redo->text().startsWith(QStringLiteral("重做")));
  EXPECT_FALSE(redo->text().contains(u'^'));

  // Ctrl+R redoes, Ctrl+Z undoes again, on the sketch's own window.
  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(X(vertex), 520.0);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(X(vertex), 480.0);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(ShellMenus, UndoAllAndRedoAllWithShift) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  GObj* vertex = Vertex();
  DragBy(vertex, 20, 0);
  DragBy(vertex, 20, 0);
  DragBy(vertex, 20, 0);
  ASSERT_EQ(X(vertex), 540.0);

  OpenMenus(true);  // the menu opens with Shift held
  QAction* undo = Item(kMenusUndoRecord);
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo->text(), QStringLiteral("撤消所有(&U)\tCtrl+Z"));
  undo->trigger();
  Settle();
  EXPECT_EQ(X(vertex), 480.0);

  OpenMenus(true);
  QAction* redo = Item(kMenusRedoRecord);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(redo->text(), QStringLiteral("重做所有(&R)\tCtrl+R"));
  redo->trigger();
  Settle();
  EXPECT_EQ(X(vertex), 540.0);

  // Without Shift the items name single steps again.
  OpenMenus();
  EXPECT_TRUE(undo->text().startsWith(QStringLiteral("撤消")));
  EXPECT_FALSE(undo->text().startsWith(QStringLiteral("撤消所有")));
  undo->trigger();
  Settle();
  EXPECT_EQ(X(vertex), 520.0);
}

TEST_F(ShellMenus, ItemsAreGreyedByTheirState) {
  // No document: only what needs none is offered.
  OpenMenus();
  struct Case {
    int32_t record;
    bool enabled;
  };
  const Case empty[] = {
      {kMenusOpenRecord, true},       {kMenusNewRecord, true},       {kQuitRecord, true},
      {kMenusSaveRecord, false},      {kMenusCloseRecord, false},    {kMenusPrintRecord, false},
      {kMenusPageSetupRecord, false}, {kMenusUndoRecord, false},     {kMenusCutRecord, false},
      {kMenusCopyRecord, false},      {kMenusMidpointRecord, false}, {kMenusLengthRecord, false},
      {kMenusTranslateRecord, false}};
  for (const Case& c : empty) {
    QAction* item = Item(c.record);
    ASSERT_NE(item, nullptr) << c.record;
    EXPECT_EQ(item->isEnabled(), c.enabled) << "record " << c.record << " without a document";
  }
  // About needs no document.
  QAction* about = ItemWithId(kAboutCommandId);
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isEnabled());

  ASSERT_NE(Open(SamplePath()), nullptr);
  OpenMenus();
  const Case open[] = {{kMenusPrintRecord, true},        {kMenusPageSetupRecord, true},
                       {kMenusPrintPreviewRecord, true}, {kMenusCloseRecord, true},
                       {kMenusSaveRecord, false},        {kMenusUndoRecord, false},
                       {kMenusMidpointRecord, false},    {kMenusTranslateRecord, false}};
  for (const Case& c : open) {
    QAction* item = Item(c.record);
    ASSERT_NE(item, nullptr) << c.record;
    EXPECT_EQ(item->isEnabled(), c.enabled) << "record " << c.record << " with a document";
  }

  // Two midpoints selected: the segment item is offered and joins them.
  const std::vector<GObj*> midpoints =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  Click(QPoint(5, 5));
  Click(ClientOf(midpoints[0]));
  Click(ClientOf(midpoints[1]), Qt::ShiftModifier);
  OpenMenus();
  ASSERT_TRUE(Item(kMenusSegmentRecord)->isEnabled());
  const size_t objectCount = Objects(ActiveSketch()).size();
  Item(kMenusSegmentRecord)->trigger();
  Settle();
  EXPECT_EQ(Objects(ActiveSketch()).size(), objectCount + 1);

  // Closed again, the change not saved: printing greys out.
  OnModal([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr) << w->metaObject()->className();
    QAbstractButton* no = box->button(QMessageBox::No);
    ASSERT_NE(no, nullptr);
    no->click();
  });
  ASSERT_TRUE(Command(kMenusCloseRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ActiveDocument(), nullptr);
  OpenMenus();
  EXPECT_FALSE(Item(kMenusPrintRecord)->isEnabled());
}

TEST_F(ShellMenus, ItemTextsAreFilledAndColoursAreDrawn) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  OpenMenus();
  for (QAction* action : AllItems()) {
    EXPECT_FALSE(action->text().contains(u'^')) << action->text().toStdString();
  }
  QAction* plot = Item(kMenusPlotOnPathRecord);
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
  VelAppDoc* first = Open(SamplePath());
  ASSERT_NE(first, nullptr);
  VelAppDoc* second = Open(SamplePath("labelled_triangle.vel"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  QMdiArea* area = Frame()->MdiArea();
  ChildFrame* firstFrame = Documents()->FrameOf(first);
  ChildFrame* secondFrame = Documents()->FrameOf(second);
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
  Settle();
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
  Key(Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(area->currentSubWindow(), secondFrame);
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(area->currentSubWindow(), firstFrame);

  // Ctrl+W is File > Close: the active document goes.
  Key(Qt::Key_W, Qt::ControlModifier);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(Documents()->Documents().size(), 1u);
  EXPECT_EQ(Documents()->Documents().front(), second);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(ShellMenus, CascadeTileAndArrangeRunFromTheWindowMenu) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_NE(Open(SamplePath("labelled_triangle.vel")), nullptr);
  QMdiArea* area = Frame()->MdiArea();
  const QStringList windowMenu = {QString::fromStdU16String(kWindowMenuTitle)
                                      .remove(QRegularExpression(QStringLiteral("\\(&.\\)")))};
  ASSERT_TRUE(Menu(windowMenu + QStringList{QStringLiteral("平铺")}));
  const QList<QMdiSubWindow*> windows = area->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  EXPECT_FALSE(windows[0]->isMaximized());
  EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
  ASSERT_TRUE(Menu(windowMenu + QStringList{QStringLiteral("层叠")}));
  EXPECT_NE(windows[0]->pos(), windows[1]->pos());
  windows[0]->showMinimized();
  windows[1]->showMinimized();
  Settle();
  ASSERT_TRUE(Menu(windowMenu + QStringList{QStringLiteral("排列图标")}));
  // The icons line up along the bottom without overlapping.
  EXPECT_EQ(windows[0]->geometry().bottom(), area->viewport()->rect().bottom());
  EXPECT_EQ(windows[1]->geometry().bottom(), area->viewport()->rect().bottom());
  EXPECT_FALSE(windows[0]->geometry().intersects(windows[1]->geometry()));
}

TEST_F(ShellMenus, ScrollBarsFitTheDrawingAndMoveWithTheView) {
  // A main window lower than the drawing (its vertices lie at y 390 and
  // 420 and below), the document opened maximised in it and left alone:
  // the bars learn the drawing's extent only from its first paint.
  Frame()->resize(1200, 360);
  Settle();
  ASSERT_NE(Open(SamplePath()), nullptr);
  SketchView* view = ActiveView();
  ASSERT_NE(view, nullptr);
  Settle();
  ASSERT_LT(view->viewport()->height(), 380);
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return bar->maximum() > bar->minimum(); }, 4 * kScrollRangeDelayMs))
      << bar->minimum() << ".." << bar->maximum();
  EXPECT_GE(bar->maximum() + view->viewport()->height(), 420);
  EXPECT_EQ(bar->pageStep(), view->viewport()->height());

  GObj* vertex = Vertex();
  const auto shownY = [&] { return ClientOf(vertex).y(); };
  // Moving the thumb down moves the drawing up by as much, and back.
  const int before = shownY();
  const int start = bar->value();
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  Settle();
  const int moved = bar->value() - start;
  ASSERT_GT(moved, 0);
  EXPECT_EQ(shownY(), before - moved);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  Settle();
  EXPECT_EQ(shownY(), before - (bar->value() - start));
  // The wheel turned toward the user scrolls down: the thumb goes down too.
  const int wheelStart = bar->value();
  QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view->viewport(), &wheel);
  Settle();
  EXPECT_GT(bar->value(), wheelStart);
  EXPECT_EQ(shownY(), before - (bar->value() - start));
}

TEST_F(ShellMenus, PrintPageSetupAndPreviewRunOnTheActiveView) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  // Page setup: the user picks landscape.
  OnModal([](QWidget* w) {
    auto* dialog = qobject_cast<QPageSetupDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    auto* landscape = dialog->findChild<QRadioButton*>(QStringLiteral("landscape"));
    ASSERT_NE(landscape, nullptr);
    landscape->click();
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  ASSERT_TRUE(Command(kMenusPageSetupRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(Frame()->Printer()->pageLayout().orientation(), QPageLayout::Landscape);

  const QString pdf = work.filePath(QStringLiteral("printed.pdf"));
  const std::optional<PrintedFile> printed = PrintToPdf(pdf);
  ASSERT_TRUE(printed.has_value());
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_GT(bytes.size(), 1000);
  // The page setup stayed with the job.
  EXPECT_EQ(printed->layout.orientation(), QPageLayout::Landscape);

  // A cancelled dialog prints nothing.
  file.close();
  QFile::remove(pdf);
  OnModal([](QWidget* w) {
    auto* dialog = qobject_cast<QDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    dialog->reject();
  });
  ASSERT_TRUE(Command(kMenusPrintRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_FALSE(QFile::exists(pdf));

  // The preview draws the job's pages.
  int pages = -1;
  OnModal([&pages](QWidget* w) {
    auto* dialog = qobject_cast<PrintPreview*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    auto* preview = dialog->Pages();
    ASSERT_NE(preview, nullptr);
    preview->updatePreview();
    pages = preview->pageCount();
    dialog->reject();
  });
  ASSERT_TRUE(Command(kMenusPrintPreviewRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_GE(pages, 1);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
