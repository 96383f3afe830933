// Editing pictures: corner-handle drags with their one undo step, the
// anchored flag and the parameters of attached pictures, the crop, the
// pixel services (alpha scan, recolouring, ink profile) and recolouring a
// drawing with its copies.
#include "constructions/picture_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "construction_fixture.h"
#include "constructions/picture.h"
#include "constructions/picture_create.h"
#include "constructions/picture_handles.h"
#include "constructions/picture_pixels.h"
#include "constructions/picture_replace.h"
#include "constructions/picture_store.h"
#include "constructions/polygon.h"
#include "constructions/transformation.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/objects/redefine.h"
#include "engine/runtime/timers.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fake_picture_images.h"
#include "fakes/fake_waits.h"
#include "test_numbers.h"

namespace vel::testing {
namespace {

// Fifteen degrees in radians: 15 × π / 180 = 0.2618, the multiple the snapping rotation is
// expected to land on.
constexpr double kFifteen = 0.26179938779915;

// Shared ground for the tests: the construction sketch, a picture store that lives for one test,
// builders for pictures, and wrappers that feed a handle drag its begin, step and end events.
class PictureEditTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    ASSERT_TRUE(PictureStore::Create());
  }
  void TearDown() override {
    // The drag is driven through free functions that take no sketch, so its state would outlast
    // the test. Some tests finish in mid-drag, with the repeat timer possibly armed; both are
    // ended here while the sketch still exists.
    PictureHandleEvent(ScreenPoint{0, 0}, 0, kDragEventEnd, 0);
    StopTimer(PictureDragTimer());
    ConstructionFixture::TearDown();
    PictureStore::Destroy();
  }

  // Returns a store id that carries one reference. The counts checked further down rest on that: a
  // picture given this id holds it alone until something shares it.
  int32_t Image(int32_t w, int32_t h, uint32_t argb = 0xFF336699) {
    return PictureStore::Intern(FakePictureImages::Solid(w, h, argb), false);
  }

  // A free picture of a w × h image at (left, top), unscaled.
  Picture* FreeAt(int32_t w, int32_t h, double left, double top) {
    return FreeAt(*sketch, w, h, left, top);
  }
  // Pixel size and display size start out equal, hence an unscaled picture. Both are narrowed to
  // 16 bits, so w and h must fit an int16_t. The initial data carries sizes only, so the image and
  // the placement are set by hand afterwards.
  Picture* FreeAt(Sketch& in, int32_t w, int32_t h, double left, double top) {
    PictureInitData init{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(w),
                         static_cast<int16_t>(h)};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    GObj* obj =
        CreateConstrainedObject(in, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    EXPECT_NE(obj, nullptr);
    Picture* p = AsPicture(obj);
    p->imageId = Image(w, h);
    Picture::SetPlacementFromRect(left, top, left + w, top + h, p);
    return p;
  }
  // Builds a picture whose place comes from its parents. It is evaluated once more after the image
  // id is set, so the corners a test reads are those its row computes.
  Picture* OnRow(ConstraintRow row, std::initializer_list<GObj*> parents, int32_t w, int32_t h,
                 HeapHandle params = 0) {
    PictureInitData init{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(w),
                         static_cast<int16_t>(h)};
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(row), Block(*sketch, parents), 0, &init,
                                         params, true, false, nullptr);
    EXPECT_NE(obj, nullptr) << "row " << ToIndex(row);
    if (obj != nullptr) {
      AsPicture(obj)->imageId = Image(w, h);
      Eval(obj);
    }
    return AsPicture(obj);
  }

  // Rounds to the nearest pixel, so a handle at a fractional corner is still hit within half a
  // pixel on each axis.
  static ScreenPoint At(PointD p) {
    return ScreenPoint{static_cast<int16_t>(std::lround(p.x)),
                       static_cast<int16_t>(std::lround(p.y))};
  }

  // Grabs the handle at the corner and begins a drag in the mode.
  void Grab(Picture* p, int32_t handle, int32_t mode) {
    // Handles exist only on selected pictures, so the selection is reduced to this one before the
    // hit test. The hit test then sets activeHandle, and the begin event carries no picture of its
    // own: the two calls must come in this order.
    ClearSelection(*sketch);
    SelectObject(*sketch, p);
    void* record = nullptr;
    const ScreenPoint corner = At(p->corners[handle]);
    ASSERT_NE(HitPictureDragHandle(*sketch, p, corner, &record), 0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(p->activeHandle, handle);
    ASSERT_EQ(PictureHandleEvent(corner, 0, kDragEventBegin, mode), 1);
  }
  // The cast cuts the fraction off instead of rounding as At does. A pointer computed with sine
  // and cosine may therefore lie up to a pixel short on each axis, which the rotation test allows
  // for.
  static void Step(double x, double y, int32_t keys = 0) {
    PictureHandleEvent(ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)}, keys,
                       kDragEventStep, 0);
  }
  // The point sent with the end event does not move the picture: corners stay where the last step
  // left them, although (0, 0) is far away.
  static void Release() { PictureHandleEvent(ScreenPoint{0, 0}, 0, kDragEventEnd, 0); }

  // Corners run clockwise on the screen from the upper left: 0 upper left, 1 upper right, 2 lower
  // right, 3 lower left, with y growing downwards. A list shorter than four checks only the
  // corners it names.
  static void ExpectCorners(const Picture* p, std::initializer_list<PointD> want,
                            double tolerance = 1e-9) {
    int i = 0;
    for (const PointD& c : want) {
      EXPECT_NEAR(p->corners[i].x, c.x, tolerance) << "corner " << i;
      EXPECT_NEAR(p->corners[i].y, c.y, tolerance) << "corner " << i;
      ++i;
    }
  }
  // The block is only word-aligned: copy the value out.
  double CentredParam(GObj* obj, int32_t i) {
    // The parameters are consecutive 8-byte doubles: 0 is the horizontal scale, 1 the vertical
    // scale, 2 the angle in radians.
    uint32_t count = 0;
    const auto* bytes =
        reinterpret_cast<const uint8_t*>(sketch->heap.GetBlockData(obj->params, &count));
    double v = 0;
    std::memcpy(&v, bytes + 8 * i, sizeof v);
    return v;
  }
  static double Length(PointD a, PointD b) { return std::hypot(a.x - b.x, a.y - b.y); }

  // As a member it is built before SetUp and destroyed after TearDown, so it is still there when
  // the store is destroyed.
  FakePictureImages images;
};

