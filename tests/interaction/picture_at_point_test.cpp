// The picture a dropped image or a picture command acts on: the object
// under a point (a point on top hides the picture) or the only selected
// object, with the source picture it leads back to.
#include "interaction/picture_at_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "constructions/transformation.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/sketch_heap.h"
#include "engine/sketch/selection.h"
#include "fake_picture_images.h"
#include "interaction_fixture.h"

namespace vel::testing {
namespace {

// Checks which picture a screen point or the selection leads to, and which source picture stands
// behind it, on objects built in the fixture's sketch. Free pictures take their image from the
// picture store, so SetUp must create the store before a test builds one. Find hands its point on
// unchanged, and a null point asks about the selection instead.
class PictureAtPointTest : public InteractionFixture {
 protected:
  void SetUp() override {
    InteractionFixture::SetUp();
    ASSERT_TRUE(PictureStore::Create());
  }
  // The store goes last, in the reverse order of SetUp, so it still exists while the fixture is
  // torn down.
  void TearDown() override {
    InteractionFixture::TearDown();
    PictureStore::Destroy();
  }

  // A free opaque picture of w × h pixels with its upper-left corner at
  // (left, top).
  Picture* FreeAt(int32_t w, int32_t h, double left, double top) {
    PictureInitData init{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(w),
                         static_cast<int16_t>(h)};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    GObj* obj =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    EXPECT_NE(obj, nullptr);
    Picture* p = AsPicture(obj);
    p->imageId = PictureStore::Intern(FakePictureImages::Solid(w, h, 0xFF336699), false);
    // The rectangle has the pixel size of the image, so FreeAt(40, 40, 100, 100) covers 100..140
    // in both directions; the test points are chosen from these bounds.
    Picture::SetPlacementFromRect(left, top, left + w, top + h, p);
    return p;
  }

  bool Find(const ScreenPoint* at, GObj** object, GObj** source) {
    return FindPictureAtPoint(sketch, at, object, source);
  }

  FakePictureImages images;
};

TEST_F(PictureAtPointTest, TheObjectUnderThePointLeadsToItsSourcePicture) {
  Picture* p = FreeAt(40, 40, 100, 100);
  // A half-turn about (200, 120) puts a copy at 260..300 × 100..140.
  const AngleBlock turn{0, -1, 3.1415926535898, 0, 0};
  // Build gets the angle as a handle to a heap block, so turn is first copied into that block.
  HeapHandle params = 0;
  ASSERT_EQ(sketch->heap.AllocCounted(8, &params, 8), 1);
  std::memcpy(sketch->heap.GetBlockData(params, nullptr), &turn, sizeof turn);
  GObj* copy = Build(ConstraintRow::RotateFixed, {p, Pt(200, 120)}, params);
  ASSERT_TRUE(IsPicture(copy));

  GObj* object = nullptr;
  GObj* source = nullptr;
  const ScreenPoint onSource = At(120, 120);
  ASSERT_TRUE(Find(&onSource, &object, &source));
  EXPECT_EQ(object, p);
  EXPECT_EQ(source, p);

  // The half-turn takes (280, 120) back to (120, 120), the middle of the original, so this point
  // hits only the copy.
  const ScreenPoint onCopy = At(280, 120);
  ASSERT_TRUE(Find(&onCopy, &object, &source));
  EXPECT_EQ(object, copy);
  EXPECT_EQ(source, p);

  // Both results still hold pictures from the search before, so the null checks show that a miss
  // clears them.
  const ScreenPoint empty = At(20, 300);
  EXPECT_FALSE(Find(&empty, &object, &source));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(source, nullptr);
}

TEST_F(PictureAtPointTest, APointOnTopOfAPictureMeansNoPicture) {
  FreeAt(40, 40, 100, 100);
  Pt(120, 120);
  GObj* object = nullptr;
  GObj* source = nullptr;
  const ScreenPoint onPoint = At(120, 120);
  EXPECT_FALSE(Find(&onPoint, &object, &source));
  EXPECT_EQ(source, nullptr);
  // Away from the point the picture is found.
  const ScreenPoint beside = At(135, 105);
  // (135, 105) is inside 100..140 but 15 pixels from the point in each direction, too far to hit
  // it.
  EXPECT_TRUE(Find(&beside, &object, &source));
}

TEST_F(PictureAtPointTest, OtherObjectsAboveAPictureArePassedOver) {
  Picture* p = FreeAt(100, 40, 100, 100);
  // The end points at x = 50 and x = 300 lie outside the picture's 100..200, so only the segment
  // itself covers it at (150, 120).
  Segment(Pt(50, 120), Pt(300, 120));
  GObj* object = nullptr;
  GObj* source = nullptr;
  const ScreenPoint onSegment = At(150, 120);
  ASSERT_TRUE(Find(&onSegment, &object, &source));
  EXPECT_EQ(source, p);
}

TEST_F(PictureAtPointTest, WithoutAPointTheOnlySelectedObjectIsAsked) {
  Picture* p = FreeAt(40, 40, 100, 100);
  Picture* other = FreeAt(40, 40, 300, 100);
  GObj* object = nullptr;
  GObj* source = nullptr;
  // Two pictures exist, but with nothing selected neither is chosen.
  EXPECT_FALSE(Find(nullptr, &object, &source));
  SelectObject(*sketch, p);
  ASSERT_TRUE(Find(nullptr, &object, &source));
  EXPECT_EQ(source, p);
  // SelectObject adds to the selection, so two pictures are selected now and there is no single
  // one to ask.
  SelectObject(*sketch, other);
  EXPECT_FALSE(Find(nullptr, &object, &source));
}

}  // namespace
}  // namespace vel::testing
