// Pictures, drawn with a fake picture class, store and image drawer: the
// image at the object's alpha, the red-crossed placeholder of a missing
// image, the outlines and the corner handles by row, selection, dragging
// and the handle under the pointer.
#include "render/picture_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/selection.h"
#include "free_objects.h"
#include "render/draw_rules.h"

namespace vel {
namespace {

// The store holds one image, at id 2.
struct PictureImageFake {
  int32_t id;
};
PictureImageFake g_image{2};
PictureView g_view;

bool ReadFake(const GObj*, PictureView* out) {
  *out = g_view;
  return true;
}
const PictureImage* StoreFake(int32_t id) {
  return id == 2 ? reinterpret_cast<const PictureImage*>(&g_image) : nullptr;
}
struct ImageCall {
  float opacity;
  double tx;
  const PictureImage* image;
};
std::vector<ImageCall>& Images() {
  static std::vector<ImageCall> calls;
  return calls;
}
void DrawFake(RenderContext*, const PicturePlacement& placement, float opacity,
              const PictureImage* image) {
  Images().push_back({opacity, placement.tx, image});
}

class FakePicturePainter final : public PicturePainter {
 public:
  bool ReadPicture(const GObj* obj, PictureView* out) override {
    return knowsPictures && ReadFake(obj, out);
  }
  const PictureImage* StoreImage(int32_t id) override { return StoreFake(id); }
  bool DrawImage(RenderContext* context, const PicturePlacement& placement, float opacity,
                 const PictureImage* image) override {
    DrawFake(context, placement, opacity, image);
    return true;
  }
  bool knowsPictures = true;
};

class PictureDrawTest : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    Images().clear();
    ProgramModules().Service<PicturePainter>().Install(&painter);
    g_view = PictureView{};
    g_view.placement.tx = 40;
    g_view.placement.ty = 40;
    g_view.corners[0] = {40, 40};
    g_view.corners[1] = {120, 40};
    g_view.corners[2] = {120, 80};
    g_view.corners[3] = {40, 80};
  }

  FakePicturePainter painter;

  GObj* Picture(ConstraintRow row = ConstraintRow::Free) {
    GObj* obj = fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Picture), 62);
    EXPECT_NE(obj, nullptr);
    obj->row = ToIndex(row);
    obj->screenRect = ShortRect::FromEdges(36, 36, 124, 84);
    return obj;
  }

  const QImage& DrawWith(void (*slot)(DrawContext*, GObj*), GObj* obj,
                         QColor fill = QColor(Qt::white)) {
    const ShortRect area = ShortRect::FromEdges(0, 0, 160, 120);
    target.context.BeginPaint(&area, nullptr);
    // What lies under the picture (the paint starts on the background).
    if (fill != QColor(Qt::white))
      target.dc.FillRect(area, Rgb(fill.red(), fill.green(), fill.blue()));
    target.context.SetDrawingMode(kModeDevice);
    slot(&target.context, obj);
    modeAfter = target.context.mode;
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }

  testing::PaintTarget target{160, 120};
  int32_t modeAfter = -1;
};

