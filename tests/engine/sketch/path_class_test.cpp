// The path table's dispatch and the routines several kinds of path share,
// driven by small fake segments and circles.
#include "engine/sketch/path_class.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/base/constants.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "transfer_fixture.h"

namespace vel {
namespace {

// Geometry the fake rows read; reset by the fixture.
struct FakeGeometry {
  PointD a{0, 0};
  PointD b{100, 0};
  PointD centre{0, 0};
  double radius = 1.0;
  // Copied into the defined output of the point routines; 0 makes the whole path undefined.
  int32_t defined = 1;
  double rangeLow = 0.0;
  double rangeHigh = 1.0;
  std::vector<PointD> randomPoints;  // handed out in turn, the last one repeats
  int32_t randomCalls = 0;
  // Starts as -1, so a routine that was not called can be told from one called with 0 or 1.
  int32_t lastPreferVisible = -1;
  const ShortRect* lastRect = nullptr;
  double randomParameter = 0.5;
};
// Global because the path rows hold plain function pointers, which have no way to carry a fixture
// object.
FakeGeometry g;

// Plain interpolation with no limit on t, so the ray and line rows can use it too: t = 3 lies at x
// = 300.
void SegmentPoint(const Sketch&, GObj*, double t, PointD* p, int32_t* defined) {
  p->x = g.a.x + t * (g.b.x - g.a.x);
  p->y = g.a.y + t * (g.b.y - g.a.y);
  *defined = g.defined;
}
void SegmentLength(const Sketch&, GObj*, double low, double high, double* length) {
  *length = std::fabs(high - low) * std::hypot(g.b.x - g.a.x, g.b.y - g.a.y);
}
void CirclePoint(const Sketch&, GObj*, double theta, PointD* p, int32_t* defined) {
  p->x = g.centre.x + g.radius * std::cos(theta);
  // Subtracted because y grows downwards on the screen. An angle of a quarter turn with radius 10
  // gives y = -10.
  p->y = g.centre.y - g.radius * std::sin(theta);
  *defined = g.defined;
}
void CircleLength(const Sketch&, GObj*, double low, double high, double* length) {
  *length = (high - low) * g.radius;
}
// A closed path parametrised on [0, 1] once round the circle.
void LoopPoint(const Sketch& sketch, GObj* path, double u, PointD* p, int32_t* defined) {
  CirclePoint(sketch, path, kTwoPi * u, p, defined);
}
// Once round is 10 whatever the radius, which keeps expected lengths simple: from 0.1 to 0.9 is 8
// one way and 2 the other.
void LoopLength(const Sketch&, GObj*, double low, double high, double* length) {
  *length = (high - low) * 10.0;
}
void FixedRange(const Sketch&, GObj*, const ShortRect*, double* low, double* high) {
  *low = g.rangeLow;
  *high = g.rangeHigh;
}
// Stands in for the random search. It notes how it was called and hands out the scripted points,
// so a test can count the attempts and decide which one succeeds.
void ScriptedRandom(Sketch&, GObj*, int32_t preferVisible, const ShortRect* visible,
                    uint32_t* stored, double* parameter, PointD* point) {
  g.lastPreferVisible = preferVisible;
  g.lastRect = visible;
  // Past the end the index stays on the last point. With an empty list size() - 1 wraps to a huge
  // value, but the point is then taken from the default below and not from the list.
  const size_t i = std::min<size_t>(static_cast<size_t>(g.randomCalls), g.randomPoints.size() - 1);
  ++g.randomCalls;
  *point = g.randomPoints.empty() ? PointD{} : g.randomPoints[i];
  *parameter = g.randomParameter;
  StoreParameterDouble(stored, g.randomParameter);
}
void ProjectOnX(const Sketch&, GObj*, PointD point, PointD* nearest, double* parameter,
                uint32_t* stored) {
  *nearest = PointD{point.x, 0.0};
  *parameter = point.x / 100.0;
  // The stored form is optional; callers that want only the nearest point and parameter pass null.
  if (stored != nullptr) StoreParameterDouble(stored, *parameter);
}
// Gives one row two domains, so the arc routines can be seen choosing by domain and not by row.
int32_t ArcDomainByGenus(const Sketch&, GObj* path) {
  return GenusOf(path) == Genus::ArcInterior ? kDomainClosed : kDomainBounded;
}

// Replaces the geometry in the program's path table with the fakes above, while the shared
// routines under test stay in place. The table outlives each test, so it is saved and restored
// around every one.
class PathTest : public testing_transfer::SketchFixture {
 protected:
  void SetUp() override {
    SketchFixture::SetUp();
    for (int32_t r = 0; r < kPathRowCount; ++r) saved_[r] = *GetPathClass(r);
    savedPointSize_ = ClassTable()[ToIndex(ObjectClass::Point)].instanceSize;
    // Gives Point records 16 bytes beyond the header, the size of two doubles. It has to happen
    // before any point is made.
    MutableClass(ObjectClass::Point)->instanceSize = sizeof(GObj) + 16;
    g = FakeGeometry{};
    // Far outside the view, so the random search finds nothing visible unless a test supplies
    // other points.
    g.randomPoints = {PointD{-500, -500}};
    // Left, top, right and bottom: the centre is (100, 50), the fallback that the anchor tests
    // expect.
    sketch->visibleRect = ShortRect{0, 0, 200, 100};

    PathClass* segment = MutablePathClass(kPathSegment);
    segment->PointAtParameter = SegmentPoint;
    segment->LengthBetween = SegmentLength;
    segment->ParameterRange = FixedRange;
    segment->RandomPoints = ScriptedRandom;
    segment->NearestPoint = ProjectOnX;
    // Only point and length are replaced here. Rays and lines keep their own range and clamping.
    for (int32_t r : {kPathRay, kPathLine}) {
      MutablePathClass(r)->PointAtParameter = SegmentPoint;
      MutablePathClass(r)->LengthBetween = SegmentLength;
    }
    MutablePathClass(kPathCircle)->PointAtParameter = CirclePoint;
    MutablePathClass(kPathCircle)->LengthBetween = CircleLength;
    PathClass* polygon = MutablePathClass(kPathPolygon);
    polygon->PointAtParameter = LoopPoint;
    polygon->LengthBetween = LoopLength;
    polygon->ParameterRange = FixedRange;
    polygon->RandomPoints = ScriptedRandom;
    PathClass* arc = MutablePathClass(kPathArc);
    arc->PointAtParameter = LoopPoint;
    arc->ParameterDomain = ArcDomainByGenus;
  }
  void TearDown() override {
    // The base goes first, while Point still has the enlarged size and the rows are still the
    // fakes; then size and rows are put back.
    SketchFixture::TearDown();
    MutableClass(ObjectClass::Point)->instanceSize = savedPointSize_;
    for (int32_t r = 0; r < kPathRowCount; ++r) *MutablePathClass(r) = saved_[r];
  }
  // The class is the same for all kinds of path, because the row is chosen by genus alone.
  GObj* Path(int32_t genus) {
    return Make(ToIndex(ObjectClass::Straight), ConstraintRow::Segment, genus);
  }

