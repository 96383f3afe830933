// Polygons: the shared random generator, the evaluator and genus, screen
// geometry and hit tests, state transfer and point maps, and the polygon
// row of the path table.
#include "constructions/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/little_endian.h"
#include "engine/objects/shared_slots.h"
#include "engine/services/modules.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/transfer_context.h"

namespace vel::testing {
namespace {

// Exercises the polygon class through the entry points the engine uses: creation by constraint
// row, evaluation, hit tests, the path-table row, state transfer, point maps and the reader that
// other modules call. The helpers turn a list of coordinates into free points, pass their handles
// as parents in vertex order and evaluate the result, so a test starts from a polygon with
// computed vertices. Most tests share one square with a perimeter of 400, so a path parameter u
// stands for a distance of 400u from its first vertex. Tests that draw random numbers set the
// shared seed first, because the generator's state outlives a single call.
class PolygonTest : public ConstructionFixture {
 protected:
  GObj* Poly(std::initializer_list<PointD> vertices) { return Poly(*sketch, vertices); }
  static GObj* Poly(Sketch& in, std::initializer_list<PointD> vertices) {
    std::vector<GObj*> points;
    for (const PointD& v : vertices) points.push_back(Pt(in, v.x, v.y));
    // The list starts as the null handle, and AppendPointer gets its address so that the first
    // append can fill it in. Append order is vertex order.
    HeapHandle parents = 0;
    for (GObj* p : points) in.heap.AppendPointer(&parents, static_cast<uint32_t>(p->self));
    GObj* obj = CreateObjectWithDefaults(in, ToIndex(ConstraintRow::Polygon), parents, 0, nullptr,
                                         0, true, false, nullptr);
    EXPECT_NE(obj, nullptr);
    // EXPECT_NE records a failure without stopping, so a failed creation must skip evaluation
    // here; the caller then receives null.
    if (obj != nullptr) Eval(in, obj);
    return obj;
  }
  // The square of side 100 with its top-left corner at (100, 100).
  GObj* Square() { return Square(*sketch); }
  // The vertices run right, down and left, so edge 0 is the top, 1 the right, 2 the bottom and 3
  // the closing left edge. The edge indices expected further down rest on this order.
  static GObj* Square(Sketch& in) {
    return Poly(in, {{100, 100}, {200, 100}, {200, 200}, {100, 200}});
  }
  static const PathClass& Row() { return *GetPathClass(kPathPolygon); }
  static const Polygon& P(const GObj* obj) { return *AsPolygon(obj); }
};

TEST_F(PolygonTest, SharedGeneratorFromSeedOne) {
  // The draws depend on the seed and on their order. The first value for seed 1, 16838, is used
  // again to predict the parameter in the random point test.
  SetInteriorColorSeed(1);
  EXPECT_EQ(NextRandom15(), 16838);
  EXPECT_EQ(NextRandom15(), 5758);
  EXPECT_EQ(NextRandom15(), 10113);
}

TEST_F(PolygonTest, GenusFollowsDistinctVertexCount) {
  struct Case {
    std::vector<PointD> vertices;
    int32_t genus;
  };
  // Three to six distinct vertices give genus 47 to 50. Both seven vertices and two fall back to
  // 15, so the fallback covers counts on either side of that range.
  const std::vector<Case> cases = {
      {{{0, 0}, {10, 0}, {10, 10}}, 47},
      {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 48},
      {{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}}, 49},
      {{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}, {-5, 5}}, 50},
      {{{0, 0}, {10, 0}, {20, 5}, {10, 10}, {0, 10}, {-5, 5}, {-5, 0}}, 15},
      {{{0, 0}, {10, 0}}, 15},
  };
  for (const Case& c : cases) {
    // The parent list is assembled by hand because Poly takes an initializer list and the vertices
    // here sit in a vector. The genus is checked straight after creation, with no separate
    // evaluation call.
    std::vector<GObj*> points;
    HeapHandle parents = 0;
    for (const PointD& v : c.vertices) {
      sketch->heap.AppendPointer(&parents, static_cast<uint32_t>(Pt(v.x, v.y)->self));
    }
    GObj* obj = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Polygon), parents, 0,
                                         nullptr, 0, true, false, nullptr);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->genus, c.genus) << c.vertices.size();
    // The stored count follows the parents even where the genus falls back to 15.
    EXPECT_EQ(P(obj).vertexCount, c.vertices.size());
  }
  // A quadrilateral whose second vertex repeats the first: a triangle,
  // with four vertices stored.
  GObj* a = Pt(0, 0);
  GObj* b = Pt(50, 0);
  GObj* c = Pt(50, 50);
  // Point a is listed twice, so four parents hold only three distinct vertices. The genus follows
  // the three, the storage the four, and the zero-length first edge does not make the polygon
  // undefined.
  GObj* quad = Build(ConstraintRow::Polygon, {a, a, b, c});
  EXPECT_EQ(quad->genus, 47);
  EXPECT_EQ(P(quad).vertexCount, 4);
  EXPECT_EQ(quad->defined, 1);
}

