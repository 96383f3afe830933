// Coordinate systems: the evaluator, grid spacing, the grid hit test,
// snapping to the grid, and the class data in documents.
#include "constructions/coord_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "construction_fixture.h"
#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "engine/base/little_endian.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/engine_context.h"
#include "engine/sketch/transfer_context.h"
#include "test_numbers.h"

namespace vel::testing {
namespace {

class CoordSystemTest : public ConstructionFixture {
 protected:
  void TearDown() override {
    SetGridMetrics(GridMetrics{});
    ConstructionFixture::TearDown();
  }
  static CoordSystem& C(GObj* obj) { return *AsCoordSystem(obj); }
  // Unit points keep a distance from their origin when moved; their stored
  // unit can still be anything.
  void SetUnit(GObj* unitPoint, double value) {
    uint32_t count = 0;
    StoreParameterDouble(sketch->heap.GetBlockData(unitPoint->params, &count), value);
    GObj::RecomputeDependents(*sketch, unitPoint);
  }
  static ScreenPoint S(double x, double y) {
    return ScreenPoint{static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y))};
  }
};

TEST_F(CoordSystemTest, EvaluatorTakesOriginAndUnitsFromTheAxes) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 200, 300, 40, 40, kGridRectangular);
  ASSERT_EQ(s.system->defined, 1);
  EXPECT_DOUBLE_EQ(C(s.system).origin.x, 200);
  EXPECT_DOUBLE_EQ(C(s.system).origin.y, 300);
  EXPECT_DOUBLE_EQ(C(s.system).unitX, 40);
  EXPECT_DOUBLE_EQ(C(s.system).unitY, 40);
  EXPECT_EQ(s.system->screenRect.left, -20000);
  EXPECT_EQ(s.system->screenRect.bottom, 20000);
  EXPECT_TRUE(s.system->extentRect.IsEmpty());

  // A rectangular grid follows its own y unit.
  Point::MoveTo(*sketch, s.yUnit, 1, nullptr, false, 200, 240);
  GObj::RecomputeDependents(*sketch, s.yUnit);
  EXPECT_DOUBLE_EQ(C(s.system).unitY, 60);

  // The vertical axis named first: units still go by each axis's flag.
  GObj* swapped = MakeSystemOf(*sketch, s.yAxis, s.xAxis, kGridSquare);
  ASSERT_EQ(swapped->defined, 1);
  EXPECT_DOUBLE_EQ(C(swapped).unitX, 40);
  EXPECT_DOUBLE_EQ(C(swapped).unitY, 60);
  GObj* h = nullptr;
  GObj* v = nullptr;
  ASSERT_TRUE(coord::AxesOf(*sketch, swapped, &h, &v));
  EXPECT_EQ(h, s.xAxis);
  EXPECT_EQ(v, s.yAxis);

  // An undefined axis leaves the system undefined.
  SetUnit(s.yUnit, -30);  // below the origin
  EXPECT_EQ(s.yAxis->defined, 0);
  EXPECT_EQ(s.system->defined, 0);
}

TEST_F(CoordSystemTest, AGridNeedsAFinitePositiveUnit) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  ASSERT_EQ(s.system->defined, 1);
  GObj* parents[2] = {s.xAxis, s.yAxis};
  for (double unit : {0.0, -5.0, kInf, kNaN}) {
    AsAxis(s.yAxis)->unitLength = unit;
    coord::Evaluate(*sketch, s.system, parents);
    EXPECT_EQ(s.system->defined, 0) << unit;
  }
  // A unit circle of infinite radius (as a file may hold one).
  BuiltSystem circle = BuildUnitCircleSystem(*sketch, 300, 300, 50, kGridPolar);
  ASSERT_EQ(circle.system->defined, 1);
  AsCircle(circle.xUnit)->radius = kInf;
  Eval(circle.xAxis);
  Eval(circle.yAxis);
  Eval(circle.system);
  EXPECT_EQ(circle.system->defined, 0);
}