 private:
  std::array<PathClass, kPathRowCount> saved_{};
  uint32_t savedPointSize_ = 0;
};

// Covers several genera that share one row, genera that are no path, and numbers outside the genus
// table, which must also give kNoPathRow.
TEST(PathTable, RowsOfGenera) {
  struct Case {
    int32_t genus;
    int32_t row;
  };
  for (const Case& c :
       {Case{ToIndex(Genus::Segment), kPathSegment}, Case{ToIndex(Genus::Ray), kPathRay},
        Case{ToIndex(Genus::Line), kPathLine}, Case{33, kPathAxis}, Case{39, kPathRay},
        Case{ToIndex(Genus::Polygon), kPathPolygon}, Case{ToIndex(Genus::Circle), kPathCircle},
        Case{16, kPathCircle}, Case{37, kPathLocus}, Case{55, kPathLocus},
        Case{ToIndex(Genus::Arc), kPathArc}, Case{27, kPathArc}, Case{4, kNoPathRow},
        Case{5, kNoPathRow}, Case{85, kNoPathRow}, Case{-1, kNoPathRow}, Case{91, kNoPathRow},
        Case{9999, kNoPathRow}}) {
    EXPECT_EQ(PathRowOf(c.genus), c.row) << "genus " << c.genus;
  }
  // Out-of-range rows give null rather than a neighbouring row, for the writable lookup as well.
  EXPECT_EQ(GetPathClass(-1), nullptr);
  EXPECT_EQ(GetPathClass(kPathRowCount), nullptr);
  EXPECT_EQ(MutablePathClass(9), nullptr);
}

// Reads the real table without the fixture, so it relies on PathTest putting every row back after
// its fakes.
TEST(PathTable, SharedRoutinesStartInTheirRows) {
  for (int32_t r = 0; r < kPathRowCount; ++r) {
    const PathClass* row = GetPathClass(r);
    // A parameter is one double, stored in two 32-bit words. The polygon and circle rows reserve
    // twice that.
    EXPECT_EQ(row->paramBlockWords, (r == kPathPolygon || r == kPathCircle) ? 4 : 2) << r;
    // Polygons store their own record and transfer it themselves.
    EXPECT_EQ(row->TransferPointParams == nullptr, r == kPathPolygon) << r;
  }
  const int32_t domains[] = {kDomainBounded,   kDomainStartOnly, kDomainUnbounded,
                             kDomainUnbounded, kDomainClosed,    kDomainClosed};
  Sketch* sketch = CreateSketch(nullptr, ProgramModules());
  // The expected domains stand in row order, 0 to 5. These rows answer without looking at the
  // path, so null can be passed.
  for (int32_t r = 0; r < 6; ++r) {
    EXPECT_EQ(GetPathClass(r)->ParameterDomain(*sketch, nullptr), domains[r]);
  }
  DestroySketch(sketch);
  EXPECT_EQ(GetPathClass(kPathSegment)->PointAtNormalized, BoundedPointAtNormalized);
  EXPECT_EQ(GetPathClass(kPathPolygon)->PointAtNormalized, WrappedPointAtNormalized);
  EXPECT_EQ(GetPathClass(kPathArc)->PointAtNormalized, ArcPointAtNormalized);
  EXPECT_EQ(GetPathClass(kPathCircle)->SpanBetween, AngleSpanBetween);
  EXPECT_EQ(GetPathClass(kPathRay)->ClampParameter, nullptr);  // rays clamp their own way
  EXPECT_EQ(GetPathClass(kPathCircle)->ClampParameter, GenericClampParameter);
}

TEST_F(PathTest, SpanBetweenOnOpenAndClosedPaths) {
  struct Case {
    Genus genus;
    double first, second;
    double length;
    int32_t reversed;
    double low, high;
  };
  // For 0.8 to 0.2 the length is 0.6 * 100 = 60, and reversed is 0 because the first parameter is
  // larger. On open paths the range grows to take in the parameters, up to 3.0 on the ray. On the
  // loop 0.1 to 0.9 measures 8 directly, so the way round of 2 wins and the flag flips to 0.
  const Case cases[] = {
      {Genus::Segment, 0.8, 0.2, 60.0, 0, 0.0, 1.0},
      {Genus::Segment, 0.2, 0.8, 60.0, 1, 0.0, 1.0},
      {Genus::Ray, 3.0, 1.5, 150.0, 0, 0.0, 3.0},
      {Genus::Line, -2.0, 1.0, 300.0, 1, -2.0, 1.0},
      // Closed: the shorter way round, with the direction inverted.
      {Genus::Polygon, 0.1, 0.9, 2.0, 0, 0.0, 1.0},
      {Genus::Polygon, 0.9, 0.1, 2.0, 1, 0.0, 1.0},
      {Genus::Polygon, 0.2, 0.5, 3.0, 1, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    GObj* path = Path(ToIndex(c.genus));
    // Values that no case expects, so an output left unwritten shows up as a mismatch.
    double range[2] = {-99, -99};
    double length = -1;
    int32_t reversed = -1;
    ASSERT_EQ(
        PathClassOf(path)->SpanBetween(*sketch, path, c.first, c.second, range, &length, &reversed),
        1);
    EXPECT_NEAR(length, c.length, 1e-9) << ToIndex(c.genus) << " " << c.first;
    EXPECT_EQ(reversed, c.reversed) << ToIndex(c.genus) << " " << c.first;
    EXPECT_EQ(range[0], c.low) << ToIndex(c.genus) << " " << c.first;
    EXPECT_EQ(range[1], c.high) << ToIndex(c.genus) << " " << c.first;
  }
}

TEST_F(PathTest, SpanBetweenAnglesTakesTheShorterArc) {
  GObj* circle = Path(ToIndex(Genus::Circle));
  const PathClass* row = PathClassOf(circle);
  double range[2] = {};
  double length = 0;
  int32_t reversed = -1;
  row->SpanBetween(*sketch, circle, 0.1, 6.2, range, &length, &reversed);
  EXPECT_NEAR(length, 0.183, 5e-4);
  EXPECT_NEAR(length, kTwoPi - 6.1, 1e-12);
  EXPECT_EQ(reversed, 0);  // 0.1 < 6.2, inverted
  EXPECT_EQ(range[0], 0.0);
  EXPECT_EQ(range[1], kTwoPi);
  row->SpanBetween(*sketch, circle, 6.2, 0.1, range, &length, &reversed);
  EXPECT_EQ(reversed, 1);
  // The direct arc is 1.5 * 3 = 4.5, shorter than the rest of the circle, so the direction is not
  // inverted and 1.0 before 2.5 gives 1.
  g.radius = 3.0;
  row->SpanBetween(*sketch, circle, 1.0, 2.5, range, &length, &reversed);
  EXPECT_NEAR(length, 4.5, 1e-12);
  EXPECT_EQ(reversed, 1);
}

TEST_F(PathTest, PointAtNormalizedWrapsClosedPaths) {
  GObj* loop = Path(ToIndex(Genus::Polygon));
  const PathClass* row = PathClassOf(loop);
  g.radius = 10.0;
  auto at = [&](double u, int32_t* status) {
    PointD p{-1, -1};
    row->PointAtNormalized(*sketch, loop, &u, status, &p);
    return p;
  };
  int32_t s1 = -1, s2 = -1;
  const PointD p125 = at(1.25, &s1);
  // 1.25 wraps to 0.25, a quarter turn, so both points lie at the top of the circle with y = -10.
  const PointD p025 = at(0.25, &s2);
  EXPECT_EQ(s1, kPathPointDefined);
  EXPECT_EQ(s2, kPathPointDefined);
  EXPECT_NEAR(p125.x, p025.x, 1e-9);
  EXPECT_NEAR(p125.y, p025.y, 1e-9);
  EXPECT_NEAR(p025.y, -10.0, 1e-9);
  const PointD pm = at(-0.25, &s1);
  EXPECT_NEAR(pm.y, 10.0, 1e-9);  // -0.25 is 0.75
  // NaN cannot be wrapped into the range, so the result is undefined rather than a point.
  at(std::nan(""), &s1);
  EXPECT_EQ(s1, kPathPointUndefined);
  g.defined = 0;
  at(0.5, &s1);
  EXPECT_EQ(s1, kPathPointUndefined);

  PointD domain{};
  int32_t status = -1;
  // A null parameter turns the call into a query for the parameter range, returned in the point: x
  // is the low end and y the high end.
  row->PointAtNormalized(*sketch, loop, nullptr, &status, &domain);
  EXPECT_EQ(status, kPathPointDefined);
  EXPECT_EQ(domain.x, 0.0);
  EXPECT_EQ(domain.y, 1.0);
}

TEST_F(PathTest, PointAtNormalizedOnASegmentStaysInside) {
  GObj* segment = Path(ToIndex(Genus::Segment));
  const PathClass* row = PathClassOf(segment);
  struct Case {
    double u;
    int32_t status;
  };
  // Both ends belong to the segment. NaN counts as outside here, whereas a closed path reports it
  // as undefined.
  for (const Case& c : {Case{1.25, kPathPointOutside}, Case{-0.01, kPathPointOutside},
                        Case{std::nan(""), kPathPointOutside}, Case{0.0, kPathPointDefined},
                        Case{1.0, kPathPointDefined}}) {
    PointD p{-7, -7};
    int32_t status = -1;
    row->PointAtNormalized(*sketch, segment, &c.u, &status, &p);
    EXPECT_EQ(status, c.status) << c.u;
    if (c.status == kPathPointOutside) {
      // Outside the range the output point keeps what the caller had in it, so the status has to
      // be read first.
      EXPECT_EQ(p.x, -7) << c.u;
    }
  }
  double u = 0.5;
  PointD p{};
  int32_t status = -1;
  row->PointAtNormalized(*sketch, segment, &u, &status, &p);
  EXPECT_EQ(p.x, 50.0);
}

TEST_F(PathTest, ArcsChooseByTheirDomain) {
  GObj* arc = Path(ToIndex(Genus::Arc));
  GObj* sector = Path(ToIndex(Genus::ArcInterior));
  // One value for both arcs: the bounded one reports it as outside, while the closed one wraps it
  // to 0.25.
  const double u = 1.25;
  PointD p{};
  int32_t status = -1;
  PathClassOf(arc)->PointAtNormalized(*sketch, arc, &u, &status, &p);
  EXPECT_EQ(status, kPathPointOutside);
  PathClassOf(sector)->PointAtNormalized(*sketch, sector, &u, &status, &p);
  EXPECT_EQ(status, kPathPointDefined);
}

TEST_F(PathTest, ClampParameterReplacesOnlyParametersOutsideTheRange) {
  GObj* segment = Path(ToIndex(Genus::Segment));
  const PathClass* row = PathClassOf(segment);
  double low = -1, high = -1;
  double t = 0.3;
  // A parameter inside the range is left alone, but the range is still reported and no random
  // point is drawn.
  row->ClampParameter(*sketch, segment, &t, &low, &high);
  EXPECT_EQ(t, 0.3);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 1.0);
  EXPECT_EQ(g.randomCalls, 0);

  g.randomParameter = 0.625;
  // NaN fails every comparison, so a test for below low or above high would let it through. It has
  // to be replaced like the others.
  for (double outside : {1.5, -0.5, std::nan("")}) {
    t = outside;
    row->ClampParameter(*sketch, segment, &t, &low, &high);
    EXPECT_EQ(t, 0.625) << outside;
    // The replacement is asked for with a preference for the part of the path in the sketch's
    // visible rectangle.
    EXPECT_EQ(g.lastPreferVisible, 1);
    EXPECT_EQ(g.lastRect, &sketch->visibleRect);
  }
  g.randomCalls = 0;
  // Without a parameter there is nothing to replace, so no random point may be drawn.
  row->ClampParameter(*sketch, segment, nullptr, &low, &high);
  EXPECT_EQ(g.randomCalls, 0);
}

TEST_F(PathTest, PlacePointOnAStraightFromItsStoredParameter) {
  g.a = PointD{10, 20};
  g.b = PointD{30, 60};
  GObj* segment = Path(ToIndex(Genus::Segment));
  GObj* point = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, segment);
  SetDoubles(point, {0.25});
  PathClassOf(segment)->PlacePointOnPath(*sketch, segment, point);
  PointD at{};
  ASSERT_TRUE(ReadPointPosition(point, &at));
  // The stored 0.25 gives x = 10 + 0.25 * 20 = 15 and y = 20 + 0.25 * 40 = 30.
  EXPECT_EQ(at.x, 15.0);
  EXPECT_EQ(at.y, 30.0);
  EXPECT_EQ(point->defined, 1);

