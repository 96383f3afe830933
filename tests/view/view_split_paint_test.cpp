// Repaints during a drag go through bands of still objects; whatever the
// drag does, the picture equals plain repaints of the same areas in a twin
// view, to the rounding of a partly covered pixel while the bands serve
// and pixel for pixel once the motion has settled. Large first paints come
// in pieces and end as one paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "constructions/circle.h"
#include "constructions/straight.h"
#include "engine/base/object_class.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "interaction/drag_motion.h"
#include "render/draw_rules.h"
#include "support/test_workspace.h"
#include "view/view_updates.h"
#include "view_scene.h"

namespace vel::testing {
namespace {
constexpr ColorRef kRed = Rgb(200, 30, 30);
constexpr ColorRef kBlue = Rgb(20, 60, 200);
constexpr ColorRef kGreen = Rgb(20, 140, 60);
constexpr ColorRef kOrange = Rgb(240, 150, 20);

class SplitPaint : public ViewScene {
 protected:
  void TearDown() override {
    EndDragMotion();
    twin.reset();
    ViewScene::TearDown();
  }

  // A sketch with objects of every painted kind in several layers: the
  // dragged point d carries a segment, a line, a circle, its interior and
  // a midpoint; still objects lie below, between and above them, crossing
  // them.
  void BuildScene() {
    d = Colour(FreePoint(200, 150), kRed);
    GObj* e = Colour(FreePoint(320, 90), kBlue);
    GObj* f = Colour(FreePoint(90, 240), kBlue);
    moving.push_back(Colour(Make(ConstraintRow::Segment, {d, e}), kBlue));
    moving.push_back(Colour(Make(ConstraintRow::Line, {d, f}), kGreen));
    GObj* circle = Colour(Make(ConstraintRow::CircleCenterPoint, {d, e}), kRed);
    moving.push_back(circle);
    moving.push_back(Colour(Make(ConstraintRow::CircleInterior, {circle}), kOrange));
    moving.push_back(Colour(Make(ConstraintRow::Midpoint, {moving[0]}), kGreen));
    // Still objects.
    GObj* g = Colour(FreePoint(60, 60), kGreen);
    GObj* h = Colour(FreePoint(350, 260), kGreen);
    still.push_back(Colour(Make(ConstraintRow::Segment, {g, h}), 0));
    still.push_back(Colour(Make(ConstraintRow::CircleCenterPoint, {g, e}), kBlue));
    still.push_back(Colour(Make(ConstraintRow::CircleInterior, {still.back()}), kGreen));
    still.push_back(Colour(Make(ConstraintRow::Line, {e, f}), kRed));
    still.push_back(Colour(FreePoint(205, 152), kOrange));  // under the dragged point
    still.push_back(Colour(FreePoint(150, 200), kBlue));
    for (GObj* p : {d, e, f, g, h, still[4], still[5]}) p->pointStyle = 2;
    still[3]->lineWidth = 2;
    moving[1]->lineWidth = 3;
    for (GObj* obj : moving)
      obj->opacity = ClassOf(obj) == ObjectClass::CircleInterior ? 0.5f : 1.0f;
    still[2]->opacity = 0.4f;
    RecomputeAll(*sketch);
  }
  GObj* Colour(GObj* obj, ColorRef colour) {
    obj->color = colour;
    return obj;
  }

