// Polygon boundaries among the paths of the general intersection, polygon
// genera after redefinition, and the polygon and arc rows of the trace
// kinds: samples, family hit tests and family drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "construction_fixture.h"
#include "constructions/arc.h"
#include "constructions/path_samplers.h"
#include "constructions/polygon.h"
#include "constructions/trace_kind.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/geometry/general_intersection.h"
#include "engine/services/draw_services.h"
#include "fakes/recording_draw_context.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

class PolygonFamilyTest : public ConstructionFixture {
 protected:
  GObj* Square(std::vector<GObj*>* corners = nullptr) {
    std::vector<GObj*> c = {Pt(100, 100), Pt(200, 100), Pt(200, 200), Pt(100, 200)};
    if (corners != nullptr) *corners = c;
    return Build(ConstraintRow::Polygon, {c[0], c[1], c[2], c[3]});
  }
  GObj* Crossing(GObj* first, GObj* second, uint32_t k) {
    HeapHandle h = 0;
    EXPECT_EQ(sketch->heap.AllocCounted(1, &h, 1), 1);
    uint32_t count = 0;
    sketch->heap.GetBlockData(h, &count)[0] = k;
    return Build(ConstraintRow::IntersectGeneral, {first, second}, h);
  }
  static void ExpectAt(const GObj* p, double x, double y) {
    ASSERT_EQ(p->defined, 1);
    EXPECT_NEAR(Pos(p).x, x, 1e-9);
    EXPECT_NEAR(Pos(p).y, y, 1e-9);
  }
};

TEST_F(PolygonFamilyTest, BoundariesCrossStraightsCirclesAndArcs) {
  std::vector<GObj*> corners;
  GObj* square = Square(&corners);
  GObj* segment = Build(ConstraintRow::Segment, {Pt(50, 150), Pt(250, 150)});
  GObj* first = square;
  GObj* second = segment;
  ASSERT_TRUE(OrderGeneralIntersectionPair(*sketch, &first, &second));
  EXPECT_EQ(first, segment);  // the path that crosses segments goes first
  EXPECT_EQ(second, square);
  // Along the open segment: left edge first.
  EXPECT_EQ(CountGeneralIntersections(*sketch, segment, square), 2);
  ExpectAt(Crossing(segment, square, 0), 100, 150);
  ExpectAt(Crossing(segment, square, 1), 200, 150);
  // A circle is closed: along the boundary, the right edge (u 0.25..0.5)
  // before the bottom one.
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(200, 200), Pt(250, 200)});
  EXPECT_EQ(CountGeneralIntersections(*sketch, circle, square), 2);
  ExpectAt(Crossing(circle, square, 0), 200, 150);
  ExpectAt(Crossing(circle, square, 1), 150, 200);
  // An arc crosses only within its range: the upper quarter about the
  // bottom-right corner reaches the right edge.
  GObj* arc = Build(ConstraintRow::ArcCenterPoints, {Pt(200, 200), Pt(250, 200), Pt(200, 150)});
  EXPECT_EQ(CountGeneralIntersections(*sketch, arc, square), 1);
  ExpectAt(Crossing(arc, square, 0), 200, 150);
  // Two boundaries, or a boundary and nothing it can sample against, are
  // not a pair.
  GObj* other = Build(ConstraintRow::Polygon, {Pt(150, 150), Pt(250, 150), Pt(250, 250)});
  GObj* a = square;
  GObj* b = other;
  EXPECT_FALSE(OrderGeneralIntersectionPair(*sketch, &a, &b));

  // The crossing follows the square's corner.
  GObj* p = Crossing(segment, square, 1);
  Drag(corners[1], 240, 100, {square, p});
  Drag(corners[2], 240, 200, {square, p});
  ExpectAt(p, 240, 150);
}

