// Coordinate and equation texts built by the text library itself: the
// plain text of every form as the number writer and the sketch's
// precisions give it, and the writer's larger layouts inside these texts.
#include <gtest/gtest.h>

#include <string>

#include "constructions/analytic_text.h"
#include "constructions/coord_system.h"
#include "coord_system_builder.h"
#include "engine/objects/caption_record.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "text/install.h"
#include "text/text_node_types.h"
#include "utf8_text.h"
#include "value_test_support.h"

namespace vel {
namespace {

// Builds measured coordinates and equations on a known grid and compares the plain text of the
// finished node tree with the expected string. SetUp installs the text library and makes a square
// system; At turns grid units into a labelled pixel point, Analytic builds a text from a measured
// object and the current system, and Plain flattens the result. The system field is shared state:
// At, MoveTo and Analytic all read it, so a test that replaces it changes the grid for what it
// builds afterwards.
class AnalyticServicesTest : public testing::ValueFixture {
 protected:
  AnalyticServicesTest() : ValueFixture(fakes::FakeServices::kLeaveText) {}
  void SetUp() override {
    ValueFixture::SetUp();
    // The library goes in before the system is made, so the axes are built with the real text
    // services in place.
    InstallTextLibrary(ProgramModules());
    system = MakeSystem(kGridSquare);
  }

  // Origin (300, 300), 20 pixels a unit (10 vertically when rectangular);
  // the axes name themselves.
  GObj* MakeSystem(int32_t form) {
    GObj* made = testing::BuildUnitPointSystem(*sketch, 300, 300, 20,
                                               form == kGridRectangular ? 10 : 20, form)
                     .system;
    EXPECT_NE(made, nullptr);
    return made;
  }
  const CoordSystem* Frame() const { return AsCoordSystem(system); }
  GObj* At(double x, double y, const char16_t* label) {
    // Pixel y grows downwards while grid y grows upwards, hence the subtraction. With origin (300,
    // 300) and 20 pixels a unit, At(1, 2) lands on pixel (320, 260).
    GObj* p = Pt(Frame()->origin.x + x * Frame()->unitX, Frame()->origin.y - y * Frame()->unitY);
    return Named(p, label);
  }
  void MoveTo(GObj* p, double x, double y) {
    // This moves the point alone; a text built on it has to go through Eval before its new value
    // is read.
    Point::MoveTo(*sketch, p, 1, nullptr, false, Frame()->origin.x + x * Frame()->unitX,
                  Frame()->origin.y - y * Frame()->unitY);
  }
  GObj* Named(GObj* obj, const char16_t* label) {
    LabelSvc().SetLabelByUser(sketch, obj, label,
                              static_cast<int32_t>(std::u16string(label).size()));
    return obj;
  }
  GObj* Analytic(ConstraintRow row, GObj* measured) { return Build(row, {measured, system}); }
  static std::string Plain(const GObj* obj) {
    char16_t buffer[512];
    const int32_t n = TextNodeSvc().WritePlainText(AsCaption(obj)->text.root, buffer, 512);
    return testing::Utf8(std::u16string(buffer, static_cast<size_t>(n)));
  }