  // The tested view and its twin, which repaints every area plainly.
  void Open() {
    OpenView();
    view->SetSplitPaintThreshold(0);
    twin = std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
    twin->SetSplitPaintThreshold(-1);
    twin->resize(view->size());
    twin->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(twin.get()));
    ASSERT_EQ(twin->viewport()->size(), view->viewport()->size());
    twin->UpdateScrollAndOrigin();
    twin->EnsureOffscreenBuffer();
    view->InvalidateSketchRect(nullptr, true, false);
  }
  void BeginDrag() {
    d->nextInChain = kNoObject;
    DragRequest request;
    request.pressed = d;
    request.chain = d;
    request.press = ScreenPoint{200, 150};
    ASSERT_EQ(BeginDragMotion(*sketch, request), kStatusOk);
  }
  // One frame of the drag, as the frame tick runs it.
  void DragTo(double x, double y) {
    SetDragTarget(PointD{x, y}, false);
    AdvanceDrag(*sketch);
    RequestViewUpdate(sketch, true);
  }
  // The twin repaints what the tested view repainted last.
  void TwinRepaintsLastArea() {
    const ShortRect dirty = sketch->dirty;
    sketch->dirty = view->LastRepaint();
    twin->FlushRedraw(true);
    sketch->dirty = dirty;
  }
  // Channel levels by which the pictures differ at most, and where.
  int Difference(int* differing = nullptr) {
    const QImage a = view->OffscreenBuffer();
    const QImage b = twin->OffscreenBuffer();
    int worst = 0;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y);
        const QRgb q = b.pixel(x, y);
        const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        worst = std::max(worst, d);
        count += d != 0;
      }
    }
    if (differing != nullptr) *differing = count;
    return worst;
  }
  // While the bands serve, a pixel that still objects of one band cover
  // partly (an edge over a translucent interior, two crossing edges) is
  // composited in one step where a plain repaint blends them one by one:
  // it may round differently by a level or two.
  void ExpectTwinPicture(const char* when) { EXPECT_LE(Difference(), 2) << when; }
  // Once the motion rests, the bands go and their area is repainted plainly.
  void Settle() {
    EndDragMotion();
    view->SettleSplitPaint();
    EXPECT_FALSE(view->SplitPaintActive());
    TwinRepaintsLastArea();
    ExpectSamePicture("settled");
  }
  void ExpectSamePicture(const char* when) {
    int differing = 0;
    Difference(&differing);
    EXPECT_EQ(differing, 0) << when;
  }

  std::unique_ptr<SketchView> twin;
  GObj* d = nullptr;
  std::vector<GObj*> moving;
  std::vector<GObj*> still;
};

TEST_F(SplitPaint, DragFramesPaintThroughBandsAndMatchAFullRepaint) {
  BuildScene();
  SelectObject(*sketch, still[0]);  // selected looks below and above the layers
  SelectObject(*sketch, still[5]);
  SelectObject(*sketch, moving[1]);
  Open();
  BeginDrag();
  DragTo(210, 160);
  EXPECT_TRUE(view->SplitPaintActive()) << "a drag's first frame makes the bands";
  EXPECT_EQ(view->SplitRepaintCount(), 1);
  ExpectTwinPicture("first frame");
  DragTo(230, 170);
  EXPECT_EQ(view->SplitRepaintCount(), 2);
  ExpectTwinPicture("second frame");
  for (int k = 0; k < 4; ++k) DragTo(240 + 9 * k, 140 - 13 * k);
  EXPECT_EQ(view->SplitRepaintCount(), 6);
  ExpectTwinPicture("later frames");
  Settle();
}

// Without a drag, one repaint that changes objects is no motion yet: the
// bands come when the next repaint changes the same objects.
TEST_F(SplitPaint, WithoutADragTheSecondChangeOfTheSameObjectsMakesTheBands) {
  BuildScene();
  Open();
  MovePoint(d, 205, 150, true);
  RecomputeAll(*sketch);
  RequestViewUpdate(sketch, true);
  EXPECT_FALSE(view->SplitPaintActive()) << "one changed repaint is no motion yet";
  MovePoint(d, 210, 155, true);
  RecomputeAll(*sketch);
  RequestViewUpdate(sketch, true);
  EXPECT_TRUE(view->SplitPaintActive());
  ExpectTwinPicture("second change");
  Settle();
}

TEST_F(SplitPaint, AStillObjectHiddenOrShownDuringTheDragIsPaintedRight) {
  BuildScene();
  Open();
  BeginDrag();
  DragTo(210, 160);
  DragTo(220, 165);
  ASSERT_TRUE(view->SplitPaintActive());
  // A still object crossing the moving ones is hidden between two frames.
  GObj::SetHiddenState(*sketch, still[1], 1, false);
  DragTo(230, 170);
  ExpectTwinPicture("hidden");
  GObj::SetHiddenState(*sketch, still[1], 0, false);
  DragTo(240, 160);
  DragTo(250, 150);
  ExpectTwinPicture("shown again");
  EXPECT_TRUE(view->SplitPaintActive()) << "the bands are made anew";
  Settle();
}

