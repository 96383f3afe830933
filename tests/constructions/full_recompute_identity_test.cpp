// A full recompute runs from its flattened order with every parent resolved
// in advance; it must leave every object exactly as the walk down the list,
// one GObj::Recompute after the other, does, to the last bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "construction_fixture.h"
#include "engine/sketch/recompute.h"
#include "engine/sketch/screen_geometry.h"

namespace vel {
namespace {

// An object's computed state: whether it is defined, and its whole class
// record (model geometry and screen copies). An undefined object keeps what
// it had before; only its flag counts.
struct ObjectImage {
  int32_t defined;
  std::vector<uint8_t> classData;
  bool operator==(const ObjectImage& other) const {
    return defined == other.defined && (defined == 0 || classData == other.classData);
  }
};

class FullRecomputeIdentityTest : public testing::ConstructionFixture {
 protected:
  // Groups of ten compass-and-straightedge objects, each hanging on the
  // previous group's midpoint, as the generated benchmark sketch makes them;
  // every fifth group starts from a free point of its own instead.
  void BuildGeneratedSketch(int32_t groups) {
    GObj* anchor = nullptr;
    for (int32_t i = 0; i < groups; ++i) {
      const double x = (i % 40) * 40.0 + 0.3 * i;
      const double y = ((i / 40) % 25) * 40.0 - 0.7 * i;
      GObj* a = anchor != nullptr && i % 5 != 2 ? anchor : Pt(x, y);
      GObj* b = Pt(x + 25.125, y + 10.0625);
      free.push_back(b);
      starts.push_back(a != anchor ? a : nullptr);
      GObj* segment = Build(ConstraintRow::Segment, {a, b});
      GObj* mid = Build(ConstraintRow::Midpoint, {segment});
      GObj* line = Build(ConstraintRow::Line, {a, b});
      GObj* perpendicular = Build(ConstraintRow::Perpendicular, {mid, line});
      Build(ConstraintRow::IntersectStraights, {perpendicular, line});
      GObj* circle = Build(ConstraintRow::CircleCenterPoint, {mid, b});
      Build(ConstraintRow::IntersectLineCircle1, {perpendicular, circle});
      Build(ConstraintRow::IntersectLineCircle2, {segment, circle});
      anchor = mid;
    }
  }

  // The same groups with both crossings of each line and circle next to
  // each other in the list (a full recompute evaluates such a pair at once):
  // a perpendicular, a segment that often reaches one crossing only, and a
  // ray, each with the crossings in either order.
  void BuildPairedSketch(int32_t groups) {
    GObj* anchor = nullptr;
    for (int32_t i = 0; i < groups; ++i) {
      const double x = (i % 40) * 40.0 + 0.3 * i;
      const double y = ((i / 40) % 25) * 40.0 - 0.7 * i;
      GObj* a = anchor != nullptr && i % 5 != 2 ? anchor : Pt(x, y);
      GObj* b = Pt(x + 25.125, y + 10.0625);
      free.push_back(b);
      starts.push_back(a != anchor ? a : nullptr);
      GObj* segment = Build(ConstraintRow::Segment, {a, b});
      GObj* mid = Build(ConstraintRow::Midpoint, {segment});
      GObj* line = Build(ConstraintRow::Line, {a, b});
      GObj* perpendicular = Build(ConstraintRow::Perpendicular, {mid, line});
      GObj* ray = Build(ConstraintRow::Ray, {b, mid});
      GObj* circle = Build(ConstraintRow::CircleCenterPoint, {mid, b});
      const bool swapped = i % 2 == 1;
      const ConstraintRow one =
          swapped ? ConstraintRow::IntersectLineCircle2 : ConstraintRow::IntersectLineCircle1;
      const ConstraintRow other =
          swapped ? ConstraintRow::IntersectLineCircle1 : ConstraintRow::IntersectLineCircle2;
      for (GObj* straight : {perpendicular, segment, ray}) {
        Build(one, {straight, circle});
        Build(other, {straight, circle});
      }
      anchor = mid;
    }
  }

