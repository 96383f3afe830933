// Angle markers and tick marks: evaluators, hit tests, class data in
// documents and the readers measurements use.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "construction_fixture.h"
#include "constructions/angle_marker.h"
#include "constructions/polygon.h"
#include "constructions/style_metrics.h"
#include "constructions/tick_mark.h"
#include "engine/base/little_endian.h"
#include "engine/geometry/screen_tests.h"
#include "engine/sketch/transfer_context.h"

namespace vel::testing {
namespace {

// Checks angle markers and tick marks by building them in a small sketch and comparing their
// evaluated fields, screen rectangles and hit tests with figures worked out by hand. Both halves
// go the same way: a helper creates the parents and the mark, evaluation fills in the geometry,
// and a typed accessor reads it back. The class data tests then send a mark's settings to a byte
// record and from a record into a settings struct. The default settings outlive a single mark, so
// tests that change them save them first and put them back at the end.
constexpr double kDeg = 3.1415926535898 / 180;

// Parents go in as first arm point, vertex, second arm point. The vertex must stay in the middle,
// since the rows measure from the first arm to the second.
class AngleMarkerTest : public ConstructionFixture {
 protected:
  // A marker at V = (100, 100) with arms toward the given screen angles
  // (degrees, clockwise on the screen).
  GObj* Marker(ConstraintRow row, double degA, double degB, double lengthB = 50) {
    // Screen y grows downward, so adding the sine makes positive angles clockwise: 90 degrees puts
    // this point at (100, 140), below the vertex.
    GObj* a = Pt(100 + 40 * std::cos(degA * kDeg), 100 + 40 * std::sin(degA * kDeg));
    GObj* v = Pt(100, 100);
    GObj* b = Pt(100 + lengthB * std::cos(degB * kDeg), 100 + lengthB * std::sin(degB * kDeg));
    return Build(row, {a, v, b});
  }
  // Dereferences the cast without a check, so pass only objects known to be angle markers.
  static const AngleMarker& M(const GObj* obj) { return *AsAngleMarker(obj); }
};

TEST_F(AngleMarkerTest, SweepOfEachRow) {
  struct Case {
    ConstraintRow row;
    double degA;
    double degB;
    double sweepDeg;
    int32_t right;
  };
  // Sweeps are signed, clockwise positive. For arms at 0 and 200 degrees the clockwise way is 200
  // and the other is 200 - 360 = -160; the minor row takes the smaller size and the major row the
  // larger. At exactly 180 the sizes tie, and the minor row gives -180 where the clockwise row
  // gives 180. A -270 sweep has perpendicular arms too, but is not flagged as a right angle.
  const Case cases[] = {
      {ConstraintRow::MarkMinorAngle, 0, 90, 90, 1},     // a quarter turn clockwise
      {ConstraintRow::MarkAngleCw, 0, 90, 90, 1},        // the same square
      {ConstraintRow::MarkAngleCcw, 0, 90, -270, 0},     // the other way round
      {ConstraintRow::MarkMajorAngle, 0, 90, -270, 0},   // the larger angle
      {ConstraintRow::MarkMinorAngle, 0, 200, -160, 0},  // 200 clockwise: the 160 side
      {ConstraintRow::MarkMajorAngle, 0, 200, 200, 0},
      {ConstraintRow::MarkMajorAngle, 0, 0, 360, 0},  // arms the same way: a full turn
      {ConstraintRow::MarkAngleCw, 0, 180, 180, 0},   // opposite arms: a half turn clockwise
      {ConstraintRow::MarkMinorAngle, 0, 180, -180, 0},
      {ConstraintRow::MarkAngleCw, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GObj* m = Marker(c.row, c.degA, c.degB);
    ASSERT_EQ(m->defined, 1) << ToIndex(c.row);
    EXPECT_NEAR(M(m).sweep, c.sweepDeg * kDeg, 1e-9) << ToIndex(c.row) << " " << c.degB;
    EXPECT_EQ(M(m).rightAngle, c.right) << ToIndex(c.row) << " " << c.degB;
    // The marked angle always runs from start to end clockwise.
    EXPECT_GE(M(m).endPseudoAngle, M(m).startPseudoAngle);
    // Only the start has an upper bound here; the end is checked only against the start.
    EXPECT_LT(M(m).startPseudoAngle, 8);
  }
}

TEST_F(AngleMarkerTest, RadiiUndefinedAndScreenRect) {
  GObj* m = Marker(ConstraintRow::MarkMinorAngle, 0, 90);
  const PointStyleMetrics& style = PointMetrics(m->pointStyle);
  // The expected values come from the marker's own point style and line width, so the test holds
  // whatever the default style is.
  EXPECT_DOUBLE_EQ(M(m).firstRadius, style.markerRadius);
  EXPECT_DOUBLE_EQ(M(m).spacing, style.markerSpacing + LineMetrics(m->lineWidth).penWidth);
  // Quadrants right and down, and the one after the end's.
  const double k = M(m).firstRadius + 0.5;
  // The arms point right and down, and the quadrant after the end's is the lower left. The
  // rectangle therefore reaches k to the left, right and bottom, while its top stays at the
  // vertex's y of 100.
  EXPECT_EQ(m->screenRect, (ShortRect{ToScreenCoordinate(100 - k), 100, ToScreenCoordinate(100 + k),
                                      ToScreenCoordinate(100 + k)}));

  AngleMarker* marker = AsAngleMarker(m);
  marker->arcCount = 3;
  marker->firstRadius = 10;
  marker->spacing = 4;
  // The fields were set by hand with no evaluation after, so the radius has to come from their
  // current values: 10 + (3 - 1) * 4 = 18.
  EXPECT_DOUBLE_EQ(AngleMarker::OuterRadius(m), 18);

  // The first arm point on the vertex: undefined.
  GObj* a = Pt(100, 100);
  GObj* undefined = Build(ConstraintRow::MarkMinorAngle, {a, Pt(100, 100), Pt(150, 100)});
  EXPECT_EQ(undefined->defined, 0);
  // The second one there: a zero-length arm, still defined.
  GObj* zero = Build(ConstraintRow::MarkMinorAngle, {Pt(150, 100), Pt(100, 100), Pt(100, 100)});
  EXPECT_EQ(zero->defined, 1);
}

TEST_F(AngleMarkerTest, HitTests) {
  GObj* full = Marker(ConstraintRow::MarkMajorAngle, 0, 0);
  GObj* half = Marker(ConstraintRow::MarkAngleCw, 0, 180);
  const double r = AngleMarker::OuterRadius(half);
  // Half the outer radius, so the probe points lie well inside the marker and rounding to whole
  // pixels cannot move them over its rim.
  const auto in = static_cast<int16_t>(r / 2);
  struct Case {
    GObj* marker;
    ScreenPoint p;
    int32_t hit;
  };
  const Case cases[] = {
      {full, {static_cast<int16_t>(100 - in), 100}, 1},
      {full, {100, static_cast<int16_t>(100 - in)}, 1},
      {full, {static_cast<int16_t>(100 + r + 1), 100}, 0},
      {half, {100, static_cast<int16_t>(100 + in)}, 1},  // below: swept clockwise
      {half, {100, static_cast<int16_t>(100 - in)}, 0},
      {half, {100, 100}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AngleMarker::HitTest(*sketch, c.p, c.marker), c.hit);

  const auto rr = static_cast<int16_t>(r);
  // Sides are left, top, right, bottom. This strip is ten pixels wide, centred under the vertex,
  // and runs from about half the radius to ten pixels past the rim; the next one mirrors it above.
  // The half turn sweeps only the lower side, so it must miss the upper strip, which the full turn
  // hits.
  const ShortRect below{95, static_cast<int16_t>(100 + rr / 2), 105,
                        static_cast<int16_t>(110 + rr)};
  const ShortRect above{95, static_cast<int16_t>(90 - rr), 105, static_cast<int16_t>(100 - rr / 2)};
  EXPECT_EQ(AngleMarker::HitTestRect(*sketch, &below, half), 1);
  EXPECT_EQ(AngleMarker::HitTestRect(*sketch, &above, half), 0);
  EXPECT_EQ(AngleMarker::HitTestRect(*sketch, &above, full), 1);
}

TEST_F(AngleMarkerTest, LabelSign) {
  GObj* m = Marker(ConstraintRow::MarkMinorAngle, 0, 90);
  struct Case {
    const char16_t* text;
    int32_t level;
    bool needs;
    bool startsWithSign;
  };
  // Level matters as well as text: at level 2 even a label that begins with the angle sign is
  // reported as needing one, with the out flag false. At the higher levels a single letter needs
  // no sign, but three letters without one do.
  const Case cases[] = {
      {u"\u2220ABC", 4, false, true}, {u"x", 4, false, false},      {u"\u03b1", 5, false, false},
      {u"ABC", 4, true, false},       {u"\u2220A", 2, true, false},
  };
  for (const Case& c : cases) {
    std::u16string text(c.text);
    m->label.text = text.data();
    m->label.level = c.level;
    // Primed with the opposite of the expected answer, so a call that leaves the flag unwritten
    // fails.
    bool sign = !c.startsWithSign;
    EXPECT_EQ(AngleMarker::LabelNeedsAngleSign(m, &sign), c.needs);
    EXPECT_EQ(sign, c.startsWithSign);
  }
  // The label pointed into a string local to the loop, which is gone by now. Clear it before
  // anything else reads the label.
  m->label.text = nullptr;
  m->label.level = 0;
}

TEST_F(AngleMarkerTest, ClassDataRecordAndReaders) {
  AngleMarkerSettings markerSettings{3, 1};
  HeapHandle parents = Block(*sketch, {Pt(150, 100), Pt(100, 100), Pt(100, 150)});
  GObj* m = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::MarkMinorAngle), parents, 0,
                                     &markerSettings, 0, true, false, nullptr);
  ASSERT_NE(m, nullptr);
  Eval(m);
  EXPECT_EQ(M(m).arcCount, 3);
  EXPECT_EQ(M(m).flags, 1);
  EXPECT_FLOAT_EQ(m->opacity, 0.25f);

  // The 0xaa fill makes any byte the writer leaves untouched show up in the comparison of the
  // whole record.
  std::vector<uint8_t> record(12, 0xaa);
  TransferContext write(*sketch);
  write.source.kind = kEndpointObject;
  write.source.object = m->self;
  write.destination.kind = kEndpointFile;
  write.destination.position = record.data();
  write.destination.size = 12;
  ASSERT_EQ(AngleMarker::TransferClassData(&write), kStatusOk);
  EXPECT_EQ(record, (std::vector<uint8_t>{3, 0, 1, 0, 0, 0, 0, 0, 254, 254, 254, 0}));
  // One byte too little room must give an error status, not a shortened record.
  write.destination.size = 11;
  EXPECT_EQ(AngleMarker::TransferClassData(&write), 5);

  AngleMarkerSettings read{};
  TransferContext create(*sketch);
  create.source.kind = kEndpointFile;
  create.source.position = record.data();
  create.source.size = 12;
  create.destination.kind = kEndpointCreation;
  // A creation endpoint receives the settings struct itself through a byte pointer, so the target
  // must be an AngleMarkerSettings.
  create.destination.position = reinterpret_cast<uint8_t*>(&read);
  record[2] = 0xff;  // only bit 0 of the flag counts
  EXPECT_EQ(AngleMarker::TransferClassData(&create), kStatusOk);
  EXPECT_EQ(read.arcCount, 3);
  EXPECT_EQ(read.flags, 1);
  create.source.size = 11;
  EXPECT_EQ(AngleMarker::TransferClassData(&create), kStatusMalformed);

  double angle = 0;
  ASSERT_NE(Access(*sketch).markerAngle, nullptr);
  ASSERT_TRUE(Access(*sketch).markerAngle(m, &angle));
  EXPECT_NEAR(angle, 90 * kDeg, 1e-9);
  EXPECT_FALSE(Access(*sketch).markerAngle(Pt(0, 0), &angle));
  EXPECT_EQ(AngleMarker::GetStyleAttributes(*sketch, m), 90u);
  AsAngleMarker(m)->arcCount = 0;
  // 90 - 82 = 8: with no arcs just that one bit goes, and the other attributes stay.
  EXPECT_EQ(AngleMarker::GetStyleAttributes(*sketch, m), 82u);
}

TEST_F(AngleMarkerTest, TheMarkerCommandSetsCountFlagsAndTheDefaults) {
  const AngleMarkerSettings defaults = DefaultMarkerSettings();
  GObj* m = Marker(ConstraintRow::MarkMinorAngle, 0, 60);
  const ShortRect oneArc = m->screenRect;
  struct Case {
    int32_t count;
    int32_t flags;
    int32_t storedCount;
    int32_t storedFlags;
  };
  // The count is held to 1 to 4, so 9 becomes 4 and 0 becomes 1. Only bit 0 of the flags is kept:
  // 6 is binary 110, which stores 0. The defaults take the corrected values, not the requested
  // ones.
  for (const Case& c : {Case{3, 1, 3, 1}, Case{9, 6, 4, 0}, Case{0, 0, 1, 0}}) {
    MarkerStyleCommand(*sketch, m, c.count, c.flags);
    EXPECT_EQ(M(m).arcCount, c.storedCount) << c.count;
    EXPECT_EQ(M(m).flags, c.storedFlags) << c.count;
    EXPECT_EQ(DefaultMarkerSettings().arcCount, c.storedCount);
    EXPECT_EQ(DefaultMarkerSettings().flags, c.storedFlags);
  }
  // Recomputed: four arcs reach further than one.
  MarkerStyleCommand(*sketch, m, 4, 0);
  // Nothing here calls Eval, so the command itself has to bring the rectangle up to date.
  EXPECT_GT(m->screenRect.right, oneArc.right);
  MarkerStyleCommand(*sketch, Pt(0, 0), 2, 0);  // not a marker: nothing
  EXPECT_EQ(DefaultMarkerSettings().arcCount, 4);
  // The checks above are EXPECTs, so a failed one does not skip this restore.
  SetDefaultMarkerSettings(defaults.arcCount, defaults.flags);
}

class TickMarkTest : public ConstructionFixture {
 protected:
  GObj* Tick(GObj* path, TickMarkSettings tickSettings, int32_t lineWidth = 1) {
    GObj* t =
        CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TickMark), Block(*sketch, {path}),
                                 0, &tickSettings, 0, true, false, nullptr);
    EXPECT_NE(t, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the null case returns by
    // hand.
    if (t == nullptr) return nullptr;
    t->lineWidth = lineWidth;
    // Evaluated after the width is set, so that the geometry is computed with it.
    Eval(t);
    return t;
  }
  static const TickMark& T(const GObj* obj) { return *AsTickMark(obj); }
};

// The rectangle's growth can be traced from corner (185, 211). Adding (215, 211) and a pixel gives
// 184, 210, 216, 212; adding (215, 190) gives 183, 189, 217, 213; the last corner gives 182, 188,
// 218, 214.
TEST_F(TickMarkTest, QuadOfFourStrokes) {
  GObj* seg = Build(ConstraintRow::Segment, {Pt(100, 200), Pt(300, 200)});
  GObj* t = Tick(seg, TickMarkSettings{0.5, 4, 0, 1});
  ASSERT_EQ(t->defined, 1);
  EXPECT_DOUBLE_EQ(T(t).axis.x, 7.5);
  EXPECT_EQ(T(t).screenCentre, (ScreenPoint{200, 200}));
  // 29.25 pixels along (rounded ends), 21 across.
  EXPECT_EQ(T(t).quad[0], (ScreenPoint{185, 211}));
  // Half of 29.25 is 14.625, so x runs from 185.375 to 214.625 and rounds to 185 and 215. Half of
  // 21 is 10.5, so y is 210.5 and 189.5, which round up to 211 and 190.
  EXPECT_EQ(T(t).quad[1], (ScreenPoint{215, 211}));
  EXPECT_EQ(T(t).quad[2], (ScreenPoint{215, 190}));
  EXPECT_EQ(T(t).quad[3], (ScreenPoint{185, 190}));
  // The rectangle grows a pixel each side with each corner after the first.
  EXPECT_EQ(t->screenRect, (ShortRect{182, 188, 218, 214}));
  EXPECT_EQ(TickMark::HitTest(*sketch, ScreenPoint{200, 200}, t), 1);
  EXPECT_EQ(TickMark::HitTest(*sketch, ScreenPoint{200, 215}, t), 0);
  // This rectangle crosses the quad's left edge at 185. The next lies wholly inside and misses,
  // because the rectangle test wants an edge crossed while the point test accepts the interior.
  const ShortRect across{150, 195, 190, 205};
  const ShortRect inside{195, 195, 205, 205};
  EXPECT_EQ(TickMark::HitTestRect(*sketch, &across, t), 1);
  EXPECT_EQ(TickMark::HitTestRect(*sketch, &inside, t), 0);
}

TEST_F(TickMarkTest, PositionsOnEachKindOfPath) {
  GObj* seg = Build(ConstraintRow::Segment, {Pt(100, 200), Pt(300, 200)});
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {Pt(100, 100), Pt(150, 100)});
  GObj* sq = Build(ConstraintRow::Polygon, {Pt(0, 0), Pt(100, 0), Pt(100, 100), Pt(0, 100)});
  struct Case {
    GObj* path;
    double position;
    int32_t defined;
    PointD centre;
  };
  // What a position means depends on the path. On a segment it is a fraction of the length: 0.25
  // of 200 gives x = 150. On a circle it is an angle in radians, anticlockwise on the screen, so a
  // quarter turn lands above the centre. On a polygon it is a fraction of the perimeter: 0.375 of
  // 400 is 150, the whole top edge and 50 down the right one.
  const Case cases[] = {
      {seg, 0.25, 1, {150, 200}},
      {seg, 1.5, 0, {}},  // beyond the segment's end
      {circle, 0, 1, {150, 100}},
      {circle, 3.1415926535898 / 2 + 6.2831853071796, 1, {100, 50}},  // wraps
      {sq, 0.375, 1, {100, 50}},
  };
  for (const Case& c : cases) {
    GObj* t = Tick(c.path, TickMarkSettings{c.position, 1, 0, 1});
    EXPECT_EQ(t->defined, c.defined) << c.position;
    if (!c.defined) continue;
    EXPECT_NEAR(T(t).centre.x, c.centre.x, 1e-6) << c.position;
    EXPECT_NEAR(T(t).centre.y, c.centre.y, 1e-6) << c.position;
  }
  // On the square's right edge the path runs down; a directed mark that
  // points against it has its axis up.
  GObj* back = Tick(sq, TickMarkSettings{0.375, 2, 3, 0});
  EXPECT_NEAR(T(back).axis.x, 0, 1e-9);
  // Screen y grows downward, so an axis along the path would have positive y; pointing against it
  // makes this -7.5.
  EXPECT_NEAR(T(back).axis.y, -7.5, 1e-9);
}

