// Straight objects: evaluators, the geometry refresh, hit tests, state
// transfer and the segment, ray and line rows of the path table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/constants.h"
#include "engine/objects/shared_slots.h"
#include "engine/sketch/transfer_context.h"
#include "test_numbers.h"

namespace vel::testing {
namespace {

// Shortcuts shared by these tests and, through inheritance, by the path table tests below. The
// accessors read what evaluation left in the object: the line in doubles and the two screen ends
// in rounded integers.
class StraightTest : public ConstructionFixture {
 protected:
  // The two points are made here and not handed back, so a test that drags a defining point calls
  // Pt and Build itself.
  GObj* Make2(ConstraintRow row, PointD a, PointD b) {
    return Build(row, {Pt(a.x, a.y), Pt(b.x, b.y)});
  }
  static const LineGeometry& Line(const GObj* obj) { return AsStraight(obj)->line; }
  static ScreenPoint Start(const GObj* obj) { return AsStraight(obj)->screenStart; }
  static ScreenPoint End(const GObj* obj) { return AsStraight(obj)->screenEnd; }
};

// Segments show their own ends, held within 30000 on each axis, while rays and lines are cut at a
// square reaching 20000 each way. For a line the start is the exit in the direction from a to b,
// so swapping the points swaps the ends.
TEST_F(StraightTest, ScreenEndpointsByKind) {
  struct Case {
    ConstraintRow row;
    PointD a, b;
    ScreenPoint start, end;
  };
  // Rounding is floor(v + 0.5), so 20.5 gives 21 but -7.5 gives -7. The limit works per axis:
  // (40000, -50000) becomes (30000, -30000), which does not keep the slope.
  const Case cases[] = {
      {ConstraintRow::Segment, {10.4, 20.5}, {-7.5, 3}, {10, 21}, {-7, 3}},
      {ConstraintRow::Segment, {40000, -50000}, {0, 0}, {30000, -30000}, {0, 0}},
      // Horizontal line from right to left: leaves the square at x = -20000 first.
      {ConstraintRow::Line, {10, 5}, {3, 5}, {-20000, 5}, {20000, 5}},
      // Vertical line, downward.
      {ConstraintRow::Line, {7, 0}, {7, 1}, {7, 20000}, {7, -20000}},
      // Diagonal line through the origin.
      {ConstraintRow::Line, {0, 0}, {1, 1}, {20000, 20000}, {-20000, -20000}},
      {ConstraintRow::Ray, {100.6, 50}, {101, 50}, {101, 50}, {20000, 50}},
      {ConstraintRow::Ray, {0, 0}, {0, -3}, {0, 0}, {0, -20000}},
      // A ray outside the square running away from it shows nothing.
      {ConstraintRow::Ray, {25000, 0}, {26000, 0}, {25000, 0}, {25000, 0}},
  };
  for (const Case& c : cases) {
    GObj* s = Make2(c.row, c.a, c.b);
    ASSERT_EQ(s->defined, 1);
    EXPECT_EQ(Start(s).x, c.start.x) << ToIndex(c.row) << " " << c.a.x;
    EXPECT_EQ(Start(s).y, c.start.y) << ToIndex(c.row) << " " << c.a.x;
    EXPECT_EQ(End(s).x, c.end.x) << ToIndex(c.row) << " " << c.a.x;
    EXPECT_EQ(End(s).y, c.end.y) << ToIndex(c.row) << " " << c.a.x;
    // The start may lie right of or below the end, as in the line from x = 20000 down to -20000,
    // but the rectangle must still be ordered with left and top smallest.
    EXPECT_EQ(s->screenRect.left, std::min(c.start.x, c.end.x));
    EXPECT_EQ(s->screenRect.bottom, std::max(c.start.y, c.end.y));
  }
}

// Two rectangles are kept apart here: screenRect covers the line as drawn across the whole square,
// extentRect just the defining points, with 30.6 rounded to 31.
TEST_F(StraightTest, VerticalLineHasAnInfiniteSlopeAndTheExtentOfItsPoints) {
  GObj* s = Make2(ConstraintRow::Line, {7, 10}, {7, 30.6});
  EXPECT_TRUE(std::isinf(Line(s).slope));
  EXPECT_EQ(s->screenRect, (ShortRect{7, -20000, 7, 20000}));
  EXPECT_EQ(s->extentRect, (ShortRect{7, 10, 7, 31}));
  int32_t kind = 0;
  LineGeometry line;
  ASSERT_EQ(GObj::GetLineGeometry(s, &line, &kind, nullptr), 1);
  EXPECT_EQ(kind, kLineKindLine);
  EXPECT_DOUBLE_EQ(line.dy, 20.6);
}

// With b dragged onto a the vector is (0, 0) and has no direction, so the line is undefined. The
// same object must recover at the next drag: b at y = 6 gives dy = 6 - 5 = 1.
TEST_F(StraightTest, CoincidentPointsUndefineUntilTheyDiffer) {
  GObj* a = Pt(5, 5);
  GObj* b = Pt(9, 9);
  GObj* line = Build(ConstraintRow::Line, {a, b});
  ASSERT_EQ(line->defined, 1);
  Drag(b, 5, 5, {line});
  EXPECT_EQ(line->defined, 0);
  Drag(b, 5, 6, {line});
  EXPECT_EQ(line->defined, 1);
  EXPECT_EQ(Line(line).dy, 1);
}

// P alone gives no direction, so each object makes two defining points of its own around P, with
// the direction taken from the segment. Along (1, 0) the parallel runs from x = 45 to 55; turned
// to (0, 1) the perpendicular runs from y = 45 to 55.
TEST_F(StraightTest, PerpendicularAndParallelThroughAPoint) {
  GObj* seg = Make2(ConstraintRow::Segment, {0, 0}, {10, 0});
  GObj* p = Pt(50, 50);
  GObj* perp = Build(ConstraintRow::Perpendicular, {p, seg});
  GObj* par = Build(ConstraintRow::Parallel, {p, seg});
  ASSERT_EQ(perp->defined, 1);
  // 5 pixels on either side of P, the direction turned a quarter.
  EXPECT_DOUBLE_EQ(Line(perp).x0, 50);
  EXPECT_DOUBLE_EQ(Line(perp).y0, 45);
  EXPECT_DOUBLE_EQ(Line(perp).x1, 50);
  EXPECT_DOUBLE_EQ(Line(perp).y1, 55);
  EXPECT_DOUBLE_EQ(Line(par).x0, 45);
  EXPECT_DOUBLE_EQ(Line(par).x1, 55);
  EXPECT_DOUBLE_EQ(Line(par).y1, 50);
  int32_t kind = 0;
  // The outputs are optional: null for the line asks for the kind alone.
  GObj::GetLineGeometry(perp, nullptr, &kind, nullptr);
  EXPECT_EQ(kind, kLineKindLine);  // Genus::PerpendicularLine shows as a line
}

// The defining vector shrinks as the arms open. Both lengths are about 0.9487 times 100 * cos(half
// the angle): 70.71 gives 67.08 at 90 degrees and 0.8727 gives 0.8279 at 179. At 180 the cosine is
// 0, no direction is left and the bisector is undefined.
TEST_F(StraightTest, AngleBisector) {
  struct Case {
    double degrees;  // angle at B between the arms
    bool defined;
    double length;  // of the defining vector
  };
  const Case cases[] = {{90, true, std::sqrt(4500.0)}, {179, true, 0.8279}, {180, false, 0}};
  for (const Case& c : cases) {
    const double r = c.degrees * kPi / 180;
    // Screen y grows downward, so the minus sign puts the second arm above the x axis. The atan2
    // check below negates dy for the same reason.
    GObj* bis = Build(ConstraintRow::AngleBisector,
                      {Pt(100, 0), Pt(0, 0), Pt(100 * std::cos(r), -100 * std::sin(r))});
    EXPECT_EQ(bis->defined, c.defined ? 1 : 0) << c.degrees;
    if (!c.defined) continue;
    EXPECT_DOUBLE_EQ(Line(bis).x0, 0);
    EXPECT_NEAR(std::hypot(Line(bis).dx, Line(bis).dy), c.length, 1e-3) << c.degrees;
    // The direction halves the angle (above the x axis on screen).
    EXPECT_NEAR(std::atan2(-Line(bis).dy, Line(bis).dx), r / 2, 1e-9);
    int32_t kind = 0;
    GObj::GetLineGeometry(bis, nullptr, &kind, nullptr);
    EXPECT_EQ(kind, kLineKindRay);
  }
  // The first arm runs from b to b and has no direction, so there is no angle to halve.
  GObj* b = Pt(3, 3);
  EXPECT_EQ(Build(ConstraintRow::AngleBisector, {b, b, Pt(5, 5)})->defined, 0);
}

// A large finite coordinate is clamped on screen, as 40000 is above, but an infinite one makes the
// whole segment undefined.
TEST_F(StraightTest, NonFiniteDefiningPointsAreUndefined) {
  GObj* s = Make2(ConstraintRow::Segment, {0, 0}, {kInf, 0});
  EXPECT_EQ(s->defined, 0);
}

// A hit has to pass two tests: the distance to the line must be strictly below the band, and the
// point must lie in the widened box, edges included. So y = 104 hits at distance 4 and y = 105
// misses at exactly 5, while x = -4 still hits and x = -5 does not.
TEST_F(StraightTest, HitTestWithThePickRadius) {
  GObj* seg = Make2(ConstraintRow::Segment, {0, 100}, {100, 100});
  struct Case {
    int32_t lineWidth;
    int16_t x, y;
    int32_t hit;
  };
  const Case cases[] = {
      // Pen 1: band below 4 + 1 = 5 pixels, box widened by 4.
      {1, 50, 104, 1},
      {1, 50, 105, 0},
      {1, 50, 95, 0},
      {1, -4, 100, 1},
      {1, -5, 100, 0},
      {1, 104, 101, 1},
      // Pen 5: band below 4 + 3 = 7, box widened by 4 + 2 = 6.
      {3, 50, 106, 1},
      {3, 50, 107, 0},
      {3, -6, 100, 1},
      {3, -7, 100, 0},
  };
  for (const Case& c : cases) {
    seg->lineWidth = c.lineWidth;
    EXPECT_EQ(Straight::HitTest(*sketch, ScreenPoint{c.x, c.y}, seg), c.hit)
        << c.lineWidth << ": " << c.x << "," << c.y;
  }
  // A line is hit far from its defining points.
  GObj* line = Make2(ConstraintRow::Line, {0, 100}, {100, 100});
  // The box of a line comes from its drawn extent up to 20000, so x = 5000 is inside although the
  // defining points end at x = 100. The distance of 3 is below the band of 5.
  line->lineWidth = 1;
  EXPECT_EQ(Straight::HitTest(*sketch, ScreenPoint{5000, 103}, line), 1);
  // With touch set the pick radius is 8 in place of 4, so the band is 8 + 1 = 9: y = 108 hits at
  // distance 8 and y = 109 misses at 9.
  services.pointer.touch = 1;
  // The case loop left the width at 3. Without this reset the band would be 8 + 3 = 11 and the
  // expected miss at y = 109 would be a hit.
  seg->lineWidth = 1;
  EXPECT_EQ(Straight::HitTest(*sketch, ScreenPoint{50, 108}, seg), 1);
  EXPECT_EQ(Straight::HitTest(*sketch, ScreenPoint{50, 109}, seg), 0);
}

// On the diagonal (5, 8) is 3 / sqrt(2) = 2.12 away and hits, (1, 9) is 8 / sqrt(2) = 5.66 away
// and misses. Past the end a box decides and not a round cap: (15, 15) is 7.07 from the end yet
// hits, being 5 off on each axis.
TEST_F(StraightTest, SegmentHitTestAndMarquee) {
  // c = 4 + (1 + 1) / 2 = 5.
  EXPECT_EQ(SegmentHitTest(1, ScreenPoint{0, 0}, ScreenPoint{10, 10}, ScreenPoint{5, 8}), 1);
  EXPECT_EQ(SegmentHitTest(1, ScreenPoint{0, 0}, ScreenPoint{10, 10}, ScreenPoint{1, 9}), 0);
  EXPECT_EQ(SegmentHitTest(1, ScreenPoint{0, 0}, ScreenPoint{10, 10}, ScreenPoint{15, 15}), 1);
  EXPECT_EQ(SegmentHitTest(1, ScreenPoint{0, 0}, ScreenPoint{10, 10}, ScreenPoint{16, 16}), 0);

  GObj* seg = Make2(ConstraintRow::Segment, {0, 0}, {100, 100});
  // This rectangle lies inside the segment's bounding box but does not touch the segment, whose y
  // runs from 40 to 60 there. A test of the boxes alone would wrongly report a hit.
  const ShortRect beside{40, 0, 60, 20};  // above the segment's part at x 40..60
  const ShortRect onIt{45, 45, 55, 50};
  EXPECT_EQ(Straight::HitTestRect(*sketch, &beside, seg), 0);
  EXPECT_EQ(Straight::HitTestRect(*sketch, &onIt, seg), 1);
}

// The endpoint names the object by its handle, not by its pointer.
TransferEndpoint ObjectEndOf(GObj* obj) {
  TransferEndpoint e;
  e.kind = kEndpointObject;
  e.object = obj->self;
  return e;
}
// The endpoint borrows the vector's memory, so the vector must outlive it, and an endpoint made
// before a resize must not be used after it. The test below makes a new one after growing the
// record to 40 bytes.
TransferEndpoint FileBytesEnd(std::vector<uint8_t>& bytes) {
  TransferEndpoint e;
  e.kind = kEndpointFile;
  e.position = bytes.data();
  e.size = static_cast<int32_t>(bytes.size());
  return e;
}

// A segment is written to a 32-byte record and read back into a different one. The rectangle and
// dx = 3 - 1 = 2 must then follow the new points, since leaving them at the old (100, 100) and
// (200, 200) would draw and pick the wrong place.
TEST_F(StraightTest, TransferStateAndPointMapRefreshTheGeometry) {
  GObj* seg = Make2(ConstraintRow::Segment, {1, 2}, {3, 4});
  std::vector<uint8_t> record(32);
  TransferContext write(*sketch);
  write.source = ObjectEndOf(seg);
  write.destination = FileBytesEnd(record);
  ASSERT_EQ(Straight::TransferState(&write), kStatusOk);

  GObj* other = Make2(ConstraintRow::Segment, {100, 100}, {200, 200});
  TransferContext read(*sketch);
  read.source = FileBytesEnd(record);
  read.destination = ObjectEndOf(other);
  EXPECT_EQ(Straight::TransferState(&read), kStatusOk);
  EXPECT_EQ(other->screenRect, (ShortRect{1, 2, 3, 4}));
  EXPECT_DOUBLE_EQ(Line(other).dx, 2);

  // The read context is used again with its destination unchanged; just the source is exchanged. A
  // record of 24 bytes is refused as malformed, while one of 40 has a status of its own for being
  // too long.
  std::vector<uint8_t> shorter(record.begin(), record.begin() + 24);
  read.source = FileBytesEnd(shorter);
  EXPECT_EQ(Straight::TransferState(&read), kStatusMalformed);
  record.resize(40);
  read.source = FileBytesEnd(record);
  EXPECT_EQ(Straight::TransferState(&read), kStatusLongRecord);

  // The map gets count points as x, y pairs, hence the 2 * count doubles, and returns how many
  // points it mapped; ApplyPointMap passes that 2 on. Doubling (1, 2) and (3, 4) gives (2, 4) and
  // (6, 8), with slope 4 / 4 = 1.
  auto twice = [](const double* from, double* to, int32_t count, void*) {
    for (int32_t i = 0; i < 2 * count; ++i) to[i] = 2 * from[i];
    return count;
  };
  EXPECT_EQ(Straight::ApplyPointMap(*sketch, seg, other, nullptr, twice), 2);
  EXPECT_EQ(other->screenRect, (ShortRect{2, 4, 6, 8}));
  EXPECT_DOUBLE_EQ(Line(other).slope, 1);
}

class StraightPathTest : public StraightTest {
 protected:
  // The table row is looked up from the object, so the same call in a loop over kinds reaches the
  // segment, ray or line functions.
  const PathClass& Row(const GObj* obj) { return *PathClassOf(obj); }
  // Replays the shared generator from a seed.
  struct Replay {
    uint32_t seed;
    int32_t Next() {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int32_t>((seed >> 16) & 0x7fff);
    }
  };
};

// The parameter counts in lengths of the defining vector, here 100: x = 30 gives 0.3 and the y of
// 9 drops out. A segment holds it to 0..1 and a ray to 0 and up, while a line keeps -50 / 100 =
// -0.5. The stored words must read back as the same value.
TEST_F(StraightPathTest, NearestPointClampsToTheExtent) {
  struct Case {
    ConstraintRow row;
    PointD p;
    double t;
  };
  const Case cases[] = {
      {ConstraintRow::Segment, {-50, 9}, 0},  {ConstraintRow::Segment, {250, 9}, 1},
      {ConstraintRow::Segment, {30, 9}, 0.3}, {ConstraintRow::Ray, {-50, 9}, 0},
      {ConstraintRow::Ray, {250, 9}, 2.5},    {ConstraintRow::Line, {-50, 9}, -0.5}};
  for (const Case& c : cases) {
    GObj* s = Make2(c.row, {0, 0}, {100, 0});
    PointD nearest{};
    double t = -9;
    uint32_t stored[2] = {};
    Row(s).NearestPoint(*sketch, s, c.p, &nearest, &t, stored);
    EXPECT_DOUBLE_EQ(t, c.t) << ToIndex(c.row);
    EXPECT_DOUBLE_EQ(LoadParameterDouble(stored), c.t);
    EXPECT_DOUBLE_EQ(nearest.x, 100 * c.t);
    EXPECT_DOUBLE_EQ(nearest.y, 0);
  }
}

// The range is the part inside the view, in lengths of the defining vector. For the vertical line
// y = -100 * t, so y from 0 to 600 gives t from -6 to 0. For the ray from x = -100, x from 0 to
// 800 gives 1 to 9. When nothing is visible a fixed range stands in: -1 to 2 for a line, 0 to 2
// for a ray.
TEST_F(StraightPathTest, ParameterRanges) {
  const ShortRect view{0, 0, 800, 600};
  struct Case {
    ConstraintRow row;
    PointD a, b;
    double low, high;
  };
  const Case cases[] = {
      {ConstraintRow::Segment, {0, 300}, {100, 300}, 0, 1},
      {ConstraintRow::Line, {0, 300}, {100, 300}, 0, 8},
      {ConstraintRow::Line, {400, 0}, {400, -100}, -6, 0},
      {ConstraintRow::Line, {0, 900}, {100, 900}, -1, 2},  // not visible
      {ConstraintRow::Ray, {-100, 300}, {0, 300}, 1, 9},
      {ConstraintRow::Ray, {400, 300}, {500, 300}, 0, 4},    // start raised to 0
      {ConstraintRow::Ray, {1000, 300}, {1100, 300}, 0, 2},  // pointing away
  };
  for (const Case& c : cases) {
    GObj* s = Make2(c.row, c.a, c.b);
    double low = -99;
    double high = -99;
    Row(s).ParameterRange(*sketch, s, &view, &low, &high);
    EXPECT_DOUBLE_EQ(low, c.low) << ToIndex(c.row) << " " << c.a.x;
    EXPECT_DOUBLE_EQ(high, c.high) << ToIndex(c.row) << " " << c.a.x;
  }
}

TEST_F(StraightPathTest, SamplingLengthAndPointAtParameter) {
  GObj* seg = Make2(ConstraintRow::Segment, {10, 20}, {40, 60});
  std::vector<std::pair<double, PointD>> seen;
  // The callback reaches the vector through the user pointer, so each call of Sample must be given
  // &seen.
  auto record = [](void* user, double t, const PointD* pt, int32_t) {
    static_cast<std::vector<std::pair<double, PointD>>*>(user)->push_back({t, pt[0]});
  };
  Row(seg).Sample(*sketch, seg, 2, 0, 1, record, &seen);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second.x, 10);
  EXPECT_EQ(seen[0].second.y, 20);
  EXPECT_EQ(seen[1].second.x, 40);
  EXPECT_EQ(seen[1].second.y, 60);
  seen.clear();
  // A single sample is taken at the upper bound, 0.5, and not at the lower one.
  Row(seg).Sample(*sketch, seg, 1, 0, 0.5, record, &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 0.5);
  seen.clear();
  // Five samples step by 0.25, so the third is at t = 0.5 with x = 10 + 15 = 25. The last must be
  // exactly 1, without rounding from added steps.
  Row(seg).Sample(*sketch, seg, 5, 0, 1, record, &seen);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_NEAR(seen[2].second.x, 25, 1e-12);
  EXPECT_EQ(seen[4].first, 1);
  seen.clear();
  Row(seg).Sample(*sketch, seg, 0, 0, 1, record, &seen);
  EXPECT_TRUE(seen.empty());

