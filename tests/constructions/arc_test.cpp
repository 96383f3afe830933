// Arcs, sectors and arc segments: evaluators, screen geometry, hit tests,
// state transfer, point maps, the arc row of the path table and its
// intersection operations.
#include "constructions/arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/constants.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/geometry/general_intersection.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/transfer_context.h"

namespace vel::testing {
namespace {

// Exercises arcs, sectors, arc segments and their general intersections against coordinates worked
// out by hand. Each test builds points, derives an arc from them by a constraint row, and derives
// interiors from the arc; evaluators, hit tests, transfer and point maps are then called on the
// results directly or through the arc row of the path table. Most geometry comes back to one
// quarter arc with centre (100, 100) and radius 50, so expected values can be carried from test to
// test. Screen y grows downwards, so angle -pi/2 is the top and a growing angle runs clockwise on
// the screen.
class ArcTest : public ConstructionFixture {
 protected:
  // The quarter arc of radius 50 about (100, 100) from the top (100, 50)
  // clockwise on the screen to the right (150, 100).
  GObj* Quarter() {
    // The points go in as centre, A, B. A lies 50 from the centre and sets the radius; B lies 80
    // away and gives only a direction, so (100, 20) ends up as (100, 50).
    return Build(ConstraintRow::ArcCenterPoints, {Pt(100, 100), Pt(150, 100), Pt(100, 20)});
  }
  // The result of AsArc is dereferenced without a check, so obj must be an arc, a sector or an arc
  // segment.
  static const Arc& A(const GObj* obj) { return *AsArc(obj); }
};

// The stored arc runs from first to second with growing angle, whatever order the user gave. Here
// A is the right end and B the top, which is counter-clockwise, so the ends are stored swapped
// (first is B, second is A) and orientation -1 records that.
TEST_F(ArcTest, ArcByCentreAndTwoPointsRunsCounterClockwiseFromA) {
  GObj* arc = Quarter();
  ASSERT_EQ(arc->defined, 1);
  EXPECT_DOUBLE_EQ(A(arc).radius, 50);
  EXPECT_DOUBLE_EQ(A(arc).startAngle, -kHalfPi);  // B moved onto the circle, above
  EXPECT_DOUBLE_EQ(A(arc).endAngle, 0);
  EXPECT_EQ(A(arc).orientation, -1);
  EXPECT_DOUBLE_EQ(A(arc).first.y, 50);
  EXPECT_DOUBLE_EQ(A(arc).second.x, 150);
  EXPECT_EQ(A(arc).startPseudo, 6);
  EXPECT_EQ(A(arc).endPseudo, 8);
  EXPECT_EQ(arc->screenRect, (ShortRect{100, 50, 150, 100}));

  // On a circle only its centre counts.
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(100, 100), Pt(400, 100)});
  // The circle has radius 300, from (100, 100) to (400, 100), yet the arc gets radius 50 from its
  // own point A at (150, 100).
  GObj* onCircle = Build(ConstraintRow::ArcOnCircle, {circle, Pt(150, 100), Pt(100, 20)});
  ASSERT_EQ(onCircle->defined, 1);
  EXPECT_DOUBLE_EQ(A(onCircle).radius, 50);

  // A half turn and more passes the left and the bottom.
  GObj* big = Build(ConstraintRow::ArcCenterPoints, {Pt(100, 100), Pt(100, 50), Pt(150, 100)});
  // A and B of the quarter arc have changed places, so the counter-clockwise run from the top to
  // the right covers the other three quarters. The rectangle must then take in the extremes at x =
  // 50 and at the bottom, which neither endpoint reaches.
  ASSERT_EQ(big->defined, 1);
  EXPECT_EQ(big->screenRect, (ShortRect{50, 50, 150, 151}));
}

TEST_F(ArcTest, CoincidentDefiningPointsLeaveTheArcUndefined) {
  struct Case {
    PointD c, a, b;
    int32_t defined;
  };
  // The first row is the control: B at distance 5 is moved out to radius 10 and the arc is
  // defined. Each later row breaks one condition. In the fourth, (20, 0) is pulled in to (10, 0),
  // which is A; in the last, 40000 exceeds 32767, the largest signed 16-bit coordinate.
  const Case cases[] = {
      {{0, 0}, {10, 0}, {0, 5}, 1},    {{0, 0}, {10, 0}, {0, 0}, 0},  // B on the centre
      {{0, 0}, {0, 0}, {0, 5}, 0},                                    // A on the centre: radius 0
      {{0, 0}, {10, 0}, {20, 0}, 0},                                  // B moves onto A
      {{0, 0}, {40000, 0}, {0, 5}, 0},  // endpoint beyond the screen range
  };
  for (const Case& c : cases) {
    GObj* arc = Build(ConstraintRow::ArcCenterPoints,
                      {Pt(c.c.x, c.c.y), Pt(c.a.x, c.a.y), Pt(c.b.x, c.b.y)});
    EXPECT_EQ(arc->defined, c.defined) << c.a.x << "," << c.b.x << "," << c.b.y;
  }
}