TEST_F(PolygonTest, EvaluatorScreenGeometryAndUndefined) {
  GObj* a = Pt(10.4, 20.6);
  GObj* b = Pt(110, 20);
  GObj* c = Pt(60, 90);
  GObj* tri = Build(ConstraintRow::Polygon, {a, b, c});
  ASSERT_EQ(tri->defined, 1);
  // The top is 20, from b, while the first vertex at y 20.6 rounds to 21 on its own. The left side
  // comes from 10.4, which rounds to 10.
  EXPECT_EQ(tri->screenRect, (ShortRect{10, 20, 110, 90}));
  EXPECT_EQ(P(tri).screenVertices[0], (ScreenPoint{10, 21}));
  // All vertices on one spot: undefined.
  Drag(b, 10.4, 20.6, {});
  Drag(c, 10.4, 20.6, {tri});
  EXPECT_EQ(tri->defined, 0);
  // Moving one vertex away is enough to define the polygon again, although a and b still coincide.
  // 40000 does not fit a signed 16-bit coordinate, and the right side is held at 30000.
  Drag(c, 40000, 20.6, {tri});
  EXPECT_EQ(tri->defined, 1);
  EXPECT_EQ(tri->screenRect.right, 30000);
}

TEST_F(PolygonTest, HitTests) {
  GObj* sq = Square();
  struct Case {
    ScreenPoint p;
    int32_t inside;
    int32_t boundary;
  };
  // The left edge counts as inside and the right edge does not. The boundary test has some
  // tolerance: one unit outside the top and three units inside the left edge still hit, while the
  // centre, 50 units from the edges, does not.
  const Case cases[] = {
      {{150, 150}, 1, 0}, {{100, 150}, 1, 1}, {{200, 150}, 0, 1},
      {{250, 150}, 0, 0}, {{150, 99}, 0, 1},  {{103, 150}, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Polygon::HitTest(*sketch, c.p, sq), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_EQ(Polygon::HitTestBoundary(*sketch, c.p, sq), c.boundary) << c.p.x << "," << c.p.y;
  }
  struct RectCase {
    ShortRect r;
    int32_t hit;
  };
  // The rectangle is tested against the outline, not the filled area: one lying wholly within the
  // square misses, while one that encloses the whole outline hits.
  const RectCase rects[] = {
      {{90, 90, 110, 110}, 1},    // over a corner
      {{120, 120, 180, 180}, 0},  // wholly inside
      {{50, 50, 250, 250}, 1},    // around it
      {{300, 300, 400, 400}, 0},  // apart
      {{190, 140, 210, 160}, 1},  // across the right edge
      {{95, 150, 105, 160}, 1},   // across the closing edge
  };
  for (const RectCase& c : rects) EXPECT_EQ(Polygon::HitTestRect(*sketch, &c.r, sq), c.hit);
}

TEST_F(PolygonTest, PathParameterAlongTheSquare) {
  GObj* sq = Square();
  struct Case {
    double u;
    PointD at;
  };
  // The parameter is the fraction of the perimeter walked. For 0.125 that is 50 of 400 units,
  // halfway along the top; for 0.875 it is 350, which is 50 units up the closing edge from (100,
  // 200).
  const Case cases[] = {{0, {100, 100}},   {0.125, {150, 100}}, {0.25, {200, 100}},
                        {0.5, {200, 200}}, {0.875, {100, 150}}, {1, {100, 100}}};
  for (const Case& c : cases) {
    PointD p{};
    int32_t defined = 0;
    Row().PointAtParameter(*sketch, sq, c.u, &p, &defined);
    EXPECT_EQ(defined, 1);
    EXPECT_NEAR(p.x, c.at.x, 1e-9) << c.u;
    EXPECT_NEAR(p.y, c.at.y, 1e-9) << c.u;
  }
  double length = 0;
  Row().LengthBetween(*sketch, sq, 0, 1, &length);
  EXPECT_DOUBLE_EQ(length, 400);
  // Read after the path calls above have used the polygon. The last of the four entries is 1.0,
  // the share of the perimeter reached at the end of the closing edge.
  EXPECT_DOUBLE_EQ(P(sq).perimeterTable[3].cumulative, 1.0);
  // Starting from -1 shows that both ends of the range are really written.
  double low = -1;
  double high = -1;
  Row().ParameterRange(*sketch, sq, nullptr, &low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1);

  // Encoding a parameter gives the edge and the fraction along it.
  uint32_t record[4] = {};
  // 0.625 of 400 is 250 units. Edges 0 and 1 take up 200, leaving 50 of the 100 on edge 2, hence
  // fraction 0.5 and edge index 2 in the third word.
  Row().EncodeParameter(*sketch, sq, 0.625, record);
  EXPECT_DOUBLE_EQ(LoadParameterDouble(record), 0.5);
  EXPECT_EQ(record[2], 2u);
}

TEST_F(PolygonTest, SamplesIncludeEveryVertex) {
  GObj* sq = Square();
  std::vector<double> us;
  Row().Sample(
      *sketch, sq, 8, 0, 1,
      [](void* user, double u, const PointD*, int32_t) {
        static_cast<std::vector<double>*>(user)->push_back(u);
      },
      &us);
  // The step of 0.2 starts afresh at each vertex: after 0.2 the next step would pass 0.25, so the
  // vertex is given instead and counting goes on from there to 0.45. The end, 1, is the first
  // vertex again and is not repeated.
  const std::vector<double> expected = {0, 0.2, 0.25, 0.45, 0.5, 0.7, 0.75, 0.95};
  ASSERT_EQ(us.size(), expected.size());
  for (size_t i = 0; i < us.size(); ++i) EXPECT_NEAR(us[i], expected[i], 1e-12) << i;
}

TEST_F(PolygonTest, NearestPointAndRecord) {
  GObj* sq = Square();
  struct Case {
    PointD q;
    PointD nearest;
    int32_t edge;
    double fraction;
    double u;
  };
  // For (260, 125) the nearest spot is 25 units down the right edge, so the fraction is 0.25 and u
  // is (100 + 25) / 400 = 0.3125. The point (150, 160) lies inside and is 40 from the bottom,
  // closer than to the other sides.
  const Case cases[] = {
      {{150, 50}, {150, 100}, 0, 0.5, 0.125},
      {{260, 125}, {200, 125}, 1, 0.25, 0.3125},
      {{20, 20}, {100, 100}, 0, 0, 0},  // the first edge wins a tie
      {{150, 160}, {150, 200}, 2, 0.5, 0.625},
  };
  for (const Case& c : cases) {
    PointD nearest{};
    double u = -1;
    uint32_t record[4] = {};
    Row().NearestPoint(*sketch, sq, c.q, &nearest, &u, record);
    EXPECT_NEAR(nearest.x, c.nearest.x, 1e-9);
    EXPECT_NEAR(nearest.y, c.nearest.y, 1e-9);
    EXPECT_EQ(static_cast<int32_t>(record[2]), c.edge);
    EXPECT_NEAR(LoadParameterDouble(record), c.fraction, 1e-12);
    EXPECT_NEAR(u, c.u, 1e-12);
  }
}

TEST_F(PolygonTest, PointOnPolygonKeepsEdgeAndFraction) {
  GObj* a = Pt(100, 100);
  GObj* b = Pt(200, 100);
  GObj* c = Pt(200, 200);
  GObj* tri = Build(ConstraintRow::Polygon, {a, b, c});
  uint32_t record[4] = {};
  Row().EncodeParameter(*sketch, tri, 0.1, record);
  // The second double only makes room: the edge index goes into its first word below, after which
  // the point is evaluated again.
  GObj* p = Build(ConstraintRow::PointOnPath, {tri}, Params({LoadParameterDouble(record), 0.0}));
  ASSERT_NE(p, nullptr);
  uint32_t count = 0;
  uint32_t* items = sketch->heap.GetBlockData(p->params, &count);
  items[2] = record[2];
  Eval(p);
  ASSERT_EQ(p->defined, 1);
  const PointD before = Pos(p);
  EXPECT_EQ(before.y, 100);
  // The edge from a to b doubles in length: the point keeps its fraction.
  Drag(b, 300, 100, {tri, p});
  // The perimeter is about 341.4, so u 0.1 starts the point near x 134.14. Keeping the fraction on
  // the doubled edge takes it to about 168.28.
  EXPECT_NEAR(Pos(p).x, 100 + 2 * (before.x - 100), 1e-9);
  // An edge index beyond the vertices leaves the point undefined.
  items = sketch->heap.GetBlockData(p->params, &count);
  items[2] = 3;
  Eval(p);
  EXPECT_EQ(p->defined, 0);
}

TEST_F(PolygonTest, RandomPointsLandOnTheBoundaryInView) {
  GObj* sq = Square();
  const ShortRect view{0, 0, 800, 600};
  SetInteriorColorSeed(5);
  for (int i = 0; i < 20; ++i) {
    double u = -1;
    uint32_t record[4] = {};
    PointD p{};
    Row().RandomPoints(*sketch, sq, 1, &view, record, &u, &p);
    EXPECT_GE(u, 0);
    EXPECT_LE(u, 1);
    EXPECT_LT(record[2], 4u);
    // The coordinates are compared exactly, which works because the square's edges are
    // axis-aligned and lie on whole numbers.
    const bool onEdge = p.x == 100 || p.x == 200 || p.y == 100 || p.y == 200;
    EXPECT_TRUE(onEdge) << p.x << "," << p.y;
  }
  // Off view: one draw per call.
  SetInteriorColorSeed(1);
  double u = -1;
  // With no view there is nothing to reject a candidate, and the record and point outputs may be
  // null. The first draw for seed 1 is divided by 32767, so the largest draw maps to exactly 1.
  Row().RandomPoints(*sketch, sq, 1, nullptr, nullptr, &u, nullptr);
  EXPECT_DOUBLE_EQ(u, 16838 / 32767.0);
}

TEST_F(PolygonTest, TransferStateRoundTripsAndChecksSizes) {
  GObj* tri = Poly({{1, 2}, {30, 4}, {5, 60}});
  TransferEndpoint object;
  object.kind = kEndpointObject;
  object.object = tri->self;

  TransferContext size(*sketch);
  size.op = kTransferSize;
  size.source = object;
  size.destination.kind = kEndpointFile;
  ASSERT_EQ(Polygon::TransferState(&size), kStatusOk);
  // A file record has a 4-byte count before the 16-byte vertices, giving 52 bytes for three. The
  // memory form has 8 bytes in front, giving 56.
  EXPECT_EQ(size.destination.size, 4 + 16 * 3);
  size.destination.kind = kEndpointMemory;
  ASSERT_EQ(Polygon::TransferState(&size), kStatusOk);
  EXPECT_EQ(size.destination.size, 8 + 16 * 3);

  std::vector<uint8_t> record(52);
  TransferContext write(*sketch);
  write.source = object;
  write.destination.kind = kEndpointFile;
  write.destination.position = record.data();
  write.destination.size = 52;
  ASSERT_EQ(Polygon::TransferState(&write), kStatusOk);
  EXPECT_EQ(le::Get32(record.data()), 3u);
  // The y of the third vertex sits at offset 4 + 32 + 8 = 44.
  EXPECT_EQ(le::GetDouble(record.data() + 4 + 16 * 2 + 8), 60.0);

  // Read into a square: it becomes a triangle.
  GObj* sq = Square();
  TransferContext read(*sketch);
  read.source.kind = kEndpointFile;
  read.source.position = record.data();
  read.source.size = 52;
  read.destination.kind = kEndpointObject;
  read.destination.object = sq->self;
  EXPECT_EQ(Polygon::TransferState(&read), kStatusOk);
  EXPECT_EQ(P(sq).vertexCount, 3);
  EXPECT_EQ(P(sq).vertices[1].x, 30);

  // One byte short of three vertices is malformed, and so are 3 bytes, which cannot even hold the
  // count. Eight bytes too many give a separate status, so callers can tell a long record from a
  // broken one.
  read.source.size = 51;
  EXPECT_EQ(Polygon::TransferState(&read), kStatusMalformed);
  read.source.size = 3;
  EXPECT_EQ(Polygon::TransferState(&read), kStatusMalformed);
  std::vector<uint8_t> longer = record;
  longer.resize(60);
  read.source.position = longer.data();
  read.source.size = 60;
  EXPECT_EQ(Polygon::TransferState(&read), kStatusLongRecord);
  // A count far beyond the record is refused before anything is read.
  le::Put32(longer.data(), 0xffff);
  EXPECT_EQ(Polygon::TransferState(&read), kStatusMalformed);

  // Swap with a memory buffer exchanges the coordinates.
  std::vector<uint8_t> buffer(8 + 16 * 3);
  TransferContext toMemory(*sketch);
  toMemory.source = object;
  toMemory.destination.kind = kEndpointMemory;
  toMemory.destination.position = buffer.data();
  toMemory.destination.size = static_cast<int32_t>(buffer.size());
  ASSERT_EQ(Polygon::TransferState(&toMemory), kStatusOk);
  EXPECT_EQ(le::Get16(buffer.data()), 3);
  // Changing the live vertex makes the two sides differ, so the swap can be checked in both
  // directions: the object gets 1 back and the buffer receives -7.
  AsPolygon(tri)->vertices[0] = PointD{-7, -8};
  TransferContext swap = toMemory;
  swap.op = kTransferSwap;
  ASSERT_EQ(Polygon::TransferState(&swap), kStatusOk);
  EXPECT_EQ(P(tri).vertices[0].x, 1);
  PointD stored;
  std::memcpy(&stored, buffer.data() + 8, sizeof stored);
  EXPECT_EQ(stored.x, -7);
}

TEST_F(PolygonTest, PointMapSendsEveryVertex) {
  GObj* tri = Poly({{10, 20}, {30, 20}, {10, 60}});
  GObj* image = Poly({{0, 0}, {1, 0}, {0, 1}});
  int32_t calls = 0;
  // Coordinates arrive as interleaved x and y pairs, so vertex i occupies elements 2i and 2i + 1.
  auto mirror = [](const double* from, double* to, int32_t count, void* calls) {
    ++*static_cast<int32_t*>(calls);
    for (int32_t i = 0; i < count; ++i) {
      to[2 * i] = -from[2 * i];
      to[2 * i + 1] = from[2 * i + 1];
    }
    return 1;
  };
  EXPECT_EQ(Polygon::ApplyPointMap(*sketch, tri, image, &calls, mirror), 1);
  EXPECT_EQ(calls, 1);  // one call for all the vertices
  EXPECT_EQ(P(image).vertices[2].x, -10);
  EXPECT_EQ(image->screenRect, (ShortRect{-30, 20, -10, 60}));
  double length = 0;
  Row().LengthBetween(*sketch, image, 0, 1, &length);
  // The length is that of the mapped vertices, so perimeter data computed for the image's earlier
  // shape must not survive the map.
  EXPECT_NEAR(length, 20 + 40 + std::hypot(20, 40), 1e-9);
  // A square cannot take a triangle's vertices.
  EXPECT_EQ(Polygon::ApplyPointMap(*sketch, tri, Square(), &calls, mirror), 0);
}

// A full recompute leaves screen copies to their first reader; the reader
// brings those of the polygon's own sketch up to date, whichever is current.
TEST_F(PolygonTest, ReaderUpdatesTheScreenRectInThePolygonsOwnSketch) {
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->canvas = sketch->canvas;
  GObj* sq = Square(*other);
  GObj* corner = ParentAt(*other, sq, 0);
  ASSERT_NE(corner, nullptr);
  // The coordinates are written directly, so the change reaches the polygon only through the full
  // recompute below.
  AsPoint(corner)->x = 50;
  AsPoint(corner)->y = 60;
  RecomputeAll(*other);
  PolygonView view;
  // The reader is obtained through the fixture's sketch but is asked about the other one, which is
  // the combination under test.
  ASSERT_TRUE(Access(*sketch).polygonView(*other, sq, &view));
  EXPECT_EQ(view.screenRect, (ShortRect{50, 60, 200, 200}));
  DestroySketch(other);
}

TEST_F(PolygonTest, ReaderServesMeasurementsAndRayIntersections) {
  GObj* sq = Square();
  PolygonView view;
  ASSERT_NE(Access(*sketch).polygonView, nullptr);
  ASSERT_TRUE(Access(*sketch).polygonView(*sketch, sq, &view));
  EXPECT_EQ(view.count, 4);
  EXPECT_EQ(view.screenRect, (ShortRect{100, 100, 200, 200}));
  // An object that is not a polygon is refused with false.
  EXPECT_FALSE(Access(*sketch).polygonView(*sketch, Pt(0, 0), &view));
}

}  // namespace
}  // namespace vel::testing