  double length = 0;
  // The bounds may come in either order: the segment is 50 long (30 across, 40 down), and 0.75 to
  // 0.25 gives 0.5 * 50 = 25, not -25.
  Row(seg).LengthBetween(*sketch, seg, 0.75, 0.25, &length);
  EXPECT_DOUBLE_EQ(length, 25);
  PointD p{};
  int32_t defined = 0;
  Row(seg).PointAtParameter(*sketch, seg, 2, &p, &defined);  // beyond the end is still defined
  EXPECT_EQ(defined, 1);
  EXPECT_DOUBLE_EQ(p.x, 70);
  double range[2] = {};
  // Starting from -1 shows that the flag is really written. It comes back 0 even though the first
  // parameter is the larger one.
  int32_t reversed = -1;
  Row(seg).SpanBetween(*sketch, seg, 0.8, 0.2, range, &length, &reversed);
  EXPECT_DOUBLE_EQ(length, 30);
  EXPECT_EQ(reversed, 0);
}

// On these kinds the normalized value acts as the parameter itself, so 3 on the ray gives x = 30.
// What differs is the domain: 0 to 1 for a segment, 0 and up for a ray, no bound for a line.
TEST_F(StraightPathTest, PointAtNormalizedByKind) {
  GObj* seg = Make2(ConstraintRow::Segment, {0, 0}, {10, 0});
  GObj* ray = Make2(ConstraintRow::Ray, {0, 0}, {10, 0});
  GObj* line = Make2(ConstraintRow::Line, {0, 0}, {10, 0});
  struct Case {
    GObj* path;
    double v;
    int32_t status;
    double x;
  };
  const Case cases[] = {{seg, 1.25, kPathPointOutside, 0},
                        {seg, 0.5, kPathPointDefined, 5},
                        {ray, -0.1, kPathPointOutside, 0},
                        {ray, 3, kPathPointDefined, 30},
                        {line, -3, kPathPointDefined, -30}};
  for (const Case& c : cases) {
    int32_t status = -1;
    PointD p{};
    Row(c.path).PointAtNormalized(*sketch, c.path, &c.v, &status, &p);
    EXPECT_EQ(status, c.status) << c.v;
    if (status == kPathPointDefined) {
      EXPECT_DOUBLE_EQ(p.x, c.x);
    }
  }
  int32_t status = -1;
  // With a null value the call reports the domain instead, packed into the point as x = low and y
  // = high.
  PointD domain{};
  Row(ray).PointAtNormalized(*sketch, ray, nullptr, &status, &domain);
  EXPECT_EQ(domain.x, 0);
  EXPECT_EQ(domain.y, kInf);
  Row(line).PointAtNormalized(*sketch, line, nullptr, &status, &domain);
  EXPECT_EQ(domain.x, -kInf);
}

// Nothing of this segment is in view, so the draw falls back to t between 0.1 and 0.9 without the
// middle. From seed 1 the first draw, 16838, gives 0.511 and is thrown away; the second, 5758,
// gives about 0.241 and is kept.
TEST_F(StraightPathTest, RandomPointOnAnOffScreenSegmentTakesOneTry) {
  GObj* seg = Make2(ConstraintRow::Segment, {2000, 2000}, {2100, 2000});
  const ShortRect view{0, 0, 800, 600};
  for (uint32_t seed : {1u, 77u, 123456u, 99u}) {
    SetInteriorColorSeed(seed);
    Replay replay{seed};
    double t = 0;
    uint32_t stored[2] = {};
    PointD p{};
    Row(seg).RandomPoints(*sketch, seg, 1, &view, stored, &t, &p);
    EXPECT_TRUE((t >= 0.1 && t <= 0.4) || (t >= 0.6 && t <= 0.9)) << t;
    EXPECT_DOUBLE_EQ(LoadParameterDouble(stored), t);
    EXPECT_DOUBLE_EQ(p.x, 2000 + 100 * t);
    // One counted try: the generator moved past exactly the draws that
    // were needed to leave the middle.
    double expected = 0;
    do {
      expected = replay.Next() * 0.8 / 32767 + 0.1;
    } while (expected > 0.4 && expected < 0.6);
    EXPECT_DOUBLE_EQ(t, expected);
    // If the code had drawn once more or once less, the two generators would be out of step here
    // even with the right t.
    EXPECT_EQ(NextRandom15(), replay.Next());
  }
}

// Here x = -1000 + 1900 * t, so the view takes in t from about 0.526 to 0.947. With the preference
// flag at 1 each of the draws has to land there.
TEST_F(StraightPathTest, RandomPointOnAVisibleSegmentLandsInView) {
  GObj* seg = Make2(ConstraintRow::Segment, {-1000, 100}, {900, 100});
  const ShortRect view{0, 0, 800, 600};
  SetInteriorColorSeed(5);
  for (int i = 0; i < 20; ++i) {
    PointD p{};
    double t = 0;
    Row(seg).RandomPoints(*sketch, seg, 1, &view, nullptr, &t, &p);
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 800);
  }
  // Without the preference t is anywhere in [0, 1].
  double t = -1;
  Row(seg).RandomPoints(*sketch, seg, 0, &view, nullptr, &t, nullptr);
  EXPECT_GE(t, 0);
  EXPECT_LE(t, 1);
}