TEST_F(SplitPaint, AStillObjectSelectedOrMovedToAnotherLayerDuringTheDrag) {
  BuildScene();
  Open();
  BeginDrag();
  DragTo(210, 160);
  DragTo(220, 165);
  ASSERT_TRUE(view->SplitPaintActive());
  SelectObject(*sketch, still[3]);
  InvalidateObject(*sketch, still[3]);
  DragTo(230, 170);
  ExpectTwinPicture("selected");
  // The still segment moves to the interiors' layer, below everything.
  GObj* segment = still[0];
  InvalidateObject(*sketch, segment);
  GObj::RemoveFromLayerRing(*sketch, segment);
  const ObjRef head = sketch->layerRings[1];
  GObj* first = sketch->At(head);
  ASSERT_NE(first, nullptr);
  GObj* last = sketch->At(first->ringPrev);
  last->ringNext = segment->self;
  segment->ringPrev = last->self;
  segment->ringNext = first->self;
  first->ringPrev = segment->self;
  DragTo(240, 175);
  ExpectTwinPicture("moved to another layer");
  DragTo(250, 180);
  Settle();
}

TEST_F(SplitPaint, AMovingObjectThatBecomesUndefinedOrHiddenIsPaintedRight) {
  BuildScene();
  Open();
  BeginDrag();
  DragTo(210, 160);
  DragTo(220, 165);
  ASSERT_TRUE(view->SplitPaintActive());
  GObj::SetHiddenState(*sketch, moving[2], 1, false);  // the circle
  DragTo(230, 170);
  ExpectTwinPicture("moving circle hidden");
  // Dragged onto e: the segment and the circle degenerate.
  DragTo(320, 90);
  DragTo(322, 91);
  ExpectTwinPicture("degenerate");
  Settle();
}

TEST_F(SplitPaint, TracesDuringTheDragArePaintedPlainly) {
  BuildScene();
  d->traced = 1;
  d->traceState = 1;
  Open();
  BeginDrag();
  DragTo(210, 160);
  DragTo(220, 165);
  DragTo(230, 170);
  // Trace pixels wait in the overlay buffers: no repaint is split.
  EXPECT_FALSE(sketch->pendingRedraw.IsEmpty());
  EXPECT_FALSE(view->SplitPaintActive());
  EXPECT_EQ(view->SplitRepaintCount(), 0);
}

// A view makes no overlay bitmap until a trace is drawn; the first trace
// makes one, and the trace's pixels are in it.
TEST_F(SplitPaint, OverlayBitmapsComeWithTheFirstTrace) {
  BuildScene();
  Open();
  auto bitmaps = [this] {
    int made = 0;
    for (const auto& slot : view->Context()->overlays) made += slot.buffer->bitmap != nullptr;
    return made;
  };
  EXPECT_EQ(bitmaps(), 0) << "nothing traced yet";
  d->traced = 1;
  d->traceState = 1;
  BeginDrag();
  DragTo(210, 160);
  DragTo(220, 165);
  DragTo(230, 170);
  ASSERT_EQ(bitmaps(), 1);
  int ink = 0;
  for (const auto& slot : view->Context()->overlays) {
    if (!slot.buffer->bitmap) continue;
    const QImage& image = slot.buffer->bitmap->Image();
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) != 0;
    }
  }
  EXPECT_GT(ink, 0);
}

TEST_F(SplitPaint, ASingleEditIsPaintedPlainly) {
  BuildScene();
  Open();
  MovePoint(still[5], 160, 210, true);
  RequestViewUpdate(sketch, true);
  MovePoint(still[4], 100, 100, true);  // another object: no motion
  RequestViewUpdate(sketch, true);
  EXPECT_FALSE(view->SplitPaintActive());
  EXPECT_EQ(view->SplitRepaintCount(), 0);
  ExpectSamePicture("after two edits");
}

TEST_F(SplitPaint, AFirstPaintOfALargeSketchComesInPiecesAndEndsWhole) {
  BuildScene();
  for (int k = 0; k < 300; ++k) {
    GObj* p = FreePoint(20 + (k * 37) % 360, 20 + (k * 53) % 260);
    p->pointStyle = k % 4;
    GObj* q = FreePoint(30 + (k * 41) % 350, 10 + (k * 29) % 270);
    Colour(Make(ConstraintRow::Segment, {p, q}), k % 2 ? kRed : kBlue)->lineWidth = k % 4;
  }
  RecomputeAll(*sketch);
  view = std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
  view->SetPiecewiseThreshold(100);
  view->resize(kViewWidth + 40, kViewHeight + 40);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  view->resize(view->size() + (QSize(kViewWidth, kViewHeight) - view->viewport()->size()));
  QCoreApplication::processEvents();
  view->InitialUpdate();
  view->InvalidateSketchRect(nullptr, true, false);
  EXPECT_TRUE(view->PaintInProgress()) << "the window is not kept waiting";
  // A change meanwhile starts the pieces anew over both areas.
  MovePoint(still[5], 170, 180, true);
  RequestViewUpdate(sketch, true);
  EXPECT_TRUE(view->PaintInProgress());
  view->FinishPaintNow();
  EXPECT_FALSE(view->PaintInProgress());
  // The twin paints the client area in one go.
  twin = std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
  twin->SetSplitPaintThreshold(-1);
  twin->resize(view->size());
  twin->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(twin.get()));
  twin->UpdateScrollAndOrigin();
  twin->EnsureOffscreenBuffer();
  twin->Context()->clipRect = view->Context()->clipRect;
  sketch->dirty = view->VisibleSketchRect();
  twin->FlushRedraw(true);
  sketch->dirty = ShortRect::Empty();
  ExpectSamePicture("pieces");
  // Later repaints of the whole picture are plain again.
  view->InvalidateSketchRect(nullptr, true, false);
  EXPECT_FALSE(view->PaintInProgress());
}

}  // namespace
}  // namespace vel::testing

