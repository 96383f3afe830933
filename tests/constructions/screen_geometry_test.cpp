// Screen copies left to their first reader by a full recompute: every
// reader finds exactly what an immediate update would have written, and the
// dirty rectangle still covers what moved.
#include "engine/sketch/screen_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/object_class.h"
#include "engine/geometry/hit_test.h"
#include "engine/services/modules.h"
#include "engine/sketch/dirty_rect.h"
#include "engine/sketch/recompute.h"

namespace vel {
namespace {

// Everything of an object a recompute writes: the header's state and
// rectangles and the whole class record (screen copies included).
struct ScreenImage {
  int32_t defined;
  ShortRect screenRect;
  ShortRect extentRect;
  std::vector<uint8_t> classData;
  bool operator==(const ScreenImage&) const = default;
};

class ScreenGeometryTest : public testing::ConstructionFixture {
 protected:
  // A construction of every class that refreshes its screen copies later,
  // with a line and a ray that run off the screen.
  void BuildScene() {
    a = Pt(10.25, 20.5);
    b = Pt(310.75, 140.5);
    c = Pt(120, 400.49);
    objects = {a, b, c};
    for (ConstraintRow row : {ConstraintRow::Segment, ConstraintRow::Line, ConstraintRow::Ray}) {
      objects.push_back(Build(row, {a, b}));
    }
    segment = objects[3];
    objects.push_back(Build(ConstraintRow::Midpoint, {segment}));
    objects.push_back(Build(ConstraintRow::Perpendicular, {c, segment}));
    objects.push_back(Build(ConstraintRow::IntersectStraights, {objects.back(), segment}));
    circle = Build(ConstraintRow::CircleCenterPoint, {a, c});
    objects.push_back(circle);
    objects.push_back(Build(ConstraintRow::IntersectLineCircle1, {objects[4], circle}));
    objects.push_back(Build(ConstraintRow::IntersectLineCircle2, {objects[4], circle}));
    objects.push_back(Build(ConstraintRow::CircleInterior, {circle}));
    for (GObj* obj : objects) ASSERT_TRUE(obj->defined);
  }

  std::vector<ScreenImage> Images() {
    std::vector<ScreenImage> out;
    for (GObj* obj : objects) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(obj);
      out.push_back({obj->defined, obj->screenRect, obj->extentRect,
                     std::vector<uint8_t>(bytes + sizeof(GObj), bytes + obj->allocatedSize)});
    }
    return out;
  }

