// Picture image services for editing: recoloured copies, crops by a
// polygon, the marker overlay made a picture, samplers that are handed
// nothing, the icons kept in the store and pictures drawn for output.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "constructions/picture.h"
#include "constructions/picture_store.h"
#include "draw_test_support.h"
#include "engine/base/genus.h"
#include "engine/objects/gobj_create.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "render/icon_pictures.h"
#include "render/layer_buffer.h"
#include "render/output_state.h"
#include "render/picture_draw.h"
#include "render/picture_image.h"
#include "render/picture_insert.h"
#include "render/picture_services.h"

namespace vel {
namespace {

// Images are released through FreePictureImage, not delete; holding them in a unique_ptr also
// frees them when a failed ASSERT leaves the test early.
struct EditImageFreer {
  void operator()(PictureImage* image) const { FreePictureImage(image); }
};
using EditImageOwned = std::unique_ptr<PictureImage, EditImageFreer>;

// The bitmap carries a border one pixel wide around the picture, so the picture's pixel (0, 0) is
// stored at (1, 1).
uint32_t Own(const PictureImage* image, int x, int y) {
  return image->bitmap.pixel(x + 1, y + 1);
}

TEST(PictureEditImage, RecolouredCopyKeepsAlphaAndEmptyPixels) {
  const uint32_t px[3] = {0, 0, 0};
  EditImageOwned p(PictureFromOpaquePixels(3, 1, px, 3));
  // These writes go straight to the bitmap in its bordered coordinates, giving the three pixels
  // the alphas 0, 0x40 and 0xFF. The border still holds the old values until ReplicateBorder runs.
  p->bitmap.setPixel(1, 1, 0x00000000);
  p->bitmap.setPixel(2, 1, 0x40102030);
  p->bitmap.setPixel(3, 1, 0xFF000000);
  ReplicateBorder(p.get());
  // The colour is passed without alpha; each pixel keeps its own, so 0x40102030 becomes
  // 0x40ABCDEF. A pixel of alpha 0 stays entirely 0 and does not become 0x00ABCDEF.
  EditImageOwned copy(CopyRecoloured(p.get(), 0x00ABCDEF));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Own(copy.get(), 0, 0), 0x00000000u);
  EXPECT_EQ(Own(copy.get(), 1, 0), 0x40ABCDEFu);
  EXPECT_EQ(Own(copy.get(), 2, 0), 0xFFABCDEFu);
  // The border follows the new pixels; the source is untouched.
  EXPECT_EQ(copy->bitmap.pixel(4, 1), 0xFFABCDEFu);
  EXPECT_EQ(Own(p.get(), 2, 0), 0xFF000000u);
}

TEST(PictureEditImage, CropClipsTheBoxToTheSourceAndReusesASameSizedTarget) {
  std::vector<uint32_t> px(100);
  // The green byte holds the pixel's index, y * 10 + x, so every pixel is distinct and a shifted
  // crop would show: px[55] is (5, 5) and px[99] is (9, 9).
  for (uint32_t i = 0; i < 100; ++i) px[i] = 0xFF000000u | (i << 8);
  EditImageOwned source(PictureFromOpaquePixels(10, 10, px.data(), 10));
  // A square from (5, 5) reaching past the lower right: the box is 5 × 5.
  const PointD square[4] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
  // A null target makes the crop create an image, which the test then owns. The second crop reuses
  // that image, so one owner serves both.
  PictureImage* target = nullptr;
  int32_t offset[2] = {-1, -1};
  ASSERT_TRUE(CropToPolygon(source.get(), &target, square, 4, offset));
  EditImageOwned owned(target);
  EXPECT_EQ(offset[0], 5);
  EXPECT_EQ(offset[1], 5);
  EXPECT_EQ(target->width, 5);
  EXPECT_EQ(target->height, 5);
  EXPECT_EQ(Own(target, 0, 0), px[55]);
  EXPECT_EQ(Own(target, 4, 4), px[99]);
  // A triangle of the same box: the same image, pixels outside it cleared.
  const PointD triangle[3] = {{5, 5}, {10, 5}, {5, 10}};
  PictureImage* again = target;
  ASSERT_TRUE(CropToPolygon(source.get(), &again, triangle, 3, offset));
  EXPECT_EQ(again, target);
  EXPECT_EQ(Own(target, 0, 0), px[55]);
  // The target's (4, 4) is (9, 9) in the source, beyond the triangle's long side, where x + y is
  // 15; (5, 5) lies within it.
  EXPECT_EQ(Own(target, 4, 4) >> 24, 0u);
  // Outside the picture, or not numbers: no box.
  const PointD away[3] = {{20, 20}, {30, 20}, {20, 30}};
  EXPECT_FALSE(CropToPolygon(source.get(), &again, away, 3, offset));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const PointD bad[3] = {{nan, 0}, {3, 3}, {0, 3}};
  EXPECT_FALSE(CropToPolygon(source.get(), &again, bad, 3, offset));
  // A failed crop leaves the caller's image pointer as it was.
  EXPECT_EQ(again, target);
}

TEST(PictureEditImage, MarkerOverlayBecomesAPictureOfTheRectangle) {
  LayerBuffer buffer;
  buffer.EnsureCovers(100, 100, 200, 200);
  ASSERT_TRUE(buffer.bitmap);
  {
    // The painter works in bitmap coordinates, which start at logical (100, 100), so (20, 30) is
    // logical (120, 130). The enclosing scope ends the painter before the bitmap is read.
    QPainter painter(&buffer.bitmap->Image());
    painter.fillRect(QRect(20, 30, 2, 2), QColor(255, 0, 0));
  }
  // QPainter writes past the buffer's own bookkeeping, so the changed area is reported separately,
  // in logical coordinates.
  buffer.AddDirty(QRect(100, 100, 100, 100));
  // Logical (120, 130) is the stroke; the picture starts at (110, 120).
  EditImageOwned picture(PictureFromLayerBuffer(110, 120, 150, 160, buffer));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 40);
  // Logical (120, 130) less the picture's origin (110, 120) gives (10, 10). The stroke is 2 × 2,
  // so (12, 12) is the first pixel diagonally past it.
  EXPECT_EQ(Own(picture.get(), 10, 10), 0xFFFF0000u);
  EXPECT_EQ(Own(picture.get(), 12, 12) >> 24, 0u);
  // Left and right edges that coincide enclose nothing and give null.
  EXPECT_EQ(PictureFromLayerBuffer(10, 10, 10, 20, buffer), nullptr);
}

