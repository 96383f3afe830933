#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/services/modules.h"
#include "engine/services/view_services.h"
#include "engine/sketch/dirty_rect.h"
#include "render/output_state.h"
#include "support/test_workspace.h"
#include "view/view_updates.h"
#include "view_scene.h"

namespace vel::testing {
namespace {

using ViewPaint = ViewScene;
using ViewUpdate = ViewScene;

TEST_F(ViewPaint, FirstPaintShowsTheObjects) {
  BuildTriangle();
  OpenView();
  const QImage screen = Screen();
  const QColor paper = Background();
  EXPECT_TRUE(InkNear(screen, 60, 60, paper));    // vertex A
  EXPECT_TRUE(InkNear(screen, 150, 220, paper));  // vertex C
  EXPECT_TRUE(InkNear(screen, 160, 70, paper));   // midpoint of AB, on the side
  EXPECT_TRUE(InkNear(screen, 105, 140, paper));  // on side CA
  EXPECT_FALSE(InkNear(screen, 350, 250, paper, 10));
  EXPECT_FALSE(InkNear(screen, 150, 120, paper, 10));  // inside the triangle
  // The window shows the buffer; the engine's dirty rectangle was consumed.
  EXPECT_EQ(screen.pixelColor(60, 60), view->OffscreenBuffer().pixelColor(60, 60));
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  EXPECT_TRUE(view->PendingInvalid().IsEmpty());
}

// A view set up before it is shown (a document opened at start-up) makes
// its buffer at its first repaint, at the size it shows at, and paints all
// of it there; one never shown makes it when asked for a picture.
TEST_F(ViewPaint, AViewSetUpHiddenMakesItsBufferWhenFirstRepainted) {
  BuildTriangle();
  view = std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
  view->resize(kViewWidth + 40, kViewHeight + 40);
  view->InitialUpdate();
  EXPECT_FALSE(view->HasOffscreenBuffer());
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  const QImage screen = Screen();
  const QColor paper = Background();
  ASSERT_TRUE(view->HasOffscreenBuffer());
  EXPECT_EQ(view->OffscreenBuffer().size(), view->viewport()->size());
  EXPECT_TRUE(InkNear(screen, 60, 60, paper));    // vertex A
  EXPECT_TRUE(InkNear(screen, 150, 220, paper));  // vertex C
  EXPECT_FALSE(InkNear(screen, 150, 120, paper, 10));

  SketchView hidden(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
  hidden.resize(kViewWidth, kViewHeight);
  hidden.InitialUpdate();
  EXPECT_FALSE(hidden.HasOffscreenBuffer());
  sketch->dirty = hidden.VisibleSketchRect();
  hidden.FlushRedraw(true);
  ASSERT_TRUE(hidden.HasOffscreenBuffer());
  EXPECT_TRUE(InkNear(hidden.OffscreenBuffer(), 60, 60, paper));
}

// A view set up as it is shown (a document opened at start-up) waits for
// its first repaint too: the window's layout resizes it before that, and a
// buffer made at set-up would be thrown away unseen.
TEST_F(ViewPaint, AViewSetUpAsItIsShownMakesItsBufferAtItsFirstRepaint) {
  BuildTriangle();
  view = std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
  view->resize(kViewWidth - 100, kViewHeight - 100);
  view->show();
  view->InitialUpdate();
  EXPECT_FALSE(view->HasOffscreenBuffer());
  // The repaint that idle time asks for before the window's first paint.
  sketch->dirty = view->VisibleSketchRect();
  view->FlushRedraw(true);
  EXPECT_FALSE(view->HasOffscreenBuffer());
  view->resize(kViewWidth + 40, kViewHeight + 40);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  const QImage screen = Screen();
  const QColor paper = Background();
  ASSERT_TRUE(view->HasOffscreenBuffer());
  EXPECT_EQ(view->OffscreenBuffer().size(), view->viewport()->size());
  EXPECT_TRUE(InkNear(screen, 60, 60, paper));    // vertex A
  EXPECT_TRUE(InkNear(screen, 150, 220, paper));  // vertex C
  EXPECT_FALSE(InkNear(screen, 150, 120, paper, 10));
}

TEST_F(ViewUpdate, MovingAFreePointRepaintsOnlyTheDirtyArea) {
  BuildTriangle();
  GObj* moved = FreePoint(330, 250);
  GObj* unreported = FreePoint(30, 250);
  OpenView();
  const QColor paper = Background();
  ASSERT_TRUE(InkNear(Screen(), 330, 250, paper));
  ASSERT_TRUE(InkNear(Screen(), 30, 250, paper));
  const int before = view->RepaintCount();

  // A change the engine does not report stays as it was on the screen:
  // it shows which pixels the update left alone.
  MovePoint(unreported, 30, 200, false);
  MovePoint(moved, 360, 200, true);
  const ShortRect dirty = sketch->dirty;
  RequestViewUpdate(sketch, true);

  EXPECT_EQ(view->RepaintCount(), before + 1);
  const ShortRect painted = view->LastRepaint();
  EXPECT_LE(painted.left, dirty.left);
  EXPECT_GE(painted.right, dirty.right);
  EXPECT_LT(painted.right - painted.left, 120);
  EXPECT_TRUE(sketch->dirty.IsEmpty());

  const QImage buffer = view->OffscreenBuffer();
  EXPECT_TRUE(InkNear(buffer, 360, 200, paper));
  EXPECT_FALSE(InkNear(buffer, 330, 250, paper, 3));
  EXPECT_TRUE(InkNear(buffer, 30, 250, paper));      // outside: old picture kept
  EXPECT_FALSE(InkNear(buffer, 30, 200, paper, 3));  // outside: not painted yet
  const QImage screen = Screen();
  EXPECT_TRUE(InkNear(screen, 360, 200, paper));
  EXPECT_FALSE(InkNear(screen, 330, 250, paper, 3));

  // Everything repainted shows the truth.
  view->InvalidateSketchRect(nullptr, true, false);
  EXPECT_TRUE(InkNear(view->OffscreenBuffer(), 30, 200, paper));
  EXPECT_FALSE(InkNear(view->OffscreenBuffer(), 30, 250, paper, 3));
}

// A repaint of a small rectangle skips the lines and circles that pass it
// by; what it paints inside the rectangle is what a repaint of everything
// paints there,
// with lines and circles of every width passing just outside, through and
// around it.
TEST_F(ViewUpdate, ASmallRepaintPaintsWhatAWholeRepaintDoes) {
  const ShortRect area = ShortRect::FromEdges(180, 120, 230, 160);
  int k = 0;
  for (int dy : {-9, -4, -1, 0, 3, 8}) {
    // Lines at several slopes passing just above, through and below it.
    GObj* p = FreePoint(20, 140 + dy + k % 3);
    GObj* q = FreePoint(380, 140 + dy - 40 + 20 * (k % 5));
    Make(ConstraintRow::Line, {p, q})->lineWidth = k % 4;
    ++k;
  }
  GObj* centre = FreePoint(205, 140);
  for (int r : {20, 31, 36, 40, 60}) {
    // Circles inside, around and through the rectangle's corners.
    GObj* rim = FreePoint(205 + r, 140);
    Make(ConstraintRow::CircleCenterPoint, {centre, rim})->lineWidth = r % 4;
  }
  for (int c : {180, 200, 490, 520}) {
    // Diagonals whose boxes cover the rectangle but which pass its corners.
    Make(ConstraintRow::Line, {FreePoint(c - 170, 170), FreePoint(c - 40, 40)})->lineWidth = c % 4;
  }
  for (int r : {110, 140}) {
    // Circles around it, far from its corners.
    Make(ConstraintRow::CircleCenterPoint, {centre, FreePoint(205, 140 + r)})->lineWidth = 3;
  }
  GObj* far = FreePoint(330, 40);
  Make(ConstraintRow::CircleCenterPoint, {far, FreePoint(350, 60)})->lineWidth = 3;
  Make(ConstraintRow::Segment, {FreePoint(240, 165), FreePoint(380, 290)})->lineWidth = 3;
  RecomputeAll(*sketch);
  OpenView();
  view->InvalidateSketchRect(nullptr, true, false);
  const QImage whole = view->OffscreenBuffer().copy();

  const int before = view->RepaintCount();
  AddDirtyRect(*sketch, area);
  RequestViewUpdate(sketch, true);
  ASSERT_EQ(view->RepaintCount(), before + 1);
  const ShortRect painted = view->LastRepaint();
  ASSERT_LT(painted.right - painted.left, 120);
  const QImage part = view->OffscreenBuffer();
  // Qt rounds the coverage of a stroke's antialiased edge by a level or
  // two differently under a smaller device clip; a stroke left out would
  // differ by far more.
  int worst = 0;
  for (int y = painted.top; y < painted.bottom; ++y) {
    for (int x = painted.left; x < painted.right; ++x) {
      const QRgb p = whole.pixel(x, y);
      const QRgb q = part.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  }
  EXPECT_LE(worst, 2);
  EXPECT_TRUE(InkNear(part, 205, 140, Background()));
}

// The update of a sketch flushes and paints that sketch's views.
TEST_F(ViewUpdate, AnUpdateReachesTheViewsOfTheSketchItIsGiven) {
  BuildTriangle();
  GObj* moved = FreePoint(330, 250);
  OpenView();
  const QColor paper = Background();
  Screen();
  const int before = view->RepaintCount();
  MovePoint(moved, 360, 200, true);
  RequestViewUpdate(sketch, true);
  EXPECT_EQ(view->RepaintCount(), before + 1);
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  EXPECT_TRUE(InkNear(view->OffscreenBuffer(), 360, 200, paper));
  EXPECT_FALSE(InkNear(view->OffscreenBuffer(), 330, 250, paper, 3));
}

// The engine asks through its view service: the update reaches the views
// of the sketch it names, with another sketch open.
TEST_F(ViewUpdate, TheEnginesRequestReachesTheNamedSketchsViews) {
  BuildTriangle();
  GObj* moved = FreePoint(330, 250);
  OpenView();
  Screen();
  const int before = view->RepaintCount();
  MovePoint(moved, 360, 200, true);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ViewSvc().RequestViewUpdate(sketch, 1);
  DestroySketch(other);
  EXPECT_EQ(view->RepaintCount(), before + 1);
  EXPECT_TRUE(sketch->dirty.IsEmpty());
  EXPECT_TRUE(InkNear(view->OffscreenBuffer(), 360, 200, Background()));
}

TEST_F(ViewUpdate, MovingAVertexRepaintsItsSidesAndMidpoints) {
  BuildTriangle();
  OpenView();
  const QColor paper = Background();
  MovePoint(a, 60, 160, true);
  RecomputeAll(*sketch);
  RequestViewUpdate(sketch, true);
  const QImage screen = Screen();
  EXPECT_TRUE(InkNear(screen, 60, 160, paper));
  EXPECT_FALSE(InkNear(screen, 60, 60, paper, 3));
  // The midpoint of AB followed its side.
  EXPECT_TRUE(InkNear(screen, 160, 120, paper));
  EXPECT_FALSE(InkNear(screen, 110, 65, paper, 3));
}

TEST_F(ViewUpdate, NothingIsPaintedWhileOutputDrawingRunsOrNothingIsDirty) {
  BuildTriangle();
  OpenView();
  Screen();
  const int before = view->RepaintCount();
  RequestViewUpdate(sketch, true);  // nothing dirty
  EXPECT_EQ(view->RepaintCount(), before);

  AddDirtyRect(*sketch, ShortRect{10, 10, 50, 50});
  CurrentOutputState().active = 1;
  RequestViewUpdate(sketch, true);
  CurrentOutputState().active = 0;
  EXPECT_EQ(view->RepaintCount(), before);
  EXPECT_FALSE(sketch->dirty.IsEmpty());
  RequestViewUpdate(sketch, true);
  EXPECT_EQ(view->RepaintCount(), before + 1);
}

TEST_F(ViewUpdate, AnUpdateThatOnlyInvalidatesIsPaintedBeforeItIsShown) {
  BuildTriangle();
  GObj* moved = FreePoint(330, 250);
  OpenView();
  MovePoint(moved, 360, 200, true);
  RequestViewUpdate(sketch, false);
  EXPECT_FALSE(view->PendingInvalid().IsEmpty());
  EXPECT_TRUE(InkNear(Screen(), 360, 200, Background()));
  EXPECT_TRUE(view->PendingInvalid().IsEmpty());
}

TEST_F(ViewUpdate, DirtyAreaOutsideTheWindowPaintsNothing) {
  BuildTriangle();
  OpenView();
  Screen();
  const int before = view->RepaintCount();
  AddDirtyRect(*sketch, ShortRect{2000, 2000, 2100, 2100});
  RequestViewUpdate(sketch, true);
  EXPECT_EQ(view->RepaintCount(), before);
  EXPECT_TRUE(view->PendingInvalid().IsEmpty());
}

}  // namespace
}  // namespace vel::testing
