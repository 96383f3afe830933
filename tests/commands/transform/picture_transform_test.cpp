// A selected picture under the Transform menu: rotation about the marked
// centre and reflection in the marked mirror make pictures that show the
// same image through the mapped placement.
#include <gtest/gtest.h>

#include "commands/transform/transform_commands.h"
#include "construction_fixture.h"
#include "constructions/mark_slot_ops.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "constructions/transformation.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "fake_picture_images.h"
#include "fakes/fake_command_dialogs.h"

namespace vel::testing {
namespace {

// Answers OK and leaves the record as it came, so a rotation uses the angle already in the record,
// a quarter turn in the test below.
int32_t AcceptDialog(Sketch&, TransformDialogRecord*, TransformCommandKind) {
  return 1;
}

class PictureTransformTest : public ConstructionFixture {
 protected:
  fakes::FakeCommandDialogs commandDialogs;

  void SetUp() override {
    ConstructionFixture::SetUp();
    // The store must exist before a picture can intern its image.
    ASSERT_TRUE(PictureStore::Create());
    InstallTransformCommands(ProgramModules());
    commandDialogs.transform = &AcceptDialog;
    ProgramModules().Service<CommandDialogs>().Install(&commandDialogs);
  }
  void TearDown() override {
    // The order matters: the base teardown runs while the store is still there, since the pictures
    // in the sketch hold counted references to its images.
    ConstructionFixture::TearDown();
    PictureStore::Destroy();
  }
  // A free 20 × 10 picture at the origin.
  Picture* MakePicture() {
    PictureInitData init{20, 10, 20, 10};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    GObj* obj =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    Picture* p = AsPicture(obj);
    // The image is attached after the object is created, and the corners are then worked out from
    // the placement, so a test gets a picture that is ready to be transformed.
    p->imageId = PictureStore::Intern(FakePictureImages::Solid(20, 10, 0xFF336699), false);
    Picture::RecomputeCorners(p);
    return p;
  }
  // Returns nothing because ASSERT_TRUE needs a void function. The corners are compared in stored
  // order, so a mirrored or shifted sequence fails too. The small tolerance allows for rounding in
  // the mapped coordinates.
  static void ExpectCorners(const GObj* obj, std::initializer_list<PointD> want) {
    ASSERT_TRUE(IsPicture(obj));
    const Picture* p = AsPicture(obj);
    int i = 0;
    for (const PointD& c : want) {
      EXPECT_NEAR(p->corners[i].x, c.x, 1e-9) << "corner " << i;
      EXPECT_NEAR(p->corners[i].y, c.y, 1e-9) << "corner " << i;
      ++i;
    }
  }

  FakePictureImages images;
};

// The quarter turn takes an offset (dx, dy) from the centre to (dy, -dx). The corner (20, 0) lies
// at (-80, -100) from (100, 100), which turns into (-100, 80) and gives (0, 180).
TEST_F(PictureTransformTest, RotatedPictureSharesTheImageAndTurnsItsCorners) {
  Picture* picture = MakePicture();
  SetMark(*sketch, kSlotCentre, Pt(100, 100), nullptr, false);
  ClearSelection(*sketch);
  SelectObject(*sketch, picture);
  const ObjRef last = sketch->lastObject;
  ASSERT_EQ(RunTransformDialog(*sketch, TransformCommandKind::Rotate), 1);
  GObj* image = sketch->At(sketch->lastObject);
  ASSERT_TRUE(IsPicture(image));
  EXPECT_EQ(image->defined, 1);
  EXPECT_EQ(AsPicture(image)->imageId, picture->imageId);
  // One reference for the original and one for its image: the pixels are shared, not copied.
  EXPECT_EQ(PictureStore::RefCount(picture->imageId), 2);
  // A quarter turn about (100, 100), as points turn.
  ExpectCorners(image, {{0, 200}, {0, 180}, {10, 180}, {10, 200}});
  // The image follows its pre-image.
  picture->placement = Affine2D::Translation(5, 0);
  // Setting the placement by hand updates nothing else, so the corners are recomputed and the
  // image is then evaluated. The corner at (0, 0) is now at (5, 0), and its image moves from (0,
  // 200) to (0, 195).
  Picture::RecomputeCorners(picture);
  Eval(image);
  ExpectCorners(image, {{0, 195}, {0, 175}, {10, 175}, {10, 195}});
  // One step, which undo takes back.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(sketch->lastObject, last);
}

TEST_F(PictureTransformTest, ReflectedPictureMirrorsItsCorners) {
  Picture* picture = MakePicture();
  Build(ConstraintRow::Line, {Pt(0, 50), Pt(100, 50)});  // marks the mirror y = 50
  ClearSelection(*sketch);
  SelectObject(*sketch, picture);
  // Reflection opens no dialog, so the command builds the image at once. Across y = 50 a height y
  // becomes 100 - y: the corner (20, 10) goes to (20, 90) while x stays the same.
  TransformCommand(sketch, ToIndex(TransformCommandKind::Reflect));
  GObj* image = sketch->At(sketch->lastObject);
  ASSERT_TRUE(IsPicture(image));
  EXPECT_EQ(AsPicture(image)->imageId, picture->imageId);
  ExpectCorners(image, {{0, 100}, {20, 100}, {20, 90}, {0, 90}});
}

}  // namespace
}  // namespace vel::testing
