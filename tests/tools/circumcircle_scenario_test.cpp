// A whole construction from the tools alone: a triangle drawn with the
// segment tool, the perpendicular bisectors of two sides from compass
// circles and the line tool, the point tool on their crossing and the
// compass through a vertex: the circle passes through all three vertices,
// every step undoes and redoes, and the document keeps it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "circle_checks.h"
#include "constructions/circle.h"
#include "engine/base/object_class.h"
#include "tool_fixture.h"

namespace vel::testing {
namespace {

class CircumcircleScenario : public ToolFixture {
 protected:
  // The crossing of the two circles nearest the point, as the pointer
  // would aim at it.
  static ScreenPoint CrossingNear(const GObj* c1, const GObj* c2, PointD near) {
    const std::array<PointD, 2> both = fakes::CircleCrossings(c1, c2);
    const PointD& p1 = both[0];
    const PointD& p2 = both[1];
    const PointD p = Dist(p1, near) < Dist(p2, near) ? p1 : p2;
    return P(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
  }
  // A click after coming from elsewhere: a second click on the spot of the
  // last one without moving supplies nothing.
  void ClickAt(ScreenPoint p) {
    Move(p.x + 15, p.y + 15);
    Click(p.x, p.y);
  }
};

TEST_F(CircumcircleScenario, TheToolsBuildTheCircumcircleThatUndoesRedoesAndIsKept) {
  const ScreenPoint a = P(200, 300);
  const ScreenPoint b = P(400, 300);
  const ScreenPoint c = P(260, 120);

  UseTool(kToolSegment);
  ClickAt(a);
  ClickAt(b);
  ClickAt(b);
  ClickAt(c);
  ClickAt(c);
  ClickAt(a);
  ASSERT_EQ(OfClass(ObjectClass::Straight).size(), 3u);
  ASSERT_EQ(OfClass(ObjectClass::Point).size(), 3u);

  // Compass circles about A through B and about B through A.
  UseTool(kToolCompass);
  ClickAt(a);
  ClickAt(b);
  ClickAt(b);
  ClickAt(a);
  // About B through C and about C through B.
  ClickAt(b);
  ClickAt(c);
  ClickAt(c);
  ClickAt(b);
  std::vector<GObj*> circles = OfClass(ObjectClass::Circle);
  ASSERT_EQ(circles.size(), 4u);

  // The perpendicular bisectors through the circles' crossings.
  UseTool(kToolLine);
  ClickAt(CrossingNear(circles[0], circles[1], PointD{300, 100}));
  ClickAt(CrossingNear(circles[0], circles[1], PointD{300, 500}));
  ClickAt(CrossingNear(circles[2], circles[3], PointD{500, 100}));
  ClickAt(CrossingNear(circles[2], circles[3], PointD{150, 350}));
  std::vector<GObj*> lines;
  for (GObj* s : OfClass(ObjectClass::Straight)) {
    if (RowOf(*s) == ConstraintRow::Line) lines.push_back(s);
  }
  ASSERT_EQ(lines.size(), 2u);
  for (GObj* line : lines) {
    EXPECT_NE(ParentAt(*sketch, line, 0)->row,
              ToIndex(ConstraintRow::Free));  // on the crossings, not free points
    EXPECT_NE(ParentAt(*sketch, line, 1)->row, ToIndex(ConstraintRow::Free));
  }

  // The point tool where the bisectors cross: x 300, y 233.33.
  UseTool(kToolPoint);
  ClickAt(P(300, 233));
  GObj* centre = OfClass(ObjectClass::Point).back();
  ASSERT_EQ(RowOf(*centre), ConstraintRow::IntersectStraights);
  EXPECT_NEAR(AsPoint(centre)->x, 300.0, 1e-9);
  EXPECT_NEAR(AsPoint(centre)->y, 700.0 / 3.0, 1e-9);

  UseTool(kToolCompass);
  ClickAt(P(300, 233));
  ClickAt(a);
  // The tool starts over with a new preview; stopping it takes that away.
  StopTool();
  fakes::ExpectCircumcircle(sketch);

  const int steps = UndoSteps();
  EXPECT_EQ(steps, 3 + 4 + 2 + 1 + 1);
  const size_t built = Objects().size();
  for (int i = 0; i < steps; ++i) ASSERT_EQ(StepUndoRedo(*sketch, true), 0) << i;
  EXPECT_TRUE(Objects().empty());
  for (int i = 0; i < steps; ++i) ASSERT_EQ(StepUndoRedo(*sketch, false), 0) << i;
  EXPECT_EQ(Objects().size(), built);
  fakes::ExpectCircumcircle(sketch);

  const std::vector<uint8_t> bytes = SaveSketch();
  SketchDocumentPtr loaded = NewDocument();
  ASSERT_EQ(Load(bytes, loaded.get()).status, kStatusOk);
  Sketch* page = PageSketch(loaded, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ObjectCount(page), built);
  fakes::ExpectCircumcircle(page);
}

}  // namespace
}  // namespace vel::testing