TEST(PictureEditImage, SamplersWithoutPixelsGiveTheBackground) {
  RowSampler sampler;
  sampler.background = 0x00123456;
  SampleRowPair(3.0, &sampler);
  EXPECT_EQ(sampler.row0, nullptr);
  // Starts at a value other than the background, so the check proves that the sampler wrote it.
  uint32_t colour = 7;
  EXPECT_EQ(SamplePixelPair(sampler, &colour, 2.0), 1);
  EXPECT_EQ(colour, 0x00123456u);
  // Not-a-number coordinates are clamped like any other.
  const uint32_t px[1] = {0xFF00FF00};
  // With a single pixel, whatever coordinate the clamping yields must give this colour.
  EditImageOwned p(PictureFromOpaquePixels(1, 1, px, 1));
  LockedPicturePixels locked;
  ASSERT_TRUE(LockPicturePixels(p.get(), &locked));
  sampler.locked = &locked;
  SampleRowPair(std::nan(""), &sampler);
  SamplePixelPair(sampler, &colour, std::nan(""));
  EXPECT_EQ(colour, 0xFF00FF00u);
  // The lock is released before the picture's owner goes out of scope and frees the image.
  UnlockPicturePixels(&locked);
}

TEST(PictureEditImage, IconsAreMadeOnceAndKeptInTheStore) {
  EXPECT_EQ(GetIconPicture(0), nullptr);  // no store yet
  ASSERT_TRUE(PictureStore::Create());
  // Plain pointers suffice, since the icons stay with the store and are let go by
  // ReleaseIconPictures.
  std::vector<const PictureImage*> icons;
  for (int32_t i = 0; i < kIconPictureCount; ++i) {
    const PictureImage* icon = GetIconPicture(i);
    ASSERT_NE(icon, nullptr) << GetIconName(i);
    // A drawing, not a blank.
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(ReadPicturePixels(icon, &pixels));
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) {
      return p >> 24 == 255;
    })) << GetIconName(i);
    EXPECT_EQ(GetIconPicture(i), icon);
    icons.push_back(icon);
  }
  EXPECT_EQ(icons[kIconParamFlickUp]->width, 13);
  EXPECT_EQ(icons[kIconParamFlickUp]->height, 15);
  EXPECT_FALSE(PicturesEqual(icons[0], icons[1]));
  EXPECT_EQ(GetIconPicture(5), nullptr);
  EXPECT_EQ(GetIconPicture(-1), nullptr);
  ReleaseIconPictures();
  // Looked up while the store still exists, so the null does not come from the store being
  // destroyed.
  EXPECT_EQ(PictureStore::Get(1), nullptr);
  PictureStore::Destroy();
}

