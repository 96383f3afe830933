// Whole sketches painted the way a view paints them, compared with
// reference pictures (golden_compare.h).
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstdlib>
#include <cstring>

#include "constructions/angle_marker.h"
#include "constructions/arc.h"
#include "constructions/circle.h"
#include "constructions/polygon.h"
#include "constructions/straight.h"
#include "constructions/tick_mark.h"
#include "draw_test_support.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "golden_compare.h"
#include "render/angle_marks.h"
#include "render/draw_rules.h"

namespace vel {
namespace {

using testing::PaintTarget;

// The scenes place their points for this canvas, and CompareWithReference asserts equal sizes
// before it looks at a single pixel. Changing either number therefore means writing the references
// again.
constexpr int kGoldenWidth = 240;
constexpr int kGoldenHeight = 180;

constexpr ColorRef kGoldenBlack = Rgb(0, 0, 0);
constexpr ColorRef kGoldenRed = Rgb(200, 30, 30);
constexpr ColorRef kGoldenBlue = Rgb(20, 60, 200);
constexpr ColorRef kGoldenGreen = Rgb(20, 140, 60);
constexpr ColorRef kGrey = Rgb(120, 120, 120);
constexpr ColorRef kOrange = Rgb(240, 150, 20);

// A fatal assertion inside CompareWithReference returns from that function only, not from the test
// that called it. The tests therefore make this call their last step, so nothing runs on after a
// failed comparison.
void GoldenCompareWithReference(const QImage& painted, const char* name) {
  testing::CompareWithReference(painted, VELORA_GOLDEN_DIR, name);
}

class Golden : public testing::SketchScene {
 protected:
  // The fade level is not a member of the fixture, so the 10 set by FadedObjectShownAgain would
  // otherwise last into later tests and change their pictures.
  void TearDown() override {
    SetFadeLevel(0);
    SketchScene::TearDown();
  }
  // Sets point style 2 on top of what FreePoint gives. A scene that wants the points left as
  // FreePoint makes them calls that directly, as the clipped line does.
  GObj* Vertex(double x, double y, ColorRef colour = kGoldenBlue) {
    GObj* p = FreePoint(x, y, colour);
    p->pointStyle = 2;
    return p;
  }
  // Recomputes before painting, because the tests change fields of objects after Make has built
  // them, and derived values have to match those changes in the picture.
  const QImage& PaintScene() {
    RecomputeAll(*sketch);
    return target.PaintAll(*sketch);
  }
  PaintTarget target{kGoldenWidth, kGoldenHeight};
};

TEST_F(Golden, TriangleWithMidpointsAndCircumcircle) {
  GObj* a = Vertex(60, 130);
  GObj* b = Vertex(180, 140);
  GObj* c = Vertex(110, 40);
  GObj* ab = Make(ConstraintRow::Segment, {a, b}, kGoldenBlack);
  GObj* bc = Make(ConstraintRow::Segment, {b, c}, kGoldenBlack);
  GObj* ca = Make(ConstraintRow::Segment, {c, a}, kGoldenBlack);
  GObj* mab = Make(ConstraintRow::Midpoint, {ab}, kGoldenRed);
  GObj* mbc = Make(ConstraintRow::Midpoint, {bc}, kGoldenRed);
  GObj* mca = Make(ConstraintRow::Midpoint, {ca}, kGoldenRed);
  for (GObj* m : {mab, mbc, mca}) m->pointStyle = 1;
  // Each line stands at right angles to a side in its midpoint, so all its points are equally far
  // from that side's two ends.
  GObj* bisector1 = Make(ConstraintRow::Perpendicular, {mab, ab}, kGrey);
  GObj* bisector2 = Make(ConstraintRow::Perpendicular, {mbc, bc}, kGrey);
  for (GObj* l : {bisector1, bisector2}) {
    l->lineWidth = 0;
    l->lineStyle = 1;
  }
  // The bisectors meet at about (122.4, 105.8), which is about 67 from each of a, b and c. The
  // circle is built through a alone, so its passing through b and c in the picture shows that the
  // whole chain of constructions is right.
  GObj* centre = Make(ConstraintRow::IntersectStraights, {bisector1, bisector2}, kGoldenGreen);
  centre->pointStyle = 2;
  GObj* circle = Make(ConstraintRow::CircleCenterPoint, {centre, a}, kGoldenGreen);
  circle->lineWidth = 2;
  // Stops the test before the comparison. In an update run the comparison saves whatever was
  // painted, so a scene without its centre would become the reference.
  ASSERT_EQ(centre->defined, 1);
  GoldenCompareWithReference(PaintScene(), "triangle_circumcircle");
}

TEST_F(Golden, SelectedSegmentCircleAndDisc) {
  GObj* p = Vertex(30, 140);
  GObj* q = Vertex(120, 40);
  GObj* segment = Make(ConstraintRow::Segment, {p, q}, kGoldenBlack);
  GObj* centre = Vertex(170, 110, kGoldenRed);
  GObj* rim = Vertex(210, 110, kGoldenRed);
  GObj* circle = Make(ConstraintRow::CircleCenterPoint, {centre, rim}, kGoldenRed);
  GObj* disc = Make(ConstraintRow::CircleInterior, {circle}, kOrange);
  // Of the two ends of the segment only p is selected, so the picture shows a selected and an
  // unselected point side by side. The disc is selected together with the circle that bounds it.
  for (GObj* obj : {segment, p, circle, disc}) SelectObject(*sketch, obj);
  GoldenCompareWithReference(PaintScene(), "selected_segment");
}

TEST_F(Golden, FadedObjectShownAgain) {
  GObj* centre = Vertex(120, 90, kGoldenRed);
  GObj* rim = Vertex(180, 90, kGoldenRed);
  GObj* circle = Make(ConstraintRow::CircleCenterPoint, {centre, rim}, kGoldenBlue);
  GObj* disc = Make(ConstraintRow::CircleInterior, {circle}, kOrange);
  GObj* segment = Make(ConstraintRow::Segment, {centre, rim}, kGoldenBlack);
  segment->lineWidth = 2;
  // Both objects are hidden before either is shown again, and they end up shown. The circle skips
  // this round trip but flashes with them below, so the picture also holds a flashing object that
  // this test never hid.
  for (GObj* obj : {disc, segment}) GObj::SetHiddenState(*sketch, obj, 1, false);
  for (GObj* obj : {disc, segment}) GObj::SetHiddenState(*sketch, obj, 0, false);
  // Half-way through a flash.
  for (GObj* obj : {disc, segment, circle}) obj->displayFlags = kDisplayFlashing;
  SetFadeLevel(10);
  GoldenCompareWithReference(PaintScene(), "faded_shown");
}

// An arc through three points with its sector, an arc segment of a second
// arc shown selected (its hatch), and an arc whose points are collinear.
TEST_F(Golden, ArcSectorAndSelectedArcSegment) {
  GObj* a = Vertex(20, 90);
  GObj* m = Vertex(70, 140);
  GObj* b = Vertex(120, 90);
  // The three points lie on the circle about (70, 90) with radius 50, and m at (70, 140) puts the
  // arc on the lower half, since y grows downwards.
  GObj* arc = Make(ConstraintRow::ArcThreePoints, {a, m, b}, kGoldenBlack);
  arc->lineWidth = 2;
  GObj* sector = Make(ConstraintRow::Sector, {arc}, kOrange);
  GObj* centre = Vertex(180, 80, kGoldenRed);
  // The second point is 45 from the centre and the third is 50, so an arc about this centre can
  // pass through only one of them.
  GObj* second =
      Make(ConstraintRow::ArcCenterPoints, {centre, Vertex(225, 80), Vertex(180, 30)}, kGoldenBlue);
  GObj* segment = Make(ConstraintRow::ArcSegment, {second}, kGoldenGreen);
  GObj* straight = Make(ConstraintRow::ArcThreePoints,
                        {Vertex(20, 165), Vertex(120, 165), Vertex(220, 165)}, kGrey);
  ASSERT_EQ(sector->defined, 1);
  ASSERT_EQ(segment->defined, 1);
  // No circle passes through three points on the row y = 165, yet the arc must still count as
  // defined to be painted.
  ASSERT_EQ(straight->defined, 1);
  SelectObject(*sketch, segment);
  GoldenCompareWithReference(PaintScene(), "arc_sector_segment");
}

TEST_F(Golden, ThickDashedLineClippedAtTheEdge) {
  // The slope is 120 / 160 = 0.75, so the line runs through the corners (0, 0) and (240, 180) and
  // its thick dashes are cut off at both ends.
  GObj* line = Make(ConstraintRow::Line, {FreePoint(40, 30), FreePoint(200, 150)}, kGoldenBlue);
  line->lineWidth = 3;
  line->lineStyle = 1;
  // Falling 30 in y for every 60 in x, the direction through the two points meets the right edge
  // at (240, 60).
  GObj* ray = Make(ConstraintRow::Ray, {Vertex(60, 150, kGoldenRed), Vertex(120, 120, kGoldenRed)},
                   kGoldenGreen);
  ray->lineWidth = 2;
  ray->lineStyle = 0;
  GObj* emphasized = Make(ConstraintRow::Segment, {Vertex(20, 20), Vertex(100, 60)}, kGoldenBlack);
  emphasized->displayFlags = kDisplayEmphasized;
  GoldenCompareWithReference(PaintScene(), "thick_dashed_clipped");
}

TEST_F(Golden, HatchedPolygonWithOutlineAndEmphasis) {
  GObj* a = Vertex(20, 30);
  GObj* b = Vertex(130, 20);
  GObj* c = Vertex(150, 120);
  GObj* d = Vertex(40, 150);
  GObj* quad = Make(ConstraintRow::Polygon, {a, b, c, d}, kOrange);
  // The bit is added with an or, so the other style flags the polygon was created with stay set.
  quad->styleFlags |= 1;  // outlined
  SelectObject(*sketch, quad);
  GObj* e = Vertex(160, 40, kGoldenRed);
  GObj* f = Vertex(225, 70, kGoldenRed);
  GObj* g = Vertex(180, 165, kGoldenRed);
  GObj* triangle = Make(ConstraintRow::Polygon, {e, f, g}, kGoldenGreen);
  triangle->displayFlags = kDisplayEmphasized;
  ASSERT_EQ(GenusOf(quad), Genus::Quadrilateral);
  GoldenCompareWithReference(PaintScene(), "polygon_hatched");
}

TEST_F(Golden, TickMarksAndAngleMarkers) {
  GObj* v = Vertex(40, 140);
  GObj* right = Vertex(200, 140);
  GObj* up = Vertex(40, 20);
  GObj* slant = Vertex(190, 40);
  GObj* base = Make(ConstraintRow::Segment, {v, right}, kGoldenBlack);
  GObj* side = Make(ConstraintRow::Segment, {v, up}, kGoldenBlack);
  GObj* diagonal = Make(ConstraintRow::Segment, {up, slant}, kGoldenBlack);
  const TickMarkSettings tickSettingsList[] = {{0.3, 2, 0, 1}, {0.7, 3, 3, 1}};
  for (const TickMarkSettings& tickSettings : tickSettingsList) {
    GObj* t = Make(ConstraintRow::TickMark, {base}, kGoldenBlack);
    // The settings are replaced as a whole after creation and before PaintScene, whose recompute
    // then works with the new values.
    AsTickMark(t)->data = tickSettings;
  }
  GObj* open = Make(ConstraintRow::TickMark, {side}, kGoldenBlue);
  AsTickMark(open)->data = TickMarkSettings{0.5, 2, 1, 0};
  GObj* hollow = Make(ConstraintRow::TickMark, {diagonal}, kGoldenBlue);
  AsTickMark(hollow)->data = TickMarkSettings{0.5, 1, 2, 1};
  SelectObject(*sketch, hollow);
  // A right angle at v (squares) and the angle at up (two arcs with a tick).
  GObj* square = Make(ConstraintRow::MarkMinorAngle, {right, v, up}, kGoldenRed);
  AsAngleMarker(square)->arcCount = 2;
  // From up, the directions to v and slant are (0, 120) and (150, 20), about 82 degrees apart.
  // That is close to a right angle but must still be drawn with arcs, unlike the exact one at v.
  GObj* arcs = Make(ConstraintRow::MarkMinorAngle, {v, up, slant}, kGoldenGreen);
  AsAngleMarker(arcs)->arcCount = 2;
  AsAngleMarker(arcs)->flags = 1;
  const QImage& painted = PaintScene();
  // Read after PaintScene, so it checks the value the picture was painted with, and before the
  // comparison, so a wrong one is not saved as a reference.
  ASSERT_EQ(AsAngleMarker(square)->rightAngle, 1);
  GoldenCompareWithReference(painted, "tick_marks_angle_markers");
}

}  // namespace
}  // namespace vel