// The row decides which corners can be dragged: all four of a free picture, only the lower right
// of a hanging one, and none of a picture spanned by two points, whose size belongs to those
// points.
TEST_F(PictureEditTest, HandlesExistOnlyOnSelectedDraggablePicturesOfTheirRows) {
  Picture* free = FreeAt(40, 20, 100, 100);
  Picture* hanging = OnRow(ConstraintRow::PictureHanging, {Pt(300, 300)}, 40, 20);
  Picture* box = OnRow(ConstraintRow::PictureTwoPoints, {Pt(10, 400), Pt(60, 450)}, 40, 20);
  int32_t first = 0;
  int32_t last = 0;
  ASSERT_TRUE(GetHandleRange(free, &first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 3);
  ASSERT_TRUE(GetHandleRange(hanging, &first, &last));
  // The upper left corner of a hanging picture sits on its parent point, so only the opposite
  // corner is free to move.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 2);
  EXPECT_FALSE(GetHandleRange(box, &first, &last));

  // Unselected: no handle, and a transparent-free miss is a miss.
  EXPECT_EQ(HitHandle(At(free->corners[2]), free), kNoHandle);
  // Each call adds to the selection, so all three pictures are selected together and only their
  // rows make the difference below.
  SelectObject(*sketch, free);
  SelectObject(*sketch, hanging);
  SelectObject(*sketch, box);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(HitHandle(At(free->corners[i]), free), i);
  EXPECT_EQ(HitHandle(At(hanging->corners[0]), hanging), kNoHandle);
  EXPECT_EQ(HitHandle(At(hanging->corners[2]), hanging), 2);
  EXPECT_EQ(HitHandle(At(box->corners[2]), box), kNoHandle);
  // A handle grows 4 pixels each way beyond the pointer's box; far is a miss.
  EXPECT_EQ(HitHandle(ScreenPoint{144, 124}, free), 2);
  EXPECT_EQ(HitHandle(ScreenPoint{170, 150}, free), kNoHandle);
  // Just outside the corner no pixel is under the pointer, yet the handle
  // makes it a hit.
  ++free->recomputeCount;
  EXPECT_EQ(Picture::HitTest(*sketch, ScreenPoint{142, 122}, free), 1);
  // The same point is tested twice, 2 pixels outside the corner (140, 120) on both axes. It hits
  // while the handle exists and misses once the picture is no longer draggable, so the first hit
  // came from the handle and not from the image.
  free->draggable = 0;
  EXPECT_EQ(HitHandle(At(free->corners[2]), free), kNoHandle);
  EXPECT_EQ(Picture::HitTest(*sketch, ScreenPoint{142, 122}, free), 0);
}

TEST_F(PictureEditTest, ScalingKeepsTheOppositeCornerAndUndoesAsOneStep) {
  Picture* p = FreeAt(40, 20, 100, 100);
  UndoRecord* before = sketch->undoCurrent;
  Grab(p, 2, kDragFreeScaling);
  Step(160, 130);
  // Factors are taken from the size at the grab, not from the step before: (180, 150) gives 80 /
  // 40 = 2 across and 50 / 20 = 2.5 down, whatever the first step did.
  Step(180, 150);
  ExpectCorners(p, {{100, 100}, {180, 100}, {180, 150}, {100, 150}});
  Release();
  EXPECT_EQ(p->activeHandle, kNoPictureHandle);
  EXPECT_FALSE(PictureDragActive());
  // Two steps, one history entry holding the state from before the drag.
  UndoRecord* step = sketch->undoCurrent;
  ASSERT_NE(step, nullptr);
  ASSERT_NE(step, before);
  // The new record follows directly on the one from before the drag, so neither the begin event
  // nor the second step added an entry of its own.
  EXPECT_EQ(step->prev, before);
  // With true the record is undone, with false redone. The same record serves both ways, so
  // applying it must store the state it replaces.
  ASSERT_EQ(ApplyUndoRecord(*sketch, step, true), kStatusOk);
  ExpectCorners(p, {{100, 100}, {140, 100}, {140, 120}, {100, 120}});
  ASSERT_EQ(ApplyUndoRecord(*sketch, step, false), kStatusOk);
  ExpectCorners(p, {{100, 100}, {180, 100}, {180, 150}, {100, 150}});
}

// A handle drag works in the sketch its picture was grabbed in: another
// sketch with a picture at the same handle keeps its picture and its
// history.
TEST_F(PictureEditTest, AHandleDragWorksInTheGrabbedPicturesSketchBesideAnother) {
  Picture* mine = FreeAt(40, 20, 100, 100);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  other->visibleRect = sketch->visibleRect;
  Picture* theirs = FreeAt(*other, 40, 20, 100, 100);
  // Both pictures have the same reference in their own sketches. A drag that looked its picture up
  // in the wrong sketch would find a valid object and quietly move it, which is the mistake this
  // test must be able to see.
  ASSERT_EQ(theirs->self, mine->self);
  UndoRecord* mineBefore = sketch->undoCurrent;
  UndoRecord* theirsBefore = other->undoCurrent;
  SelectObject(*other, theirs);
  void* record = nullptr;
  const ScreenPoint corner = At(theirs->corners[2]);
  ASSERT_NE(HitPictureDragHandle(*other, theirs, corner, &record), 0);
  ASSERT_EQ(PictureHandleEvent(corner, 0, kDragEventBegin, kDragFreeScaling), 1);
  Step(180, 150);
  Release();
  ExpectCorners(theirs, {{100, 100}, {180, 100}, {180, 150}, {100, 150}});
  ExpectCorners(mine, {{100, 100}, {140, 100}, {140, 120}, {100, 120}});
  EXPECT_EQ(sketch->undoCurrent, mineBefore);
  // Checked before undoing, so that the undo below surely takes back the drag and not an earlier
  // entry of that sketch.
  ASSERT_NE(other->undoCurrent, theirsBefore);
  ASSERT_EQ(StepUndoRedo(*other, true), kStatusOk);
  ExpectCorners(theirs, {{100, 100}, {140, 100}, {140, 120}, {100, 120}});
  DestroySketch(other);
}

TEST_F(PictureEditTest, DilateArrowScalesBothSidesAlike) {
  Picture* p = FreeAt(40, 20, 100, 100);
  Grab(p, 2, kDragUniformScaling);
  Step(180, 150);  // 2 and 2.5: both become 2.25
  ExpectCorners(p, {{100, 100}, {190, 100}, {190, 145}, {100, 145}});
  // Dragging the upper-left handle pivots about the lower-right corner.
  Release();
  Grab(p, 0, kDragFreeScaling);
  // The fixed corner is now (190, 145), so the pointer at (150, 120) leaves a picture 40 wide and
  // 25 high.
  Step(150, 120);
  ExpectCorners(p, {{150, 120}, {190, 120}, {190, 145}, {150, 145}});
}

// A free picture turns about the corner opposite the grabbed one. Without the snap key the angle
// follows the pointer; with it the direction of the upper edge, not that of the diagonal, is
// rounded to a multiple of 15 degrees.
TEST_F(PictureEditTest, RotationFollowsThePointerAndSnapsTheUpperEdge) {
  Picture* p = FreeAt(40, 20, 100, 100);
  Grab(p, 2, kDragRotation);
  // The pointer 30 degrees round from the corner, about corner 0.
  const double a = std::atan2(20.0, 40.0) + 30 * kPi / 180;
  const double r = std::hypot(40.0, 20.0);
  Step(100 + r * std::cos(a), 100 + r * std::sin(a));
  const PointD c0 = p->corners[0];
  const PointD c1 = p->corners[1];
  EXPECT_NEAR(c0.x, 100, 1e-9);
  EXPECT_NEAR(c0.y, 100, 1e-9);
  // Whole pixels of the pointer: within a degree.
  EXPECT_NEAR(std::atan2(c1.y - c0.y, c1.x - c0.x), 30 * kPi / 180, 0.02);
  EXPECT_NEAR(Length(c0, c1), 40, 1e-9);
  Release();

  Picture* q = FreeAt(40, 20, 300, 300);
  Grab(q, 2, kDragRotation);
  const double b = std::atan2(20.0, 40.0) + 20 * kPi / 180;
  // Twenty degrees is nearer to 15 than to 30. The diagonal starts at about 26.6 degrees, so
  // snapping the diagonal instead would give 45 − 26.6 = 18.4 degrees for the edge and fail.
  Step(300 + r * std::cos(b), 300 + r * std::sin(b), kHandleKeySnap);
  EXPECT_NEAR(std::atan2(q->corners[1].y - q->corners[0].y, q->corners[1].x - q->corners[0].x),
              kFifteen, 1e-12);
  // About 21.1 degrees still rounds to 15. The tight tolerance shows that the edge is set to the
  // exact angle and gathers no error from whole pointer pixels or repeated steps.
  Step(300 + r * std::cos(b + 0.02), 300 + r * std::sin(b + 0.02), kHandleKeySnap);
  EXPECT_NEAR(std::atan2(q->corners[1].y - q->corners[0].y, q->corners[1].x - q->corners[0].x),
              kFifteen, 1e-12);
}

TEST_F(PictureEditTest, KeepingProportionsReachesTheAspectRatioInThreeSteps) {
  Picture* p = FreeAt(40, 20, 100, 100);  // 2 : 1
  Grab(p, 2, kDragFreeScaling);
  // The factors are 100 / 40 = 2.5 and 100 / 20 = 5, which make a square. The ratio therefore
  // starts at 1 and has to climb to the image's 2.
  Step(200, 200);
  EXPECT_NEAR(Length(p->corners[0], p->corners[1]) / Length(p->corners[0], p->corners[3]), 1.0,
              1e-9);
  // The pointer stays; each step blends a third further.
  double previous = 1.0;
  for (int32_t i = 1; i <= 3; ++i) {
    // Calls the step function directly with an unchanged pointer, as a repeat without mouse
    // movement would. Progress must then come from the counter alone.
    DragHandleStep(ScreenPoint{200, 200}, kHandleKeyKeepProportions);
    EXPECT_EQ(PictureDragProportionCounter(), i);
    const double ratio =
        Length(p->corners[0], p->corners[1]) / Length(p->corners[0], p->corners[3]);
    EXPECT_GT(ratio, previous);
    previous = ratio;
  }
  EXPECT_NEAR(previous, 2.0, 1e-9);
  // Another step is due while the counter rose: the timer repeats it.
  EXPECT_NE(PictureDragTimer()->active, 0);
  // Without the key the counter falls back.
  DragHandleStep(ScreenPoint{200, 200}, 0);
  // The counter goes down by one from 3 rather than to zero, so letting go of the key eases the
  // picture back to the free shape as gradually as it came.
  EXPECT_EQ(PictureDragProportionCounter(), 2);
}

TEST_F(PictureEditTest, CornersStayTwelvePixelsApartAndWithinTheLimit) {
  Picture* p = FreeAt(40, 20, 100, 100);
  Grab(p, 2, kDragFreeScaling);
  Step(130, 150);
  ExpectCorners(p, {{100, 100}, {130, 100}, {130, 150}, {100, 150}});
  // Narrower than 12 pixels at the dragged corner: refused, the last
  // allowed size stays.
  Step(105, 150);
  // The left edge is at x = 100, so a pointer at 105 would leave 5 pixels. The whole step is
  // dropped, including its vertical part, instead of being clamped to the minimum.
  ExpectCorners(p, {{100, 100}, {130, 100}, {130, 150}, {100, 150}});
  // Exactly 12 pixels is still allowed, and the refused step before it has not ended the drag.
  Step(112, 150);
  EXPECT_NEAR(p->corners[2].x, 112, 1e-9);
  // Beyond ±30000 the picture keeps its place and stays defined.
  Step(29000, 150);
  EXPECT_NEAR(p->corners[2].x, 29000, 1e-6);
  // 32000 lies beyond the limit of 30000 but below 32767, so it still fits the 16-bit screen
  // coordinate and reaches the check unchanged.
  Step(32000, 150);
  EXPECT_NEAR(p->corners[2].x, 29000, 1e-6);
  EXPECT_EQ(p->defined, 1);
}

// A hanging picture is placed by its parent point and its display size, so the drag writes
// whole-number sizes and the corners follow from them.
TEST_F(PictureEditTest, HangingPictureResizesItsDisplaySizeWithAMinimum) {
  GObj* at = Pt(50, 50);
  Picture* p = OnRow(ConstraintRow::PictureHanging, {at}, 40, 20);
  ExpectCorners(p, {{50, 50}, {90, 50}, {90, 70}, {50, 70}});
  Grab(p, 2, kDragFreeScaling);
  // Width becomes 130 − 50 = 80. Height would be 60 − 50 = 10 and is raised to 12: here the
  // minimum clamps the size, where a free picture refuses the step.
  Step(130, 60);
  EXPECT_EQ(p->displayWidth, 80);
  EXPECT_EQ(p->displayHeight, 12);
  ExpectCorners(p, {{50, 50}, {130, 50}, {130, 62}, {50, 62}});
  Release();
  // Undo restores the display size, and the corners must match it again without the test
  // evaluating the picture itself.
  ASSERT_EQ(ApplyUndoRecord(*sketch, sketch->undoCurrent, true), kStatusOk);
  EXPECT_EQ(p->displayWidth, 40);
  EXPECT_EQ(p->displayHeight, 20);
  EXPECT_EQ(p->defined, 1);
  ExpectCorners(p, {{50, 50}, {90, 50}, {90, 70}, {50, 70}});
}

// A centred picture is rebuilt from its scales and angle at each evaluation. A drag that changed
// only the corners would be lost at the next one, so the parameters have to follow the drag.
TEST_F(PictureEditTest, CentredPictureKeepsItsParametersInStep) {
  Picture* p =
      OnRow(ConstraintRow::PictureAtPoint, {Pt(100, 100)}, 40, 20, Params({1.0, 1.0, 0.0}));
  ExpectCorners(p, {{80, 90}, {120, 90}, {120, 110}, {80, 110}});
  Grab(p, 2, kDragFreeScaling);
  // The corner was (20, 10) from the centre (100, 100) and is now (40, 20) away, so both scales
  // become 2 and the opposite corner moves out by the same amount.
  Step(140, 120);  // about the centre: twice as wide and high
  ExpectCorners(p, {{60, 80}, {140, 80}, {140, 120}, {60, 120}});
  EXPECT_NEAR(CentredParam(p, 0), 2.0, 1e-9);
  EXPECT_NEAR(CentredParam(p, 1), 2.0, 1e-9);
  Release();
  // Corner 1 does not lie on the pivot, because this row turns about the centre. Grabbing at (140,
  // 80) and moving to (120, 140) takes the offset (40, −20) to (20, 40), which is 90 degrees.
  Grab(p, 1, kDragRotation);
  // Corner 1 (140, 80) to straight above the centre's right: a quarter turn.
  Step(140 + 0, 80 + 0);
  Step(120, 140);
  const double angle = CentredParam(p, 2);
  EXPECT_NE(angle, 0.0);
  Release();
  // Evaluating from the parameters gives the placement the drag left.
  const PointD kept[4] = {p->corners[0], p->corners[1], p->corners[2], p->corners[3]};
  // Recomputes the corners from the parameters alone. If corners and parameters had drifted apart
  // during the drag, the picture would jump here.
  Eval(p);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(p->corners[i].x, kept[i].x, 1e-6);
    EXPECT_NEAR(p->corners[i].y, kept[i].y, 1e-6);
  }
  ASSERT_EQ(ApplyUndoRecord(*sketch, sketch->undoCurrent, true), kStatusOk);
  EXPECT_NEAR(CentredParam(p, 2), 0.0, 1e-12);
  // Only the rotation is undone. The scaling was a drag of its own with its own entry, so its
  // factor of 2 remains.
  EXPECT_NEAR(CentredParam(p, 0), 2.0, 1e-12);
}