  GObj* system = nullptr;
};

TEST_F(AnalyticServicesTest, EveryFormInPlainText) {
  GObj* coordinates = Analytic(ConstraintRow::Coordinates, At(1, 2, u"A"));
  EXPECT_EQ(Plain(coordinates), "A: (1.00, 2.00)");
  GObj* polar = Analytic(ConstraintRow::PolarCoordinates, At(0, -2, u"B"));
  EXPECT_EQ(Plain(polar), "B: (2.00, –90.0°)");

  struct Line {
    PointD a, b;
    int32_t form;
    const char* text;
  };
  // Each text follows from the two points: (0, 1) and (1, 3) rise 2 over 1 and meet the y axis at
  // 1, giving 2.00x + 1.00. Equal x or equal y values select the vertical and horizontal forms.
  const Line lines[] = {
      {{0, 1}, {1, 3}, kFormSlopeIntercept, "j: y = 2.00x + 1.00"},
      {{1, 0}, {1, 5}, kFormVertical, "j: x = 1.00"},
      {{0, -1}, {2, -1}, kFormHorizontal, "j: y = –1.00"},
  };
  for (const Line& l : lines) {
    GObj* line =
        Named(Build(ConstraintRow::Line, {At(l.a.x, l.a.y, u"P"), At(l.b.x, l.b.y, u"Q")}), u"j");
    GObj* eq = Analytic(ConstraintRow::LinearEquation, line);
    EXPECT_EQ(AnalyticTextForm(eq), l.form);
    EXPECT_EQ(Plain(eq), l.text);
  }

  // The plain writer brackets scripts and the parts of fractions.
  struct Circle {
    double cx, cy, uy;
    int32_t form;
    const char* text;
  };
  // The second point lies 3 units right of the centre, so the radius is 3. On the rectangular grid
  // that is 3 * 20 = 60 pixels, or 60 / 10 = 6 vertical units, which is why the last row divides
  // by 3 and by 6.
  const Circle circles[] = {
      {1, 2, 20, kFormCircle, "c: ((x – 1.00)^2) + ((y – 2.00)^2) = (3.00^2)"},
      {0, -2, 20, kFormCircleOnY, "c: (x^2) + ((y + 2.00)^2) = (3.00^2)"},
      {1, 0, 20, kFormCircleOnX, "c: ((x – 1.00)^2) + (y^2) = (3.00^2)"},
      {0, 0, 20, kFormCircleAtOrigin, "c: (x^2) + (y^2) = (3.00^2)"},
      {1, 1, 10, kFormUnequalUnits, "c: (((x – 1.00)^2)/(3.00^2)) + (((y – 1.00)^2)/(6.00^2)) = 1"},
  };
  for (const Circle& c : circles) {
    // The switch goes one way, from square to rectangular, so rows with a uy of 20 must stand
    // before the row with 10.
    if (c.uy != Frame()->unitY) system = MakeSystem(kGridRectangular);
    GObj* circle = Named(
        Build(ConstraintRow::CircleCenterPoint, {At(c.cx, c.cy, u"O"), At(c.cx + 3, c.cy, u"R")}),
        u"c");
    GObj* eq = Analytic(ConstraintRow::CircleEquation, circle);
    EXPECT_EQ(AnalyticTextForm(eq), c.form);
    EXPECT_EQ(Plain(eq), c.text);
  }
}

TEST_F(AnalyticServicesTest, RadianAnglesAndLargeNumbersUseTheWritersLayouts) {
  // The unit is set before the text is built. The point (0, 2) lies straight above the origin, so
  // its angle is written as π/2 instead of 90 degrees.
  sketch->defaults.angleUnit = 0;
  GObj* polar = Analytic(ConstraintRow::PolarCoordinates, At(0, 2, u"A"));
  EXPECT_EQ(Plain(polar), "A: (2.00, (π/2)弧度)");
  // A number beyond a million takes the scientific layout; the number
  // after it keeps its own nodes.
  GObj* far = Analytic(ConstraintRow::Coordinates, At(2e7, 3, u"F"));
  EXPECT_EQ(Plain(far), "F: (2.00(*10^7), 3.00)");
  GObj* p = At(1, 1, u"G");
  GObj* moving = Analytic(ConstraintRow::Coordinates, p);
  // One text goes from fixed to scientific layout and back; the last check shows that no power of
  // ten stays behind.
  MoveTo(p, 3e7, 4e7);
  Eval(moving);
  EXPECT_EQ(Plain(moving), "G: (3.00(*10^7), 4.00(*10^7))");
  MoveTo(p, 5, 6);
  Eval(moving);
  EXPECT_EQ(Plain(moving), "G: (5.00, 6.00)");
}

TEST_F(AnalyticServicesTest, TheTextIsLaidOutIntoItsBox) {
  GObj* t = Analytic(ConstraintRow::Coordinates, At(1, 2, u"A"));
  t->screenRect.left = 10;
  t->screenRect.top = 20;
  Eval(t);
  // These are lower bounds, not exact sizes, so the check does not hang on the precise metrics of
  // a font.
  EXPECT_GT(t->screenRect.right, 10 + 8 + 20);
  EXPECT_GT(t->screenRect.bottom, 20 + 4 + 5);
}

}  // namespace
}  // namespace vel
