// What a new user meets in the program as main wires it: page tabs that
// keep switching pages, documents opened to the front and windows that
// stay maximised when another closes, a segment made by two clicks on two
// points or by a drag from one to the other, and a closed locus drawn closed where its driver
// wraps.
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <cmath>

#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/documents/document_options.h"
#include "app/documents/page_tab_strip.h"
#include "app/frame/main_frame.h"
#include "constructions/class_access.h"
#include "constructions/locus.h"
#include "constructions/point.h"
#include "doc_options_steps.h"
#include "document/engine_document.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"

namespace vel {
namespace program_testing {
namespace {

// File ▸ 打开's command record.
constexpr int32_t kFileOpenRecord = 16;

class FirstUse : public ProgramFixture {
 protected:
  ChildFrame* FrameOf(VelAppDoc* document) const { return Documents()->FrameOf(document); }
  QMdiArea* Area() const { return Frame()->MdiArea(); }
  // The window drawn over all the others.
  QMdiSubWindow* Topmost() const {
    const QList<QMdiSubWindow*> stack = Area()->subWindowList(QMdiArea::StackingOrder);
    return stack.isEmpty() ? nullptr : stack.last();
  }
  // File ▸ 文档选项, 增加页 ▸ 复制 ▸ the first page, then OK.
  void DuplicatePage() {
    OnModal([](QWidget* window) {
      auto* dialog = qobject_cast<DocumentOptionsDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      EXPECT_TRUE(ChooseFromAddMenu(dialog, {QStringLiteral("复制"), QStringLiteral("1")}));
      dialog->accept();
    });
    ASSERT_TRUE(Menu({"文件", "文档选项"}));
    ASSERT_EQ(PendingModalSteps(), 0u);
  }
  static int32_t CurrentPage(VelAppDoc* document) {
    return SketchDocument::CurrentPageIndex(document->Engine());
  }
};

// --- page tabs ---

TEST_F(FirstUse, PageTabsSwitchBackAndForthAndKeepTheirWidth) {
  VelAppDoc* document = NewSketch();
  ASSERT_NE(document, nullptr);
  ASSERT_NO_FATAL_FAILURE(DuplicatePage());
  ASSERT_EQ(SketchDocument::PageCount(document->Engine()), 2);
  QTabBar* tabs = FrameOf(document)->PageTabs();
  ASSERT_TRUE(tabs->isVisible());
  ASSERT_EQ(tabs->count(), 2);

  // Each click shows its page, and afterwards both tabs are still there to
  // click: the strip is as wide as its tabs, not down to scroll arrows.
  for (const int page : {0, 1, 0, 1}) {
    const QRect tab = tabs->tabRect(page);
    ASSERT_TRUE(tab.left() >= 0 && tab.right() < tabs->width()) << "tab " << page << " is cut off";
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tab.center());
    Settle();
    EXPECT_EQ(CurrentPage(document), page);
    EXPECT_EQ(tabs->currentIndex(), page);
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_GE(tabs->width(), tabs->sizeHint().width()) << "after a click on tab " << page;
    ASSERT_NE(ActiveView(), nullptr);
    EXPECT_EQ(ActiveSketch(), PageAt(document->Engine(), page)->sketch);
  }
}

// The tabs fill the scroll-bar row and their text fits in it; the strip's
// edge drags it wider, and a drag to the left collapses it to the edge
// and clears the document's tabs-shown flag.
TEST_F(FirstUse, PageTabsFitTheScrollBarRowAndTheirEdgeDrags) {
  VelAppDoc* document = NewSketch();
  ASSERT_NE(document, nullptr);
  ASSERT_NO_FATAL_FAILURE(DuplicatePage());
  ASSERT_NO_FATAL_FAILURE(DuplicatePage());
  ChildFrame* frame = FrameOf(document);
  QTabBar* tabs = frame->PageTabs();
  PageTabStrip* strip = frame->TabStrip();
  ASSERT_EQ(tabs->count(), 3);
  ASSERT_TRUE(tabs->isVisible());
  const QScrollBar* bar = frame->View()->horizontalScrollBar();
  EXPECT_EQ(strip->height(), bar->height());
  const QFontMetrics metrics(tabs->font());
  for (int i = 0; i < tabs->count(); ++i) {
    const QRect tab = tabs->tabRect(i);
    EXPECT_LE(tab.height(), tabs->height()) << "tab " << i << " is cut by the row";
    EXPECT_LE(metrics.ascent() + metrics.descent(), tab.height()) << "text of tab " << i;
    EXPECT_GE(tab.width(), metrics.horizontalAdvance(tabs->tabText(i)) + 8) << "tab " << i;
    EXPECT_LT(tab.right(), tabs->width()) << "tab " << i << " is cut off";
  }
  EXPECT_LE(strip->geometry().right(), bar->geometry().left()) << "the strip covers the bar";

  const int edge = strip->width() - PageTabStrip::kEdgeWidth / 2 - 1;
  const int y = strip->height() / 2;
  // Wider: the dragged width stays.
  QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
  QMouseEvent move(QEvent::MouseMove, QPointF(edge + 60, y),
                   strip->mapToGlobal(QPointF(edge + 60, y)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(strip, &move);
  QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(edge + 60, y));
  Settle();
  EXPECT_EQ(strip->width(), edge + 62);
  EXPECT_NE(document->Engine()->options & kDocumentOptionPageTabs, 0);
  // Back to the left: collapsed to the edge alone, and the document says so.
  const int wide = strip->width() - 3;
  QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(wide, y));
  QMouseEvent back(QEvent::MouseMove, QPointF(3, y), strip->mapToGlobal(QPointF(3, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(strip, &back);
  QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(3, y));
  Settle();
  EXPECT_EQ(strip->width(), PageTabStrip::kCollapsedWidth);
  EXPECT_TRUE(tabs->isHidden());
  EXPECT_TRUE(strip->isVisible());
  EXPECT_EQ(document->Engine()->options & kDocumentOptionPageTabs, 0);
}

// --- document windows ---

TEST_F(FirstUse, AnOpenedDocumentComesToTheFrontAndIsActive) {
  VelAppDoc* first = NewSketch();
  ASSERT_NE(first, nullptr);
  for (const char* sample : {"triangle.vel", "locus.vel"}) {
    VelAppDoc* opened = Open(SamplePath(sample));
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->PathName(), SamplePath(sample)) << "not the opened document";
    ChildFrame* frame = FrameOf(opened);
    EXPECT_EQ(Area()->activeSubWindow(), frame) << sample;
    EXPECT_EQ(Topmost(), frame) << sample;
    EXPECT_EQ(ActiveView(), frame->View());
  }
}

TEST_F(FirstUse, AnOpenedDocumentStaysInFrontWhenTheMainWindowIsActiveAgain) {
  VelAppDoc* first = NewSketch();
  ASSERT_NE(first, nullptr);
  // The view of the first document has the keyboard, as after a click.
  Click(QPoint(20, 20));
  // As on a display with its own window system: when the file dialog
  // closes, no window is active until the main window is given back its
  // activation, after the document has opened.
  const QString path = SamplePath("triangle.vel");
  OnModal([path](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    QApplication::setActiveWindow(nullptr);
  });
  ASSERT_TRUE(Command(kFileOpenRecord));
  ASSERT_EQ(PendingModalSteps(), 0u);
  QApplication::setActiveWindow(Frame());
  Settle();
  VelAppDoc* opened = ActiveDocument();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->PathName().toStdString(), path.toStdString())
      << "the first document came back to the front";
  ChildFrame* frame = Documents()->FrameOf(opened);
  EXPECT_EQ(Area()->activeSubWindow(), frame);
  EXPECT_EQ(Topmost(), frame);
  EXPECT_EQ(ActiveView(), frame->View());
}

TEST_F(FirstUse, ClosingADocumentLeavesTheOthersMaximised) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_NE(Open(SamplePath("triangle.vel")), nullptr);
  VelAppDoc* last = Open(SamplePath("locus.vel"));
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(Area()->subWindowList().size(), 3);
  ASSERT_TRUE(Topmost()->isMaximized());