TEST_F(ArcTest, ThreePointArcs) {
  struct Case {
    PointD a, m, b;
    int32_t defined;
    int32_t orientation;
    PointD first;
  };
  // Orientation is 0 for an arc that has become a straight segment, and then first stays A. In the
  // sixth row the half chord is 50 and the height 0.01, so the radius is (50 * 50 + 0.01 * 0.01) /
  // 0.02, about 125000, and the arc counts as straight although M is not exactly on the chord.
  const Case cases[] = {
      // A left of B, M below the chord: the user's direction runs counter-clockwise.
      {{0, 0}, {50, 50}, {100, 0}, 1, -1, {100, 0}}, {{100, 0}, {50, 50}, {0, 0}, 1, 1, {100, 0}},
      {{0, 0}, {50, 0}, {100, 0}, 1, 0, {0, 0}},     // collinear, M between
      {{0, 0}, {150, 0}, {100, 0}, 0, 0, {0, 0}},    // collinear, M outside
      {{0, 0}, {0, 50}, {0, 100}, 1, 0, {0, 0}},     // vertical, M between
      {{0, 0}, {50, 0.01}, {100, 0}, 1, 0, {0, 0}},  // circumradius 125000: straight
      {{0, 0}, {50, 50}, {0, 0.01}, 0, 0, {0, 0}},   // A and B coincide
  };
  for (const Case& c : cases) {
    GObj* arc = Build(ConstraintRow::ArcThreePoints,
                      {Pt(c.a.x, c.a.y), Pt(c.m.x, c.m.y), Pt(c.b.x, c.b.y)});
    SCOPED_TRACE(::testing::Message() << c.m.x << "," << c.m.y << " b " << c.b.x);
    ASSERT_EQ(arc->defined, c.defined);
    // Orientation and first are mere fillers in the rows of undefined arcs, so nothing more is
    // compared for them.
    if (!c.defined) continue;
    EXPECT_EQ(A(arc).orientation, c.orientation);
    EXPECT_NEAR(A(arc).first.x, c.first.x, 1e-9);
    EXPECT_NEAR(A(arc).first.y, c.first.y, 1e-9);
    if (c.orientation != 0) {
      EXPECT_NEAR(A(arc).cx, 50, 1e-9);
      EXPECT_NEAR(A(arc).cy, 0, 1e-9);
      EXPECT_NEAR(A(arc).radius, 50, 1e-9);
      // Both pass below the chord, through M.
      PointD mid{};
      // The middle parameter gives the same point for both orientations, since reversing the
      // direction maps u to 1 - u and leaves 0.5 in place.
      ArcPointAt(arc, 0.5, &mid, nullptr);
      EXPECT_NEAR(mid.x, 50, 1e-9);
      EXPECT_NEAR(mid.y, 50, 1e-9);
    }
  }
}