// The range is the same 0 to 2 that ParameterRange gives for this ray. Setting t to -1 before each
// draw makes an output that was not written fail the test.
TEST_F(StraightPathTest, RandomPointOnARayPointingAwayUsesZeroToTwo) {
  GObj* ray = Make2(ConstraintRow::Ray, {1000, 300}, {1100, 300});
  const ShortRect view{0, 0, 800, 600};
  SetInteriorColorSeed(3);
  for (int i = 0; i < 50; ++i) {
    double t = -1;
    Row(ray).RandomPoints(*sketch, ray, 1, &view, nullptr, &t, nullptr);
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 2);
  }
}

TEST_F(StraightPathTest, RayClampKeepsPointsAheadOfTheStart) {
  GObj* ray = Make2(ConstraintRow::Ray, {0, 300}, {100, 300});
  double t = -0.5;
  Row(ray).ClampParameter(*sketch, ray, &t, nullptr, nullptr);
  EXPECT_GE(t, 0);
  EXPECT_LE(t, 8);
  double low = -1;
  double high = 5;
  // The parameter and the range are handled independently, each skipped when null. The range is
  // replaced by the visible one, not just narrowed: high goes up from 5 to 8.
  Row(ray).ClampParameter(*sketch, ray, nullptr, &low, &high);
  EXPECT_DOUBLE_EQ(low, 0);
  EXPECT_DOUBLE_EQ(high, 8);  // the visible part of the ray

  GObj* line = Make2(ConstraintRow::Line, {0, 300}, {100, 300});
  t = -0.5;
  low = -1;
  Row(line).ClampParameter(*sketch, line, &t, &low, &high);
  EXPECT_DOUBLE_EQ(t, -0.5);  // lines are not clamped
  EXPECT_DOUBLE_EQ(low, -1);
}

// The point keeps its parameter, not its place: t = 2 is (20, 0) while b is at (10, 0) and moves
// to (0, 20) once b is at (0, 10).
TEST_F(StraightPathTest, PointOnARayFollowsItsDefiningPoints) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(10, 0);
  GObj* ray = Build(ConstraintRow::Ray, {a, b});
  GObj* p = Build(ConstraintRow::PointOnPath, {ray}, Params({2}));
  EXPECT_DOUBLE_EQ(Pos(p).x, 20);
  Drag(b, 0, 10, {ray, p});
  EXPECT_DOUBLE_EQ(Pos(p).x, 0);
  EXPECT_DOUBLE_EQ(Pos(p).y, 20);
  Drag(b, 0, 0, {ray, p});  // the ray is gone, and so is its point
  EXPECT_EQ(ray->defined, 0);
  EXPECT_EQ(p->defined, 0);
}

}  // namespace
}  // namespace vel::testing