TEST_F(PictureEditTest, HoverLeavesTheHandleBeyondFivePixels) {
  Picture* p = FreeAt(40, 20, 100, 100);
  SelectObject(*sketch, p);
  void* record = nullptr;
  // The hit makes corner 2 at (140, 120) the active handle, the state that the hover events below
  // are judged against.
  ASSERT_NE(HitPictureDragHandle(*sketch, p, ScreenPoint{140, 120}, &record), 0);
  EXPECT_EQ(PictureHandleEvent(ScreenPoint{144, 124}, 0, kDragEventHover, 0), 1);
  // Six pixels to the right is too far, while 4 on each axis was still near enough. A result of 0
  // also clears activeHandle, so a new hit test is needed before another drag.
  EXPECT_EQ(PictureHandleEvent(ScreenPoint{146, 120}, 0, kDragEventHover, 0), 0);
  EXPECT_EQ(p->activeHandle, kNoPictureHandle);
}

TEST_F(PictureEditTest, AnchoredFlagFollowsTheRowAndTheSourcePicture) {
  Picture* free = FreeAt(20, 10, 0, 0);
  EXPECT_EQ(free->anchored, 0);
  Picture* hanging = OnRow(ConstraintRow::PictureHanging, {Pt(10, 10)}, 20, 10);
  EXPECT_EQ(hanging->anchored, 1);
  // A rotated copy takes its source's flag, and follows when it changes.
  const AngleBlock turn{-std::sin(0.5), std::cos(0.5), 0.5, 0, 0};
  HeapHandle params = 0;
  ASSERT_EQ(sketch->heap.AllocCounted(8, &params, 8), 1);
  std::memcpy(sketch->heap.GetBlockData(params, nullptr), &turn, sizeof turn);
  GObj* copy = Build(ConstraintRow::RotateFixed, {hanging, Pt(0, 0)}, params);
  ASSERT_TRUE(IsPicture(copy));
  EXPECT_EQ(AsPicture(copy)->anchored, 1);
  // The row is overwritten in place, without the usual commands, so nothing has refreshed the
  // flags yet. The update is asked of the source only and must reach the copy through it.
  hanging->row = ToIndex(ConstraintRow::Free);
  Picture::UpdateAnchoredFlags(*sketch, hanging);
  EXPECT_EQ(hanging->anchored, 0);
  EXPECT_EQ(AsPicture(copy)->anchored, 0);
}