class PictureScaledTest : public testing::SketchScene {
 protected:
  testing::PaintTarget target{40, 40};
};

struct Seen {
  Affine2D placement;
  PointD corner;
  ShortRect rect;
};
// The drawing lambda captures nothing, so it hands its findings to the test through this variable.
Seen g_seen;

TEST_F(PictureScaledTest, OutputDrawingMovesThePictureAndPutsItBack) {
  // Records the geometry during the call, because DrawScaled has put the old values back by the
  // time it returns.
  MutableClass(ObjectClass::Picture)->Draw = [](DrawContext*, GObj* obj) {
    g_seen = {AsPicture(obj)->placement, AsPicture(obj)->corners[2], obj->screenRect};
  };
  PictureInitData init{20, 10, 20, 10};
  ObjectBasics basics;
  basics.classIndex = ToIndex(ObjectClass::Picture);
  basics.genus = ToIndex(Genus::Picture);
  GObj* obj =
      CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
  ASSERT_NE(obj, nullptr);
  Picture* p = AsPicture(obj);
  Picture::SetPlacementFromRect(30, 40, 50, 50, p);
  const Affine2D before = p->placement;
  const ShortRect rect = obj->screenRect;
  OutputState& output = CurrentOutputState();
  // The output state outlives this test, so it is copied here and restored directly after the
  // drawing.
  const OutputState kept = output;
  output.scale = 2;
  output.offsetX = 10;
  output.offsetY = -5;
  PictureDrawing::DrawScaled(&target.context, obj, nullptr);
  output = kept;
  EXPECT_EQ(g_seen.placement.a, 2);
  // The offset is added before scaling: (30 + 10) * 2 = 80 and (40 - 5) * 2 = 70. Corner 2, at
  // (50, 50), likewise goes to (120, 90).
  EXPECT_EQ(g_seen.placement.tx, 80);
  EXPECT_EQ(g_seen.placement.ty, 70);
  EXPECT_EQ(g_seen.corner.x, 120);
  EXPECT_EQ(g_seen.corner.y, 90);
  EXPECT_EQ(g_seen.rect.left, (rect.left + 10) * 2);
  EXPECT_EQ(p->placement.tx, before.tx);
  EXPECT_EQ(p->placement.a, before.a);
  EXPECT_EQ(p->corners[2].x, 50);
  EXPECT_EQ(obj->screenRect.left, rect.left);
}

class PictureInsertTest : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    InstallPictureImages(ProgramModules());
    ASSERT_TRUE(PictureStore::Create());
  }
  void TearDown() override {
    // The scene goes first, so the sketch's objects are taken down while the store still exists.
    SketchScene::TearDown();
    PictureStore::Destroy();
  }
};

TEST_F(PictureInsertTest, PastedImageCentredOnThePoint) {
  QImage image(200, 100, QImage::Format_ARGB32);
  image.fill(qRgba(10, 20, 30, 255));
  GObj* obj =
      CreatePictureFromImage(sketch, image, ToIndex(Genus::Picture), 0, PointD{500, 300}, true, 96);
  ASSERT_TRUE(IsPicture(obj));
  // The image is 200 × 100, so its first corner lies half of that from the centre: 500 - 100 = 400
  // and 300 - 50 = 250.
  EXPECT_EQ(AsPicture(obj)->corners[0].x, 400);
  EXPECT_EQ(AsPicture(obj)->corners[0].y, 250);
  // Bytes that are no image make nothing.
  const uint8_t junk[4] = {1, 2, 3, 4};
  EXPECT_EQ(
      CreatePictureFromBytes(sketch, junk, 4, ToIndex(Genus::Picture), 1, PointD{0, 0}, true, 96),
      nullptr);
  // The same image again in its place changes nothing.
  EXPECT_FALSE(ReplacePictureFromImage(sketch, obj, image, ToIndex(Genus::Picture), true, 96));
  // Only the red value changes and the size stays, so the pixels alone decide that this is a
  // different image.
  image.fill(qRgba(200, 20, 30, 255));
  EXPECT_TRUE(ReplacePictureFromImage(sketch, obj, image, ToIndex(Genus::Picture), true, 96));
}

}  // namespace
}  // namespace vel