TEST_F(PolygonFamilyTest, TheSamplerWrapsParametersIntoTheBoundary) {
  GObj* square = Square();
  const PathSamplingInfo* ops = SamplingInfoOf(square);
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->intersectSegment, nullptr);
  PointD p{};
  PointD t{};
  ASSERT_EQ(ops->pointAndTangent(*sketch, square, 1.125, &p, &t), 1);
  EXPECT_NEAR(p.x, 150, 1e-9);
  EXPECT_NEAR(p.y, 100, 1e-9);
  EXPECT_NEAR(t.x, 400, 1e-9);  // d point / du along the first edge
  EXPECT_NEAR(ops->mapParameter(*sketch, square, 2, 0.5), 0.625, 1e-12);
  std::vector<int32_t> edges;
  ops->sampleAsSegments(
      *sketch, &edges,
      [](void* context, int32_t n, const LineGeometry&) {
        static_cast<std::vector<int32_t>*>(context)->push_back(n);
      },
      square);
  EXPECT_EQ(edges, (std::vector<int32_t>{0, 1, 2, 3}));
  square->defined = 0;
  EXPECT_EQ(ops->pointAndTangent(*sketch, square, 0.5, &p, &t), 0);
}

TEST_F(PolygonFamilyTest, RedefinitionBringsTheGeneraUpToDate) {
  std::vector<GObj*> c;
  GObj* square = Square(&c);
  GObj* image = Build(ConstraintRow::TranslateByVector, {square, Pt(0, 0), Pt(10, 0)});
  ASSERT_EQ(square->genus, 48);
  ASSERT_EQ(image->genus, 48);
  ASSERT_NE(Hooks(*sketch).onParentsRedefined, nullptr);
  // A merge of the last corner into the first: the square's parent list
  // names the first corner twice.
  uint32_t count = 0;
  sketch->heap.GetBlockData(square->parents, &count)[3] = static_cast<uint32_t>(c[0]->self);
  Hooks(*sketch).onParentsRedefined(*sketch, c[0]);
  EXPECT_EQ(GenusOf(square), Genus::Triangle);
  EXPECT_EQ(GenusOf(image), Genus::Triangle);
  // And back, told through the polygon itself.
  sketch->heap.GetBlockData(square->parents, &count)[3] = static_cast<uint32_t>(c[3]->self);
  Hooks(*sketch).onParentsRedefined(*sketch, square);
  EXPECT_EQ(GenusOf(square), Genus::Quadrilateral);
  EXPECT_EQ(GenusOf(image), Genus::Quadrilateral);
}

// A family of samples in one buffer, visited in order (and, closed, the
// first once more).
struct Family {
  std::vector<uint8_t> buffer;
  int32_t stride = 0;
  int32_t count = 0;
  bool closed = false;
  TraceScratch scratch;
  static void Iterate(void* data, TraceSampleVisit visit, void* state) {
    auto* f = static_cast<Family*>(data);
    for (int32_t i = 0; i < f->count; ++i) {
      if (!visit(state, f->buffer.data() + i * f->stride)) return;
    }
    if (f->closed && f->count > 0) visit(state, f->buffer.data());
  }
  TraceFamily View(GObj* owner, int32_t colour = 0) {
    return TraceFamily{owner, &scratch, &Family::Iterate, this, colour};
  }
};

// Writes the traced object into a family for each placement.
template <typename Place>
Family Record(GObj* traced, int32_t kind, int32_t count, Place place, int32_t colourBytes = 0) {
  const TraceKind* row = GetTraceKind(kind);
  Family f;
  f.stride = row->sampleSize(traced, kTraceForLocus) + colourBytes;
  f.count = count;
  f.buffer.assign(static_cast<size_t>(f.stride * count), 0xcd);
  TraceSampleWriter write = row->beginWriting(traced, kTraceForLocus, &f.scratch, count);
  for (int32_t i = 0; i < count; ++i) {
    place(i);
    uint8_t* next = write(traced, f.buffer.data() + i * f.stride, &f.scratch);
    EXPECT_EQ(next, f.buffer.data() + i * f.stride + f.stride - colourBytes);
  }
  return f;
}