  // The window behind the closed one comes forward as it was, maximised
  // over the whole area.
  ASSERT_TRUE(Menu({"文件", "关闭"}));
  Settle();
  ASSERT_EQ(Area()->subWindowList().size(), 2);
  QMdiSubWindow* front = Area()->activeSubWindow();
  ASSERT_NE(front, nullptr);
  EXPECT_NE(qobject_cast<ChildFrame*>(front)->Document(), last);
  EXPECT_TRUE(front->isMaximized());
  EXPECT_EQ(front->size(), Area()->viewport()->size());
  EXPECT_EQ(Topmost(), front);
}

TEST_F(FirstUse, ClosingTheFrontDocumentBringsBackTheOneBehindIt) {
  VelAppDoc* first = Open(SamplePath("triangle.vel"));
  ASSERT_NE(first, nullptr);
  VelAppDoc* second = Open(SamplePath("locus.vel"));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(Open(SamplePath("labelled_triangle.vel")), nullptr);
  // The last one is worked in: its view has the keyboard.
  Click(QPoint(20, 20));

  // Closed: the one opened before it comes back, not the first opened.
  Key(Qt::Key_W, Qt::ControlModifier);
  Settle();
  ASSERT_EQ(Area()->subWindowList().size(), 2);
  EXPECT_EQ(ActiveDocument(), second);
  EXPECT_EQ(Area()->activeSubWindow(), FrameOf(second));
  EXPECT_EQ(Topmost(), FrameOf(second));
  EXPECT_TRUE(FrameOf(second)->isMaximized());

  // The first document looked at again, then the second: closing the
  // second goes back to the first, maximised over the whole area.
  Area()->setActiveSubWindow(FrameOf(first));
  Settle();
  Area()->setActiveSubWindow(FrameOf(second));
  Settle();
  Click(QPoint(20, 20));
  Key(Qt::Key_W, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(Area()->activeSubWindow(), FrameOf(first));
  EXPECT_TRUE(FrameOf(first)->isMaximized());
  EXPECT_EQ(FrameOf(first)->size(), Area()->viewport()->size());
}

// --- segment tool ---

// The vertex C and the midpoint D of AB, not yet joined, by the segment
// tool's two gestures: two clicks with no move between them (from the
// toolbox straight to presses and releases), and a press on C dragged and
// let go on D. Either makes the segment from C to D and nothing else (the
// tool's own object for its next gesture aside).
TEST_F(FirstUse, TheSegmentToolJoinsTwoPointsByClicksOrByADrag) {
  for (const bool drag : {false, true}) {
    SCOPED_TRACE(drag ? "drag" : "two clicks");
    ASSERT_NE(Open(SamplePath("labelled_triangle.vel")), nullptr);
    Sketch* sketch = ActiveSketch();
    GObj* c = nullptr;
    GObj* d = nullptr;
    for (GObj* o : Objects(sketch)) {
      if (ClassOf(o) != ObjectClass::Point) continue;
      if (LabelOf(o) == QStringLiteral("C")) c = o;
      if (LabelOf(o) == QStringLiteral("D")) d = o;
    }
    ASSERT_NE(c, nullptr);
    ASSERT_NE(d, nullptr);
    const auto built = [sketch] {
      size_t n = 0;
      for (GObj* o : Objects(sketch)) n += IsUnderConstruction(*sketch, o) ? 0 : 1;
      return n;
    };
    const size_t objects = built();
    const size_t segments = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Segment)).size();

    ASSERT_TRUE(ChooseTool(kToolSegment));
    if (drag) {
      Drag(ClientOf(c), ClientOf(d));
    } else {
      PressRelease(ClientOf(c));
      PressRelease(ClientOf(d));
    }

    const std::vector<GObj*> made = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Segment));
    ASSERT_EQ(made.size(), segments + 1);
    {
      EXPECT_EQ(ParentAt(*sketch, made.back(), 0), c);
      EXPECT_EQ(ParentAt(*sketch, made.back(), 1), d);
      EXPECT_EQ(built(), objects + 1) << "more than the segment was made";
    }
    ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  }
}