  // What the sketch would hold with every screen copy written at once.
  std::vector<ScreenImage> ImmediateImages() {
    for (GObj* obj : objects) Eval(obj);
    return Images();
  }

  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* c = nullptr;
  GObj* segment = nullptr;
  GObj* circle = nullptr;
  std::vector<GObj*> objects;
};

TEST_F(ScreenGeometryTest, ReadersFindWhatAnImmediateUpdateWrites) {
  BuildScene();
  const std::vector<ScreenImage> before = Images();
  for (auto [x, y] : {std::pair{-50.5, 70.25}, std::pair{2000.5, -900.0}, std::pair{33.0, 44.0}}) {
    Point::MoveTo(*sketch, a, 1, nullptr, false, x, y);
    const std::vector<ScreenImage> expected = ImmediateImages();
    Point::MoveTo(*sketch, a, 1, nullptr, false, 10.25, 20.5);
    ImmediateImages();
    ASSERT_EQ(Images(), before);

    Point::MoveTo(*sketch, a, 1, nullptr, false, x, y);
    RecomputeAll(*sketch);
    EXPECT_TRUE(sketch->awaitingScreenGeometry);
    // The segment's screen copies still show where it was ...
    EXPECT_EQ(segment->screenRect, before[3].screenRect);
    // ... until a reader asks; then everything is as if written at once.
    ShortRect bounds;
    AddScreenBounds(*sketch, segment, &bounds);
    EXPECT_FALSE(sketch->awaitingScreenGeometry);
    EXPECT_EQ(Images(), expected) << x << ", " << y;

    Point::MoveTo(*sketch, a, 1, nullptr, false, 10.25, 20.5);
    ImmediateImages();
  }
}

TEST_F(ScreenGeometryTest, EveryKindOfReaderBringsTheCopiesUpToDate) {
  BuildScene();
  const std::vector<ScreenImage> before = Images();
  auto reread = [&](auto read) {
    Point::MoveTo(*sketch, a, 1, nullptr, false, 200, 300);
    RecomputeAll(*sketch);
    read();
    EXPECT_FALSE(sketch->awaitingScreenGeometry);
    const std::vector<ScreenImage> lazily = Images();
    EXPECT_NE(lazily, before);
    EXPECT_EQ(lazily, ImmediateImages());
    Point::MoveTo(*sketch, a, 1, nullptr, false, 10.25, 20.5);
    ImmediateImages();
  };
  reread([&] { EnsureScreenGeometry(*sketch); });
  reread([&] { HitTestObjectAt(*sketch, ScreenPoint{0, 0}, segment); });
  reread([&] { GetClass(ObjectClass::Straight)->HitTest(*sketch, ScreenPoint{0, 0}, segment); });
  reread([&] { GetClass(ObjectClass::Circle)->HitTestRect(*sketch, &sketch->canvas, circle); });
  reread([&] { InvalidateObject(*sketch, b); });
}

// Two sketches: the objects of one are hit-tested against its own screen
// copies, brought up to date in that sketch, while the other sketch holds
// other objects at the same handles.
TEST_F(ScreenGeometryTest, ObjectsOfASketchBesideAnotherAreHitWhereTheyNowAre) {
  BuildScene();
  Point::MoveTo(*sketch, a, 1, nullptr, false, 200, 300);
  RecomputeAll(*sketch);
  ASSERT_TRUE(sketch->awaitingScreenGeometry);
  // On the moved segment (200, 300)-(310.75, 140.5), far from where it was.
  const ScreenPoint onSegment{255, 220};
  const ShortRect aroundIt{250, 215, 260, 225};

  Sketch* shown = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(shown, nullptr);
  shown->canvas = sketch->canvas;
  for (size_t i = 0; i < objects.size(); ++i) Pt(*shown, 700.0 + static_cast<double>(i), 500.0);
  ASSERT_NE(shown->At(segment->self), nullptr);
  ASSERT_NE(shown->At(segment->self), segment);

  const GObjClass* straight = GetClass(ObjectClass::Straight);
  EXPECT_EQ(straight->HitTest(*sketch, onSegment, segment), 1);
  EXPECT_EQ(straight->HitTestRect(*sketch, &aroundIt, segment), 1);
  EXPECT_FALSE(sketch->awaitingScreenGeometry);
  EXPECT_EQ(straight->HitTest(*sketch, ScreenPoint{160, 80}, segment), 0);  // where it was
  // The other sketch's objects stayed where they were.
  EXPECT_EQ(shown->At(segment->self)->screenRect.left, 700 + 3);

  DestroySketch(shown);
}

TEST_F(ScreenGeometryTest, AnObjectLeftUndefinedKeepsItsLastScreenCopies) {
  GObj* p = Pt(0, 100);
  GObj* q = Pt(300, 100);
  GObj* o = Pt(150, 120);
  GObj* r = Pt(150, 180);
  GObj* line = Build(ConstraintRow::Line, {p, q});
  GObj* round = Build(ConstraintRow::CircleCenterPoint, {o, r});
  GObj* meet = Build(ConstraintRow::IntersectLineCircle1, {line, round});
  ASSERT_TRUE(meet->defined);
  const ShortRect last = meet->screenRect;
  // The circle moves off the line: the crossing is gone.
  Point::MoveTo(*sketch, o, 1, nullptr, false, 150, 400);
  Point::MoveTo(*sketch, r, 1, nullptr, false, 150, 410);
  RecomputeAll(*sketch);
  EnsureScreenGeometry(*sketch);
  EXPECT_FALSE(meet->defined);
  EXPECT_EQ(meet->screenRect, last);
  EXPECT_EQ(round->screenRect, (ShortRect{140, 390, 160, 410}));
}

TEST_F(ScreenGeometryTest, ADragAfterAFullRecomputeRepaintsOldAndNewBounds) {
  BuildScene();
  const ShortRect oldSegment = segment->screenRect;
  RecomputeAll(*sketch);  // copies now wait for a reader
  sketch->dirty = ShortRect::Empty();
  // A drag frame: the grabbed point moves, its dependents recompute with
  // their old and new bounds gathered.
  Point::MoveTo(*sketch, b, 1, nullptr, false, 500, 20);
  MarkedObject order[] = {{segment, 1}, {nullptr, 0}};
  RecomputeMarkedObjects(*sketch, order);
  ShortRect covered = oldSegment;
  UnionRect(&covered, segment->screenRect);
  EXPECT_NE(segment->screenRect, oldSegment);
  ShortRect both = sketch->dirty;
  UnionRect(&both, covered);
  EXPECT_EQ(both, sketch->dirty);
}

TEST_F(ScreenGeometryTest, AFullRecomputeDirtiesTheWholeCanvas) {
  BuildScene();
  sketch->dirty = ShortRect::Empty();
  RecomputeAll(*sketch);
  EXPECT_EQ(sketch->dirty, kFullCanvas);
}

}  // namespace
}  // namespace vel
