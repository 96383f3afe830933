// Texts and values: the caption painter called at the object's alpha and
// clipped to the painted area, the emphasized mark frame, the selected look
// (ink frame, tinted box, resize square of free and hyperlink texts) and
// the frames of text blocks.
#include "render/box_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/selection.h"
#include "free_objects.h"
#include "render/angle_marks.h"
#include "render/draw_rules.h"
#include "render/text_box_frame.h"
#include "render/text_painter.h"

namespace vel {
namespace {

struct PainterCall {
  int32_t classIndex;
  float opacity;
  ShortRect clip;
  int32_t mode;
  int32_t fadeLevel;
  bool selectedLook;
};
std::vector<PainterCall>& BoxCalls() {
  static std::vector<PainterCall> calls;
  return calls;
}
// Fills the box dark grey, as text would cover it, and leaves the vector
// form current as the text drawing may.
bool g_coverBox = false;
void RecordCaption(GObj* obj, RenderContext* context, float opacity, const ShortRect& clip) {
  BoxCalls().push_back({obj->classIndex, opacity, clip, context->mode, FadeLevel(),
                        (obj->displayFlags & kDisplaySelectedLook) != 0});
  if (g_coverBox && context->hdc != nullptr) {
    const ShortRect& r = obj->screenRect;
    context->hdc->FillRect(ShortRect::FromEdges(r.left + 3, r.top + 3, r.right - 3, r.bottom - 3),
                           Rgb(64, 64, 64));
  }
  context->SetDrawingMode(kModeVector);
}
class CaptionRecorder final : public TextPainter {
 public:
  void PaintCaption(GObj* obj, RenderContext* context, float opacity,
                    const ShortRect& clip) override {
    RecordCaption(obj, context, opacity, clip);
  }
};

class BoxDrawingTest : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    BoxCalls().clear();
    g_coverBox = false;
    ProgramModules().Service<TextPainter>().Install(&recorder);
  }
  CaptionRecorder recorder;

  // A text box from (40, 30) to (100, 60).
  GObj* Text(int32_t classIndex = ToIndex(ObjectClass::Caption),
             int32_t row = ToIndex(ConstraintRow::Free)) {
    GObj* obj = fakes::CreateFreeObject(*sketch, classIndex, 19);
    EXPECT_NE(obj, nullptr);
    obj->row = row;
    obj->screenRect = ShortRect::FromEdges(40, 30, 100, 60);
    return obj;
  }

  // One slot call inside a paint of the area, as the view paints.
  const QImage& DrawWith(void (*slot)(DrawContext*, GObj*), GObj* obj,
                         ShortRect area = ShortRect::FromEdges(0, 0, 160, 100)) {
    target.context.BeginPaint(&area, nullptr);
    modeBefore = target.context.mode;
    slot(&target.context, obj);
    modeAfter = target.context.mode;
    target.context.EndPaint();
    target.dc.Finish();
    return target.image;
  }

  testing::PaintTarget target{160, 100};
  int32_t modeBefore = -1;
  int32_t modeAfter = -2;
};