  // Moves every free point; `variant` picks one of several placements.
  void PlaceFreePoints(int32_t variant) {
    for (size_t i = 0; i < free.size(); ++i) {
      GObj* p = free[i];
      const double k = static_cast<double>(i) + 1.0;
      double x = 13.0 * k / 7.0 + variant * 3.1;
      double y = 1000.0 / k - variant * 1.9;
      if (variant == 1 && starts[i] != nullptr) {
        // Onto its group's own first point: straights through one point,
        // and everything after them undefined.
        x = AsPoint(starts[i])->x;
        y = AsPoint(starts[i])->y;
      }
      Point::MoveTo(*sketch, p, 1, nullptr, false, x, y);
    }
  }

  std::vector<ObjectImage> Images() {
    EnsureScreenGeometry(*sketch);
    std::vector<ObjectImage> out;
    for (GObj* obj : ListOrder()) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(obj);
      out.push_back(
          {obj->defined, std::vector<uint8_t>(bytes + sizeof(GObj), bytes + obj->allocatedSize)});
    }
    return out;
  }

  // The list walk every other recompute takes, with screen copies at once.
  void WalkTheList() {
    for (GObj* at = sketch->At(sketch->firstObject); at != nullptr; at = sketch->At(at->next))
      GObj::Recompute(*sketch, at, nullptr, true);
  }

  std::vector<GObj*> free;
  // Per group: its own free first point, or null when it hangs on the last.
  std::vector<GObj*> starts;
};

TEST_F(FullRecomputeIdentityTest, MatchesTheListWalkBitForBit) {
  BuildGeneratedSketch(60);
  for (int32_t variant : {0, 1, 2}) {
    SCOPED_TRACE(variant);
    PlaceFreePoints(variant);
    WalkTheList();
    const std::vector<ObjectImage> walked = Images();
    // Something else first, so that nothing of the walk's results survives
    // into the comparison by accident.
    PlaceFreePoints(variant + 5);
    RecomputeAll(*sketch);
    PlaceFreePoints(variant);
    RecomputeAll(*sketch);
    const std::vector<ObjectImage> planned = Images();
    ASSERT_EQ(planned.size(), walked.size());
    int32_t undefined = 0;
    for (size_t i = 0; i < walked.size(); ++i) {
      EXPECT_TRUE(planned[i] == walked[i]) << "object " << i << " in list order";
      if (walked[i].defined == 0) ++undefined;
    }
    // The placement with coincident points really leaves objects undefined.
    if (variant == 1) {
      EXPECT_GT(undefined, 0);
    } else {
      EXPECT_EQ(undefined, 0);
    }
  }
}

TEST_F(FullRecomputeIdentityTest, PairedCrossingsMatchTheListWalkBitForBit) {
  BuildPairedSketch(40);
  for (int32_t variant : {0, 1, 2, 3}) {
    SCOPED_TRACE(variant);
    PlaceFreePoints(variant);
    WalkTheList();
    const std::vector<ObjectImage> walked = Images();
    PlaceFreePoints(variant + 5);
    RecomputeAll(*sketch);
    PlaceFreePoints(variant);
    RecomputeAll(*sketch);
    const std::vector<ObjectImage> planned = Images();
    ASSERT_EQ(planned.size(), walked.size());
    for (size_t i = 0; i < walked.size(); ++i)
      EXPECT_TRUE(planned[i] == walked[i]) << "object " << i << " in list order";
  }
}

// The geometry of the generated sketch, to the bit, as the evaluators have
// always computed it: a change that speeds evaluation up must not move a
// single result by one unit in the last place.
TEST_F(FullRecomputeIdentityTest, GeneratedSketchGeometryIsUnchanged) {
  BuildGeneratedSketch(60);
  PlaceFreePoints(1);
  RecomputeAll(*sketch);
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const ObjectImage& image : Images()) {
    auto mix = [&hash](const uint8_t* bytes, size_t n) {
      for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    mix(reinterpret_cast<const uint8_t*>(&image.defined), sizeof image.defined);
    if (image.defined != 0) mix(image.classData.data(), image.classData.size());
  }
  EXPECT_EQ(hash, 17224962468450518473ull);
}

}  // namespace
}  // namespace vel