TEST_F(CoordSystemTest, SpacingAndHitTestEndForUnusableUnitsAndSpacings) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  CoordSystem& cs = C(s.system);
  for (int32_t form : {kGridPolar, kGridSquare, kGridRectangular}) {
    cs.gridForm = form;
    for (double unit : {0.0, 1e-300, 1e300, kInf, kNaN, -1.0}) {
      cs.unitX = unit;
      cs.unitY = 40;
      coord::AdjustGridSpacing(*sketch, s.system);  // must return
      cs.gridX = unit;
      cs.gridY = unit;
      // Tiny and huge spacings are answered too; unusable ones never hit.
      const bool usable = std::isfinite(unit) && unit > 0;
      const int32_t atOrigin = coord::HitTest(*sketch, S(100, 100), s.system);
      const int32_t far = coord::HitTest(*sketch, S(30000, -30000), s.system);
      if (!usable) {
        EXPECT_EQ(atOrigin, 0) << form << " " << unit;
        EXPECT_EQ(far, 0) << form << " " << unit;
      }
    }
  }
  // A far origin with a small spacing is answered without walking the rings.
  cs.gridForm = kGridPolar;
  cs.origin = PointD{1e12, 0};
  cs.gridX = 1;
  cs.gridY = 1;
  EXPECT_EQ(coord::HitTest(*sketch, S(0, 0), s.system), 0);
}

TEST_F(CoordSystemTest, GridSpacingStepsAlongTheTickProgressions) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  CoordSystem& cs = C(s.system);
  struct Case {
    int32_t form;
    double unitX, unitY;
    int32_t trigX;
    double gridX, gridY;
  };
  const double pi = 3.14159265358979;
  const Case cases[] = {
      {kGridSquare, 40, 40, 0, 40, 40},       // inside [35, 87.5]
      {kGridSquare, 10, 10, 0, 50, 50},       // 10 -> 20 -> 50
      {kGridRectangular, 200, 7, 0, 40, 35},  // 200 -> 100 -> 40; 7 -> 14 -> 35
      {kGridSquare, 10, 10, 1, 20 * pi, 50},  // pi-based x: 10 pi -> 20 pi
      {kGridPolar, 40, 40, 0, 40, 40},        // 1600 -> 400 -> 1600
      {kGridPolar, 100, 100, 0, 50, 50},      // 100 -> 50 -> 20 -> 50
      {kGridPolar, 40, 80, 0, 20, 40},        // shrink to 8 x 16, grow to 20 x 40
  };
  for (const Case& c : cases) {
    cs.gridForm = c.form;
    cs.unitX = c.unitX;
    cs.unitY = c.unitY;
    AsAxis(s.xAxis)->trig = c.trigX;
    coord::AdjustGridSpacing(*sketch, s.system);
    EXPECT_NEAR(cs.gridX, c.gridX, 1e-9) << c.form << " " << c.unitX;
    EXPECT_NEAR(cs.gridY, c.gridY, 1e-9) << c.form << " " << c.unitY;
  }
  AsAxis(s.xAxis)->trig = 0;
  // The metrics scale with the output.
  SetGridMetrics(GridMetrics{70, 2000, 30});
  cs.gridForm = kGridSquare;
  cs.unitX = cs.unitY = 40;
  coord::AdjustGridSpacing(*sketch, s.system);
  EXPECT_DOUBLE_EQ(cs.gridX, 80);
}

TEST_F(CoordSystemTest, SquareAndRectangularGridsAreHitNearTheirCrossings) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridRectangular);
  CoordSystem& cs = C(s.system);
  cs.gridX = 40;
  cs.gridY = 50;
  struct Case {
    double x, y;
    int32_t hit;
  };
  const Case cases[] = {
      {140, 150, 1}, {60, 50, 1},    // crossings on either side
      {142, 148, 1}, {98, 102, 1},   // within 2 pixels
      {143, 150, 0}, {140, 153, 0},  // 3 pixels off
      {120, 150, 0}, {140, 125, 0},  // between lines
      {100, 100, 1},                 // the origin is a crossing too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(coord::HitTest(*sketch, S(c.x, c.y), s.system), c.hit) << c.x << "," << c.y;
  }
}

