// Drawing transformed pictures: cell by cell in flat colours at the
// object's opacity, the same picture through the GL back buffer when one
// can be made, the wireframe while emphasized, and the lattice sampler.
#include "render/transformed_picture_draw.h"

#include <gtest/gtest.h>

#include <limits>

#include "constructions/locus.h"
#include "constructions/picture.h"
#include "constructions/picture_sampling.h"
#include "constructions/transformed_picture.h"
#include "draw_test_support.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "render/draw_rules.h"
#include "render/gl_back_buffer.h"
#include "render/picture_image.h"

namespace vel {
namespace {

using testing::PaintTarget;

// Builds a transformed picture whose cells are written by hand, so the expected pixels follow from
// known corners and colours and not from a computed transformation. Each Draw starts on a new
// target, so one test can change the object and draw it again without traces of the earlier
// result.
class TransformedPictureDrawing : public testing::SketchScene {
 protected:
  void TearDown() override {
    ResetTraceKinds();
    SketchScene::TearDown();
  }
  // A 2 × 1 grid over a 2 × 1 picture: a red cell (10, 10)..(30, 30) and
  // a half-transparent blue one (30, 10)..(50, 30).
  GObj* TwoCells() {
    PictureInitData init{2, 1, 2, 1};
    ObjectBasics basics;
    basics.classIndex = ToIndex(ObjectClass::Picture);
    basics.genus = ToIndex(Genus::Picture);
    GObj* picture =
        CreateConstrainedObject(*sketch, basics, &init, 0, 0, nullptr, true, false, nullptr, false);
    picture->defined = 1;
    GObj* driver = FreePoint(0, 0);
    LocusBlock block;
    block.sampleCount = 2;
    HeapHandle parents = 0;
    // The order of the parents matters: the picture takes the second place, and the one free point
    // fills the other three.
    for (GObj* p : {driver, picture, driver, driver}) {
      sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(p->self));
    }
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TransformPicture), parents,
                                         0, &block, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    PictureCell* cells = TransformedPicture::Cells(obj);
    EXPECT_NE(cells, nullptr);
    // Corners run from the top left through the top right, and colours are alpha, red, green, blue
    // from the high byte down. The alpha of 0x80 in the second cell is 128 of 255. The leading 1
    // marks the cell as valid.
    cells[0] = PictureCell{1, {{10, 10}, {30, 10}, {30, 30}, {10, 30}}, 0xFFFF0000};
    cells[1] = PictureCell{1, {{30, 10}, {50, 10}, {50, 30}, {30, 30}}, 0x800000FF};
    obj->defined = 1;
    obj->opacity = 1.0f;
    // The rectangle spans both cells, from the left edge of the red one to the right edge of the
    // blue one.
    obj->screenRect = ShortRect{10, 10, 50, 30};
    return obj;
  }
  // Calls the cell drawing directly instead of painting the whole sketch, so the caller chooses
  // the path. The result through usedGl tells whether the back buffer really did the work, which
  // asking for acceleration alone does not show.
  QImage Draw(GObj* obj, bool accelerated, bool* usedGl = nullptr) {
    PaintTarget target(60, 40);
    target.context.sketch = sketch;
    target.context.BeginPaint(nullptr, nullptr);
    // BeginPaint is given no area here, so the paint rectangle is set by hand afterwards to the
    // full 60 × 40 target.
    target.context.paintRect = ShortRect{0, 0, 60, 40};
    const bool gl = DrawTransformedPictureCells(&target.context, obj, accelerated);
    if (usedGl != nullptr) *usedGl = gl;
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }
};

TEST_F(TransformedPictureDrawing, CellsAreFilledFlatAtTheirAlpha) {
  GObj* obj = TwoCells();
  const QImage image = Draw(obj, false);
  EXPECT_EQ(image.pixelColor(20, 20), QColor(255, 0, 0));
  // Half-transparent blue over white.
  const QColor blue = image.pixelColor(40, 20);
  // White shows through by 1 − 128/255, so red is about 127, while blue is full in both the cell
  // and the paper. The tolerances leave room for rounding.
  EXPECT_NEAR(blue.red(), 127, 3);
  EXPECT_NEAR(blue.blue(), 255, 2);
  EXPECT_EQ(image.pixelColor(55, 20), QColor(Qt::white));
  // Half the object's opacity halves the red cell's alpha.
  obj->opacity = 0.5f;
  // The opaque red cell has no green of its own, so green here measures the paper showing through:
  // 255 × 0.5, about 127.
  EXPECT_NEAR(Draw(obj, false).pixelColor(20, 20).green(), 127, 3);
  // Invalid cells are not drawn.
  TransformedPicture::Cells(obj)[0].valid = 0;
  // Opacity is still 0.5, so a cell that was drawn would tint this pixel; pure white shows that it
  // was skipped.
  EXPECT_EQ(Draw(obj, false).pixelColor(20, 20), QColor(Qt::white));
}

