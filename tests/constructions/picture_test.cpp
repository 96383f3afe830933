// Picture objects: the shared image store, the placement rows and their
// corners, pixel hit tests, point maps and the state and class-data
// transfers.
#include "constructions/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "construction_fixture.h"
#include "constructions/picture_replace.h"
#include "constructions/picture_store.h"
#include "constructions/transformation.h"
#include "engine/base/genus.h"
#include "engine/base/little_endian.h"
#include "engine/base/object_class.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_apply.h"
#include "fake_picture_images.h"
#include "test_numbers.h"

namespace vel::testing {
namespace {

// Checks pictures from the shared image store up to undo, inside a sketch but with fake images.
// Free and OnRow make the picture, the code under test changes its placement or size, and
// ExpectCorners compares the four corners that follow from these. Image ids come from
// PictureStore::Intern, which hands out one reference; a picture given such an id takes that
// reference over and gives it back when it is destroyed. The transfer tests run the class
// functions between objects, init data and plain byte buffers that stand for files.
class PictureTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    ASSERT_TRUE(PictureStore::Create());
  }
  void TearDown() override {
    ConstructionFixture::TearDown();
    // The store goes after the base tear-down, because a picture that is destroyed releases its
    // image and needs the store for that.
    PictureStore::Destroy();
  }

  // A free picture of a w × h image showing `id` (0: none), placed at the
  // identity.
  Picture* Free(int32_t w, int32_t h, int32_t id = 0) {
    // The pixel size doubles as the display size, so at the identity the corners run from (0, 0)
    // to (w, h). Both are narrowed to 16 bits and must fit.
    PictureInitData init{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(w),
                         static_cast<int16_t>(h)};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    GObj* obj =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    EXPECT_NE(obj, nullptr);
    Picture* p = AsPicture(obj);
    // The id is stored without AddRef: the picture takes over the reference the caller got from
    // Intern. No Eval runs on this path, so the corners are computed directly.
    p->imageId = id;
    Picture::RecomputeCorners(p);
    return p;
  }
  Picture* OnRow(ConstraintRow row, std::initializer_list<GObj*> parents, int32_t w, int32_t h,
                 HeapHandle params = 0) {
    PictureInitData init{static_cast<int16_t>(w), static_cast<int16_t>(h), static_cast<int16_t>(w),
                         static_cast<int16_t>(h)};
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(row), Block(*sketch, parents), 0, &init,
                                         params, true, false, nullptr);
    EXPECT_NE(obj, nullptr) << "row " << ToIndex(row);
    // The corners are read right after this call, so the row is evaluated here. EXPECT_NE does not
    // stop the test, hence the second null check.
    if (obj != nullptr) Eval(obj);
    return AsPicture(obj);
  }
  // Corners count from the image's origin along its width, then down and back: (0, 0), (w, 0), (w,
  // h), (0, h) at the identity. A turned picture keeps this order, so its first corner need not be
  // the upper left one on the screen.
  static void ExpectCorners(const Picture* p, std::initializer_list<PointD> want) {
    int i = 0;
    for (const PointD& c : want) {
      EXPECT_NEAR(p->corners[i].x, c.x, 1e-9) << "corner " << i;
      EXPECT_NEAR(p->corners[i].y, c.y, 1e-9) << "corner " << i;
      ++i;
    }
  }

  // The tests read Freed() as an absolute number, so the count has to start from zero for each
  // test.
  FakePictureImages images;
};