namespace vel::testing {
namespace {

// Repaints recorded and played in fixed bands: on several threads the
// picture is the one that playing the same bands one after another on
// this thread gives, frame after frame of a drag and after it.
TEST_F(SplitPaint, BandsPlayedOnThreadsPaintWhatOneThreadPaints) {
  BuildScene();
  SelectObject(*sketch, still[0]);
  SelectObject(*sketch, moving[1]);
  Open();
  view->SetSplitPaintThreshold(-1);
  for (SketchView* v : {view.get(), twin.get()}) v->SetThreadedPaintThreshold(0);
  view->SetPaintBands(kPaintBands, 4);
  twin->SetPaintBands(kPaintBands, 1);
  BeginDrag();
  for (int k = 0; k < 6; ++k) {
    DragTo(205 + 11 * k, 160 - 9 * k);
    TwinRepaintsLastArea();
    ExpectSamePicture("drag frame");
  }
  EndDragMotion();
  view->InvalidateSketchRect(nullptr, true, false);
  TwinRepaintsLastArea();
  ExpectSamePicture("whole repaint");
  EXPECT_GE(view->BandedRepaintCount(), 7);
  EXPECT_GE(twin->BandedRepaintCount(), 7);
}

// A first paint in pieces of a large sketch records each piece and plays
// it in bands on threads, through the band strokes: lines and circles of
// thin, wide and dashed pens come out as a whole threaded repaint paints
// them, pixel for pixel, and as painting straight does to within the
// antialiasing of edge pixels.
TEST_F(SplitPaint, PiecesOfAFirstPaintArePlayedInBandsAsAWholeRepaintIs) {
  BuildScene();
  for (int k = 0; k < 240; ++k) {
    GObj* p = FreePoint(15 + (k * 37) % 370, 15 + (k * 53) % 270);
    GObj* q = FreePoint(25 + (k * 41) % 360, 10 + (k * 29) % 280);
    const ConstraintRow row = k % 3 == 0   ? ConstraintRow::Line
                              : k % 3 == 1 ? ConstraintRow::CircleCenterPoint
                                           : ConstraintRow::Segment;
    GObj* shape = Colour(Make(row, {p, q}), k % 2 ? kRed : kBlue);
    shape->lineWidth = k % 4;        // thin to thick
    shape->lineStyle = (k / 4) % 3;  // solid, dashed, dotted
  }
  RecomputeAll(*sketch);
  const auto open = [this](std::unique_ptr<SketchView>* v) {
    *v = std::make_unique<SketchView>(ViewPorts(ProgramModules()), TestWorkspace(), sketch);
    (*v)->SetSplitPaintThreshold(-1);
    (*v)->resize(kViewWidth + 40, kViewHeight + 40);
    (*v)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v->get()));
    (*v)->resize((*v)->size() + (QSize(kViewWidth, kViewHeight) - (*v)->viewport()->size()));
    QCoreApplication::processEvents();
    (*v)->InitialUpdate();
  };
  open(&view);
  view->SetPiecewiseThreshold(100);
  view->SetThreadedPaintThreshold(0);
  view->SetPaintBands(kPaintBands, 4);
  view->InvalidateSketchRect(nullptr, true, false);
  ASSERT_TRUE(view->PaintInProgress());
  view->FinishPaintNow();
  EXPECT_GE(view->BandedRepaintCount(), 1) << "the pieces were played in bands";
  // The twin paints the client area in one threaded repaint.
  open(&twin);
  twin->SetPiecewiseThreshold(-1);
  twin->SetThreadedPaintThreshold(0);
  twin->SetPaintBands(kPaintBands, 1);
  twin->Context()->clipRect = view->Context()->clipRect;
  sketch->dirty = view->VisibleSketchRect();
  twin->FlushRedraw(true);
  ASSERT_GE(twin->BandedRepaintCount(), 1);
  ExpectSamePicture("whole threaded repaint");
  // Painted straight, as the view painted before: the strokes' edge
  // pixels differ by antialiasing levels (more where edges of different
  // colours cross), nothing more.
  twin->SetThreadedPaintThreshold(1 << 30);
  sketch->dirty = view->VisibleSketchRect();
  twin->FlushRedraw(true);
  sketch->dirty = ShortRect::Empty();
  const QImage banded = view->OffscreenBuffer();
  const QImage straight = twin->OffscreenBuffer();
  int differing = 0;
  int far = 0;
  double bandedInk = 0;
  double straightInk = 0;
  for (int y = 0; y < banded.height(); ++y) {
    for (int x = 0; x < banded.width(); ++x) {
      const QRgb p = banded.pixel(x, y);
      const QRgb q = straight.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
      differing += d != 0;
      far += d > 64;
      bandedInk += (3 * 255 - qRed(p) - qGreen(p) - qBlue(p)) / (3 * 255.0);
      straightInk += (3 * 255 - qRed(q) - qGreen(q) - qBlue(q)) / (3 * 255.0);
    }
  }
  EXPECT_LT(far, banded.width() * banded.height() * 3 / 100);
  EXPECT_NEAR(bandedInk, straightInk, 0.03 * straightInk);
  EXPECT_GT(differing, 0) << "the straight paint was compared";
}