// Segments clicked point to point: after AB ends on B, a later click on B
// with no move between starts the next segment there, so that a click on
// a new spot makes BC (not a segment from that spot).
TEST_F(FirstUse, ASecondClickWithoutAMoveStartsTheNextSegment) {
  ASSERT_NE(NewSketch(), nullptr);
  Sketch* sketch = ActiveSketch();
  ASSERT_TRUE(ChooseTool(kToolSegment));
  const QPoint a(150, 200);
  const QPoint b(350, 200);
  const QPoint c(350, 380);
  Click(a);
  Click(b);
  ASSERT_EQ(ObjectsOfRow(sketch, ToIndex(ConstraintRow::Segment)).size(), 1u);
  // Well past the double-click time, the pointer still where it was.
  QTest::lastMouseTimestamp += 2500;
  PressRelease(b);
  Click(c);
  const std::vector<GObj*> segments = ObjectsOfRow(sketch, ToIndex(ConstraintRow::Segment));
  ASSERT_EQ(segments.size(), 2u);
  GObj* first = segments[0];
  GObj* second = segments[1];
  EXPECT_EQ(ParentAt(*sketch, second, 0), ParentAt(*sketch, first, 1)) << "BC starts at B";
  EXPECT_NE(ParentAt(*sketch, second, 1), ParentAt(*sketch, first, 1));
  // Three points in all: B was not made twice.
  size_t points = 0;
  for (GObj* o : Objects(sketch)) {
    if (ClassOf(o) == ObjectClass::Point && !IsUnderConstruction(*sketch, o)) ++points;
  }
  EXPECT_EQ(points, 3u);
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
}