// Works in both directions: SyncPlacementParams derives the scales and angle from the corners, and
// evaluating derives the corners from the parameters again.
TEST_F(PictureEditTest, AttachingKeepsTheLookThroughItsParameters) {
  // A free picture, rotated and scaled, becomes centred on a point at its
  // centre: the parameters it gets reproduce its corners.
  Picture* p = FreeAt(40, 20, 0, 0);
  Affine2D::RotateAbout(0.3, PointD{0, 0}, &p->placement);
  // The unequal scales have to act along the picture's own turned axes. Along the screen axes they
  // would shear the rectangle, and no pair of scales with one angle could reproduce it.
  Affine2D::ScaleAbout(1.5, 0.5, PointD{0, 0}, &p->placement);
  p->placement.tx = 200;
  p->placement.ty = 150;
  Picture::RecomputeCorners(p);
  // (20, 10) is the middle of the 40 × 20 image in pixels. Its mapped place becomes the parent
  // point, so scales and angle alone can describe the rest.
  const PointD centre = Affine2D::Apply(p->placement, PointD{20, 10});
  const PointD kept[4] = {p->corners[0], p->corners[1], p->corners[2], p->corners[3]};
  Picture* attached = OnRow(ConstraintRow::PictureAtPoint, {Pt(centre.x, centre.y)}, 40, 20,
                            Params({1.0, 1.0, 0.0}));
  // Only the corners are replaced; the parameters still say 1, 1, 0. The values read after the
  // sync must therefore have been computed from these corners.
  std::copy(kept, kept + 4, attached->corners);
  SyncPlacementParams(*sketch, attached);
  EXPECT_NEAR(CentredParam(attached, 0), 1.5, 1e-9);
  EXPECT_NEAR(CentredParam(attached, 1), 0.5, 1e-9);
  EXPECT_NEAR(CentredParam(attached, 2), 0.3, 1e-9);
  Eval(attached);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(attached->corners[i].x, kept[i].x, 1e-9);
    EXPECT_NEAR(attached->corners[i].y, kept[i].y, 1e-9);
  }
}

