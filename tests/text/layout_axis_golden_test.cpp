// Axes and coordinate-system grids painted as a view paints them, their
// tick labels laid out and drawn by the text library, compared with
// reference pictures (VELORA_UPDATE_GOLDEN=1 rewrites them;
// golden_compare.h).
#include <gtest/gtest.h>

#include "constructions/axis.h"
#include "constructions/coord_system.h"
#include "draw_test_support.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/sketch/hide.h"
#include "golden_compare.h"
#include "layout_fixture.h"
#include "render/axis_drawing.h"
#include "text/install.h"
#include "text/text_layout.h"

namespace vel {
namespace {

// The program's default colours of axes and grids.
constexpr ColorRef kAxisColour = Rgb(96, 96, 96);
constexpr ColorRef kGridColour = Rgb(192, 192, 192);

class AxisGolden : public testing::SketchScene {
 protected:
  void SetUp() override {
    SketchScene::SetUp();
    InstallTextLibrary(ProgramModules());
  }
  void TearDown() override {
    // The axes give their label templates back to the text library.
    SketchScene::TearDown();
  }

  // An axis on hidden points, labelled in Arial 12 (the label style is one
  // size step smaller).
  GObj* NewAxis(double ox, double oy, double unit, bool horizontal, bool trig) {
    GObj* origin = FreePoint(ox, oy);
    GObj* unitPoint = horizontal ? FreePoint(ox + unit, oy) : FreePoint(ox, oy - unit);
    HeapHandle block = 0;
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(origin->self));
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(unitPoint->self));
    AxisSettings axisSettings{horizontal ? 1 : 0, trig ? 1 : 0};
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Axis), block, 0,
                                         &axisSettings, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return nullptr;
    obj->color = kAxisColour;
    obj->lineStyle = 2;
    obj->lineWidth = 1;
    obj->textStyle = testing_text::BlackStyle(12);
    axis::SetLabelStyle(obj, obj);
    for (GObj* p : {origin, unitPoint}) GObj::SetHiddenState(*sketch, p, 1, false);
    GObj::Recompute(*sketch, obj, nullptr, false);
    return obj;
  }
  // Two axes through (ox, oy) with the unit in pixels, and the system of
  // the form and grid style over them.
  GObj* NewSystem(double ox, double oy, double unit, int32_t form, int32_t style) {
    GObj* x = NewAxis(ox, oy, unit, true, false);
    GObj* y = NewAxis(ox, oy, unit, false, false);
    HeapHandle block = 0;
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(x->self));
    sketch->heap.AppendPointer(&block, static_cast<uint32_t>(y->self));
    CoordSystemSettings systemSettings{form, style};
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::CoordinateSystem), block,
                                         0, &systemSettings, 0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    if (obj == nullptr) return nullptr;
    obj->color = kGridColour;
    obj->pointStyle = 1;
    GObj::Recompute(*sketch, obj, nullptr, false);
    EXPECT_EQ(obj->defined, 1);
    return obj;
  }
  const QImage& Paint(testing::PaintTarget* target) {
    RecomputeAll(*sketch);
    return target->PaintAll(*sketch);
  }
  void Compare(const QImage& painted, const char* name) {
    testing::CompareWithReference(painted, VELORA_TEXT_GOLDEN_DIR, name);
  }
};

// Multiples of pi along x (40 pixels a unit) and thirds of pi up y (100
// pixels a unit): pi alone, its negative, and fractions.
TEST_F(AxisGolden, TrigonometricAxesWithPiAndFractionLabels) {
  testing::PaintTarget target(400, 300);
  NewAxis(200, 150, 40, true, true);
  NewAxis(200, 150, 100, false, true);
  Compare(Paint(&target), "axes_trig");
}

// A rectangular grid with its axes, close up (40 pixels a unit: ticks every
// unit, labels every 5 along x and every 2 up y) and from further away (8
// pixels a unit: labels every 10 units).
TEST_F(AxisGolden, RectangularSystemAtTwoZoomLevels) {
  testing::PaintTarget near(400, 300);
  NewSystem(150, 180, 40, kGridRectangular, kGridLines);
  Compare(Paint(&near), "system_rectangular_near");
}

TEST_F(AxisGolden, RectangularSystemZoomedOut) {
  testing::PaintTarget far(400, 300);
  NewSystem(150, 180, 8, kGridRectangular, kGridLines);
  Compare(Paint(&far), "system_rectangular_far");
}

// Rings every unit and spokes every 15 degrees; the axes of a system that
// is only polar label both sides of the origin with absolute values.
TEST_F(AxisGolden, PolarGridRingsAndSpokes) {
  testing::PaintTarget target(400, 300);
  NewSystem(200, 150, 40, kGridPolar, kGridLines);
  Compare(Paint(&target), "system_polar");
}

TEST_F(AxisGolden, SquareGridOfDots) {
  testing::PaintTarget target(400, 300);
  NewSystem(120, 200, 40, kGridSquare, kGridDots);
  Compare(Paint(&target), "system_dots");
}

}  // namespace
}  // namespace vel