TEST_F(CoordSystemTest, PolarGridsAreHitAtTheirPointsEvery15Degrees) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 200, 200, 40, 40, kGridPolar);
  CoordSystem& cs = C(s.system);
  cs.gridX = 40;
  cs.gridY = 40;
  const double step = 3.1415926535898 / 12;
  auto at = [&](double ring, int32_t k, double dx = 0, double dy = 0) {
    return S(200 + ring * 40 * std::cos(k * step) + dx, 200 - ring * 40 * std::sin(k * step) + dy);
  };
  for (int32_t k = 0; k < 24; ++k) {
    EXPECT_EQ(coord::HitTest(*sketch, at(2, k), s.system), 1) << k;
    EXPECT_EQ(coord::HitTest(*sketch, at(3, k), s.system), 1) << k;
  }
  EXPECT_EQ(coord::HitTest(*sketch, at(2, 0, 0, 5), s.system), 0);  // 5 pixels off
  EXPECT_EQ(coord::HitTest(*sketch, at(2, 0, 2, 0), s.system), 1);
  EXPECT_EQ(
      coord::HitTest(*sketch,
                     S(200 + 80 * std::cos(10 * step / 15), 200 - 80 * std::sin(10 * step / 15)),
                     s.system),
      0);                                                        // 10 degrees
  EXPECT_EQ(coord::HitTest(*sketch, S(260, 200), s.system), 0);  // between rings
  EXPECT_EQ(coord::HitTest(*sketch, S(201, 200), s.system), 0);  // the origin itself is no point
  // Unequal spacings measure across in vertical grid units.
  cs.gridX = 20;
  cs.gridY = 40;
  EXPECT_EQ(coord::HitTest(*sketch, S(220, 200), s.system), 1);  // ring 1 at 0 degrees
  EXPECT_EQ(coord::HitTest(*sketch, S(200, 160), s.system), 1);  // ring 1 at 90 degrees
  EXPECT_EQ(coord::HitTest(*sketch, S(240, 200), s.system), 1);  // ring 2
  EXPECT_EQ(coord::HitTest(*sketch, S(230, 200), s.system), 0);
}

TEST_F(CoordSystemTest, SnapToGridRoundsToTheNearestGridPoint) {
  BuiltSystem rect = BuildUnitPointSystem(*sketch, 100, 200, 40, 60, kGridRectangular);
  PointD p{100 + 1.49 * 40, 200 - 0.51 * 60};
  coord::SnapToGrid(rect.system, &p);
  EXPECT_DOUBLE_EQ(p.x, 140);
  EXPECT_DOUBLE_EQ(p.y, 140);  // coordinates (1, 1)
  PointD origin{100, 200};
  coord::SnapToGrid(rect.system, &origin);
  EXPECT_DOUBLE_EQ(origin.x, 100);
  EXPECT_DOUBLE_EQ(origin.y, 200);

  BuiltSystem polar = BuildUnitPointSystem(*sketch, 300, 300, 50, 50, kGridPolar);
  const double pi = 3.1415926535898;
  PointD q{300 + 2.4 * 50 * std::cos(10 * pi / 180), 300 - 2.4 * 50 * std::sin(10 * pi / 180)};
  coord::SnapToGrid(polar.system, &q);
  EXPECT_NEAR(q.x, 300 + 100 * std::cos(pi / 12), 1e-9);
  EXPECT_NEAR(q.y, 300 - 100 * std::sin(pi / 12), 1e-9);
  // Close to the origin the radius rounds to 0 and the point goes there.
  PointD near{310, 305};
  coord::SnapToGrid(polar.system, &near);
  EXPECT_NEAR(near.x, 300, 1e-12);
  EXPECT_NEAR(near.y, 300, 1e-12);

  // Without a usable unit nothing moves.
  AsCoordSystem(rect.system)->unitX = 0;
  PointD r{123, 77};
  coord::SnapToGrid(rect.system, &r);
  EXPECT_DOUBLE_EQ(r.x, 123);
  EXPECT_DOUBLE_EQ(r.y, 77);
}