TEST_F(PictureEditTest, MergingOntoAPointKeepsTheScaleAndTurn) {
  fakes::TestWaits().animationFrame = [](TimeValue) {};
  Picture* p = FreeAt(40, 20, 0, 0);
  Affine2D::RotateAbout(0.25, PointD{0, 0}, &p->placement);
  Affine2D::ScaleAbout(2, 2, PointD{0, 0}, &p->placement);
  p->placement.tx = 100;
  p->placement.ty = 100;
  Picture::RecomputeCorners(p);
  GObj* point = Pt(400, 300);
  ClearSelection(*sketch);
  SelectObject(*sketch, p);
  SelectObject(*sketch, point);
  // Takes its two objects from the selection, which is why it was cleared first and then given
  // just the picture and the point.
  ASSERT_EQ(MergeCommand(*sketch, kMergePictureOntoPoint), kStatusOk);
  EXPECT_EQ(p->row, ToIndex(ConstraintRow::PictureAtPoint));
  EXPECT_EQ(p->anchored, 1);
  ASSERT_EQ(p->defined, 1);
  // The image is 40 × 20 at scale 2, so the sides stay 80 and 40 while the row changes underneath.
  EXPECT_NEAR(Length(p->corners[0], p->corners[1]), 80, 1e-6);
  EXPECT_NEAR(Length(p->corners[0], p->corners[3]), 40, 1e-6);
  EXPECT_NEAR(std::atan2(p->corners[1].y - p->corners[0].y, p->corners[1].x - p->corners[0].x),
              0.25, 1e-9);
  // The midpoint of a diagonal is the centre at any angle, so this holds for the turned picture
  // too.
  EXPECT_NEAR((p->corners[0].x + p->corners[2].x) / 2, 400, 1e-6);
  EXPECT_NEAR((p->corners[0].y + p->corners[2].y) / 2, 300, 1e-6);
}

TEST_F(PictureEditTest, SourceAndDerivedRowsAndSharedImages) {
  for (int32_t row : {0, 96, 97, 98, 99}) EXPECT_EQ(IsDerivedPictureRow(row), 0) << row;
  for (int32_t row : {33, 100, 18}) EXPECT_EQ(IsDerivedPictureRow(row), 1) << row;
  Picture* a = FreeAt(4, 4, 0, 0);
  Picture* b = FreeAt(5, 5, 50, 50);
  // The two pictures have different sizes, so their images are separate entries. Picture b is the
  // only holder of its own, and taking over the image of a must drop that last reference and
  // remove the entry.
  const int32_t bOld = b->imageId;
  ShareImageOf(a, b);
  EXPECT_EQ(b->imageId, a->imageId);
  EXPECT_EQ(PictureStore::RefCount(a->imageId), 2);
  EXPECT_EQ(PictureStore::Get(bOld), nullptr);
}

TEST_F(PictureEditTest, CropTakesThePolygonsPartClippedToThePicture) {
  std::vector<uint32_t> pixels(100);
  // Each opaque pixel carries its own index in the colour bits, so a copied pixel tells which
  // source pixel it came from.
  for (uint32_t i = 0; i < 100; ++i) pixels[i] = 0xFF000000u | i;
  Picture* source = FreeAt(10, 10, 100, 100);
  // The picture owns a reference to its image, so the old one is given back before the id is
  // overwritten.
  PictureStore::Release(source->imageId);
  source->imageId = PictureStore::Intern(FakePictureImages::Pixels(10, 10, pixels), false);
  // Twice the size on the screen.
  Picture::SetPlacementFromRect(100, 100, 120, 120, source);
  ++source->recomputeCount;
  // A square from (110, 110) reaching beyond the picture's lower right.
  GObj* polygon =
      Build(ConstraintRow::Polygon, {Pt(110, 110), Pt(140, 110), Pt(140, 140), Pt(110, 140)});
  ASSERT_EQ(polygon->defined, 1);
  // The picture covers (100, 100) to (120, 120), so of the square only 110 to 120 remains on each
  // axis. At 2 units per pixel that is source pixel (110 − 100) / 2 = 5 up to 9.
  GObj* crop = Build(ConstraintRow::PictureCrop, {source, polygon});
  ASSERT_TRUE(IsPicture(crop));
  Picture* c = AsPicture(crop);
  ASSERT_EQ(crop->defined, 1);
  // Pixels 5..9 of the source on both axes, placed where they were.
  EXPECT_EQ(c->pixelWidth, 5);
  EXPECT_EQ(c->pixelHeight, 5);
  ExpectCorners(c, {{110, 110}, {120, 110}, {120, 120}, {110, 120}});
  const PictureEntry* own = PictureStore::Get(c->imageId);
  ASSERT_NE(own, nullptr);
  // The first pixel of the crop is row 5, column 5 of the source: 5 × 10 + 5 = 55.
  EXPECT_EQ(Fake(own->handle)->pixels[0], 0xFF000000u | 55);
  // The own image is private: an equal image never shares it.
  EXPECT_EQ(PictureStore::RefCount(c->imageId), 1);
  EXPECT_NE(c->imageId, source->imageId);
  // A polygon away from the picture leaves the crop undefined.
  for (int32_t i = 0; i < 4; ++i) {
    GObj* vertex = ParentAt(*sketch, polygon, i);
    Drag(vertex, Pos(vertex).x + 500, Pos(vertex).y, {});
  }
  // Parents come first: the crop reads the polygon, so the polygon must have taken in its moved
  // vertices.
  Eval(polygon);
  Eval(crop);
  EXPECT_EQ(crop->defined, 0);
}

TEST_F(PictureEditTest, AlphaBandsFollowTheImageSize) {
  struct Case {
    int32_t width, height, bands;
  } cases[] = {{100, 100, 1}, {300, 100, 2}, {10, 10, 1},
               {300, 10, 1},  {20, 640, 10}, {257, 640, 20}};
  // The expected counts agree with one band for each full 64 rows, doubled for images wider than
  // 256, and never fewer than one: 640 rows give 10 bands at width 20 and 20 bands at width 257.
  for (const Case& c : cases) {
    EXPECT_EQ(AlphaBandCount(c.width, c.height), c.bands) << c.width << " x " << c.height;
  }
  // Bands follow one another and the last ends at the last row.
  PixelBlock block{nullptr, 4, 130, 16};
  AlphaScanJob jobs[4];
  // The block has no pixel data, so splitting may work out row ranges only. 130 rows do not divide
  // by 4: the first band takes 33 rows, and since last is inclusive the final band must end at
  // 129.
  SplitAlphaBands(&block, 4, jobs);
  EXPECT_EQ(jobs[0].first, 0);
  EXPECT_EQ(jobs[0].last, 32);
  EXPECT_EQ(jobs[1].first, 33);
  EXPECT_EQ(jobs[3].last, 129);
}