TEST_F(PictureTest, InterningAnEqualImageSharesItsSlot) {
  const int32_t a = PictureStore::Intern(FakePictureImages::Solid(4, 3, 0xFF112233), false);
  // Intern owns the record it is given. On a match it keeps the stored image, frees the new one
  // and adds a reference to the slot.
  const int32_t b = PictureStore::Intern(FakePictureImages::Solid(4, 3, 0xFF112233), false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(PictureStore::RefCount(a), 2);
  EXPECT_EQ(FakePictureImages::Freed(), 1);  // the second record
  // Equal hash (width + height) but other pixels or shape: a slot of its own.
  EXPECT_NE(PictureStore::Intern(FakePictureImages::Solid(4, 3, 0xFF000000), false), a);
  // 4 + 3 and 3 + 4 both hash to 7, so the shape has to be compared as well as the pixels.
  EXPECT_NE(PictureStore::Intern(FakePictureImages::Solid(3, 4, 0xFF112233), false), a);
  // Unshared images never match, neither as request nor as slot.
  const int32_t u = PictureStore::Intern(FakePictureImages::Solid(4, 3, 0xFF112233), true);
  EXPECT_NE(u, a);
  EXPECT_NE(PictureStore::Intern(FakePictureImages::Solid(2, 2, 0), true),
            PictureStore::Intern(FakePictureImages::Solid(2, 2, 0), true));
}

TEST_F(PictureTest, ReleasedSlotIsReusedAndBadIdsAreIgnored) {
  const int32_t a = PictureStore::Intern(FakePictureImages::Solid(1, 1, 1), false);
  const int32_t b = PictureStore::Intern(FakePictureImages::Solid(1, 1, 2), false);
  // This was the last reference, so the image is freed and the slot becomes empty, while b keeps
  // its own slot.
  PictureStore::Release(a);
  EXPECT_EQ(PictureStore::Get(a), nullptr);
  EXPECT_EQ(FakePictureImages::Freed(), 1);
  EXPECT_EQ(PictureStore::Intern(FakePictureImages::Solid(5, 5, 9), false), a);
  // Ids start at 1, so 0 means no image; -1 and 1000 lie outside the table on either side. All of
  // them must pass through Release and AddRef without touching a slot.
  for (int32_t id : {0, -1, 1000}) {
    PictureStore::Release(id);
    PictureStore::AddRef(id);
    EXPECT_EQ(PictureStore::Get(id), nullptr);
  }
  PictureStore::Release(b);
  // A second release of an empty slot must not free again. The count stays at two: the first image
  // of slot a and the image of slot b.
  PictureStore::Release(b);  // already free
  EXPECT_EQ(FakePictureImages::Freed(), 2);
}

TEST_F(PictureTest, StoreGrowsBeyondItsFirstSlots) {
  std::vector<int32_t> ids;
  // The images all have the same size and therefore the same hash, so the pixel value alone keeps
  // them apart.
  for (uint32_t i = 0; i < 100; ++i) {
    ids.push_back(PictureStore::Intern(FakePictureImages::Solid(2, 2, i), false));
  }
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], static_cast<int32_t>(i) + 1);
  EXPECT_GE(PictureStore::SlotCount(), 100);
  // Slot 77 holds the image made with i = 76, which also shows that growing the table kept the
  // earlier entries.
  EXPECT_EQ(Fake(PictureStore::Get(77)->handle)->pixels[0], 76u);
}