TEST_F(CoordSystemTest, DraggedFreePointsSnapOnlyWhileTheSketchSnaps) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  GObj* p = Pt(147, 63);
  Point::SnapToGrid(*sketch, p);
  EXPECT_DOUBLE_EQ(AsPoint(p)->x, 147);  // snapping is off

  sketch->snapToGrid = 1;
  Point::SnapToGrid(*sketch, p);
  EXPECT_DOUBLE_EQ(AsPoint(p)->x, 147);  // no marked system
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, s.system, nullptr, false), 0);
  Point::SnapToGrid(*sketch, p);
  EXPECT_DOUBLE_EQ(AsPoint(p)->x, 140);
  EXPECT_DOUBLE_EQ(AsPoint(p)->y, 60);
  EXPECT_EQ(p->screenRect.left, 140);

  // Unit points and constructed points stay; so does a jump of 100 pixels.
  const double ux = AsPoint(s.xUnit)->x;
  Point::SnapToGrid(*sketch, s.xUnit);
  EXPECT_DOUBLE_EQ(AsPoint(s.xUnit)->x, ux);
  AsCoordSystem(s.system)->unitX = 400;
  GObj* far = Pt(299, 100);
  Point::SnapToGrid(*sketch, far);
  EXPECT_DOUBLE_EQ(AsPoint(far)->x, 299);

  // An undefined marked system snaps nothing.
  AsCoordSystem(s.system)->unitX = 40;
  s.system->defined = 0;
  GObj* q = Pt(147, 63);
  Point::SnapToGrid(*sketch, q);
  EXPECT_DOUBLE_EQ(AsPoint(q)->x, 147);
}

// The class data through the file form.
class CoordSystemRecordTest : public CoordSystemTest {
 protected:
  Status Read(const std::vector<uint8_t>& bytes, CoordSystemSettings* systemSettings) {
    TransferContext c(*sketch);
    c.op = kTransferCopy;
    c.source.kind = kEndpointFile;
    c.source.position = const_cast<uint8_t*>(bytes.data());
    c.source.size = static_cast<int32_t>(bytes.size());
    c.destination.kind = kEndpointCreation;
    c.destination.position = reinterpret_cast<uint8_t*>(systemSettings);
    c.destination.size = sizeof *systemSettings;
    return coord::TransferClassData(&c);
  }
  Status Write(GObj* obj, std::vector<uint8_t>* bytes, uint32_t version) {
    TransferContext size(*sketch);
    size.op = kTransferSize;
    size.source.kind = kEndpointObject;
    size.source.object = obj->self;
    size.destination.kind = kEndpointFile;
    size.destination.callerWord = version;
    EXPECT_EQ(coord::TransferClassData(&size), kStatusOk);
    bytes->assign(static_cast<size_t>(size.destination.size), 0xAA);
    TransferContext c = size;
    c.op = kTransferCopy;
    c.destination.position = bytes->data();
    c.destination.size = static_cast<int32_t>(bytes->size());
    return coord::TransferClassData(&c);
  }
};

TEST_F(CoordSystemRecordTest, RecordsReadWithTheirErrorsAndWarnings) {
  struct Case {
    std::vector<uint8_t> bytes;
    Status status;
    int32_t form, style;
  };
  const Case cases[] = {
      {{2, 0, 1, 0, 0, 0, 0, 0}, kStatusOk, 2, 1},             // rectangular dots
      {{0, 0, 0, 0, 0, 0, 0, 0}, kStatusOk, 0, 0},             // polar lines
      {{1, 0}, kStatusOk, 1, 0},                               // version 4: the form alone
      {{3, 0}, kStatusMalformed, -1, -1},                      // bad form, short form
      {{3, 0, 0, 0, 0, 0, 0, 0}, kStatusUnknownCode, -1, -1},  // bad form
      {{1, 0, 0, 0}, kStatusUnknownCode, -1, -1},              // short
      {{1}, kStatusUnknownCode, -1, -1},
      {{1, 0, 5, 0, 0, 0, 0, 0}, kStatusLongRecord, 1, 0},        // bad style reads as lines
      {{1, 0, 1, 0, 0, 0, 0, 0, 9, 9}, kStatusLongRecord, 1, 1},  // longer
  };
  for (const Case& c : cases) {
    CoordSystemSettings systemSettings{-1, -1};
    EXPECT_EQ(Read(c.bytes, &systemSettings), c.status) << c.bytes.size() << " " << int(c.bytes[0]);
    EXPECT_EQ(systemSettings.gridForm, c.form);
    EXPECT_EQ(systemSettings.gridStyle, c.style);
  }
}