TEST_F(TransformedPictureDrawing, BackBufferDrawsTheSamePicture) {
  if (!GlBackBuffer::Available()) GTEST_SKIP() << "no OpenGL context can be made here";
  GObj* obj = TwoCells();
  bool usedGl = false;
  const QImage accelerated = Draw(obj, true, &usedGl);
  // Without this check a fall back to plain drawing would compare that path with itself and pass.
  ASSERT_TRUE(usedGl);
  const QImage plain = Draw(obj, false);
  // One point in each cell and two outside them, so the background has to agree as well as the
  // fills.
  for (const QPoint p : {QPoint(20, 20), QPoint(40, 20), QPoint(55, 20), QPoint(5, 5)}) {
    const QColor a = accelerated.pixelColor(p);
    const QColor b = plain.pixelColor(p);
    EXPECT_NEAR(a.red(), b.red(), 3) << p.x() << "," << p.y();
    EXPECT_NEAR(a.green(), b.green(), 3) << p.x() << "," << p.y();
    EXPECT_NEAR(a.blue(), b.blue(), 3) << p.x() << "," << p.y();
  }
}

TEST_F(TransformedPictureDrawing, EmphasizedPictureShowsItsBorder) {
  GObj* obj = TwoCells();
  // A white cell on white paper hides its fill, so any other colour at its edge must come from the
  // border.
  TransformedPicture::Cells(obj)[0].colour = 0xFFFFFFFF;
  const QImage plain = Draw(obj, false);
  EXPECT_EQ(plain.pixelColor(10, 20), QColor(Qt::white));
  obj->displayFlags = kDisplayEmphasized;
  const QImage emphasized = Draw(obj, false);
  EXPECT_NE(emphasized.pixelColor(10, 20), QColor(Qt::white));  // the left edge
  EXPECT_EQ(emphasized.pixelColor(20, 20), QColor(Qt::white));  // not inside
}

TEST_F(TransformedPictureDrawing, SamplerBlendsPixelCentresAndClampsOutside) {
  const PictureSamplerServices& s = ProgramModules().Hooks<PictureSamplerServices>().Get();
  ASSERT_NE(s.open, nullptr);
  const uint32_t pixels[2] = {0xFF0000FF, 0xFFFF0000};  // blue, red
  PictureImage* image = PictureFromOpaquePixels(2, 1, pixels, 2);
  ASSERT_NE(image, nullptr);
  PictureSampler* sampler = s.open(image);
  ASSERT_NE(sampler, nullptr);
  // The row is chosen first and kept in the sampler; sampleAt then takes only the position along
  // it. Pixel centres lie at halves, so 0.5 and 1.5 give the two pixels unblended.
  s.selectRow(sampler, 0.5);
  EXPECT_EQ(s.sampleAt(sampler, 0.5), 0xFF0000FFu);  // the first pixel's centre
  EXPECT_EQ(s.sampleAt(sampler, 1.5), 0xFFFF0000u);
  // Between them, a blend of both.
  const uint32_t middle = s.sampleAt(sampler, 1.0);
  EXPECT_GT(middle >> 16 & 0xFF, 0u);
  EXPECT_GT(middle & 0xFF, 0u);
  // Far outside and not a number: the nearest edge, no stray read.
  s.selectRow(sampler, 1e9);
  EXPECT_EQ(s.sampleAt(sampler, -1e9), 0xFF0000FFu);
  EXPECT_EQ(s.sampleAt(sampler, 1e9), 0xFFFF0000u);
  // Comparisons with a NaN are false, so it can slip through a clamp written as two plain
  // comparisons. The expected result is the first pixel, the same as for a position far to the
  // left.
  s.selectRow(sampler, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(s.sampleAt(sampler, std::numeric_limits<double>::quiet_NaN()), 0xFF0000FFu);
  // The sampler was opened on the image, so it is closed before the image is freed.
  s.close(sampler);
  EXPECT_EQ(s.open(nullptr), nullptr);
  FreePictureImage(image);
}

}  // namespace
}  // namespace vel