TEST_F(PolygonFamilyTest, PolygonSamplesHitTestAndScaleForOutput) {
  std::vector<GObj*> c;
  GObj* square = Square(&c);
  const TraceKind* row = GetTraceKind(kTraceKindPolygon);
  EXPECT_EQ(row->sampleSize(square, kTraceForLocus), 4 + 4 * 4);
  EXPECT_EQ(row->weight, 4);
  Family f = Record(square, kTraceKindPolygon, 3, [&](int32_t i) {
    if (i == 1) {
      square->defined = 0;
      return;
    }
    square->defined = 1;
    for (GObj* p : c) AsPoint(p)->x += 300 * (i == 2);
    Eval(square);
  });
  EXPECT_EQ(f.scratch.count, 4);
  int32_t defined[3] = {};
  for (int i = 0; i < 3; ++i) std::memcpy(&defined[i], f.buffer.data() + i * f.stride, 4);
  EXPECT_EQ(defined[0], 1);
  EXPECT_EQ(defined[1], 0);
  EXPECT_EQ(defined[2], 1);
  ScreenPoint v2{};
  std::memcpy(&v2, f.buffer.data() + 2 * f.stride + 4 + 8, sizeof v2);
  EXPECT_EQ(v2, (ScreenPoint{500, 200}));

  GObj* owner = Pt(0, 0);
  const TraceFamily family = f.View(owner);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{150, 150}), 1);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{450, 150}), 1);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{300, 150}), 0);

  // Output drawing maps every member once (the closed walk visits the
  // first twice) for the drawing layer's painter, then puts them back.
  struct Output : DrawServices {
    OutputTransform CurrentOutputTransform() override { return OutputTransform{2.0, 10, 0, 1}; }
  } output;
  fakes::ScopedService<DrawServices> scoped(&output);
  static std::vector<ScreenPoint> drawn;
  static ShortRect ownerRect;
  drawn.clear();
  MutableTraceKind(kTraceKindPolygon)->drawFamily = [](DrawContext*, const TraceFamily& fam) {
    ownerRect = fam.owner->screenRect;
    fam.iterate(
        fam.iteratorData,
        [](void*, uint8_t* sample) {
          ScreenPoint p{};
          std::memcpy(&p, sample + 4, sizeof p);
          drawn.push_back(p);
          return true;
        },
        nullptr);
  };
  f.closed = true;
  owner->screenRect = ShortRect{0, 0, 100, 50};
  const std::vector<uint8_t> before = f.buffer;
  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);
  dc.sketch = sketch;
  row->drawFamilyScaled(&dc, f.View(owner), nullptr);
  EXPECT_EQ(ownerRect, (ShortRect{20, 0, 220, 100}));
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0], (ScreenPoint{220, 200}));
  EXPECT_EQ(drawn[0], drawn[3]);
  EXPECT_EQ(drawn[2], (ScreenPoint{820, 200}));
  EXPECT_EQ(f.buffer, before);
  EXPECT_EQ(owner->screenRect, (ShortRect{0, 0, 100, 50}));
}

class ArcFamilyTest : public PolygonFamilyTest {
 protected:
  // The quarter arc about (100, 100) from the top to the right, of radius r.
  GObj* Quarter(GObj* centre, GObj** rim, GObj** top) {
    *rim = Pt(150, 100);
    *top = Pt(100, 50);
    return Build(ConstraintRow::ArcCenterPoints, {centre, *rim, *top});
  }
};

struct DrawnArc {
  double cx;
  double radius;
  int32_t defined;
  uint32_t colour;
  float opacity;
};
std::vector<DrawnArc>& DrawnArcs() {
  static std::vector<DrawnArc> arcs;
  return arcs;
}
void RecordArcDraw(DrawContext*, GObj* obj) {
  const Arc* a = AsArc(obj);
  DrawnArcs().push_back(DrawnArc{a->cx, a->radius, obj->defined, obj->color, obj->opacity});
}