// Escape cancels a segment in progress; the picture of it goes at once.
TEST_F(FirstUse, EscapeTakesTheSegmentInProgressOffTheScreen) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolSegment));
  const QPoint a(150, 200);
  const QPoint b(400, 200);
  Click(a);
  Hover(QPoint(300, 200));
  Hover(b);
  Settle(100);
  const auto inked = [this, a, b] {
    const QImage image = ViewImage();
    int dark = 0;
    for (int x = a.x() + 30; x < b.x() - 30; x += 5) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (qGray(image.pixel(x, a.y() + dy)) < 160) ++dark;
      }
    }
    return dark;
  };
  ASSERT_GT(inked(), 10) << "no segment drawn while it was made";
  Key(Qt::Key_Escape);
  Settle(100);
  EXPECT_EQ(inked(), 0);
}

// --- locus ---

TEST_F(FirstUse, AClosedLocusIsDrawnClosedWhereItsDriverWraps) {
  ASSERT_NE(Open(SamplePath("locus.vel")), nullptr);
  Settle(200);
  Sketch* sketch = ActiveSketch();
  GObj* locusObj = nullptr;
  for (GObj* o : Objects(sketch)) {
    if (ClassOf(o) == ObjectClass::Locus) locusObj = o;
  }
  ASSERT_NE(locusObj, nullptr);
  const Locus* locus = AsLocus(locusObj);
  ASSERT_EQ(locus->domainMode, kDomainClosed);
  ASSERT_GT(locus->sampleCount, 2);
  const PlotSample* first = locus->PointSample(0);
  const PlotSample* last = locus->PointSample(locus->sampleCount - 1);
  ASSERT_NE(first->state, kSampleNone);
  ASSERT_NE(last->state, kSampleNone);

  // Along the closing piece, from the last sample to the first, and along
  // the first piece after it as a control: every spot has locus ink
  // within a pixel.
  const QImage image = ViewImage();
  const QColor background = image.pixelColor(2, 2);
  const auto inked = [&](double x, double y) {
    const QPoint at = ClientOf(x, y);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const QPoint p = at + QPoint(dx, dy);
        if (image.rect().contains(p) && image.pixelColor(p) != background) return true;
      }
    }
    return false;
  };
  const PlotSample* second = locus->PointSample(1);
  for (int i = 0; i <= 10; ++i) {
    const double f = i / 10.0;
    EXPECT_TRUE(inked(last->x + f * (first->x - last->x), last->y + f * (first->y - last->y)))
        << "gap at " << f << " of the way from the last sample to the first";
    EXPECT_TRUE(inked(first->x + f * (second->x - first->x), first->y + f * (second->y - first->y)))
        << "gap at " << f << " of the way from the first sample to the second";
  }
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