TEST_F(ArcTest, InteriorsCopyTheirArcButNotAStraightOne) {
  GObj* arc = Quarter();
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  GObj* segment = Build(ConstraintRow::ArcSegment, {arc});
  ASSERT_EQ(sector->defined, 1);
  ASSERT_EQ(segment->defined, 1);
  EXPECT_EQ(ClassOf(sector), ObjectClass::ArcInterior);
  EXPECT_EQ(GenusOf(sector), Genus::Sector);
  // A sector also covers the centre, but here (100, 100) is already the lower left corner of the
  // arc's rectangle, so the two rectangles are equal.
  EXPECT_EQ(sector->screenRect, (ShortRect{100, 50, 150, 100}));
  EXPECT_DOUBLE_EQ(A(segment).startAngle, A(arc).startAngle);
  GObj* straight = Build(ConstraintRow::ArcThreePoints, {Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  ASSERT_EQ(straight->defined, 1);
  // The straight arc is itself defined but has no centre to draw radii from, so an undefined
  // parent is not the only reason for an undefined sector.
  EXPECT_EQ(Build(ConstraintRow::Sector, {straight})->defined, 0);
}

TEST_F(ArcTest, BoundaryParametrisation) {
  // Orientation +1, centre (50, 0), radius 50, from (100, 0) through (50, 50).
  GObj* arc = Build(ConstraintRow::ArcThreePoints, {Pt(100, 0), Pt(50, 50), Pt(0, 0)});
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  GObj* segment = Build(ConstraintRow::ArcSegment, {arc});
  // The lengths are brought up to date before perimeter, pieceLength and f1 are read straight from
  // the objects below.
  Arc::UpdateBoundaryLengths(sector);
  Arc::UpdateBoundaryLengths(segment);
  const double arcLength = kPi * 50;
  EXPECT_NEAR(A(sector).perimeter, arcLength + 100, 1e-9);
  EXPECT_NEAR(A(segment).pieceLength, 50, 1e-9);  // half the chord
  // f1 is the share of the perimeter taken by the first radius, here 50 / 257.08, about 0.194. The
  // sector's parameter runs from the centre along that radius, over the arc, and back along the
  // other radius from 1 - f1 to 1.
  const double f1 = A(sector).f1;
  EXPECT_NEAR(f1, 50 / (arcLength + 100), 1e-12);
  struct Case {
    GObj* obj;
    double u;
    PointD p;
  };
  // Halfway along the first radius, u = f1 / 2 gives (75, 0). The segment starts in the middle of
  // its chord, which coincides with the centre (50, 0) only because this arc is a half circle.
  const Case cases[] = {
      {sector, 0, {50, 0}},      {sector, 1, {50, 0}},    {sector, f1, {100, 0}},
      {sector, f1 / 2, {75, 0}}, {sector, 0.5, {50, 50}}, {segment, 0, {50, 0}},
      {arc, 0, {100, 0}},        {arc, 1, {0, 0}},        {arc, 0.5, {50, 50}},
  };
  for (const Case& c : cases) {
    PointD p{};
    ArcPointAt(c.obj, c.u, &p, nullptr);
    EXPECT_NEAR(p.x, c.p.x, 1e-9) << c.u;
    EXPECT_NEAR(p.y, c.p.y, 1e-9) << c.u;
  }
  // The direction is the derivative by u.
  for (GObj* obj : {arc, sector, segment}) {
    // For the sector and the segment the three values fall on different pieces: 0.1 is below f1
    // (0.194), 0.5 is on the arc, and 0.93 is above 1 - f1 (0.806). None is at a corner, where the
    // direction jumps and a difference quotient would not match it.
    for (double u : {0.1, 0.5, 0.93}) {
      PointD p0{};
      PointD p1{};
      PointD d{};
      ArcPointAt(obj, u, &p0, &d);
      ArcPointAt(obj, u + 1e-7, &p1, nullptr);
      EXPECT_NEAR((p1.x - p0.x) / 1e-7, d.x, 1e-3 * (1 + std::fabs(d.x))) << u;
      EXPECT_NEAR((p1.y - p0.y) / 1e-7, d.y, 1e-3 * (1 + std::fabs(d.y))) << u;
    }
  }
}

TEST_F(ArcTest, PathRowSamplesAndDomains) {
  GObj* arc = Quarter();
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  const PathClass& row = *GetPathClass(kPathArc);
  // Collects the parameters of five samples over 0 to 1. The callback is a plain function pointer
  // and so cannot capture, which is why the vector travels through the user pointer.
  auto samples = [&](GObj* obj) {
    std::vector<double> us;
    row.Sample(
        *sketch, obj, 5, 0, 1,
        [](void* user, double u, const PointD*, int32_t) {
          static_cast<std::vector<double>*>(user)->push_back(u);
        },
        &us);
    return us;
  };
  // A bounded path includes both ends, so five samples are 1/4 apart. On a closed path u = 1 is
  // the same point as u = 0 and is left out, which makes the step 1/5.
  EXPECT_EQ(samples(arc), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(samples(sector), (std::vector<double>{0, 0.2, 0.4, 0.6, 0.8}));
  EXPECT_EQ(row.ParameterDomain(*sketch, arc), kDomainBounded);
  EXPECT_EQ(row.ParameterDomain(*sketch, sector), kDomainClosed);

  PointD p{};
  int32_t defined = 0;
  row.PointAtParameter(*sketch, arc, 1.5, &p, &defined);
  EXPECT_EQ(defined, 0);
  row.PointAtParameter(*sketch, arc, 0, &p, &defined);
  EXPECT_EQ(defined, 1);
  EXPECT_NEAR(p.x, 150, 1e-9);  // orientation -1: u = 0 is the second endpoint

  double length = 0;
  // Half of the parameter range is half of the arc length 25 * pi, that is 12.5 * pi.
  row.LengthBetween(*sketch, arc, 0.25, 0.75, &length);
  EXPECT_NEAR(length, 25 * kHalfPi, 1e-9);
  double range[2] = {};
  // Starts at -1, a value not expected from the call, so a result that was never written would
  // fail the check.
  int32_t reversed = -1;
  // On the closed boundary the way from 0.9 to 0.1 leads over u = 1 and measures 0.1 + 0.1 = 0.2
  // of the perimeter. The open arc has no such wrap, so the same two parameters give reversed = 0
  // there.
  row.SpanBetween(*sketch, sector, 0.9, 0.1, range, &length, &reversed);
  EXPECT_EQ(reversed, 1);  // 0.2 forward across the wrap
  Arc::UpdateBoundaryLengths(sector);
  EXPECT_NEAR(length, 0.2 * A(sector).perimeter, 1e-9);
  row.SpanBetween(*sketch, arc, 0.9, 0.1, range, &length, &reversed);
  EXPECT_EQ(reversed, 0);
}

TEST_F(ArcTest, NearestPoint) {
  GObj* arc = Quarter();  // orientation -1: u = 1 at the top, 0 at the right
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  const PathClass& row = *GetPathClass(kPathArc);
  struct Case {
    GObj* obj;
    PointD p;
    PointD nearest;
    double u;
  };
  // The sector's boundary is a quarter arc of length 25 * pi plus two radii of 50, so f1 is about
  // 0.28.
  const double f1 = 50 / (25 * kPi + 100);
  // Points outside the angular range go to the end that is nearer by angle: (80, 200) lies at
  // about 101 degrees, which is 101 from the right end and 169 from the top. In the last row (100,
  // 80) is 20 from the centre on the closing radius, hence 20 / 50 = 0.4 of that piece before u =
  // 1.
  const Case cases[] = {
      {arc, {200, 100}, {150, 100}, 0},
      {arc, {100, 0}, {100, 50}, 1},
      {arc, {80, 200}, {150, 100}, 0},               // below: the right end is nearer by angle
      {arc, {0, 80}, {100, 50}, 1},                  // left: the top end
      {arc, {100, 100}, {100, 50}, 1},               // the centre: the first endpoint
      {sector, {100, 80}, {100, 80}, 1 - 0.4 * f1},  // on the radius to the top
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    PointD nearest{};
    double u = -1;
    row.NearestPoint(*sketch, c.obj, c.p, &nearest, &u, nullptr);
    EXPECT_NEAR(nearest.x, c.nearest.x, 1e-9) << i;
    EXPECT_NEAR(nearest.y, c.nearest.y, 1e-9) << i;
    EXPECT_NEAR(u, c.u, 1e-9) << i;
  }
  // The nearest parameter gives back the nearest point.
  PointD nearest{};
  double u = 0;
  // The offset from the centre is (80, -60) with length 100, so the nearest point is (140, 70),
  // strictly inside the arc. The cases above on the arc itself all ended at an endpoint.
  row.NearestPoint(*sketch, arc, PointD{180, 40}, &nearest, &u, nullptr);
  PointD back{};
  ArcPointAt(arc, u, &back, nullptr);
  EXPECT_NEAR(back.x, nearest.x, 1e-9);
  EXPECT_NEAR(back.y, nearest.y, 1e-9);
}

TEST_F(ArcTest, RandomPointsLieOnTheArcInWholePixels) {
  GObj* arc = Quarter();
  const PathClass& row = *GetPathClass(kPathArc);
  const ShortRect view{0, 0, 800, 600};
  // The points are random, so each pass checks properties that hold for any draw instead of fixed
  // coordinates.
  for (int i = 0; i < 20; ++i) {
    uint32_t stored[2] = {};
    double u = -1;
    PointD p{};
    row.RandomPoints(*sketch, arc, 1, &view, stored, &u, &p);
    EXPECT_GE(u, 0);
    EXPECT_LE(u, 1);
    // The two 32-bit words hold the whole double, so the comparison is exact. The point, in
    // contrast, is moved to whole pixels and may leave the circle a little, which the tolerance of
    // 1 below allows for.
    EXPECT_EQ(LoadParameterDouble(stored), u);
    EXPECT_EQ(p.x, std::floor(p.x));
    EXPECT_NEAR(std::hypot(p.x - 100, p.y - 100), 50, 1);
  }
}

TEST_F(ArcTest, HitTests) {
  GObj* arc = Quarter();
  arc->lineWidth = 1;
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  GObj* segment = Build(ConstraintRow::ArcSegment, {arc});
  struct Case {
    int16_t x, y;
    int32_t arcHit, sectorHit, segmentHit;
  };
  // The chord from (100, 50) to (150, 100) is the line y = x - 50 and separates sector from
  // segment. At x = 120 it is at y = 70, so (120, 80) lies on the centre's side: a hit for the
  // sector, a miss for the segment. The point (80, 120) is inside the full disc but outside the
  // angular range, so it misses both.
  const Case cases[] = {
      {135, 65, 1, 1, 1},                        // on the arc, inside the chord's cap
      {65, 135, 0, 0, 0},                        // on the circle outside the range
      {120, 80, 0, 1, 0},                        // inside, on the centre's side of the chord
      {80, 120, 0, 0, 0},  {100, 100, 0, 1, 0},  // the centre
      {140, 140, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const ScreenPoint p{c.x, c.y};
    EXPECT_EQ(Arc::HitTest(*sketch, p, arc), c.arcHit) << c.x << "," << c.y;
    EXPECT_EQ(ArcInterior::HitTest(*sketch, p, sector), c.sectorHit) << c.x << "," << c.y;
    EXPECT_EQ(ArcInterior::HitTest(*sketch, p, segment), c.segmentHit) << c.x << "," << c.y;
  }
  EXPECT_EQ(ArcInterior::HitTestBoundary(*sketch, ScreenPoint{100, 75}, sector), 1);  // the radius
  // The same point hits the sector's interior above; it is 20 pixels from either radius and
  // further than that from nothing but the arc's middle region, so the boundary test must reject
  // it.
  EXPECT_EQ(ArcInterior::HitTestBoundary(*sketch, ScreenPoint{120, 80}, sector), 0);

  // A straight arc is hit along its segment only.
  GObj* straight = Build(ConstraintRow::ArcThreePoints, {Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  straight->lineWidth = 1;
  EXPECT_EQ(Arc::HitTest(*sketch, ScreenPoint{60, 2}, straight), 1);
  // The point (300, 0) is on the line that carries the segment but 200 beyond its end, whereas
  // (60, 2) above is 2 pixels off the segment and still counts.
  EXPECT_EQ(Arc::HitTest(*sketch, ScreenPoint{300, 0}, straight), 0);
}

TEST_F(ArcTest, MarqueeTests) {
  GObj* arc = Quarter();
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  GObj* segment = Build(ConstraintRow::ArcSegment, {arc});
  struct Case {
    ShortRect rect;
    int32_t arcHit, sectorHit, segmentHit;
  };
  // The second rectangle touches no part of the sector's boundary and hits by lying inside it. The
  // last one is the reverse: no edge of it meets the shape, and it hits because it contains the
  // whole shape.
  const Case cases[] = {
      {{130, 55, 140, 70}, 1, 1, 1},    // crosses the arc
      {{110, 80, 120, 90}, 0, 1, 0},    // inside, near the centre
      {{80, 110, 90, 120}, 0, 0, 0},    // inside the disc, outside the range
      {{95, 45, 105, 55}, 1, 1, 1},     // around the first endpoint
      {{200, 200, 300, 300}, 0, 0, 0},  // away
      {{0, 0, 300, 300}, 1, 1, 1},      // around all of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top);
    EXPECT_EQ(Arc::HitTestRect(*sketch, &c.rect, arc), c.arcHit);
    // One function serves all three kinds, so the same rectangle can give different answers
    // depending on the object passed.
    EXPECT_EQ(Arc::HitTestRect(*sketch, &c.rect, sector), c.sectorHit);
    EXPECT_EQ(Arc::HitTestRect(*sketch, &c.rect, segment), c.segmentHit);
  }
}

TEST_F(ArcTest, TransferStateRoundTripsAndChecksTheRecordSize) {
  GObj* arc = Quarter();
  // A record in a file takes 42 bytes, of which the last two, at 40 and 41, hold the orientation.
  std::vector<uint8_t> record(42);
  TransferContext write(*sketch);
  write.source.kind = kEndpointObject;
  write.source.object = arc->self;
  write.destination.kind = kEndpointFile;
  write.destination.position = record.data();
  write.destination.size = 42;
  ASSERT_EQ(Arc::TransferState(&write), kStatusOk);
  EXPECT_EQ(record[40], 0xff);  // orientation -1 as 16 bits
  EXPECT_EQ(record[41], 0xff);

  // A differently placed arc receives the record, so every value checked below must have come from
  // the record and not from its own points.
  GObj* other = Build(ConstraintRow::ArcCenterPoints, {Pt(0, 0), Pt(10, 0), Pt(0, 10)});
  TransferContext read(*sketch);
  read.source = write.destination;
  read.destination.kind = kEndpointObject;
  read.destination.object = other->self;
  ASSERT_EQ(Arc::TransferState(&read), kStatusOk);
  EXPECT_EQ(A(other).orientation, -1);
  EXPECT_DOUBLE_EQ(A(other).radius, 50);
  EXPECT_NEAR(A(other).first.y, 50, 1e-12);  // endpoints follow the angles
  EXPECT_EQ(other->screenRect, arc->screenRect);
  // One byte too few and eight too many are told apart by status: a short record is malformed, a
  // long one has a code of its own.
  read.source.size = 41;
  EXPECT_EQ(Arc::TransferState(&read), kStatusMalformed);
  std::vector<uint8_t> longer = record;
  // The buffer really grows to 50 bytes, so the size given to the context matches the memory
  // behind the pointer.
  longer.resize(50);
  read.source.position = longer.data();
  read.source.size = 50;
  EXPECT_EQ(Arc::TransferState(&read), kStatusLongRecord);

  // Asks for the size alone, with no destination buffer set. The memory form needs 48 bytes where
  // the file form has 42, so the two sizes are not interchangeable.
  TransferContext size(*sketch);
  size.op = kTransferSize;
  size.source = write.source;
  size.destination.kind = kEndpointMemory;
  ASSERT_EQ(Arc::TransferState(&size), kStatusOk);
  EXPECT_EQ(size.destination.size, 48);
}

TEST_F(ArcTest, PointMapsReflectAndDilate) {
  GObj* arc = Quarter();
  GObj* image = Build(ConstraintRow::ArcCenterPoints, {Pt(0, 0), Pt(10, 0), Pt(0, 10)});
  // A mirror in the vertical axis: x -> -x, direction a -> pi - a.
  auto mirror = [](const double* from, double* to, int32_t count, void*) {
    if (count < 0) {
      to[0] = kPi - from[0];
    } else if (count == 0) {
      to[0] = from[0];
    } else {
      for (int32_t i = 0; i < count; ++i) {
        to[2 * i] = -from[2 * i];
        to[2 * i + 1] = from[2 * i + 1];
      }
    }
    return 1;
  };
  // The image was built by another row, so the row is set by hand before the map is applied. A
  // reflection reverses the sense of rotation: orientation -1 becomes 1, and first and second
  // change places so that the stored arc still runs with growing angle.
  image->row = ToIndex(ConstraintRow::Reflect);  // the reflection row
  ASSERT_EQ(Arc::ApplyPointMap(*sketch, arc, image, nullptr, mirror), 1);
  ASSERT_EQ(image->defined, 1);
  EXPECT_EQ(A(image).orientation, 1);
  EXPECT_NEAR(A(image).first.x, -150, 1e-9);  // the image of the second endpoint
  EXPECT_NEAR(A(image).first.y, 100, 1e-9);
  EXPECT_NEAR(A(image).second.x, -100, 1e-9);
  EXPECT_NEAR(A(image).second.y, 50, 1e-9);
  EXPECT_EQ(image->screenRect, (ShortRect{-150, 50, -100, 100}));

  // A dilation by -1 about the origin: the radius comes out negative.
  auto halfTurn = [](const double* from, double* to, int32_t count, void*) {
    if (count < 0) {
      to[0] = from[0];
    } else if (count == 0) {
      to[0] = -from[0];
    } else {
      for (int32_t i = 0; i < 2 * count; ++i) to[i] = -from[i];
    }
    return 1;
  };
  // A row that does not reflect is put back, because a half turn keeps the sense of rotation:
  // orientation stays -1 and the endpoints are not swapped.
  image->row = ToIndex(ConstraintRow::ArcCenterPoints);
  ASSERT_EQ(Arc::ApplyPointMap(*sketch, arc, image, nullptr, halfTurn), 1);
  EXPECT_DOUBLE_EQ(A(image).radius, 50);
  EXPECT_EQ(A(image).orientation, -1);
  EXPECT_NEAR(A(image).first.x, -100, 1e-9);
  EXPECT_NEAR(A(image).first.y, -50, 1e-9);
  EXPECT_NEAR(A(image).second.x, -150, 1e-9);
  EXPECT_NEAR(A(image).second.y, -100, 1e-9);

  // A straight arc maps its two points.
  GObj* straight = Build(ConstraintRow::ArcThreePoints, {Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  image->row = ToIndex(ConstraintRow::Reflect);
  ASSERT_EQ(Arc::ApplyPointMap(*sketch, straight, image, nullptr, mirror), 1);
  EXPECT_EQ(A(image).orientation, 0);
  // Without a range of angles to keep in order the endpoints are not swapped: second is simply the
  // mirrored (100, 0).
  EXPECT_DOUBLE_EQ(A(image).second.x, -100);
}

TEST_F(ArcTest, MeasuresAndTheIntersectionReaders) {
  GObj* arc = Quarter();
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  ArcMeasures m;
  ASSERT_TRUE(Access(*sketch).arcMeasures(sector, &m));
  EXPECT_NEAR(m.arcLength, 25 * kPi, 1e-9);
  EXPECT_NEAR(m.boundaryLength, 25 * kPi + 100, 1e-9);
  EXPECT_NEAR(m.centralAngle, kHalfPi, 1e-12);  // counter-clockwise: positive
  double t = m.endAngle - m.startAngle;
  // The difference of two angles may come out negative when the range crosses the point where
  // angles wrap, so a full turn is added before comparing.
  if (t < 0) t += kTwoPi;
  EXPECT_NEAR(t, kHalfPi, 1e-12);
  GObj* straight = Build(ConstraintRow::ArcThreePoints, {Pt(0, 0), Pt(50, 0), Pt(100, 0)});
  ASSERT_TRUE(Access(*sketch).arcMeasures(straight, &m));
  EXPECT_EQ(m.isArc, 0);
  EXPECT_DOUBLE_EQ(m.arcLength, 100);

  // Intersections with a line: only the crossing within the arc's range.
  GObj* line = Build(ConstraintRow::Line, {Pt(0, 70), Pt(10, 70)});
  GObj* p11 = Build(ConstraintRow::IntersectLineCircle1, {line, arc});
  GObj* p12 = Build(ConstraintRow::IntersectLineCircle2, {line, arc});
  // The other crossing is off the arc: both rows fall back to the one on it.
  for (GObj* p : {p11, p12}) {
    ASSERT_EQ(p->defined, 1);
    EXPECT_NEAR(Pos(p).x, 140, 1e-9);
  }
  // A straight arc meets the line as a segment.
  GObj* vertical = Build(ConstraintRow::Line, {Pt(30, -10), Pt(30, 10)});
  GObj* q = Build(ConstraintRow::IntersectLineCircle1, {vertical, straight});
  ASSERT_EQ(q->defined, 1);
  EXPECT_NEAR(Pos(q).x, 30, 1e-12);
}

// A polyline standing in for a sampled curve (a locus): its parameter is the
// segment number plus the local parameter along that segment.
std::vector<PointD>& Polyline() {
  // The points are static because the callbacks below are plain functions with no object to read
  // them from. A test fills them before the curve is used.
  static std::vector<PointD> points;
  return points;
}

// Evaluates the polyline at t, from 0 to the number of segments. The tangent is the whole segment
// vector, which is the derivative by t because each segment spans a parameter length of 1.
int32_t PolylinePoint(const Sketch&, GObj*, double t, PointD* point, PointD* tangent) {
  const auto& pts = Polyline();
  const int32_t n = static_cast<int32_t>(pts.size()) - 1;
  // Written as a negated range test so that a NaN, for which both comparisons are false, is
  // rejected too.
  if (!(t >= 0 && t <= n)) return 0;
  // The last parameter t = n has no segment of its own, so it falls on the last one with local =
  // 1. With three points, t = 2 gives i = 1 and the end (200, 300).
  const int32_t i = std::min(static_cast<int32_t>(t), n - 1);
  const double local = t - i;
  *point = PointD{pts[i].x + local * (pts[i + 1].x - pts[i].x),
                  pts[i].y + local * (pts[i + 1].y - pts[i].y)};
  *tangent = PointD{pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y};
  return 1;
}

void PolylineSegments(const Sketch&, void* context, SampleSegmentFn callback, GObj*) {
  const auto& pts = Polyline();
  // Adding 1 to i, instead of subtracting 1 from the unsigned size, keeps the loop from running
  // when the list is empty.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    LineGeometry segment;
    LineGeometry::Set(pts[i], pts[i + 1], &segment);
    callback(context, static_cast<int32_t>(i), segment);
  }
}

// Turns a segment number and a place along it into the parameter PolylinePoint takes: segment 0 at
// 0.85 is t = 0.85, or x = -200 + 0.85 * 400 = 140.
double PolylineParameter(const Sketch&, GObj*, int32_t sample, double local) {
  return sample + local;
}

const PathSamplingInfo* PolylineInfo() {
  // Built once on the first call and kept for the life of the program, so the returned pointer
  // stays valid.
  static PathSamplingInfo info = [] {
    PathSamplingInfo i;
    i.pointAndTangent = &PolylinePoint;
    i.sampleAsSegments = &PolylineSegments;
    i.mapParameter = &PolylineParameter;
    return i;
  }();
  return &info;
}

// Adds a sampled curve to the arc fixture, as the second partner of general intersections. The
// curve runs along y = 70 from x = -200 to 200 and then down x = 200 to y = 300.
class GeneralIntersectionTest : public ArcTest {
 protected:
  void SetUp() override {
    ArcTest::SetUp();
    // The sampling functions are replaced in the table's locus row, not in the curve, so this
    // affects whatever is evaluated through that row.
    MutablePathClass(kPathLocus)->GetSamplingInfo = &PolylineInfo;
    Polyline() = {{-200, 70}, {200, 70}, {200, 300}};
    ObjectBasics basics;
    basics.row = ToIndex(ConstraintRow::Free);
    basics.classIndex = ToIndex(ObjectClass::Locus);
    basics.genus = 37;
    curve = CreateConstrainedObject(*sketch, basics, nullptr, 0, 0, nullptr, true, false, nullptr,
                                    true);
    ASSERT_NE(curve, nullptr);
    // The curve has no parents to be computed from, so its state is set by hand. The rectangle has
    // to enclose the polyline, because an intersection is undefined when the two rectangles do not
    // overlap.
    curve->defined = 1;
    curve->screenRect = ShortRect{-200, 70, 200, 300};
  }

  // Builds crossing number k of the two paths. The number is stored in a one-word heap block whose
  // handle goes to Build as the row's parameters. The allocation is checked with EXPECT because
  // ASSERT returns without a value and cannot be used in a function that returns a pointer.
  GObj* Crossing(GObj* first, GObj* second, uint32_t k) {
    HeapHandle h = 0;
    EXPECT_EQ(sketch->heap.AllocCounted(1, &h, 1), 1);
    uint32_t count = 0;
    sketch->heap.GetBlockData(h, &count)[0] = k;
    return Build(ConstraintRow::IntersectGeneral, {first, second}, h);
  }

  GObj* curve = nullptr;
};

TEST_F(GeneralIntersectionTest, CrossingsAreNumberedRefinedAndClamped) {
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(100, 100), Pt(150, 100)});
  // The ordering function exchanges the pointers in place, so it is given copies and curve and
  // circle keep their meaning.
  GObj* first = curve;
  GObj* second = circle;
  ASSERT_TRUE(OrderGeneralIntersectionPair(*sketch, &first, &second));  // swapped into order
  EXPECT_EQ(first, circle);
  EXPECT_EQ(second, curve);
  EXPECT_EQ(CountGeneralIntersections(*sketch, circle, curve), 2);
  struct Case {
    uint32_t k;
    double x;
  };
  // The circle's domain is closed: ordered along the curve, left first.
  for (const Case& c : {Case{0, 60}, Case{1, 140}, Case{7, 140}}) {
    GObj* p = Crossing(circle, curve, c.k);
    ASSERT_EQ(p->defined, 1) << c.k;
    EXPECT_NEAR(Pos(p).x, c.x, 1e-9) << c.k;
    EXPECT_NEAR(Pos(p).y, 70, 1e-9) << c.k;
  }
  uint32_t k = 99;
  // The point (130, 60) is about 14 from the crossing at (140, 70) and about 71 from the one at
  // (60, 70), so number 1 is chosen. The starting value 99 shows that k was written.
  ASSERT_TRUE(MakeGeneralIntersectionParams(*sketch, &k, circle, curve, PointD{130, 60}));
  EXPECT_EQ(k, 1u);
}

TEST_F(GeneralIntersectionTest, ArcsSectorsAndStraightsAsTheFirstPath) {
  GObj* arc = Quarter();
  GObj* sector = Build(ConstraintRow::Sector, {arc});
  GObj* segment = Build(ConstraintRow::Segment, {Pt(20, 0), Pt(20, 200)});
  struct Case {
    GObj* path;
    int32_t count;
    double x;
  };
  const Case cases[] = {
      {arc, 1, 140},     // only the crossing within the range
      {sector, 2, 100},  // and the radius to the top (first in order)
      {segment, 1, 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountGeneralIntersections(*sketch, c.path, curve), c.count);
    GObj* p = Crossing(c.path, curve, 0);
    ASSERT_EQ(p->defined, 1);
    EXPECT_NEAR(Pos(p).x, c.x, 1e-9);
    EXPECT_NEAR(Pos(p).y, 70, 1e-9);
  }
}

TEST_F(GeneralIntersectionTest, UndefinedWithoutCrossingsOrOverlap) {
  GObj* far = Build(ConstraintRow::CircleCenterPoint, {Pt(600, 500), Pt(610, 500)});
  EXPECT_EQ(Crossing(far, curve, 0)->defined, 0);  // rectangles apart
  // This circle lies within the curve's rectangle but meets neither of its segments, so the
  // overlap of rectangles alone must not produce a crossing.
  GObj* inside = Build(ConstraintRow::CircleCenterPoint, {Pt(100, 150), Pt(110, 150)});
  EXPECT_EQ(CountGeneralIntersections(*sketch, inside, curve), 0);
  EXPECT_EQ(Crossing(inside, curve, 0)->defined, 0);
  // Touching: the refinement meets a singular system.
  GObj* touching = Build(ConstraintRow::CircleCenterPoint, {Pt(100, 120), Pt(150, 120)});
  EXPECT_EQ(Crossing(touching, curve, 0)->defined, 0);
  // Two paths that both only intersect segments are not a pair.
  GObj* a = far;
  GObj* b = inside;
  EXPECT_FALSE(OrderGeneralIntersectionPair(*sketch, &a, &b));
}

TEST_F(GeneralIntersectionTest, CrossingsFollowTheirPaths) {
  GObj* centre = Pt(100, 100);
  GObj* rim = Pt(150, 100);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {centre, rim});
  GObj* p = Crossing(circle, curve, 1);
  ASSERT_EQ(p->defined, 1);
  // A full recompute holds back the circle's screen rectangle; the
  // crossing reads it all the same.
  auto place = [&](double x, double y) {
    AsPoint(centre)->x = x;
    AsPoint(centre)->y = y;
    AsPoint(rim)->x = x + 50;
    AsPoint(rim)->y = y;
    RecomputeAll(*sketch);
  };
  place(600, 500);
  EXPECT_EQ(p->defined, 0);
  place(100, 100);
  // Losing the crossing is not permanent: the same object becomes defined again once its paths
  // meet.
  ASSERT_EQ(p->defined, 1);
  EXPECT_NEAR(Pos(p).x, 140, 1e-9);
  // Only the centre moves, so the radius shrinks to 150 - 110 = 40. The line is 30 above the
  // centre, which puts the crossing at x = 110 + sqrt(700), about 136.46.
  Drag(centre, 110, 100, {circle, p});  // radius 40 now
  EXPECT_NEAR(Pos(p).x, 110 + std::sqrt(40.0 * 40 - 30 * 30), 1e-9);
}

TEST(SolveLinear2x2Test, PivotsAndSingularSystems) {
  const double m[2][2] = {{1, 2}, {3, 4}};
  const double rhs[2] = {5, 6};
  double x[2] = {};
  // The result comes second, before the right-hand side. Check: 1 * (-4) + 2 * 4.5 = 5 and 3 *
  // (-4) + 4 * 4.5 = 6.
  ASSERT_EQ(SolveLinear2x2(m, x, rhs), 1);
  EXPECT_NEAR(x[0], -4, 1e-12);
  EXPECT_NEAR(x[1], 4.5, 1e-12);
  // The second row is twice the first, so elimination leaves a zero pivot in the second step. The
  // zero matrix below has no pivot even in the first.
  const double singular[2][2] = {{1, 2}, {2, 4}};
  EXPECT_EQ(SolveLinear2x2(singular, x, rhs), 0);
  const double zero[2][2] = {{0, 0}, {0, 0}};
  EXPECT_EQ(SolveLinear2x2(zero, x, rhs), 0);
}

}  // namespace
}  // namespace vel::testing
