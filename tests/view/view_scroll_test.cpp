/*
 * Checks each way of scrolling a view: the bars, the wheel, an origin stored in the host and a
 * direct shift of the picture. After a scroll the bar values, the view's geometry, the sketch's
 * visible rectangle and the pixels on screen must agree. The fixture supplies a range larger than
 * the window and paints once before each test, so later repaint counts start from a finished
 * picture. The last test removes the host to check the range worked out from the sketch itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include "engine/services/modules.h"
#include "render/render_context.h"
#include "view/view_host.h"
#include "view/view_updates.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

// A document whose scroll range is fixed, larger than the window.
class WideScrollHost : public ViewHost {
 public:
  ShortRect ScrollRange(Sketch*, double, double) override { return ShortRect{0, 0, 2000, 1500}; }
};

class ViewScroll : public ViewScene {
 protected:
  void SetUp() override {
    ViewScene::SetUp();
    ProgramModules().Service<ViewHost>().Install(&host);
    // The wheel distance depends on this application-wide setting, so it is pinned: 3 lines of 8
    // pixels make 24 per notch.
    QApplication::setWheelScrollLines(3);
    BuildTriangle();
    OpenView();
    Screen();
  }
  QScrollBar* H() { return view->horizontalScrollBar(); }
  QScrollBar* V() { return view->verticalScrollBar(); }

  WideScrollHost host;
};

TEST_F(ViewScroll, BarsMoveByLinesAndPages) {
  // A bar's value is the sketch coordinate at the window's edge, so it stops one window height
  // short of the range's end.
  EXPECT_EQ(V()->maximum(), 1500 - kViewHeight);
  EXPECT_EQ(V()->pageStep(), kViewHeight);
  struct Case {
    QAbstractSlider::SliderAction action;
    int start;
    int expected;
  } cases[] = {
      {QAbstractSlider::SliderSingleStepAdd, 0, 8},
      {QAbstractSlider::SliderSingleStepAdd, 100, 108},
      {QAbstractSlider::SliderSingleStepSub, 100, 92},
      {QAbstractSlider::SliderPageStepAdd, 0, kViewHeight},
      {QAbstractSlider::SliderPageStepSub, 100, 0},                    // not below the minimum
      {QAbstractSlider::SliderPageStepAdd, 1000, 1500 - kViewHeight},  // maximum − page
      {QAbstractSlider::SliderToMaximum, 0, 1500 - kViewHeight},
      {QAbstractSlider::SliderToMinimum, 400, 0},
  };
  // Each action starts from its own position, so the cases don't build on one another: from 100,
  // one line up gives 92, while one page up would pass 0 and stops there.
  for (const Case& c : cases) {
    V()->setValue(c.start);
    V()->triggerAction(c.action);
    EXPECT_EQ(V()->value(), c.expected) << c.action << " from " << c.start;
    EXPECT_EQ(view->Geometry().scrollY, c.expected);
    EXPECT_EQ(view->ToSketch(QPoint(0, 0)).y, c.expected);
    EXPECT_EQ(sketch->visibleRect.top, c.expected);
    EXPECT_EQ(sketch->visibleRect.bottom, c.expected + kViewHeight);
  }
  H()->setValue(0);
  H()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(view->Geometry().scrollX, 8);
  EXPECT_EQ(sketch->visibleRect.left, 8);
}

TEST_F(ViewScroll, ScrolledPixelsMoveAndTheExposedStripIsPainted) {
  const QColor paper = Background();
  ASSERT_TRUE(InkNear(Screen(), 60, 60, paper));
  V()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  H()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  const QImage screen = Screen();
  EXPECT_TRUE(InkNear(screen, 52, 52, paper));
  // The radius is only 1 because vertex A moved just 8 pixels, to (52, 52), and its sides still
  // pass close to the old place.
  EXPECT_FALSE(InkNear(screen, 60, 60, paper, 1));
  // A page down brings new content; a page up paints the old place again.
  V()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_FALSE(InkNear(Screen(), 52, 52, paper, 3));
  V()->triggerAction(QAbstractSlider::SliderPageStepSub);
  V()->triggerAction(QAbstractSlider::SliderToMinimum);
  H()->triggerAction(QAbstractSlider::SliderToMinimum);
  const QImage back = Screen();
  EXPECT_TRUE(InkNear(back, 60, 60, paper));
  EXPECT_TRUE(InkNear(back, 150, 220, paper));
}

TEST_F(ViewScroll, WheelMovesEightPixelsPerLine) {
  // The two axes run in opposite senses: a negative delta raises the vertical value, while a
  // positive one raises the horizontal value. 240 is two notches, 2 * 24 = 48; -60 is half a
  // notch, so 48 - 12 = 36.
  view->ScrollByWheel(-120, false);  // towards the user: down
  EXPECT_EQ(V()->value(), 24);
  EXPECT_EQ(view->Geometry().scrollY, 24);
  view->ScrollByWheel(120, false);
  EXPECT_EQ(V()->value(), 0);
  view->ScrollByWheel(240, true);
  EXPECT_EQ(H()->value(), 48);
  view->ScrollByWheel(-60, true);  // half a notch
  EXPECT_EQ(H()->value(), 36);

  // The same step as a real Qt event: the vertical bar goes to 24 while the horizontal one stays
  // at 36, which puts vertex A at (24, 36).
  QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &event);
  EXPECT_EQ(V()->value(), 24);
  EXPECT_TRUE(InkNear(Screen(), 60 - 36, 60 - 24, Background()));
}

TEST_F(ViewScroll, ProgrammaticScrollFollowsTheStoredOrigin) {
  // Storing an origin is only half of the scroll; ScrollSketch then brings the bars and the
  // picture to it. Vertex C at (150, 220) lands on (50, 170), and after the second origin on (60,
  // 180). Both values of the flag are tried.
  host.SetScrollOrigin(sketch, QPoint(100, 50));
  view->ScrollSketch(false);
  EXPECT_EQ(H()->value(), 100);
  EXPECT_EQ(V()->value(), 50);
  EXPECT_TRUE(InkNear(Screen(), 50, 170, Background()));  // vertex C
  host.SetScrollOrigin(sketch, QPoint(90, 40));
  view->ScrollSketch(true);
  EXPECT_EQ(view->Geometry().scrollX, 90);
  EXPECT_TRUE(InkNear(Screen(), 60, 180, Background()));
}

TEST_F(ViewScroll, ExposedStripsRepaintInOneOrTwoUpdates) {
  RenderContext* context = view->Context();
  struct Case {
    int dx;
    int dy;
    int updates;
  } cases[] = {{10, 0, 1}, {0, -10, 1}, {-10, -10, 2}, {10, 10, 2}, {300, 5, 1}, {5, 200, 1}};
  // A short move along one axis uncovers one strip, and a short diagonal move uncovers two, each
  // painted by its own update. The moves by 300 and by 200 take a single update although both axes
  // change.
  for (const Case& c : cases) {
    const int before = view->RepaintCount();
    ScrollSketchView(context, sketch, c.dx, c.dy);
    EXPECT_EQ(view->RepaintCount() - before, c.updates) << c.dx << ", " << c.dy;
  }
  const int before = view->RepaintCount();
  ScrollSketchView(context, sketch, 0, 0);
  EXPECT_EQ(view->RepaintCount(), before);
  // A 10-pixel strip at the left edge, padded by the flush margin.
  ScrollSketchView(context, sketch, 10, 0);
  // A positive dx shifts the picture to the right, so the strip to paint is at the left. It runs
  // the full height but stays narrow, which shows that the rest was moved and not repainted.
  const ShortRect painted = view->LastRepaint();
  EXPECT_EQ(painted.left, 0);
  EXPECT_LT(painted.right, 40);
  EXPECT_EQ(painted.top, 0);
  EXPECT_EQ(painted.bottom, kViewHeight);
}

TEST_F(ViewScroll, RangeFollowsTheSketchExtentByDefault) {
  // Without a host the view takes its range from the sketch's extent.
  ProgramModules().Service<ViewHost>().Install(nullptr);
  GObj* far = FreePoint(900, 700);
  // The whole view is marked dirty so that the paint takes in the new point. UpdateScrollAndOrigin
  // must come after that paint, or it would work from the old extent.
  AddDirtyRect(*sketch, nullptr);
  RequestViewUpdate(sketch, true);  // the paint gathers the new extent
  view->UpdateScrollAndOrigin();
  // The maximum plus one window height is the furthest place that can be shown, so it must reach
  // the point's far edge.
  EXPECT_GE(V()->maximum() + kViewHeight, far->screenRect.bottom);
  EXPECT_GE(H()->maximum() + kViewWidth, far->screenRect.right);
  EXPECT_EQ(V()->minimum(), 0);
}

}  // namespace
}  // namespace vel::testing