TEST_F(PictureTest, ThreePointsGiveTheParallelogram) {
  // The points are corners 0, 2 and 3. The missing corner 1 is first + second - third: (0 + 100 -
  // 0, 0 + 100 - 100) = (100, 0). The 50 × 50 image is stretched to fit.
  Picture* p =
      OnRow(ConstraintRow::PictureThreePoints, {Pt(0, 0), Pt(100, 100), Pt(0, 100)}, 50, 50);
  ASSERT_EQ(p->defined, 1);
  ExpectCorners(p, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  // Coincident points leave it undefined.
  Picture* q = OnRow(ConstraintRow::PictureThreePoints, {Pt(0, 0), Pt(5, 5), Pt(5, 5)}, 50, 50);
  EXPECT_EQ(q->defined, 0);
}

TEST_F(PictureTest, TwoPointsFillTheirBox) {
  // The points may be any two opposite corners. Coordinates are rounded before the size is taken:
  // 210.4 becomes 210 and 140.6 becomes 141, giving 210 - 10 = 200 by 141 - 40 = 101.
  Picture* p = OnRow(ConstraintRow::PictureTwoPoints, {Pt(210.4, 40), Pt(10, 140.6)}, 50, 25);
  ASSERT_EQ(p->defined, 1);
  EXPECT_EQ(p->displayWidth, 200);
  EXPECT_EQ(p->displayHeight, 101);
  ExpectCorners(p, {{10, 40}, {210, 40}, {210, 141}, {10, 141}});
  // Equal heights make a box without area. The zero is still written to displayHeight, and the
  // picture becomes undefined.
  Picture* flat = OnRow(ConstraintRow::PictureTwoPoints, {Pt(10, 50), Pt(90, 50)}, 50, 25);
  EXPECT_EQ(flat->defined, 0);
  EXPECT_EQ(flat->displayHeight, 0);
}

TEST_F(PictureTest, HangingAndCentredPictures) {
  // The point is rounded to whole pixels, (21, 30), and becomes the first corner; the display size
  // stays 40 × 20.
  Picture* hanging = OnRow(ConstraintRow::PictureHanging, {Pt(20.6, 30.2)}, 40, 20);
  ExpectCorners(hanging, {{21, 30}, {61, 30}, {61, 50}, {21, 50}});
  // The parameters are the x scale, the y scale and the angle. Corner 0 lies at offset (-40, -10)
  // before the turn, which takes (dx, dy) to (-dy, dx) = (10, -40), hence (110, 60).
  Picture* centred =
      OnRow(ConstraintRow::PictureAtPoint, {Pt(100, 100)}, 40, 20, Params({2.0, 1.0, kPi / 2}));
  ASSERT_EQ(centred->defined, 1);
  // 80 × 20 after scaling, then a quarter turn about the point.
  ExpectCorners(centred, {{110, 60}, {110, 140}, {90, 140}, {90, 60}});
}

TEST_F(PictureTest, CornersBeyondTheLimitUndefineThePicture) {
  Picture* p = Free(100, 10);
  // The right edge lands on 29900 + 100 = 30000, the last value accepted. The screen rectangle is
  // 4 pixels wider on both sides, so it may pass that limit: 30004 and 29896.
  p->placement = Affine2D::Translation(29900, 0);
  EXPECT_TRUE(Picture::RecomputeCorners(p));
  EXPECT_EQ(p->screenRect.right, 30004);
  EXPECT_EQ(p->screenRect.left, 29896);
  p->placement = Affine2D::Translation(29901, 0);
  EXPECT_FALSE(Picture::RecomputeCorners(p));
  EXPECT_EQ(p->defined, 0);
  // A box rounded to no width is undefined too.
  p->placement = Affine2D{};
  // 0.001 × 100 is 0.1 pixel, which rounds to a width of zero.
  p->placement.a = 0.001;
  EXPECT_FALSE(Picture::RecomputeCorners(p));
}

TEST_F(PictureTest, HitTestLooksAtVisiblePixelsEvenWhenRotated) {
  // 20 × 10: the left half transparent, the right half opaque.
  std::vector<uint32_t> pixels(200, 0);
  for (int y = 0; y < 10; ++y) {
    for (int x = 10; x < 20; ++x) pixels[static_cast<size_t>(y * 20 + x)] = 0xFF0000FF;
  }
  auto* f = new FakeImage{20, 10, pixels, {}};
  // The store takes the raw pointer over, so the test does not delete it.
  const int32_t id = PictureStore::Intern({reinterpret_cast<PictureImage*>(f), 20, 10}, false);
  Picture* p = Free(20, 10, id);
  p->placement = Affine2D::Translation(100, 100);
  Picture::RecomputeCorners(p);
  // The count is raised by hand here and again after the turn, so that each placement is
  // hit-tested under a count of its own.
  ++p->recomputeCount;
  // Taking the shift off gives pixel (3, 5), which is transparent. x = 115 gives pixel (15, 5),
  // which is opaque, and x = 150 lies outside the image.
  EXPECT_EQ(Picture::HitTest(*sketch, ScreenPoint{103, 105}, p), 0);
  EXPECT_EQ(Picture::HitTest(*sketch, ScreenPoint{115, 105}, p), 1);
  EXPECT_EQ(Picture::HitTest(*sketch, ScreenPoint{150, 105}, p), 0);
  // A quarter turn about the origin: pixel (x, y) lands at (100 − y, 100 + x).
  Affine2D::RotateAbout(kPi / 2, PointD{0, 0}, &p->placement);
  Picture::RecomputeCorners(p);
  ++p->recomputeCount;
  // The turn acts before the shift already in the placement: pixel (15, 5) turns to (-5, 15) and
  // moves to (95, 115). The miss at (95, 103) is pixel (3, 5) in the transparent half.
  EXPECT_EQ(Picture::HitTest(*sketch, ScreenPoint{95, 115}, p), 1);
  EXPECT_EQ(Picture::HitTest(*sketch, ScreenPoint{95, 103}, p), 0);
}

// A point map gets interleaved x, y pairs and returns 1 on success. This one sends (x, y) to (-y,
// x) and reads both numbers before writing, so source and destination may be the same array.
int32_t RotateQuarter(const double* source, double* destination, int32_t count, void*) {
  for (int32_t i = 0; i < count; ++i) {
    const double x = source[2 * i];
    const double y = source[2 * i + 1];
    destination[2 * i] = -y;
    destination[2 * i + 1] = x;
  }
  return 1;
}

TEST_F(PictureTest, PointMapComposesWithThePlacementAndKeepsTheImage) {
  const int32_t id = PictureStore::Intern(FakePictureImages::Solid(30, 10, 0xFF000000), false);
  Picture* source = Free(30, 10, id);
  source->placement = Affine2D::Translation(50, 0);
  Picture::RecomputeCorners(source);
  source->imageVersion = 7;
  Picture* image = Free(1, 1);
  // The source corners (50, 0), (80, 0), (80, 10), (50, 10) turn into the expected ones. The
  // target began as 1 × 1 without an image, so its pixel size and version can only come from the
  // source.
  EXPECT_EQ(Picture::ApplyPointMap(*sketch, source, image, nullptr, &RotateQuarter), 1);
  ExpectCorners(image, {{0, 50}, {0, 80}, {-10, 80}, {-10, 50}});
  EXPECT_EQ(image->pixelWidth, 30);
  EXPECT_EQ(image->imageVersion, 7);
}

// The endpoint points into the caller's buffer and does not own it. The version travels in
// callerWord, where 0 stands for the current format.
TransferEndpoint FileEnd(uint8_t* data, int32_t size, uint32_t version) {
  TransferEndpoint e;
  e.kind = kEndpointFile;
  e.position = data;
  e.size = size;
  e.callerWord = version;
  return e;
}

TEST_F(PictureTest, OldDocumentsRepairImplausiblePixelSizes) {
  struct Case {
    int32_t in[4];
    uint32_t version;
    int16_t out[4];
  };
  // The numbers are display width, display height, pixel width, pixel height. A pixel size with a
  // zero or oversized side is replaced as a whole by the display size, even if its other side
  // looks sound. With no display width to fall back on, all four become 0.
  const Case cases[] = {
      {{120, 80, 0, 77}, 4, {120, 80, 120, 80}},
      {{120, 80, 6000, 50}, 4, {120, 80, 120, 80}},
      {{0, 80, 0, 50}, 4, {0, 0, 0, 0}},
      {{120, 80, 60, 40}, 4, {120, 80, 60, 40}},
      // The current format keeps what it reads.
      {{120, 80, 0, 77}, 0, {120, 80, 0, 77}},
  };
  for (const Case& c : cases) {
    uint8_t file[16];
    for (int i = 0; i < 4; ++i) le::Put32(file + 4 * i, static_cast<uint32_t>(c.in[i]));
    PictureInitData init;
    TransferContext context(*sketch);
    context.source = FileEnd(file, 16, c.version);
    context.destination.kind = kEndpointCreation;
    context.destination.position = reinterpret_cast<uint8_t*>(&init);
    context.destination.size = sizeof init;
    EXPECT_EQ(Picture::TransferClassData(&context), kStatusOk);
    const int16_t got[4] = {init.displayWidth, init.displayHeight, init.pixelWidth,
                            init.pixelHeight};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.out[i]) << c.in[2] << " field " << i;
  }
}