TEST_F(PictureEditTest, ScanFindsOpaqueAndTransparentRowsInEitherOrder) {
  // 3 × 4: row 3 holds the only opaque pixel.
  std::vector<uint32_t> pixels(12, 0x7F00FF00);
  // Index 10 is row 3, column 1. Alpha 0x80 is the lowest that counts as opaque, and the 0x7F of
  // the other pixels the highest that counts as transparent.
  pixels[10] = 0x80000000;
  // Top-down, and the same rows stored bottom-up.
  std::vector<uint32_t> flipped(pixels.rbegin(), pixels.rend());
  // Reversing the whole buffer mirrored the columns as well as the rows. Turning each row of 3
  // round again leaves only the row order flipped.
  for (int32_t i = 0; i < 4; ++i)
    std::reverse(flipped.begin() + 3 * i, flipped.begin() + 3 * i + 3);
  const PixelBlock down{reinterpret_cast<uint8_t*>(pixels.data()), 3, 4, 12};
  // The negative stride marks the bottom-up order, while the pointer still names the first byte of
  // the buffer and not the top row. The scan has to find row 0 at the far end itself.
  const PixelBlock up{reinterpret_cast<uint8_t*>(flipped.data()), 3, 4, -12};
  for (const PixelBlock* block : {&down, &up}) {
    AlphaScanJob top{block, 0, 2, 0, 0};
    ScanAlphaRows(&top);
    EXPECT_EQ(top.opaque, 0);
    EXPECT_EQ(top.transparent, 1);
    AlphaScanJob bottom{block, 3, 3, 0, 0};
    ScanAlphaRows(&bottom);
    EXPECT_EQ(bottom.opaque, 1);
    // A band cut past the last row reads only the image's rows.
    AlphaScanJob beyond{block, 2, 400, 0, 0};
    ScanAlphaRows(&beyond);
    EXPECT_EQ(beyond.opaque, 1);
    // First lies after last, so no row is visited and both flags keep the zero they started with.
    AlphaScanJob empty{block, 3, 2, 0, 0};
    ScanAlphaRows(&empty);
    EXPECT_EQ(empty.opaque + empty.transparent, 0);
  }
}

TEST_F(PictureEditTest, AnalyzeFindsASinglePixelInTheLastBandAndUnlocks) {
  std::vector<uint32_t> pixels(300 * 200, 0x00FFFFFF);
  PictureEntry clear = FakePictureImages::Pixels(300, 200, pixels);
  // Starting at −1 shows that both results are written even when the answer is 0.
  int32_t opaque = -1;
  int32_t transparent = -1;
  AnalyzePictureAlpha(clear.handle, &opaque, &transparent);
  EXPECT_EQ(opaque, 0);
  EXPECT_EQ(transparent, 1);
  // The last pixel of the last row belongs to the final band, so it is missed if that band is cut
  // short or its result is not merged.
  pixels.back() = 0xFF000000;
  PictureEntry one = FakePictureImages::Pixels(300, 200, pixels);
  AnalyzePictureAlpha(one.handle, &opaque, &transparent);
  EXPECT_EQ(opaque, 1);
  EXPECT_EQ(FakePictureImages::Locks(), 0);
  // When the pixels cannot be locked both answers are 0. Callers must therefore not take “not
  // opaque” to mean “transparent”.
  FakePictureImages::LockFails() = true;
  AnalyzePictureAlpha(one.handle, &opaque, &transparent);
  EXPECT_EQ(opaque + transparent, 0);
  // These entries never went through the store, so the test still owns them and frees them itself.
  FreePictureEntry(&clear);
  FreePictureEntry(&one);
}

// Only a pixel that is zero in all 32 bits is left alone. The second case has alpha 0 but a colour
// bit set, so its colour is replaced. The alpha of the given colour is ignored: 0x80 stays 0x80.
TEST_F(PictureEditTest, RecolouringKeepsAlphaAndLeavesEmptyPixels) {
  struct Case {
    uint32_t before, after;
  } cases[] = {{0x00000000, 0x00000000},
               {0x00000001, 0x00123456},
               {0xFF000000, 0xFF123456},
               {0x80ABCDEF, 0x80123456}};
  std::vector<uint32_t> pixels;
  for (const Case& c : cases) pixels.push_back(c.before);
  RecolorPixels(PixelBlock{reinterpret_cast<uint8_t*>(pixels.data()), 2, 2, 8}, 0xFF123456);
  for (size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(pixels[i], cases[i].after) << i;
}

TEST_F(PictureEditTest, EmptyDrawingsMakeNoPicture) {
  EXPECT_EQ(CreatePictureObject(sketch, FakePictureImages::Solid(8, 8, 0x7FFFFFFF),
                                ToIndex(Genus::Drawing), kPictureCornerOnPoint, PointD{10, 10}),
            nullptr);
  // The call takes over the image even when it refuses to make anything, so the caller must not
  // free it afterwards.
  EXPECT_EQ(FakePictureImages::Freed(), 1);
  // The same pixels as a picture, and a drawing with one visible pixel, do.
  EXPECT_NE(CreatePictureObject(sketch, FakePictureImages::Solid(8, 8, 0x7FFFFFFF),
                                ToIndex(Genus::Picture), kPictureCornerOnPoint, PointD{10, 10}),
            nullptr);
  std::vector<uint32_t> pixels(64, 0);
  // One pixel at the visibility threshold, in the very last place, is enough for a drawing to
  // count as not empty.
  pixels[63] = 0x80000000;
  GObj* drawing =
      CreatePictureObject(sketch, FakePictureImages::Pixels(8, 8, pixels), ToIndex(Genus::Drawing),
                          kPictureCornerOnPoint, PointD{10, 10});
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(GenusOf(drawing), Genus::Drawing);
}

// The picture is made, recorded and selected in the sketch it is asked of,
// whichever sketch is current.
TEST_F(PictureEditTest, APictureIsMadeInItsOwnSketchWhileAnotherIsCurrent) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* selectedHere = Pt(10, 10);
  SelectObject(*sketch, selectedHere);
  UndoRecord* here = sketch->undoCurrent;
  UndoRecord* there = other->undoCurrent;
  GObj* made = CreatePictureObject(other, FakePictureImages::Solid(20, 10, 0xFF000000),
                                   ToIndex(Genus::Picture), kPictureCornerOnPoint, PointD{30, 40});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(other->At(made->self), made);
  EXPECT_EQ(other->At(other->selectionHead), made);
  EXPECT_NE(other->undoCurrent, there);
  // The head is still the old object and nothing follows it, so the selection here was neither
  // replaced nor extended.
  EXPECT_EQ(sketch->At(sketch->selectionHead), selectedHere);
  EXPECT_EQ(sketch->At(selectedHere->nextSelected), nullptr);
  EXPECT_EQ(sketch->undoCurrent, here);
  DestroySketch(other);
}

