// Stepping a parameter with the mouse in the shell on the offscreen
// platform: a parameter shown with its value box and a calculation of it;
// a press on the box pulled up out of it steps the parameter while it is
// held, faster the farther away, the calculation follows, the arrows are
// drawn over the sketch and fade, and one undo takes the whole hold back.
#include <QImage>

#include "app/param_stepper_wiring.h"
#include "engine/genus_table.h"
#include "engine/gobj_create.h"
#include "engine/overlays.h"
#include "engine/screen_geometry.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch_heap.h"
#include "engine/undo_apply.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "values/calc_edit.h"
#include "values/calculation.h"
#include "values/expression_test_support.h"
#include "values/measurement.h"
#include "values/param_stepper.h"

namespace vel {
namespace shell_testing {
namespace {

class ParameterStepping : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextLibrary();
    InstallParamStepperPictures();
    InstallCalcEditOperation();  // a step's undo record
  }
  void TearDown() override {
    SetExpressionEditOperation(nullptr);
    UninstallParamStepperPictures();
    ShellFixture::TearDown();
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
  }

  // A parameter of the value that shows it in an edit box, as new
  // parameters are made when the sketch default asks for the box.
  static GObj* BoxedParameter(double x) {
    ExpressionSource source;
    if (!Parameter::ValueToSource(39, kGenusParameter, x, &source)) return nullptr;
    CalculationSpec spec;
    if (!ValueDisplaySpec::Init(kMeasureCalculation, &spec)) {
      FreeExpressionSource(&source);
      return nullptr;
    }
    spec.kind = kExprCalculation;
    spec.count = source.count;
    spec.tokens = source.tokens;
    spec.flags |= kCalcEditableInPlace;
    ObjectSpec objectSpec;
    objectSpec.row = kRowFree;
    objectSpec.classIndex = kClassCalculation;
    objectSpec.genus = kGenusParameter;
    GObj* obj =
        CreateConstrainedObject(objectSpec, &spec, 0, 0, nullptr, true, false, nullptr, false);
    if (obj != nullptr) Parameter::InitMotionDefaults(obj, -1);
    return obj;
  }
  // $0 times two.
  static GObj* Twice(GObj* parameter) {
    CalculationSpec spec;
    if (!ValueDisplaySpec::Init(kMeasureCalculation, &spec)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens("$0 * 2");
    if (!spec.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size()))) return nullptr;
    spec.kind = kExprCalculation;
    ObjectSpec objectSpec;
    objectSpec.row = kRowCalculation;
    objectSpec.classIndex = kClassCalculation;
    objectSpec.genus = kGenusScalarValue;
    HeapHandle parents = 0;
    if (SketchHeap::AppendPointer(&parents, static_cast<uint32_t>(parameter->self)) != 1) {
      return nullptr;
    }
    GObj* obj = CreateConstrainedObject(objectSpec, &spec, parents, 0, nullptr, true, false,
                                        nullptr, false);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, false);
    return obj;
  }
  static double ValueOf(const GObj* obj) { return AsValueObject(obj)->value; }
};

TEST_F(ParameterStepping, HoldingAFlickStepsTheParameterAndOneUndoTakesItBack) {
  VelAppDoc* document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  SketchView* view = manager->FrameOf(document)->View();

  GObj* parameter = BoxedParameter(1);
  ASSERT_NE(parameter, nullptr);
  GObj* twice = Twice(parameter);
  ASSERT_NE(twice, nullptr);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 2);
  FrameTick();
  EnsureScreenGeometry();
  const ShortRect box = ParameterValueBox(parameter);
  ASSERT_FALSE(box.IsEmpty());
  const ScreenPoint centre{static_cast<int16_t>((box.left + box.right) / 2),
                           static_cast<int16_t>((box.top + box.bottom) / 2)};
  const QPoint press = view->ToClient(centre);
  const QPoint pulled = press + QPoint(0, -120);  // well above the box's band
  ASSERT_TRUE(view->viewport()->rect().contains(press));
  ASSERT_TRUE(view->viewport()->rect().contains(pulled));

  QTest::mouseMove(view->viewport(), press);
  EXPECT_EQ(ThePointerMachine().State(), kPointerHandleHover);
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, press);
  EXPECT_EQ(ThePointerMachine().State(), kPointerHandleDown);
  QTest::mouseMove(view->viewport(), pulled);
  // The first step comes at once, with its arrow over the sketch.
  EXPECT_DOUBLE_EQ(ValueOf(parameter), 2);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 4);
  ASSERT_NE(PaintOverlayList(), nullptr);
  FrameTick();
  const QImage shown = view->viewport()->grab().toImage();
  bool arrowDrawn = false;
  const QPoint arrowAt =
      view->ToClient(ScreenPoint{centre.x, static_cast<int16_t>(centre.y - 120)});
  for (int dy = -12; dy <= 12 && !arrowDrawn; ++dy) {
    for (int dx = -8; dx <= 8 && !arrowDrawn; ++dx) {
      const QColor c = shown.pixelColor(arrowAt + QPoint(dx, dy));
      arrowDrawn = c.blue() > c.red() + 60;
    }
  }
  EXPECT_TRUE(arrowDrawn);

  // Held there, 120 pixels out: a step about every 0.7 x 0.4 s.
  for (int i = 0; i < 20; ++i) FrameTick();  // 0.8 s
  const double held = ValueOf(parameter);
  EXPECT_GE(held, 4);
  EXPECT_LE(held, 5);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 2 * held);
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, pulled);
  EXPECT_NE(ThePointerMachine().State(), kPointerHandleDown);
  for (int i = 0; i < 40; ++i) FrameTick();  // the arrows fade
  EXPECT_EQ(PaintOverlayList(), nullptr);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), held);

  // One undo step takes every step of the hold back.
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), 1);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 2);
  ASSERT_EQ(StepUndoRedo(false), kStatusOk);
  EXPECT_DOUBLE_EQ(ValueOf(parameter), held);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 2 * held);
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