TEST_F(CoordSystemRecordTest, RecordsWriteEightBytesOrTheOlderTwo) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridRectangular);
  C(s.system).gridStyle = kGridDots;
  std::vector<uint8_t> bytes;
  ASSERT_EQ(Write(s.system, &bytes, 0), kStatusOk);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 1, 0, 0, 0, 0, 0}));
  ASSERT_EQ(Write(s.system, &bytes, 3), kStatusOk);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0}));

  // Without room the write is refused.
  TransferContext c(*sketch);
  c.source.kind = kEndpointObject;
  c.source.object = s.system->self;
  c.destination.kind = kEndpointFile;
  uint8_t small[4] = {};
  c.destination.position = small;
  c.destination.size = 4;
  EXPECT_EQ(coord::TransferClassData(&c), 5);

  // Read back into a new system through its creation record.
  CoordSystemSettings systemSettings;
  ASSERT_EQ(Read({2, 0, 1, 0, 0, 0, 0, 0}, &systemSettings), kStatusOk);
  GObj* copy = MakeRow(*sketch, ConstraintRow::CoordinateSystem, {s.xAxis, s.yAxis}, kShown,
                       &systemSettings);
  EXPECT_EQ(C(copy).gridForm, kGridRectangular);
  EXPECT_EQ(C(copy).gridStyle, kGridDots);
}

TEST_F(CoordSystemTest, InitAndStyleSlots) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  const GObjClass* cls = GetClass(ObjectClass::CoordSystem);
  EXPECT_EQ(cls->GetStyleAttributes(*sketch, s.system), 2u);
  C(s.system).gridStyle = kGridDots;
  EXPECT_EQ(cls->GetStyleAttributes(*sketch, s.system), 18u);
  EXPECT_EQ(cls->GetDefaultColorSlot(*sketch, nullptr), 8);

  // Older documents said "dots" with line style 1.
  s.system->lineStyle = 1;
  CoordSystemSettings systemSettings{kGridPolar, kGridLines};
  ASSERT_EQ(coord::Init(*sketch, s.system, &systemSettings), 1);
  EXPECT_EQ(C(s.system).gridForm, kGridPolar);
  EXPECT_EQ(C(s.system).gridStyle, kGridDots);
  EXPECT_EQ(s.system->lineStyle, 2);
  // A form no file can hold falls back to square.
  CoordSystemSettings bad{7, 9};
  ASSERT_EQ(coord::Init(*sketch, s.system, &bad), 1);
  EXPECT_EQ(C(s.system).gridForm, kGridSquare);
  EXPECT_EQ(C(s.system).gridStyle, kGridLines);
}

TEST_F(CoordSystemTest, TheMarkedSystemRefreshesTheGridCommandsWhenItsDefinedStateChanges) {
  BuiltSystem s = BuildUnitPointSystem(*sketch, 100, 100, 40, 40, kGridSquare);
  ActivateSketch(sketch);
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, s.system, nullptr, false), 0);
  services.log.clear();
  SetUnit(s.xUnit, -40);  // x unit left of the origin
  ASSERT_EQ(s.system->defined, 0);
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(11)"));
  EXPECT_TRUE(services.Called("MarkCommandClassDirty(12)"));
  services.log.clear();
  GObj::RecomputeDependents(*sketch, s.xUnit);  // still undefined: nothing to tell
  EXPECT_FALSE(services.Called("MarkCommandClassDirty(12)"));
}

}  // namespace
}  // namespace vel::testing
