// Pictures inside formatted text: the label kinds, the inline node's size
// from the text around it and the image's aspect ratio, its drawing, and
// copies that keep their own name.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "constructions/install.h"
#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "engine/base/genus.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "layout_fixture.h"
#include "render/picture_image.h"
#include "render/picture_services.h"
#include "text/picture_text_node.h"
#include "text/text_node_types.h"

namespace vel {
namespace {

using testing_text::BlackStyle;
using testing_text::LayoutFixture;
using testing_text::Parse;
using testing_text::Tree;

// Checks a picture object shown inside formatted text: what a label kind builds, how the inline
// node is sized and drawn, and who owns its name. SetUp installs the modules, creates a sketch and
// the picture store, and makes a picture object whose `imageId` leads to a red image in that
// store. Inline then builds the node that layout and drawing work on. The class and constraint
// tables are shared with the rest of the program, so they are saved before the installation and
// put back in TearDown.
class PictureNodeTest : public LayoutFixture {
 protected:
  void SetUp() override {
    LayoutFixture::SetUp();
    savedClasses = ClassTable();
    savedConstraints = ConstraintTable();
    InstallConstructions(ProgramModules());
    InstallPictureImages(ProgramModules());
    sketch = CreateSketch(nullptr, ProgramModules());
    ASSERT_TRUE(PictureStore::Create());
    // A red 40 × 20 image.
    std::vector<uint32_t> red(800, 0xFFFF0000);
    // This local hides the fixture's `image` for the rest of SetUp; the drawing tests read their
    // pixels from the fixture's one.
    PictureImage* image = PictureFromOpaquePixels(40, 20, red.data(), 40);
    ASSERT_NE(image, nullptr);
    PictureInitData init{40, 20, 40, 20};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    picture =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    ASSERT_NE(picture, nullptr);
    // The object reaches its image through this id, so the store has to exist first and the id has
    // to be set before a label is drawn.
    AsPicture(picture)->imageId = PictureStore::Intern({image, 40, 20}, false);
  }
  void TearDown() override {
    // The sketch goes before the store, because its picture holds an id from that store; the
    // tables come back once both are gone.
    DestroySketch(sketch);
    PictureStore::Destroy();
    ClassTable() = savedClasses;
    ConstraintTable() = savedConstraints;
    LayoutFixture::TearDown();
  }

  // BuildPictureLabel takes ownership of the name, hence the release(). The node returned belongs
  // to the caller, and the tests wrap it in a Tree.
  TextNode* Inline() {
    Tree name = Parse(u"<T'P1'>");
    return BuildPictureLabel(picture, sketch, kPictureLabelInline, name.release());
  }

  std::array<GObjClass, kClassCount> savedClasses{};
  std::array<ConstraintDesc, kConstraintCount> savedConstraints{};
  Sketch* sketch = nullptr;
  GObj* picture = nullptr;
};

TEST_F(PictureNodeTest, KindsNormaliseToNameOrInline) {
  // Of the kinds tried, 0 becomes 17, the inline kind, while 11 and 17 stay as they are; 1, -5 and
  // 18 fall back to 11, the name kind.
  const int32_t cases[][2] = {{0, 17}, {11, 11}, {17, 17}, {1, 11}, {-5, 11}, {18, 11}};
  for (const auto& c : cases) EXPECT_EQ(NormalizePictureLabelKind(c[0]), c[1]) << c[0];
  int32_t a = -1, b = -1, z = -1;
  PictureLabelKindFlags(17, &a, &b, &z);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(z, 0);
  PictureLabelKindFlags(11, &a, &b, &z);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  // The name kind hands the name itself back.
  Tree name = Parse(u"<T'P1'>");
  TextNode* raw = name.get();
  EXPECT_EQ(BuildPictureLabel(picture, sketch, 11, name.release()), raw);
  // The name left its Tree through release() and came back as the label itself, so no Tree owns it
  // and it is freed by hand.
  FreeTextNode(raw);
}

TEST_F(PictureNodeTest, InlinePictureIsAtLeastTwentyPixelsAndKeepsItsAspect) {
  for (int16_t size : {10, 13, 40}) {
    state.style = BlackStyle(size);
    Tree node(Inline());
    ASSERT_NE(node, nullptr);
    LayoutText(&state, node.get());
    const int32_t height = node->ascent + node->descent;
    EXPECT_GE(height, kInlinePictureMinHeight) << size;
    // The image is 40 by 20, so the node must be twice as wide as its ascent and descent together,
    // also where the minimum height takes effect.
    EXPECT_EQ(node->width, 2 * height) << size;
    EXPECT_EQ(InlinePictureObject(node.get()), picture);
  }
  // Small text: exactly the minimum.
  state.style = BlackStyle(10);
  Tree small(Inline());
  LayoutText(&state, small.get());
  EXPECT_EQ(small->ascent + small->descent, kInlinePictureMinHeight);
}

TEST_F(PictureNodeTest, DrawsTheImageInItsBoxAndCopiesOwnTheirName) {
  Tree node(Inline());
  ASSERT_NE(node, nullptr);
  LayoutText(&state, node.get());
  DrawText(node.get(), &state, nullptr);
  dc.Finish();
  // The box starts one ascent above the baseline. One sample in its middle, 2 pixels down, must be
  // red; another, 3 pixels past its right edge, must still be white, so the image does not spill
  // over.
  const int top = state.baseline - node->ascent;
  EXPECT_EQ(image.pixelColor(state.x + node->width / 2, top + 2), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(state.x + node->width + 3, top + 2), QColor(Qt::white));

  Tree copy(CloneTextNode(node.get()));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(InlinePictureName(copy.get()), nullptr);
  EXPECT_NE(InlinePictureName(copy.get()), InlinePictureName(node.get()));
  // Freeing the original leaves the copy's name whole.
  node.reset();
  EXPECT_EQ(InlinePictureObject(copy.get()), picture);
  // Not a picture: nothing is built and the name is freed.
  Tree name = Parse(u"<T'x'>");
  EXPECT_EQ(BuildPictureLabel(nullptr, sketch, 17, name.release()), nullptr);
}

// The node keeps the sketch its picture lives in: a text shown with another
// sketch open (another page, a tool's sketch) still finds and draws the
// picture.
TEST_F(PictureNodeTest, ReadsThePictureInItsOwnSketchBesideAnother) {
  Tree node(Inline());
  ASSERT_NE(node, nullptr);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // The second sketch has nothing at the picture's place, so a lookup there would give null; the
  // next check passes only if the node uses its own sketch.
  ASSERT_EQ(other->At(picture->self), nullptr);
  EXPECT_EQ(InlinePictureObject(node.get()), picture);
  LayoutText(&state, node.get());
  EXPECT_EQ(node->width, 2 * (node->ascent + node->descent));
  DrawText(node.get(), &state, nullptr);
  dc.Finish();
  const int top = state.baseline - node->ascent;
  EXPECT_EQ(image.pixelColor(state.x + node->width / 2, top + 2), QColor(255, 0, 0));
  DestroySketch(other);
}

}  // namespace
}  // namespace vel