TEST_F(PictureEditTest, WithoutASketchTheImageIsFreedAndNothingMade) {
  const ObjRef lastBefore = sketch->lastObject;
  EXPECT_EQ(CreatePictureObject(nullptr, FakePictureImages::Solid(8, 8, 0xFF000000),
                                ToIndex(Genus::Picture), kPictureCornerOnPoint, PointD{10, 10}),
            nullptr);
  // Ownership passes with the call even when there is no sketch: the image is freed exactly once,
  // by the function.
  EXPECT_EQ(FakePictureImages::Freed(), 1);
  EXPECT_EQ(sketch->lastObject, lastBefore);
}

TEST_F(PictureEditTest, RecolouringADrawingRecoloursItsCopies) {
  Picture* p = FreeAt(2, 1, 10, 10);
  PictureStore::Release(p->imageId);
  p->imageId = PictureStore::Intern(FakePictureImages::Pixels(2, 1, {0, 0xFF000000}), false);
  const int32_t old = p->imageId;
  const AngleBlock turn{-std::sin(0.5), std::cos(0.5), 0.5, 0, 0};
  HeapHandle params = 0;
  ASSERT_EQ(sketch->heap.AllocCounted(8, &params, 8), 1);
  std::memcpy(sketch->heap.GetBlockData(params, nullptr), &turn, sizeof turn);
  GObj* copy = Build(ConstraintRow::RotateFixed, {p, Pt(0, 0)}, params);
  ASSERT_EQ(AsPicture(copy)->imageId, old);

  // Through the copy, in blue (0x00BBGGRR).
  ASSERT_TRUE(RecolorSourcePicture(*sketch, copy, 0x00FF0000));
  // Recolouring makes a new store entry instead of painting the old one, whose pixels others may
  // still refer to by id.
  EXPECT_NE(p->imageId, old);
  // The drawing and its copy have both let go of the old image, and no undo step was recorded that
  // could hold it.
  EXPECT_EQ(PictureStore::Get(old), nullptr);
  EXPECT_EQ(AsPicture(copy)->imageId, p->imageId);
  EXPECT_EQ(PictureStore::RefCount(p->imageId), 2);
  const FakeImage* shown = Fake(PictureStore::Get(p->imageId)->handle);
  EXPECT_EQ(shown->pixels[0], 0u);
  // The colour argument has red in its lowest byte, whereas the pixel is 0xAARRGGBB. The 0xFF in
  // bits 16 to 23 therefore moves to the lowest byte, and the opaque alpha is kept.
  EXPECT_EQ(shown->pixels[1], 0xFF0000FFu);
  EXPECT_EQ(p->color, 0x00FF0000u);
  EXPECT_EQ(copy->color, 0x00FF0000u);
  // Nothing to recolour: unchanged.
  Picture* empty = FreeAt(3, 3, 0, 0);
  PictureStore::Release(empty->imageId);
  // Id 0 stands for no image. Such a picture must be refused before its colour is touched, which
  // the odd value 7 reveals.
  empty->imageId = 0;
  empty->color = 7;
  EXPECT_FALSE(RecolorSourcePicture(*sketch, empty, 0xFF));
  EXPECT_EQ(empty->color, 7u);
  EXPECT_FALSE(RecolorSourcePicture(*sketch, Pt(1, 1), 0xFF));
}

TEST_F(PictureEditTest, TheColourCommandRecoloursAsOneStepThatUndoesWithTheCopies) {
  Picture* p = FreeAt(2, 1, 10, 10);
  PictureStore::Release(p->imageId);
  p->imageId = PictureStore::Intern(FakePictureImages::Pixels(2, 1, {0, 0xFF000000}), false);
  p->color = 0x000000FF;
  const int32_t old = p->imageId;
  const AngleBlock turn{-std::sin(0.5), std::cos(0.5), 0.5, 0, 0};
  HeapHandle params = 0;
  ASSERT_EQ(sketch->heap.AllocCounted(8, &params, 8), 1);
  std::memcpy(sketch->heap.GetBlockData(params, nullptr), &turn, sizeof turn);
  GObj* copy = Build(ConstraintRow::RotateFixed, {p, Pt(0, 0)}, params);
  // The copy gets the same starting colour by hand, so that the undo has a known value to bring
  // back on both objects.
  copy->color = p->color;
  UndoRecord* before = sketch->undoCurrent;

  // Called with the copy, yet the change is made on its source and handed down, all within a
  // single history entry.
  ASSERT_TRUE(RecolorPictureCommand(*sketch, copy, 0x00FF0000));
  UndoRecord* step = sketch->undoCurrent;
  ASSERT_NE(step, before);
  const int32_t blue = p->imageId;
  ASSERT_NE(blue, old);
  // The step keeps the old image for the way back.
  EXPECT_EQ(PictureStore::RefCount(old), 1);
  EXPECT_EQ(Fake(PictureStore::Get(blue)->handle)->pixels[1], 0xFF0000FFu);

  ASSERT_EQ(ApplyUndoRecord(*sketch, step, true), kStatusOk);
  EXPECT_EQ(p->imageId, old);
  EXPECT_EQ(AsPicture(copy)->imageId, old);
  EXPECT_EQ(p->color, 0x000000FFu);
  EXPECT_EQ(copy->color, 0x000000FFu);
  // The references have changed places: picture and copy hold the old image again, and the step
  // now keeps the blue one alive for the redo.
  EXPECT_EQ(PictureStore::RefCount(old), 2);
  EXPECT_EQ(PictureStore::RefCount(blue), 1);

  ASSERT_EQ(ApplyUndoRecord(*sketch, step, false), kStatusOk);
  EXPECT_EQ(p->imageId, blue);
  EXPECT_EQ(AsPicture(copy)->imageId, blue);
  EXPECT_EQ(copy->color, 0x00FF0000u);
  EXPECT_EQ(PictureStore::RefCount(blue), 2);
  EXPECT_EQ(PictureStore::RefCount(old), 1);

  // Nothing to recolour: no step.
  EXPECT_FALSE(RecolorPictureCommand(*sketch, Pt(1, 1), 0xFF));
  // The command must find out that there is nothing to recolour before it records, or an empty
  // step would be left in the history.
  EXPECT_EQ(sketch->undoCurrent, step);
}

