// Action buttons, drawn with a fake button class (its pressed count) and a
// fake label drawer: the raised and pressed faces and bevels, the strip in
// the object's or the mark colour, the label's place, colour and alpha, the
// emphasized and selected frames, and the metrics at output scale.
#include "render/button_draw.h"

#include <gtest/gtest.h>

#include <vector>

#include "draw_test_support.h"
#include "engine/base/object_class.h"
#include "engine/paint/button_metrics.h"
#include "engine/services/modules.h"
#include "engine/sketch/genus_table.h"
#include "free_objects.h"
#include "render/angle_marks.h"
#include "render/button_output.h"
#include "render/draw_rules.h"
#include "render/output_state.h"

namespace vel {
namespace {

int32_t g_pressedCount = 0;
int32_t FakePressedCount(const GObj*) {
  return g_pressedCount;
}

struct ButtonLabelCall {
  int32_t x;
  int32_t y;
  ColorRef colour;
  float alpha;
  int32_t mode;
  ColorRef deviceTextColour;
};
std::vector<ButtonLabelCall>& ButtonLabels() {
  static std::vector<ButtonLabelCall> calls;
  return calls;
}
void FakeLabel(RenderContext* context, GObj*, int32_t x, int32_t y, ColorRef colour, float alpha) {
  ButtonLabels().push_back({x, y, colour, alpha, context->mode,
                            context->hdc != nullptr ? context->hdc->TextColor() : kNoColor});
}

class FakeButtonPainter final : public ButtonPainter {
 public:
  int32_t PressedCount(const GObj* obj) override { return FakePressedCount(obj); }
  void DrawLabel(RenderContext* context, GObj* obj, int32_t x, int32_t y, ColorRef colour,
                 float alpha) override {
    FakeLabel(context, obj, x, y, colour, alpha);
  }
};

class ButtonDrawTest : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    g_pressedCount = 0;
    ButtonLabels().clear();
    ProgramModules().Service<ButtonPainter>().Install(&painter);
  }
  FakeButtonPainter painter;
  void TearDown() override {
    SetOutputScale(nullptr);
    SketchScene::TearDown();
  }