TEST_F(PictureTest, ClassBlockErrorsAndWrites) {
  Picture* p = Free(64, 32);
  p->displayWidth = 128;
  uint8_t file[20] = {};
  TransferContext write(*sketch);
  write.source.kind = kEndpointObject;
  write.source.object = p->self;
  write.destination = FileEnd(file, 16, 0);
  ASSERT_EQ(Picture::TransferClassData(&write), kStatusOk);
  EXPECT_EQ(le::Get32(file), 128u);
  EXPECT_EQ(le::Get32(file + 12), 32u);
  // Version 2 has no place for this block, so the write is refused, whereas version 4 is read in
  // the test above.
  write.destination = FileEnd(file, 16, 2);
  EXPECT_EQ(Picture::TransferClassData(&write), kStatusNotInVersion);

  PictureInitData init;
  TransferContext read(*sketch);
  read.source = FileEnd(file, 12, 0);
  read.destination.kind = kEndpointCreation;
  read.destination.position = reinterpret_cast<uint8_t*>(&init);
  read.destination.size = sizeof init;
  EXPECT_EQ(Picture::TransferClassData(&read), kStatusMalformed);
  // A record with bytes left over is reported, but its first 16 bytes are still read, so the width
  // of 128 arrives. The 12-byte record before it is too short and is refused.
  read.source = FileEnd(file, 20, 0);
  EXPECT_EQ(Picture::TransferClassData(&read), kStatusLongRecord);
  EXPECT_EQ(init.displayWidth, 128);
}

