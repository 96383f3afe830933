// Crop Picture To Polygon: the crop and hide form as one undo step, crop
// only, the question when the two do not meet, and selections it refuses.
#include "commands/construct/picture_commands.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "construction_fixture.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/paint/flash.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_record.h"
#include "fake_picture_images.h"
#include "fakes/fake_waits.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

// Counts the questions asked and answers them.
class Questions : public ShellServices {
 public:
  bool ShowMessageBox(uint32_t, const char16_t*, int32_t, const char16_t*) override {
    ++messageBoxes;
    return messageBoxAnswer;
  }
  int32_t messageBoxes = 0;
  // Agreeing is the default, so a test that wants the user to decline has to set this to false
  // before it runs the command.
  bool messageBoxAnswer = true;
};

class CropPictureCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    // The store has to exist before the image is interned below, because the picture keeps only
    // the returned id.
    ASSERT_TRUE(PictureStore::Create());
    // A step that does nothing replaces the flash step, so a flash does not hold up the tests.
    fakes::TestWaits().flashStep = [](TimeValue) {};
    InstallPictureCommands(ProgramModules());
    PictureInitData init{10, 10, 10, 10};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    picture =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    ASSERT_NE(picture, nullptr);
    AsPicture(picture)->imageId =
        PictureStore::Intern(FakePictureImages::Solid(10, 10, 0xFF0000FF), false);
    // The picture covers 100 to 110 on both axes, and the tests choose their polygons against that
    // square.
    Picture::SetPlacementFromRect(100, 100, 110, 110, AsPicture(picture));
  }
  // The store goes last, since the picture in the fixture's sketch refers to its image by an id
  // from it.
  void TearDown() override {
    ConstructionFixture::TearDown();
    PictureStore::Destroy();
  }
  // Sides are 20 long: Square(105, 105) spans 105 to 125 and shares 105 to 110 with the picture,
  // while Square(400, 400) lies well clear of it.
  GObj* Square(double left, double top) {
    return Build(ConstraintRow::Polygon,
                 {Pt(left, top), Pt(left + 20, top), Pt(left + 20, top + 20), Pt(left, top + 20)});
  }
  // Clearing first makes the selection exactly the given objects, added in the order listed.
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  GObj* Selected() const { return sketch->At(sketch->selectionHead); }

  FakePictureImages images;
  Questions shell;
  fakes::ScopedService<ShellServices> shellService{&shell};
  GObj* picture = nullptr;
};

TEST_F(CropPictureCommandTest, CropAndHideIsOneStep) {
  GObj* polygon = Square(105, 105);
  // The polygon comes first here and the picture first in the next test, so the command must
  // accept either order.
  Select({polygon, picture});
  UndoRecord* before = sketch->undoCurrent;
  GetCommandAction(CommandAction::CropPicture)(sketch, 0);
  GObj* crop = Selected();
  ASSERT_TRUE(IsPicture(crop));
  EXPECT_EQ(crop->row, ToIndex(ConstraintRow::PictureCrop));
  EXPECT_EQ(crop->defined, 1);
  EXPECT_NE(picture->hidden, 0);
  EXPECT_EQ(shell.messageBoxes, 0);
  ASSERT_NE(sketch->undoCurrent, before);
  // Only the current record is applied, and that alone has to show the picture again.
  ASSERT_EQ(ApplyUndoRecord(*sketch, sketch->undoCurrent, true), kStatusOk);
  EXPECT_EQ(picture->hidden, 0);
}

TEST_F(CropPictureCommandTest, CropOnlyLeavesThePictureShown) {
  GObj* polygon = Square(105, 105);
  Select({picture, polygon});
  // Argument 1 crops without hiding, 0 also hides. The direct call gives the success result, which
  // the table's action does not.
  ASSERT_TRUE(CropPictureCommand(*sketch, 1));
  EXPECT_EQ(Selected()->row, ToIndex(ConstraintRow::PictureCrop));
  EXPECT_EQ(picture->hidden, 0);
}

TEST_F(CropPictureCommandTest, ApartTheyAskBeforeHiding) {
  GObj* polygon = Square(400, 400);
  Select({picture, polygon});
  shell.messageBoxAnswer = false;
  EXPECT_FALSE(CropPictureCommand(*sketch, 0));
  ASSERT_EQ(shell.messageBoxes, 1);
  EXPECT_EQ(picture->hidden, 0);
  // Going on crops without hiding: the crop waits, undefined, for them to meet.
  shell.messageBoxAnswer = true;
  ASSERT_TRUE(CropPictureCommand(*sketch, 0));
  EXPECT_EQ(picture->hidden, 0);
  // The crop is read from the end of the object list, so this check does not depend on it being
  // selected.
  GObj* crop = sketch->At(sketch->lastObject);
  ASSERT_TRUE(IsPicture(crop));
  EXPECT_EQ(crop->row, ToIndex(ConstraintRow::PictureCrop));
  EXPECT_EQ(crop->defined, 0);
}

TEST_F(CropPictureCommandTest, NeedsOnePictureAndOneOther) {
  Select({picture});
  EXPECT_FALSE(CropPictureCommand(*sketch, 1));
  GObj* polygon = Square(105, 105);
  // This polygon overlaps the picture, so it is the third object that makes the command refuse,
  // and it does so without asking.
  Select({picture, polygon, Pt(1, 1)});
  EXPECT_FALSE(CropPictureCommand(*sketch, 1));
  EXPECT_EQ(shell.messageBoxes, 0);
}

}  // namespace
}  // namespace vel::testing