TEST_F(ArcFamilyTest, MembersAreWrittenDrawnInTheOwnersLookAndHit) {
  GObj* centre = Pt(100, 100);
  GObj* rim = nullptr;
  GObj* top = nullptr;
  GObj* arc = Quarter(centre, &rim, &top);
  const TraceKind* row = GetTraceKind(kTraceKindArc);
  EXPECT_EQ(row->sampleSize(arc, kTraceForLocus), 112);
  EXPECT_EQ(row->weight, 8);
  EXPECT_EQ(row->reducedWeightGenus, 25);
  // Three members: moved right by 0, 200 and (undefined) 400.
  Family f = Record(
      arc, kTraceKindArc, 3,
      [&](int32_t i) {
        Drag(centre, 100 + 200 * i, 100, {});
        Drag(rim, 150 + 200 * i, 100, {});
        Drag(top, 100 + 200 * i, i == 2 ? 100 : 50, {arc});
      },
      4);
  EXPECT_EQ(f.scratch.traced, arc->self);
  EXPECT_EQ(f.scratch.genus, arc->genus);
  for (int32_t i = 0; i < 3; ++i) {
    const uint32_t colour = 0x102030u + static_cast<uint32_t>(i);
    std::memcpy(f.buffer.data() + i * f.stride + 112, &colour, 4);
  }
  int32_t present[3] = {};
  for (int i = 0; i < 3; ++i) std::memcpy(&present[i], f.buffer.data() + i * f.stride + 12, 4);
  EXPECT_EQ(present[0], 1);
  EXPECT_EQ(present[1], 1);
  EXPECT_EQ(present[2], 0);

  // Back to the first place; the family is drawn through the class slot.
  Drag(centre, 100, 100, {});
  Drag(rim, 150, 100, {});
  Drag(top, 100, 50, {arc});
  MutableClass(ObjectClass::Arc)->Draw = &RecordArcDraw;
  GObj* owner = Pt(0, 0);
  owner->opacity = 0.5f;
  owner->color = 0xff;
  arc->color = 0x7777;
  DrawnArcs().clear();
  const ShortRect rectBefore = arc->screenRect;
  std::vector<std::string> log;
  fakes::RecordingDrawContext dc(&log);
  dc.sketch = sketch;
  row->drawFamily(&dc, f.View(owner, 1));
  ASSERT_EQ(DrawnArcs().size(), 2u);
  EXPECT_DOUBLE_EQ(DrawnArcs()[0].cx, 100);
  EXPECT_DOUBLE_EQ(DrawnArcs()[1].cx, 300);
  EXPECT_EQ(DrawnArcs()[1].colour, 0x102031u);
  EXPECT_FLOAT_EQ(DrawnArcs()[1].opacity, 0.5f);
  // The traced arc is itself again.
  EXPECT_DOUBLE_EQ(AsArc(arc)->cx, 100);
  EXPECT_EQ(arc->color, 0x7777u);
  EXPECT_EQ(arc->screenRect, rectBefore);
  EXPECT_EQ(arc->defined, 1);

  // Hit: near the second member's curve, not inside it; a sector of the
  // same family is hit inside.
  const TraceFamily family = f.View(owner, 1);
  const int16_t d = static_cast<int16_t>(std::lround(50 / std::sqrt(2.0)));
  EXPECT_EQ(
      row->hitTestFamily(*sketch, family,
                         ScreenPoint{static_cast<int16_t>(300 + d), static_cast<int16_t>(100 - d)}),
      1);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{310, 90}), 0);
  // Outside the range.
  EXPECT_EQ(
      row->hitTestFamily(*sketch, family,
                         ScreenPoint{static_cast<int16_t>(300 - d), static_cast<int16_t>(100 + d)}),
      0);
  f.scratch.genus = ToIndex(Genus::Sector);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{310, 90}), 1);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{300, 100}), 1);  // its centre
  f.scratch.genus = ToIndex(Genus::ArcSegment);
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{310, 90}), 0);  // behind the chord
  EXPECT_EQ(row->hitTestFamily(*sketch, family, ScreenPoint{335, 65}), 1);
}

}  // namespace
}  // namespace vel::testing