TEST_F(PictureTest, PlacementStateTravelsAsFortyEightBytes) {
  Picture* p = Free(10, 10);
  // Six doubles of 8 bytes make 48. The coefficients mean x' = 2x + 5 and y' = 3y + 7, so the
  // corner (10, 10) goes to (25, 37).
  p->placement = Affine2D{2, 0, 5, 0, 3, 7};
  uint8_t file[48];
  TransferContext write(*sketch);
  write.source.kind = kEndpointObject;
  write.source.object = p->self;
  write.destination = FileEnd(file, 48, 0);
  ASSERT_FALSE(IsFailure(Picture::TransferState(&write)));

  Picture* q = Free(10, 10);
  TransferContext read(*sketch);
  read.source = FileEnd(file, 48, 0);
  read.destination.kind = kEndpointObject;
  read.destination.object = q->self;
  ASSERT_EQ(Picture::TransferState(&read), kStatusOk);
  EXPECT_TRUE(Affine2D::Equals(q->placement, p->placement));
  // The test does not call RecomputeCorners for q: reading the state has to refresh the corners
  // itself.
  ExpectCorners(q, {{5, 7}, {25, 7}, {25, 37}, {5, 37}});
  read.source = FileEnd(file, 40, 0);
  EXPECT_EQ(Picture::TransferState(&read), kStatusMalformed);
}

TEST_F(PictureTest, DestroyReleasesTheImage) {
  const int32_t id = PictureStore::Intern(FakePictureImages::Solid(3, 3, 0xFF000000), false);
  // One reference goes to the picture and one stays with the test. Destroying the picture must
  // leave exactly the latter, or the image would be freed or leaked.
  PictureStore::AddRef(id);
  Picture* p = Free(3, 3, id);
  GObj::Destroy(*sketch, p, true, true);
  EXPECT_EQ(PictureStore::RefCount(id), 1);
}

TEST_F(PictureTest, ReplacingTheImageUndoesToTheUsersDisplaySize) {
  const int32_t first = PictureStore::Intern(FakePictureImages::Solid(10, 10, 0xFF000001), false);
  Picture* p = Free(10, 10, first);
  // The user made it 30 × 20 on the screen.
  p->displayWidth = 30;
  p->displayHeight = 20;
  // The block carries the negated sine, the cosine and the angle in radians, so the three have to
  // describe the same turn.
  const AngleBlock turn{-std::sin(0.5), std::cos(0.5), 0.5, 0, 0};
  HeapHandle params = 0;
  ASSERT_EQ(sketch->heap.AllocCounted(8, &params, 8), 1);
  std::memcpy(sketch->heap.GetBlockData(params, nullptr), &turn, sizeof turn);
  // The rotated copy is a child that shows its parent's image, so replacing and undoing must reach
  // it too.
  GObj* copy = Build(ConstraintRow::RotateFixed, {p, Pt(0, 0)}, params);
  ASSERT_TRUE(IsPicture(copy));
  ASSERT_EQ(AsPicture(copy)->imageId, first);

  ASSERT_TRUE(ReplacePictureImage(sketch, p, FakePictureImages::Solid(8, 4, 0xFF000002),
                                  ToIndex(Genus::Picture)));
  const int32_t second = p->imageId;
  EXPECT_NE(second, first);
  // The new image brings its own size of 8 × 4; the user's 30 × 20 survives only in the undo
  // record.
  EXPECT_EQ(p->displayWidth, 8);
  EXPECT_EQ(p->pixelWidth, 8);
  EXPECT_EQ(p->pixelHeight, 4);
  ExpectCorners(p, {{0, 0}, {8, 0}, {8, 4}, {0, 4}});
  EXPECT_EQ(AsPicture(copy)->imageId, second);

  UndoRecord* step = sketch->undoCurrent;
  ASSERT_NE(step, nullptr);
  // With true the record is undone, with false it is redone. The same record serves both ways, so
  // undoing must leave it holding the replaced state.
  ASSERT_EQ(ApplyUndoRecord(*sketch, step, true), kStatusOk);
  EXPECT_EQ(p->imageId, first);
  EXPECT_EQ(p->displayWidth, 30);
  EXPECT_EQ(p->displayHeight, 20);
  EXPECT_EQ(p->pixelWidth, 10);
  EXPECT_EQ(AsPicture(copy)->imageId, first);
  ASSERT_EQ(ApplyUndoRecord(*sketch, step, false), kStatusOk);
  EXPECT_EQ(p->imageId, second);
  EXPECT_EQ(p->displayWidth, 8);

  // The same image again changes nothing and takes no reference.
  const int32_t refs = PictureStore::RefCount(second);
  EXPECT_FALSE(ReplacePictureImage(sketch, p, FakePictureImages::Solid(8, 4, 0xFF000002),
                                   ToIndex(Genus::Picture)));
  EXPECT_EQ(PictureStore::RefCount(second), refs);
  EXPECT_EQ(sketch->undoCurrent, step);
}

}  // namespace
}  // namespace vel::testing