QColor BoxAt(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

TEST_F(BoxDrawingTest, CaptionIsDrawnAtTheObjectsAlphaClippedToThePaintedArea) {
  struct Case {
    uint8_t flags;
    float opacity;
    float alpha;
    int32_t fade;
  };
  for (const Case& c :
       {Case{0, 1.0f, 1.0f, 0}, Case{0, 0.6f, 0.6f, 0}, Case{kDisplayProvisional, 1.0f, 0.5f, 15},
        Case{kDisplayProvisional, 0.5f, 0.25f, 15}}) {
    BoxCalls().clear();
    GObj* obj = Text();
    obj->displayFlags = c.flags;
    obj->opacity = c.opacity;
    const ShortRect area = ShortRect::FromEdges(10, 20, 90, 70);
    DrawWith(&TextBoxDrawing::Draw, obj, area);
    ASSERT_EQ(BoxCalls().size(), 1u);
    EXPECT_FLOAT_EQ(BoxCalls()[0].opacity, c.alpha) << int(c.flags) << " " << c.opacity;
    EXPECT_EQ(BoxCalls()[0].clip, area);
    EXPECT_EQ(BoxCalls()[0].mode, kModeDevice);
    EXPECT_EQ(BoxCalls()[0].fadeLevel, c.fade);
    EXPECT_FALSE(BoxCalls()[0].selectedLook);
    // The fade level and the form found come back.
    EXPECT_EQ(FadeLevel(), 0);
    EXPECT_EQ(modeAfter, modeBefore);
  }
}

TEST_F(BoxDrawingTest, EmphasizedTextGetsAThreePixelMarkFrameTwoPixelsOut) {
  GObj* obj = Text();
  obj->displayFlags = kDisplayEmphasized;
  const QImage& image = DrawWith(&TextBoxDrawing::Draw, obj);
  const QColor mark = ToQColor(target.context.markColour);
  // Left edge 40: the frame covers 37..39; the box itself stays clear.
  for (int x : {37, 38, 39}) EXPECT_EQ(BoxAt(image, x, 45), mark) << x;
  EXPECT_EQ(BoxAt(image, 36, 45), QColor(Qt::white));
  EXPECT_EQ(BoxAt(image, 40, 45), QColor(Qt::white));
  EXPECT_EQ(BoxAt(image, 70, 28), mark);  // top
  EXPECT_EQ(BoxAt(image, 70, 61), mark);  // bottom, below the box's last row 59
  EXPECT_EQ(BoxAt(image, 101, 45), mark);
  // The painter left the vector form current; the form found is back.
  EXPECT_EQ(modeAfter, modeBefore);
}

TEST_F(BoxDrawingTest, PlainTextDrawsNoFrame) {
  GObj* obj = Text();
  const QImage& image = DrawWith(&TextBoxDrawing::Draw, obj);
  for (int x = 30; x < 110; ++x) EXPECT_EQ(BoxAt(image, x, 45), QColor(Qt::white)) << x;
}

TEST_F(BoxDrawingTest, SelectedLookIsAnInkFrameAroundATintedBoxWithTheTextOnTop) {
  g_coverBox = true;
  GObj* obj = Text(ToIndex(ObjectClass::Caption), 104);
  SelectObject(*sketch, obj);
  const QImage& image = DrawWith(&TextBoxDrawing::DrawSelection, obj);
  const QColor tint = ToQColor(target.context.highlightOnBackground);
  EXPECT_EQ(BoxAt(image, 39, 45), QColor(Qt::black));   // ink frame, one pixel out
  EXPECT_EQ(BoxAt(image, 100, 45), QColor(Qt::black));  // right: left..right inclusive
  EXPECT_EQ(BoxAt(image, 70, 60), QColor(Qt::black));
  EXPECT_EQ(BoxAt(image, 40, 45), QColor(Qt::white));  // background-coloured line
  EXPECT_EQ(BoxAt(image, 41, 45), tint);               // the tint inside it
  EXPECT_EQ(BoxAt(image, 98, 58), tint);
  EXPECT_EQ(BoxAt(image, 60, 45), QColor(64, 64, 64));  // text over the tint
  ASSERT_EQ(BoxCalls().size(), 1u);
  EXPECT_TRUE(BoxCalls()[0].selectedLook);
  EXPECT_EQ(obj->displayFlags & kDisplaySelectedLook, 0);
  EXPECT_EQ(modeAfter, modeBefore);
}

TEST_F(BoxDrawingTest, ResizeSquareOnlyOnSelectedDraggableFreeAndHyperlinkTexts) {
  struct Case {
    ObjectClass objectClass;
    ConstraintRow row;
    int32_t draggable;
    bool square;
  };
  for (const Case& c : {Case{ObjectClass::Caption, ConstraintRow::Free, 1, true},
                        Case{ObjectClass::Caption, ConstraintRow::HyperlinkText, 1, true},
                        Case{ObjectClass::Caption, ConstraintRow::Free, 0, false},
                        Case{ObjectClass::Caption, ConstraintRow::PeggedText, 1, false},
                        Case{ObjectClass::Measurement, ConstraintRow::Free, 1, false}}) {
    target.image.fill(Qt::white);
    GObj* obj = Text(ToIndex(c.objectClass), ToIndex(c.row));
    obj->draggable = c.draggable;
    SelectObject(*sketch, obj);
    const QImage& image = DrawWith(&TextBoxDrawing::DrawSelection, obj);
    // The square spans right − 4 .. right and bottom − 4 .. bottom.
    const bool inside = BoxAt(image, 97, 57) == QColor(Qt::black);
    const bool corner = BoxAt(image, 100, 60) == QColor(Qt::black);
    const bool outside = BoxAt(image, 95, 55) == QColor(Qt::black);
    EXPECT_EQ(inside, c.square) << ToIndex(c.objectClass) << " row " << ToIndex(c.row) << " drag "
                                << c.draggable;
    EXPECT_TRUE(corner);  // the ink frame's corner in any case
    EXPECT_FALSE(outside);
    DeselectObject(*sketch, obj);
  }
}

TEST_F(BoxDrawingTest, ValuesAndTextsReachThePainterThroughThePaintWalk) {
  GObj* caption = Text(ToIndex(ObjectClass::Caption));
  GObj* measurement = Text(ToIndex(ObjectClass::Measurement));
  GObj* calculation = Text(ToIndex(ObjectClass::Calculation));
  (void)caption;
  (void)measurement;
  (void)calculation;
  target.PaintAll(*sketch);
  std::vector<int32_t> classes;
  for (const PainterCall& c : BoxCalls()) classes.push_back(c.classIndex);
  std::sort(classes.begin(), classes.end());
  EXPECT_EQ(classes,
            (std::vector<int32_t>{ToIndex(ObjectClass::Caption), ToIndex(ObjectClass::Measurement),
                                  ToIndex(ObjectClass::Calculation)}));
}

TEST_F(BoxDrawingTest, WithoutAPainterTheFramesStillDraw) {
  ProgramModules().Service<TextPainter>().Install(nullptr);
  GObj* obj = Text();
  obj->displayFlags = kDisplayEmphasized;
  const QImage& image = DrawWith(&TextBoxDrawing::Draw, obj);
  EXPECT_EQ(BoxAt(image, 38, 45), ToQColor(target.context.markColour));
}

// Block frames: the marked block filled with the mark colour and outlined,
// the selected block outlined in the highlight colour, other modes nothing.
TEST_F(BoxDrawingTest, TextBlockFramesByMode) {
  const ShortRect block = ShortRect::FromEdges(40, 30, 100, 60);
  struct Case {
    int32_t mode;
    QColor edge;
    bool filled;
  };
  const QColor mark = ToQColor(target.context.markColour);
  const QColor blue = ToQColor(target.context.highlight);
  for (const Case& c : {Case{kTextFrameMarked, mark, true}, Case{kTextFrameSelected, blue, false},
                        Case{2, QColor(Qt::white), false}}) {
    target.image.fill(Qt::white);
    const ShortRect area = ShortRect::FromEdges(0, 0, 160, 100);
    target.context.BeginPaint(&area, nullptr);
    target.context.SetDrawingMode(kModeDevice);
    DrawTextSelectionFrame(block, &target.context, c.mode);
    EXPECT_EQ(target.context.mode, kModeDevice);
    target.context.EndPaint();
    target.dc.Finish();
    // Left edge at 39, away from the rounded corners.
    EXPECT_EQ(BoxAt(target.image, 39, 45), c.edge) << c.mode;
    const QColor inside = BoxAt(target.image, 70, 45);
    if (c.filled) {
      // Mark colour at alpha 76 over white.
      EXPECT_NEAR(inside.red(), 250 * 76 / 255 + 255 * 179 / 255, 2);
      EXPECT_NEAR(inside.green(), 3 * 76 / 255 + 255 * 179 / 255, 2);
    } else {
      EXPECT_EQ(inside, QColor(Qt::white)) << c.mode;
    }
  }
}

}  // namespace
}  // namespace vel
