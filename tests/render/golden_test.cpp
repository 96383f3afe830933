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
#include "engine/hide.h"
#include "engine/selection.h"
#include "golden_compare.h"
#include "render/angle_marks.h"
#include "render/draw_rules.h"

namespace vel {
namespace {

using testing::PaintTarget;

constexpr int kWidth = 240;
constexpr int kHeight = 180;
constexpr int32_t kRowPerpendicular = 5;
constexpr int32_t kRowIntersectStraights = 9;
constexpr int32_t kRowLine = 71;
constexpr int32_t kRowRay = 72;

constexpr ColorRef kBlack = Rgb(0, 0, 0);
constexpr ColorRef kRed = Rgb(200, 30, 30);
constexpr ColorRef kBlue = Rgb(20, 60, 200);
constexpr ColorRef kGreen = Rgb(20, 140, 60);
constexpr ColorRef kGrey = Rgb(120, 120, 120);
constexpr ColorRef kOrange = Rgb(240, 150, 20);

void CompareWithReference(const QImage& painted, const char* name) {
  testing::CompareWithReference(painted, VELORA_GOLDEN_DIR, name);
}

class Golden : public testing::SketchScene {
 protected:
  void TearDown() override {
    SetFadeLevel(0);
    SketchScene::TearDown();
  }
  GObj* Vertex(double x, double y, ColorRef colour = kBlue) {
    GObj* p = FreePoint(x, y, colour);
    p->pointStyle = 2;
    return p;
  }
  const QImage& PaintScene() {
    RecomputeAll(false);
    return target.PaintAll();
  }
  PaintTarget target{kWidth, kHeight};
};

TEST_F(Golden, TriangleWithMidpointsAndCircumcircle) {
  GObj* a = Vertex(60, 130);
  GObj* b = Vertex(180, 140);
  GObj* c = Vertex(110, 40);
  GObj* ab = Make(kRowSegment, {a, b}, kBlack);
  GObj* bc = Make(kRowSegment, {b, c}, kBlack);
  GObj* ca = Make(kRowSegment, {c, a}, kBlack);
  GObj* mab = Make(kRowMidpoint, {ab}, kRed);
  GObj* mbc = Make(kRowMidpoint, {bc}, kRed);
  GObj* mca = Make(kRowMidpoint, {ca}, kRed);
  for (GObj* m : {mab, mbc, mca}) m->pointStyle = 1;
  GObj* bisector1 = Make(kRowPerpendicular, {mab, ab}, kGrey);
  GObj* bisector2 = Make(kRowPerpendicular, {mbc, bc}, kGrey);
  for (GObj* l : {bisector1, bisector2}) {
    l->lineWidth = 0;
    l->lineStyle = 1;
  }
  GObj* centre = Make(kRowIntersectStraights, {bisector1, bisector2}, kGreen);
  centre->pointStyle = 2;
  GObj* circle = Make(kRowCircleCenterPoint, {centre, a}, kGreen);
  circle->lineWidth = 2;
  ASSERT_EQ(centre->defined, 1);
  CompareWithReference(PaintScene(), "triangle_circumcircle");
}

TEST_F(Golden, SelectedSegmentCircleAndDisc) {
  GObj* p = Vertex(30, 140);
  GObj* q = Vertex(120, 40);
  GObj* segment = Make(kRowSegment, {p, q}, kBlack);
  GObj* centre = Vertex(170, 110, kRed);
  GObj* rim = Vertex(210, 110, kRed);
  GObj* circle = Make(kRowCircleCenterPoint, {centre, rim}, kRed);
  GObj* disc = Make(kRowCircleInterior, {circle}, kOrange);
  for (GObj* obj : {segment, p, circle, disc}) SelectObject(obj);
  CompareWithReference(PaintScene(), "selected_segment");
}

TEST_F(Golden, FadedObjectShownAgain) {
  GObj* centre = Vertex(120, 90, kRed);
  GObj* rim = Vertex(180, 90, kRed);
  GObj* circle = Make(kRowCircleCenterPoint, {centre, rim}, kBlue);
  GObj* disc = Make(kRowCircleInterior, {circle}, kOrange);
  GObj* segment = Make(kRowSegment, {centre, rim}, kBlack);
  segment->lineWidth = 2;
  for (GObj* obj : {disc, segment}) GObj::SetHiddenState(obj, 1, false);
  for (GObj* obj : {disc, segment}) GObj::SetHiddenState(obj, 0, false);
  // Half-way through a flash.
  for (GObj* obj : {disc, segment, circle}) obj->displayFlags = kDisplayFlashing;
  SetFadeLevel(10);
  CompareWithReference(PaintScene(), "faded_shown");
}

// An arc through three points with its sector, an arc segment of a second
// arc shown selected (its hatch), and an arc whose points are collinear.
TEST_F(Golden, ArcSectorAndSelectedArcSegment) {
  GObj* a = Vertex(20, 90);
  GObj* m = Vertex(70, 140);
  GObj* b = Vertex(120, 90);
  GObj* arc = Make(kRowArcThreePoints, {a, m, b}, kBlack);
  arc->lineWidth = 2;
  GObj* sector = Make(kRowSector, {arc}, kOrange);
  GObj* centre = Vertex(180, 80, kRed);
  GObj* second = Make(kRowArcCenterPoints, {centre, Vertex(225, 80), Vertex(180, 30)}, kBlue);
  GObj* segment = Make(kRowArcSegment, {second}, kGreen);
  GObj* straight =
      Make(kRowArcThreePoints, {Vertex(20, 165), Vertex(120, 165), Vertex(220, 165)}, kGrey);
  ASSERT_EQ(sector->defined, 1);
  ASSERT_EQ(segment->defined, 1);
  ASSERT_EQ(straight->defined, 1);
  SelectObject(segment);
  CompareWithReference(PaintScene(), "arc_sector_segment");
}

TEST_F(Golden, ThickDashedLineClippedAtTheEdge) {
  GObj* line = Make(kRowLine, {FreePoint(40, 30), FreePoint(200, 150)}, kBlue);
  line->lineWidth = 3;
  line->lineStyle = 1;
  GObj* ray = Make(kRowRay, {Vertex(60, 150, kRed), Vertex(120, 120, kRed)}, kGreen);
  ray->lineWidth = 2;
  ray->lineStyle = 0;
  GObj* emphasized = Make(kRowSegment, {Vertex(20, 20), Vertex(100, 60)}, kBlack);
  emphasized->displayFlags = kDisplayEmphasized;
  CompareWithReference(PaintScene(), "thick_dashed_clipped");
}

TEST_F(Golden, HatchedPolygonWithOutlineAndEmphasis) {
  GObj* a = Vertex(20, 30);
  GObj* b = Vertex(130, 20);
  GObj* c = Vertex(150, 120);
  GObj* d = Vertex(40, 150);
  GObj* quad = Make(kRowPolygon, {a, b, c, d}, kOrange);
  quad->styleFlags |= 1;  // outlined
  SelectObject(quad);
  GObj* e = Vertex(160, 40, kRed);
  GObj* f = Vertex(225, 70, kRed);
  GObj* g = Vertex(180, 165, kRed);
  GObj* triangle = Make(kRowPolygon, {e, f, g}, kGreen);
  triangle->displayFlags = kDisplayEmphasized;
  ASSERT_EQ(quad->genus, 48);
  CompareWithReference(PaintScene(), "polygon_hatched");
}

TEST_F(Golden, TickMarksAndAngleMarkers) {
  GObj* v = Vertex(40, 140);
  GObj* right = Vertex(200, 140);
  GObj* up = Vertex(40, 20);
  GObj* slant = Vertex(190, 40);
  GObj* base = Make(kRowSegment, {v, right}, kBlack);
  GObj* side = Make(kRowSegment, {v, up}, kBlack);
  GObj* diagonal = Make(kRowSegment, {up, slant}, kBlack);
  const TickMarkSpec specs[] = {{0.3, 2, 0, 1}, {0.7, 3, 3, 1}};
  for (const TickMarkSpec& spec : specs) {
    GObj* t = Make(kRowTickMark, {base}, kBlack);
    AsTickMark(t)->data = spec;
  }
  GObj* open = Make(kRowTickMark, {side}, kBlue);
  AsTickMark(open)->data = TickMarkSpec{0.5, 2, 1, 0};
  GObj* hollow = Make(kRowTickMark, {diagonal}, kBlue);
  AsTickMark(hollow)->data = TickMarkSpec{0.5, 1, 2, 1};
  SelectObject(hollow);
  // A right angle at v (squares) and the angle at up (two arcs with a tick).
  GObj* square = Make(kRowMarkMinorAngle, {right, v, up}, kRed);
  AsAngleMarker(square)->arcCount = 2;
  GObj* arcs = Make(kRowMarkMinorAngle, {v, up, slant}, kGreen);
  AsAngleMarker(arcs)->arcCount = 2;
  AsAngleMarker(arcs)->flags = 1;
  const QImage& painted = PaintScene();
  ASSERT_EQ(AsAngleMarker(square)->rightAngle, 1);
  CompareWithReference(painted, "tick_marks_angle_markers");
}

}  // namespace
}  // namespace vel