// Large sketches make their bands as they repaint, recorded and played
// on threads: the drag is split from its first frame on and shows what
// plain threaded repaints show.
TEST_F(SplitPaint, BandsMadeOnThreadsServeTheDragFromItsFirstFrame) {
  BuildScene();
  SelectObject(*sketch, still[0]);
  SelectObject(*sketch, moving[1]);
  Open();
  for (SketchView* v : {view.get(), twin.get()}) v->SetThreadedPaintThreshold(0);
  view->SetPaintBands(kPaintBands, 4);
  twin->SetPaintBands(kPaintBands, 1);
  BeginDrag();
  for (int k = 0; k < 5; ++k) {
    DragTo(210 + 11 * k, 165 - 9 * k);
    ASSERT_TRUE(view->SplitPaintActive()) << "frame " << k + 1;
    TwinRepaintsLastArea();
    ExpectTwinPicture("threaded bands");
  }
  EXPECT_GE(view->SplitRepaintCount(), 5);
  Settle();
}

// An idle view whose sketch is large enough for split repaints makes its
// band pictures ready (their memory touched) a moment after it repaints;
// the bands of the next drags paint into them and make no new ones.
TEST_F(SplitPaint, IdleViewsKeepBandPicturesReadyForTheNextDrag) {
  BuildScene();
  Open();
  const int32_t width = view->OffscreenBuffer().width();
  const int32_t height = view->OffscreenBuffer().height();
  EXPECT_EQ(view->Bands().KeptPictureCount(width, height), 0);
  QTest::qWait(kBandPictureDelayMs + 200);
  ASSERT_EQ(view->Bands().KeptPictureCount(width, height), kReadyBandPictures);
  for (int drag = 0; drag < 2; ++drag) {
    BeginDrag();
    DragTo(210 + 20 * drag, 160);
    ASSERT_TRUE(view->SplitPaintActive());
    int32_t pictured = 0;
    for (int32_t band = 0; band < view->Bands().BandCount(); ++band) {
      pictured += view->Bands().BandEmpty(band) ? 0 : 1;
    }
    EXPECT_EQ(view->Bands().KeptPictureCount(width, height),
              std::max(kReadyBandPictures, pictured));
    TwinRepaintsLastArea();
    ExpectTwinPicture("ready pictures");
    Settle();
  }
  // A sketch too small for split repaints gives its pictures back.
  view->SetSplitPaintThreshold(-1);
  view->InvalidateSketchRect(nullptr, true, false);
  QTest::qWait(kBandPictureDelayMs + 200);
  EXPECT_EQ(view->Bands().KeptPictureCount(width, height), 0);
}

}  // namespace
}  // namespace vel::testing