TEST_F(PictureEditTest, SelectedObjectLeadsToItsPicture) {
  Picture* p = FreeAt(4, 4, 0, 0);
  GObj* object = nullptr;
  GObj* source = nullptr;
  EXPECT_FALSE(FindSelectedPicture(*sketch, &object, &source));
  SelectObject(*sketch, p);
  ASSERT_TRUE(FindSelectedPicture(*sketch, &object, &source));
  EXPECT_EQ(object, p);
  // A picture that is not derived from another is its own source, so both results name the same
  // object.
  EXPECT_EQ(source, p);
  GObj* point = Pt(3, 3);
  EXPECT_TRUE(IsPictureOrPointFilter(*sketch, point));
  EXPECT_TRUE(IsPictureOrPointFilter(*sketch, p));
  SelectObject(*sketch, point);
  // The search needs exactly one selected object; with a point selected beside the picture it
  // gives no answer, even though only one of the two is a picture.
  EXPECT_FALSE(FindSelectedPicture(*sketch, &object, &source));
}

TEST_F(PictureEditTest, ReplacingOnAPointAttachesANewPicture) {
  GObj* point = Pt(100, 80);
  // A point has no image to replace, so a new picture is attached to it instead. It is centred
  // there: 20 × 10 about (100, 80) spans 90 to 110 and 75 to 85.
  ASSERT_TRUE(ReplacePictureImage(sketch, point, FakePictureImages::Solid(20, 10, 0xFF00FF00),
                                  ToIndex(Genus::Picture)));
  GObj* made = sketch->At(sketch->selectionHead);
  ASSERT_TRUE(IsPicture(made));
  EXPECT_EQ(made->row, ToIndex(ConstraintRow::PictureAtPoint));
  EXPECT_EQ(ParentAt(*sketch, made, 0), point);
  ExpectCorners(AsPicture(made), {{90, 75}, {110, 75}, {110, 85}, {90, 85}});
}

TEST_F(PictureEditTest, PasteModesPlaceByPointOrSelection) {
  // Mode 0 centres a 200 × 100 image on (500, 300).
  GObj* centred =
      CreatePictureObject(sketch, FakePictureImages::Solid(200, 100, 0xFF000000),
                          ToIndex(Genus::Picture), kPictureCentredOnPoint, PointD{500, 300});
  ASSERT_NE(centred, nullptr);
  EXPECT_EQ(centred->row, ToIndex(ConstraintRow::Free));
  // Half the size is taken off on each axis: 500 − 200 / 2 = 400 and 300 − 100 / 2 = 250.
  ExpectCorners(AsPicture(centred), {{400, 250}, {600, 250}, {600, 350}, {400, 350}});
  // Two selected points: a picture filling their box.
  GObj* a = Pt(100, 100);
  GObj* b = Pt(160, 130);
  ClearSelection(*sketch);
  SelectObject(*sketch, a);
  SelectObject(*sketch, b);
  GObj* boxed = CreatePictureObject(sketch, FakePictureImages::Solid(20, 10, 0xFF000001),
                                    ToIndex(Genus::Picture), kPictureOnSelectedPoints, PointD{});
  ASSERT_NE(boxed, nullptr);
  EXPECT_EQ(boxed->row, ToIndex(ConstraintRow::PictureTwoPoints));
  // The image is only 20 × 10, so the points fix the size as well as the place and it is stretched
  // to 60 × 30.
  ExpectCorners(AsPicture(boxed), {{100, 100}, {160, 100}, {160, 130}, {100, 130}});
  // A segment and a point: a free picture at the automatic place.
  GObj* segment = Build(ConstraintRow::Segment, {Pt(0, 0), Pt(50, 50)});
  ClearSelection(*sketch);
  SelectObject(*sketch, segment);
  SelectObject(*sketch, a);
  GObj* loose = CreatePictureObject(sketch, FakePictureImages::Solid(20, 10, 0xFF000002),
                                    ToIndex(Genus::Picture), kPictureOnSelectedPoints, PointD{});
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->row, ToIndex(ConstraintRow::Free));
  // A segment and a point cannot span a box, so the selection is not used as parents at all and
  // the picture stays independent of both.
  EXPECT_EQ(ParentCount(*sketch, loose), 0);
}

TEST_F(PictureEditTest, InkProfileHoldsTheHighestVisiblePixelPerColumnRange) {
  // 4 × 3; columns' highest opaque rows: 2, 0, none, 1.
  const uint32_t o = 0xFF000000;
  Picture* p = FreeAt(4, 3, 10, 20);
  PictureStore::Release(p->imageId);
  p->imageId = PictureStore::Intern(
      FakePictureImages::Pixels(4, 3, {0, o, 0, 0, 0, o, 0, o, o, o, 0, o}), false);
  double values[8] = {};
  // Filled with 9 so that a slot left unwritten would show. Slots past the count must be cleared
  // to 0 too.
  uint8_t defined[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  int32_t count = 0;
  double start = 0;
  double step = 0;
  ASSERT_TRUE(SampleInkProfile(8, p, values, defined, &count, &start, &step));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(step, 1);
  const uint8_t want[8] = {1, 1, 0, 1, 0, 0, 0, 0};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(defined[i], want[i]) << i;
  // A value is the y of the pixel's middle: the picture's top 20, plus row 2, plus 0.5. Highest
  // means nearest the top, thus the smallest y.
  EXPECT_EQ(values[0], 22.5);
  EXPECT_EQ(values[1], 20.5);
  EXPECT_EQ(values[3], 21.5);
  // Fewer slots than columns: each slot takes the best of its range.
  ASSERT_TRUE(SampleInkProfile(2, p, values, defined, &count, &start, &step));
  EXPECT_EQ(count, 2);
  // Slot 0 covers columns 0 and 1 with tops at 22.5 and 20.5 and keeps 20.5. Slot 1 covers columns
  // 2 and 3; the column without ink is passed over, leaving 21.5.
  EXPECT_EQ(values[0], 20.5);
  EXPECT_EQ(values[1], 21.5);
  // A single column is no profile.
  Picture* line = FreeAt(1, 5, 0, 0);
  // The refusal still clears the flags, since defined[0] was 1 from the call before. A caller that
  // ignores the result finds no stale samples there.
  EXPECT_FALSE(SampleInkProfile(8, line, values, defined, &count, &start, &step));
  EXPECT_EQ(defined[0], 0);
  EXPECT_EQ(FakePictureImages::Locks(), 0);
}

}  // namespace
}  // namespace vel::testing