  // A button from (40, 30) to (120, 60), green strip.
  GObj* Button() {
    GObj* obj = fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::ActionButton),
                                        ToIndex(Genus::Object));
    EXPECT_NE(obj, nullptr);
    obj->screenRect = ShortRect::FromEdges(40, 30, 120, 60);
    obj->color = Rgb(0, 160, 0);
    return obj;
  }

  const QImage& DrawWith(void (*slot)(DrawContext*, GObj*), GObj* obj) {
    target.image.fill(Qt::white);
    const ShortRect area = ShortRect::FromEdges(0, 0, 160, 100);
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

QColor ButtonAt(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

// Bevel 1, strip 5: the strip runs 40..45, the face from 47; the upper
// edge lies on row 32 (t + 2 × bevel), the lower on row 59 (b − bevel).
TEST_F(ButtonDrawTest, RaisedAndPressedFacesAndBevels) {
  struct Case {
    int32_t count;
    uint8_t flags;
    bool pressed;
  };
  for (const Case& c : {Case{0, 0, false}, Case{1, 0, true}, Case{3, 0, true},
                        Case{0, kDisplayPressed, true}, Case{2, kDisplayPressed, false}}) {
    g_pressedCount = c.count;
    GObj* obj = Button();
    obj->displayFlags = c.flags;
    const QImage& image = DrawWith(&ButtonDrawing::Draw, obj);
    const int face = c.pressed ? 128 : 192;
    EXPECT_EQ(ButtonAt(image, 80, 45), QColor(face, face, face)) << c.count << " " << int(c.flags);
    const QColor upper = c.pressed ? QColor(Qt::black) : QColor(Qt::white);
    const QColor lower = c.pressed ? QColor(Qt::white) : QColor(Qt::black);
    EXPECT_EQ(ButtonAt(image, 80, 32), upper) << c.count << " " << int(c.flags);
    EXPECT_EQ(ButtonAt(image, 80, 59), lower) << c.count << " " << int(c.flags);
    EXPECT_EQ(ButtonAt(image, 43, 45), QColor(0, 160, 0));  // the strip
    EXPECT_EQ(ButtonAt(image, 80, 60), QColor(Qt::black));  // the border's bottom
    EXPECT_EQ(modeAfter, modeBefore);
  }
}

TEST_F(ButtonDrawTest, EmphasizedStripTakesTheMarkColour) {
  GObj* obj = Button();
  obj->displayFlags = kDisplayEmphasized;
  const QImage& image = DrawWith(&ButtonDrawing::Draw, obj);
  EXPECT_EQ(ButtonAt(image, 43, 45), ToQColor(target.context.markColour));
}

TEST_F(ButtonDrawTest, OpacityBlendsFaceAndStripButNotTheLabel) {
  GObj* obj = Button();
  obj->opacity = 0.5f;
  const QImage& image = DrawWith(&ButtonDrawing::Draw, obj);
  // alpha 127 over white.
  const QColor face = ButtonAt(image, 80, 45);
  EXPECT_NEAR(face.red(), (192 * 127 + 255 * 128) / 255, 2);
  ASSERT_EQ(ButtonLabels().size(), 1u);
  EXPECT_FLOAT_EQ(ButtonLabels()[0].alpha, 1.0f);
}

TEST_F(ButtonDrawTest, LabelSitsOnTheFaceAndMovesWithThePress) {
  struct Case {
    int32_t count;
    int32_t x;
    int32_t y;
  };
  // x = l + shadow + inset + strip, y = t + offset + inset, one bevel more
  // while pressed.
  for (const Case& c : {Case{0, 40 + 2 + 3 + 5, 30 + 0 + 1}, Case{1, 51, 32}}) {
    ButtonLabels().clear();
    g_pressedCount = c.count;
    GObj* obj = Button();
    obj->textStyle.red = 256;  // (255, 0, 0)
    obj->textStyle.green = 1;
    obj->textStyle.blue = 1;
    DrawWith(&ButtonDrawing::Draw, obj);
    ASSERT_EQ(ButtonLabels().size(), 1u);
    EXPECT_EQ(ButtonLabels()[0].x, c.x);
    EXPECT_EQ(ButtonLabels()[0].y, c.y);
    EXPECT_EQ(ButtonLabels()[0].colour, Rgb(255, 0, 0));
    EXPECT_EQ(ButtonLabels()[0].deviceTextColour, Rgb(255, 0, 0));
    EXPECT_EQ(ButtonLabels()[0].mode, kModeDevice);
  }
}

TEST_F(ButtonDrawTest, ProvisionalButtonFadesItsLabelAndRestoresTheFadeLevel) {
  struct Case {
    int16_t red;
    uint8_t flags;
    ColorRef colour;
    float alpha;
  };
  // Black on white at fade level 15: (15 × 255 + 5 × 0) / 20 = 191. No
  // colour in the style gives RGB(0, 0, 1).
  for (const Case& c :
       {Case{1, kDisplayProvisional, Rgb(191, 191, 191), 0.5f}, Case{0, 0, Rgb(0, 0, 1), 1.0f}}) {
    ButtonLabels().clear();
    GObj* obj = Button();
    obj->textStyle.red = c.red;
    obj->textStyle.green = c.red;
    obj->textStyle.blue = c.red;
    obj->displayFlags = c.flags;
    DrawWith(&ButtonDrawing::Draw, obj);
    ASSERT_EQ(ButtonLabels().size(), 1u);
    EXPECT_EQ(ButtonLabels()[0].colour, c.colour);
    EXPECT_FLOAT_EQ(ButtonLabels()[0].alpha, c.alpha);
    EXPECT_EQ(FadeLevel(), 0);
  }
}

TEST_F(ButtonDrawTest, EmphasisFrameWinsOverTheSelectionFrame) {
  struct Case {
    uint8_t flags;
    bool selection;
    QColor at37;  // d = 3 selection frame: 2 pixels wide around x = 37
    QColor at39;  // d = 2 mark frame: 3 pixels wide around x = 38
  };
  const QColor mark = ToQColor(Rgb(250, 5, 5));  // the light scheme's marks
  const QColor blue(0, 0, 255);
  for (const Case& c :
       {Case{0, false, Qt::white, Qt::white}, Case{0, true, blue, Qt::white},
        Case{kDisplayEmphasized, true, mark, mark}, Case{kDisplayEmphasized, false, mark, mark}}) {
    GObj* obj = Button();
    obj->displayFlags = c.flags;
    const QImage& image =
        DrawWith(c.selection ? &ButtonDrawing::DrawSelection : &ButtonDrawing::Draw, obj);
    EXPECT_EQ(ButtonAt(image, 37, 45), c.at37) << int(c.flags) << " " << c.selection;
    EXPECT_EQ(ButtonAt(image, 39, 45), c.at39) << int(c.flags) << " " << c.selection;
    EXPECT_EQ(obj->displayFlags & kDisplaySelectedLook, 0);
  }
}

TEST_F(ButtonDrawTest, MetricsFollowTheOutputScale) {
  RescaleDrawingMetrics(2.0);
  const ButtonMetrics& m = CurrentButtonMetrics();
  EXPECT_EQ(m.bevel, 2);
  EXPECT_EQ(m.shadow, 4);
  EXPECT_EQ(m.strip, 10);
  EXPECT_EQ(m.labelInsetX, 6);
  GObj* obj = Button();
  DrawWith(&ButtonDrawing::Draw, obj);
  ASSERT_EQ(ButtonLabels().size(), 1u);
  EXPECT_EQ(ButtonLabels()[0].x, 40 + 4 + 6 + 10);
  EXPECT_EQ(ButtonLabels()[0].y, 30 + 0 + 2);
  SetOutputScale(nullptr);
  EXPECT_EQ(CurrentButtonMetrics().bevel, 1);
  EXPECT_EQ(CurrentButtonMetrics().strip, 5);
}

ShortRect& SeenRect() {
  static ShortRect seen;
  return seen;
}
void RecordRect(DrawContext*, GObj* obj) {
  SeenRect() = obj->screenRect;
}

TEST_F(ButtonDrawTest, OutputDrawsTheButtonAtItsScaledRectangle) {
  GObj* obj = Button();
  GObjClass* cls = MutableClass(ObjectClass::ActionButton);
  const auto draw = cls->Draw;
  cls->Draw = &RecordRect;
  OutputState& state = CurrentOutputState();
  const OutputState before = state;
  state.scale = 2.0;
  state.offsetX = 10;
  state.offsetY = -5;
  DrawButtonScaled(&target.context, obj, nullptr);
  state = before;
  cls->Draw = draw;
  const ShortRect& seen = SeenRect();
  EXPECT_EQ(seen.left, 100);
  EXPECT_EQ(seen.top, 50);
  EXPECT_EQ(seen.right, 260);
  EXPECT_EQ(seen.bottom, 110);
  EXPECT_EQ(obj->screenRect.left, 40);  // the screen rectangle comes back
  EXPECT_EQ(obj->screenRect.bottom, 60);
}

// Wide bevels move one pixel outward; a bevel of 1 stays where it is.
TEST_F(ButtonDrawTest, PressedLowerBevelShiftsOnlyWhenWide) {
  g_pressedCount = 1;
  GObj* obj = Button();
  const QImage& thin = DrawWith(&ButtonDrawing::Draw, obj);
  // The light edge on row b − 1 and column r − 1, whole.
  EXPECT_EQ(ButtonAt(thin, 80, 59), QColor(Qt::white));
  EXPECT_EQ(ButtonAt(thin, 119, 45), QColor(Qt::white));

  RescaleDrawingMetrics(2.0);
  const QImage& wide = DrawWith(&ButtonDrawing::Draw, obj);
  // The light edge of width 2 moves from y = b − 2 to b − 1 and from
  // x = r − 2 to r − 1: row b − 2 and column r − 2 are left half covered
  // over the grey face instead of wholly white.
  for (QColor c : {ButtonAt(wide, 80, 58), ButtonAt(wide, 118, 45)}) {
    EXPECT_GT(c.red(), 150);
    EXPECT_LT(c.red(), 240);
  }
}

}  // namespace
}  // namespace vel