  // An undefined path makes its points undefined too, even one that was placed before.
  g.defined = 0;
  PathClassOf(segment)->PlacePointOnPath(*sketch, segment, point);
  EXPECT_EQ(point->defined, 0);

  // Without a stored parameter the point cannot be placed.
  g.defined = 1;
  GObj* bare = Make(ToIndex(ObjectClass::Point), ConstraintRow::PointOnPath, 10, segment);
  // Set by hand, so that the 0 checked below must come from the call.
  bare->defined = 1;
  PathClassOf(segment)->PlacePointOnPath(*sketch, segment, bare);
  EXPECT_EQ(bare->defined, 0);
}

TEST_F(PathTest, EncodeAndNormalizedParameter) {
  GObj* segment = Path(ToIndex(Genus::Segment));
  const PathClass* row = PathClassOf(segment);
  uint32_t stored[2] = {};
  // 0.4375 is exact in binary, so the stored value can be compared for equality.
  row->EncodeParameter(*sketch, segment, 0.4375, stored);
  EXPECT_EQ(LoadParameterDouble(stored), 0.4375);
  PointD nearest{};
  double u = -1;
  row->NormalizedParameterOf(*sketch, segment, PointD{40, 25}, &nearest, &u);
  // The fake projects (40, 25) onto the x axis and returns 40 / 100.
  EXPECT_EQ(u, 0.4);
  EXPECT_EQ(nearest.y, 0.0);
}

class PathAnchorTest : public PathTest {
 protected:
  ScreenPoint Anchor(GObj* path, int32_t index) {
    // Starts at (-1, -1), a position that no test here expects.
    ScreenPoint s{-1, -1};
    GetPathAnchorPoint(*sketch, path, index, &s);
    return s;
  }
};

TEST_F(PathAnchorTest, AnchorAtTheLabelParameterWhenVisible) {
  g.a = PointD{0, 0};
  g.b = PointD{120, 60};
  GObj* segment = Path(ToIndex(Genus::Segment));
  // A sixth of the way to (120, 60) is (20, 10), which lies in the view, so the random search is
  // not needed.
  const ScreenPoint s = Anchor(segment, 0);  // t = 1/6
  EXPECT_EQ(s.x, 20);
  EXPECT_EQ(s.y, 10);
  const ScreenPoint last = Anchor(segment, 4);  // t = 5/6
  EXPECT_EQ(last.x, 100);
  EXPECT_EQ(last.y, 50);
  EXPECT_EQ(g.randomCalls, 0);
}

TEST_F(PathAnchorTest, RandomVisiblePointWhenTheLabelPointIsOffScreen) {
  g.a = PointD{-1000, 50};
  g.b = PointD{-900, 50};
  // The first point is left of the view and the second is right of it, so the third attempt is the
  // one that counts.
  g.randomPoints = {PointD{-5, 5}, PointD{250, 5}, PointD{199.6, 99.4}};
  GObj* segment = Path(ToIndex(Genus::Segment));
  const ScreenPoint s = Anchor(segment, 2);
  EXPECT_EQ(g.randomCalls, 3);
  EXPECT_EQ(s.x, 200);  // rounded onto the right edge, which counts as inside
  EXPECT_EQ(s.y, 99);
}

TEST_F(PathAnchorTest, CentreOfTheViewWhenNothingIsVisible) {
  g.a = PointD{-1000, 50};
  g.b = PointD{-900, 50};
  g.randomPoints = {PointD{-400, -400}};
  GObj* segment = Path(ToIndex(Genus::Segment));
  const ScreenPoint s = Anchor(segment, 1);
  // After ten misses the search gives up and the centre of the visible rectangle is used.
  EXPECT_EQ(g.randomCalls, 10);
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(s.y, 50);
}

TEST_F(PathAnchorTest, CentreOfTheViewWhenTheLabelPointIsUndefined) {
  g.defined = 0;
  g.randomPoints = {PointD{50, 50}};  // visible, yet never taken
  GObj* segment = Path(ToIndex(Genus::Segment));
  // An undefined path goes straight to the centre. Had the random point been taken, x would be 50.
  const ScreenPoint s = Anchor(segment, 0);
  EXPECT_EQ(s.x, 100);
  EXPECT_EQ(s.y, 50);
}

TEST_F(PathAnchorTest, FarCoordinatesAreClampedBeforeTheTest) {
  sketch->visibleRect = ShortRect{29990, -30000, 30010, -29990};
  // Both ends coincide, so the label point is the same for any parameter. Its coordinates are
  // limited to 30000 and -30000, which lie in the narrow view set above; unclamped, they would
  // fall outside it.
  g.a = PointD{1e9, -1e9};
  g.b = PointD{1e9, -1e9};
  GObj* segment = Path(ToIndex(Genus::Segment));
  const ScreenPoint s = Anchor(segment, 0);
  EXPECT_EQ(s.x, 30000);
  EXPECT_EQ(s.y, -30000);
  EXPECT_EQ(g.randomCalls, 0);
  // Objects that are not paths anchor at the centre.
  sketch->visibleRect = ShortRect{0, 0, 200, 100};
  const ScreenPoint none = Anchor(Make(ToIndex(ObjectClass::Point), ConstraintRow::Free, 4), 0);
  EXPECT_EQ(none.x, 100);
  EXPECT_EQ(none.y, 50);
}

}  // namespace
}  // namespace vel