QColor PictureDrawAt(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

TEST_F(PictureDrawTest, StoredImageIsDrawnAtTheObjectsAlpha) {
  struct Case {
    uint8_t flags;
    float opacity;
    float expected;
  };
  for (const Case& c :
       {Case{0, 1.0f, 1.0f}, Case{0, 0.4f, 0.4f}, Case{kDisplayProvisional, 0.4f, 0.2f}}) {
    Images().clear();
    g_view.imageId = 2;
    GObj* obj = Picture();
    obj->displayFlags = c.flags;
    obj->opacity = c.opacity;
    const QImage& image = DrawWith(&PictureDrawing::Draw, obj);
    ASSERT_EQ(Images().size(), 1u);
    EXPECT_FLOAT_EQ(Images()[0].opacity, c.expected);
    EXPECT_DOUBLE_EQ(Images()[0].tx, 40);
    EXPECT_EQ(Images()[0].image, reinterpret_cast<const PictureImage*>(&g_image));
    // No placeholder, and no outline without emphasis.
    EXPECT_EQ(PictureDrawAt(image, 80, 60), QColor(Qt::white));
    EXPECT_EQ(PictureDrawAt(image, 40, 60), QColor(Qt::white));
    EXPECT_EQ(modeAfter, kModeDevice);
  }
}

// Ids 0 and those the store does not hold draw the placeholder: the quad
// filled with the background at half the display alpha, its edges and
// diagonals in red; the object's opacity is left out.
TEST_F(PictureDrawTest, MissingImageDrawsTheTranslucentRedCrossedPlaceholder) {
  struct Case {
    int32_t id;
    uint8_t flags;
    int fillAlpha;
  };
  for (const Case& c :
       {Case{0, 0, 127}, Case{5, 0, 127}, Case{-1, 0, 127}, Case{0, kDisplayProvisional, 63}}) {
    Images().clear();
    g_view.imageId = c.id;
    GObj* obj = Picture();
    obj->opacity = 0.2f;
    obj->displayFlags = c.flags;
    const QImage& image = DrawWith(&PictureDrawing::Draw, obj, QColor(Qt::black));
    EXPECT_TRUE(Images().empty()) << c.id;
    // White at the fill alpha over black, away from the lines.
    EXPECT_NEAR(PictureDrawAt(image, 60, 60).red(), c.fillAlpha, 2) << c.id << " " << int(c.flags);
    // The diagonal 0–2 crosses (80, 60); the left edge lies on x = 40.
    EXPECT_GT(PictureDrawAt(image, 80, 60).red(), 100);
    EXPECT_LT(PictureDrawAt(image, 80, 60).green(), 60);
    EXPECT_GT(PictureDrawAt(image, 40, 60).red(), 100);
    EXPECT_LT(PictureDrawAt(image, 40, 60).green(), 60);
    EXPECT_EQ(PictureDrawAt(image, 20, 20), QColor(Qt::black));
    EXPECT_EQ(modeAfter, kModeDevice);
  }
}

TEST_F(PictureDrawTest, OutlineColours) {
  struct Case {
    uint8_t flags;
    bool selection;
    bool drawn;
    ColorRef colour;
  };
  const RenderContext& ctx = target.context;
  for (const Case& c : {Case{0, false, false, 0}, Case{0, true, true, ctx.highlight},
                        Case{kDisplayEmphasized, false, true, ctx.markColour},
                        Case{kDisplayEmphasized, true, true, ctx.markColour}}) {
    GObj* obj = Picture();
    obj->displayFlags = c.flags;
    uint32_t argb = 0;
    EXPECT_EQ(PictureDrawing::OutlineColor(obj, &ctx, c.selection, &argb), c.drawn);
    if (c.drawn) {
      EXPECT_EQ(argb, MakeArgbColor(c.colour, 1.0));
    }
  }
  // The alpha is the display alpha alone.
  GObj* obj = Picture();
  obj->displayFlags = kDisplayEmphasized | kDisplayProvisional;
  obj->opacity = 0.1f;
  uint32_t argb = 0;
  ASSERT_TRUE(PictureDrawing::OutlineColor(obj, &ctx, false, &argb));
  EXPECT_EQ(argb >> 24, 127u);
}

TEST_F(PictureDrawTest, EmphasizedPictureIsOutlinedInTheMarkColour) {
  g_view.imageId = 2;
  GObj* obj = Picture();
  obj->displayFlags = kDisplayEmphasized;
  const QImage& image = DrawWith(&PictureDrawing::Draw, obj);
  const QColor mark = ToQColor(target.context.markColour);
  // 5.5 wide on x = 40: columns 38..42.
  EXPECT_EQ(PictureDrawAt(image, 39, 60), mark);
  EXPECT_EQ(PictureDrawAt(image, 41, 60), mark);
  EXPECT_EQ(PictureDrawAt(image, 45, 60), QColor(Qt::white));
}

// Handles: rows Free and PictureAtPoint at all corners, PictureHanging at
// corner 2 only, other
// rows none; only for selected pictures that can be dragged.
TEST_F(PictureDrawTest, HandlesByRowSelectionAndDragging) {
  struct Case {
    ConstraintRow row;
    bool select;
    int32_t draggable;
    std::vector<int> corners;
  };
  const std::vector<Case> cases = {{ConstraintRow::Free, true, 1, {0, 1, 2, 3}},
                                   {ConstraintRow::PictureAtPoint, true, 1, {0, 1, 2, 3}},
                                   {ConstraintRow::PictureHanging, true, 1, {2}},
                                   {ConstraintRow::PictureTwoPoints, true, 1, {}},
                                   {ConstraintRow::Free, true, 0, {}},
                                   {ConstraintRow::Free, false, 1, {}}};
  for (const Case& c : cases) {
    GObj* obj = Picture(c.row);
    obj->draggable = c.draggable;
    if (c.select) SelectObject(*sketch, obj);
    const QImage& image = DrawWith(&PictureDrawing::DrawSelection, obj);
    // A handle's white face shows inside the highlight ring at its centre;
    // without a handle the corner is covered by the 3.5-wide outline.
    for (int k = 0; k < 4; ++k) {
      const PointD p = g_view.corners[k];
      const bool handle = std::find(c.corners.begin(), c.corners.end(), k) != c.corners.end();
      const QColor centre = PictureDrawAt(image, static_cast<int>(p.x), static_cast<int>(p.y));
      EXPECT_EQ(centre == QColor(Qt::white), handle)
          << "row " << ToIndex(c.row) << " select " << c.select << " drag " << c.draggable
          << " corner " << k;
    }
    // The selection outline itself is drawn in every case.
    EXPECT_EQ(PictureDrawAt(image, 80, 40), QColor(0, 0, 255)) << ToIndex(c.row);
    if (c.select) DeselectObject(*sketch, obj);
  }
}

// The handle under the pointer of a 3.5-pixel outline is 10.75 across, the
// others 7: the ring of the larger spans 3.5 to 7.1 pixels from the
// corner, the smaller's 1.75 to 5.25.
TEST_F(PictureDrawTest, HandleUnderThePointerIsLarger) {
  GObj* obj = Picture();
  SelectObject(*sketch, obj);
  for (int hover : {0, 4}) {
    g_view.hoverHandle = hover;
    const QImage& image = DrawWith(&PictureDrawing::DrawSelection, obj);
    // Pixel (36, 36) lies 5 to 6.4 pixels from corner 0 along the diagonal.
    const QColor outside = PictureDrawAt(image, 36, 36);
    if (hover == 0) {
      EXPECT_EQ(outside, QColor(0, 0, 255)) << "hovered handle";
    } else {
      EXPECT_GT(outside.red(), 200);
    }
    // Corner 1 (not hovered) keeps the small handle in both.
    EXPECT_EQ(PictureDrawAt(image, 125, 35), QColor(Qt::white));
  }
}

TEST_F(PictureDrawTest, SelectionDrawsNoImage) {
  g_view.imageId = 2;
  GObj* obj = Picture();
  SelectObject(*sketch, obj);
  DrawWith(&PictureDrawing::DrawSelection, obj);
  EXPECT_TRUE(Images().empty());
}

TEST_F(PictureDrawTest, WithoutThePictureClassNothingIsDrawn) {
  painter.knowsPictures = false;
  GObj* obj = Picture();
  obj->displayFlags = kDisplayEmphasized;
  const QImage& image = DrawWith(&PictureDrawing::Draw, obj);
  EXPECT_EQ(PictureDrawAt(image, 40, 60), QColor(Qt::white));
  EXPECT_EQ(PictureDrawAt(image, 80, 60), QColor(Qt::white));
}

}  // namespace
}  // namespace vel