TEST_F(TickMarkTest, ClassDataCountAndIdentity) {
  GObj* seg = Build(ConstraintRow::Segment, {Pt(100, 200), Pt(300, 200)});
  GObj* t = Tick(seg, TickMarkSettings{0.25, 4, 2, 1});
  std::vector<uint8_t> record(16, 0xaa);
  TransferContext write(*sketch);
  write.source.kind = kEndpointObject;
  write.source.object = t->self;
  write.destination.kind = kEndpointFile;
  write.destination.position = record.data();
  write.destination.size = 16;
  ASSERT_EQ(TickMark::TransferClassData(&write), kStatusOk);
  // The position fills the first eight bytes as a little-endian double; the remaining fields
  // follow from byte 8.
  EXPECT_EQ(le::GetDouble(record.data()), 0.25);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 8, record.end()),
            (std::vector<uint8_t>{4, 0, 2, 0, 1, 0, 0, 0}));
  write.destination.size = 15;
  EXPECT_EQ(TickMark::TransferClassData(&write), 5);

  TickMarkSettings read{};
  TransferContext create(*sketch);
  create.source.kind = kEndpointFile;
  create.source.position = record.data();
  create.source.size = 16;
  create.destination.kind = kEndpointCreation;
  create.destination.position = reinterpret_cast<uint8_t*>(&read);
  // 0xfe is not zero but has bit 0 clear, so the flag must read back as 0.
  record[12] = 0xfe;  // only bit 0 of the flag counts
  EXPECT_EQ(TickMark::TransferClassData(&create), kStatusOk);
  EXPECT_EQ(read.count, 4);
  EXPECT_EQ(read.style, 2);
  EXPECT_EQ(read.pointsForward, 0);
  create.source.size = 15;
  EXPECT_EQ(TickMark::TransferClassData(&create), kStatusMalformed);

  // Style 0 ignores the direction flag; directed styles do not.
  EXPECT_TRUE(TickMark::SameClassData(TickMarkSettings{0.25, 4, 2, 1}, t));
  EXPECT_FALSE(TickMark::SameClassData(TickMarkSettings{0.25, 4, 2, 0}, t));
  GObj* strokes = Tick(seg, TickMarkSettings{0.75, 2, 0, 1});
  EXPECT_TRUE(TickMark::SameClassData(TickMarkSettings{0.75, 2, 0, 0}, strokes));
  // The same request again finds the mark that exists.
  TickMarkSettings again{0.75, 2, 0, 0};
  uint16_t status = 0;
  // The request has direction flag 0 and the existing mark has 1. They still count as the same
  // because style 0 ignores the flag; comparing it would create a duplicate.
  GObj* reused =
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TickMark), Block(*sketch, {seg}), 0,
                               &again, 0, true, false, &status);
  EXPECT_EQ(reused, strokes);

  const TickMarkSettings defaults = DefaultTickMarkSettings();
  TickMark::CycleCount(*sketch, t, false);
  // The count was 4, the highest, so one step wraps round to 1.
  EXPECT_EQ(T(t).data.count, 1);
  EXPECT_EQ(DefaultTickMarkSettings().count, 1);
  TickMark::CycleCount(*sketch, t, true);
  EXPECT_EQ(T(t).data.count, 2);
  // With the last argument true the mark moves on to 2 but the default stays at 1; the earlier
  // call with false left mark and default equal.
  EXPECT_EQ(DefaultTickMarkSettings().count, 1);
  SetDefaultTickMarkSettings(defaults);
}

}  // namespace
}  // namespace vel::testing
