/*
 * Checks rotations, dilations, reflections and translations from the bare point maps up to images
 * built in a sketch, and the mark slots that hold their centres, mirrors, angles and amounts.
 * Fixed amounts sit in parameter blocks on a sketch's heap: a test fills a block, passes its
 * handle to Build and checks the image's geometry. The transfer tests send such blocks through the
 * file form and back. Several tests add a second sketch, whose own heap, units and marks must be
 * used rather than the current sketch's. Screen y grows downward, so a counter-clockwise turn has
 * a negative sine.
 */
#include "constructions/transformation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "construction_fixture.h"
#include "constructions/angle_marker.h"
#include "constructions/circle.h"
#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "engine/base/constants.h"
#include "engine/base/little_endian.h"
#include "engine/objects/batch.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/file_code_maps.h"
#include "engine/sketch/transfer_context.h"
#include "engine/sketch/undo_apply.h"

namespace vel::testing {
namespace {

// Adds the raw parameter blocks that rows with fixed amounts need. The byte builders only lay out
// a block; Words moves it into a sketch's heap, and the resulting handle goes to Build.
class TransformationTest : public ConstructionFixture {
 protected:
  // A parameter block of raw words.
  HeapHandle Words(const std::vector<uint8_t>& bytes) { return Words(*sketch, bytes); }
  // The size is rounded up to whole four-byte words, so 24 bytes take 6 words and 25 would take 7.
  // The handle belongs to the heap of the sketch passed in, so the object built with it must be in
  // that same sketch.
  static HeapHandle Words(Sketch& in, const std::vector<uint8_t>& bytes) {
    HeapHandle h = 0;
    const auto words = static_cast<uint32_t>((bytes.size() + 3) / 4);
    EXPECT_EQ(in.heap.AllocCounted(words, &h, words), 1);
    std::memcpy(in.heap.GetBlockData(h, nullptr), bytes.data(), bytes.size());
    return h;
  }
  // The sine is stored negated because screen y points down: half of pi gives sine -1 and a cosine
  // of about 6e-17. The shown value and its unit are taken as given and not checked against the
  // radians, which lets a test store two descriptions of one turn.
  static std::vector<uint8_t> AngleBlockBytes(double radians, double shown, int32_t unit) {
    AngleBlock block{-std::sin(radians), std::cos(radians), shown, unit, 0};
    std::vector<uint8_t> out(sizeof block);
    std::memcpy(out.data(), &block, sizeof block);
    return out;
  }
  // Pixels and value are independent arguments, so a test can store a pixel count that does not
  // agree with the value and its unit.
  static std::vector<uint8_t> DistanceBytes(double pixels, double value, int32_t unit) {
    DistanceBlock block{pixels, value, unit, 0};
    std::vector<uint8_t> out(sizeof block);
    std::memcpy(out.data(), &block, sizeof block);
    return out;
  }
  GObj* Segment(GObj* a, GObj* b) { return Build(ConstraintRow::Segment, {a, b}); }
};

TEST(TransformationTable, RowsAgreeWithTheConstraintTable) {
  ASSERT_EQ(kTransformationTable.size(), 27u);
  for (int32_t t = 0; t < kTransformationCount; ++t) {
    SCOPED_TRACE(t);
    const TransformationDesc& d = kTransformationTable[static_cast<size_t>(t)];
    // The memory size follows from the fixed-value flags.
    int32_t words = 0;
    // The sizes add up: with both amounts of a rectangular translation fixed, two distance blocks
    // are counted, and the second one starts kDistanceBlockWords into the parameters.
    if (d.flags & kTfAngleFixed) words += kAngleBlockWords;
    if (d.flags & kTfRatioFixed) words += kRatioWords;
    if (d.flags & kTfDxFixed) words += kDistanceBlockWords;
    if (d.flags & kTfDyFixed) words += kDistanceBlockWords;
    // Kind 25 is exempt from the size rule, but its padding is still checked below.
    if (t != 25) {
      EXPECT_EQ(d.paramWords, words);
    }
    EXPECT_EQ(d.pad, 0);
  }
  for (int32_t row = 20; row <= 41; ++row) {
    SCOPED_TRACE(row);
    const ConstraintDesc* c = GetConstraint(row);
    // The lookup goes through the constraint row's own transformKind, so this loop also shows that
    // rows 20 to 41 name kinds the table really has. The assertion below stops the test before a
    // null entry is read.
    const TransformationDesc* t = GetTransformation(c->transformKind);
    ASSERT_NE(t, nullptr);
    // A row transfers a parameter block exactly when its transformation has one.
    EXPECT_EQ(c->paramTransferKind == kParamsTransform, t->paramWords > 0);
  }
  // These two constraint rows lie outside the 20 to 41 range walked above and map to the last two
  // kinds. With 27 entries the valid kinds are 0 to 26, so 27 is the first one to give null.
  EXPECT_EQ(TransformRowOf(62), 25);
  EXPECT_EQ(TransformRowOf(89), 26);
  EXPECT_EQ(GetTransformation(27), nullptr);
}

// The expected coordinates are compared with no tolerance, although the cosine passed for a
// quarter turn is about 6e-17 rather than zero. Turning the offset (1, 0) with sine -1 gives (0,
// -1), which takes (11.3, -7.1) to (10.3, -8.1).
TEST(PointMaps, QuarterAndHalfTurnsAreExact) {
  TransformParams t;
  t.cx = 10.3;
  t.cy = -7.1;
  struct Case {
    double sine, cosine, x, y, ex, ey;
  } cases[] = {
      // A 90-degree counter-clockwise turn (screen sine -1) takes (C + (1,0)) to C - (0,1).
      {-1.0, std::cos(kHalfPi), 11.3, -7.1, 10.3, -8.1},
      {1.0, std::cos(kHalfPi), 11.3, -7.1, 10.3, -6.1},
      {0.0, -1.0, 11.3, -6.1, 9.3, -8.1},
      {0.0, 1.0, 4.0, 5.0, 4.0, 5.0},
  };
  for (const Case& c : cases) {
    // Only the sine and cosine change from case to case; the centre set before the loop serves
    // them all.
    t.sine = c.sine;
    t.cosine = c.cosine;
    double p[2] = {c.x, c.y};
    // The same array is source and destination, so both coordinates of a point have to be read
    // before either is written. Otherwise the new x would leak into the new y.
    RotatePoints(p, p, 1, &t);
    EXPECT_EQ(p[0], c.ex);
    EXPECT_EQ(p[1], c.ey);
  }
}

// The count argument also selects what is mapped: a positive count means that many points, 0 means
// a single length and -1 a single direction in radians. For the last two the pointers refer to one
// double, not to a pair.
TEST(PointMaps, LengthsAndDirections) {
  TransformParams t;
  t.ratio = -2.0;
  double v = 3.0;
  double out = 0.0;
  DilatePoints(&v, &out, 0, &t);
  EXPECT_EQ(out, -6.0);  // the sign is kept; classes take the absolute value
  // A direction turned by 3/4 of a turn comes back into (-pi, pi].
  t.sine = std::sin(1.5 * kPi);
  t.cosine = std::cos(1.5 * kPi);
  v = 2.0;
  RotatePoints(&v, &out, -1, &t);
  EXPECT_GT(out, -kPi);
  EXPECT_LE(out, kPi);
  // The remainder removes whole turns before comparing. Here 2 + 1.5 pi is about 6.71, and the
  // result inside the range is about 0.43, exactly one turn less.
  EXPECT_NEAR(std::remainder(out - (2.0 + 1.5 * kPi), 2 * kPi), 0.0, 1e-9);
  // Reflecting a direction across the x axis negates it.
  TransformParams m;
  m.m1x = 0.0;
  m.m1y = 0.0;
  m.m2x = 5.0;
  m.m2y = 0.0;
  v = 0.7;
  ReflectPoints(&v, &out, -1, &m);
  EXPECT_NEAR(out, -0.7, 1e-9);
  double p[4] = {1.0, 2.0, 3.0, -4.0};
  // The count is in points, so 2 covers the four doubles. The mirror is the x axis, which leaves x
  // alone and flips y: 2 becomes -2 and -4 becomes 4. Source and destination are again the same
  // array.
  ReflectPoints(p, p, 2, &m);
  EXPECT_EQ(p[1], -2.0);
  EXPECT_EQ(p[3], 4.0);
}

// One quarter turn counter-clockwise about (100, 100) is applied to three classes of object. The
// offset (50, 0) of a becomes (0, -50), giving (100, 50); the offset (50, 30) of b becomes (30,
// -50), giving (130, 50).
TEST_F(TransformationTest, RotatesPointSegmentAndCircleAboutACentre) {
  GObj* centre = Pt(100, 100);
  GObj* a = Pt(150, 100);
  GObj* b = Pt(150, 130);
  GObj* seg = Segment(a, b);
  GObj* circle = Build(ConstraintRow::CircleCenterPoint, {a, b});
  for (GObj* pre : {a, seg, circle}) {
    SCOPED_TRACE(pre->classIndex);
    // The block is made anew on each pass, so the three images do not share one parameter handle.
    GObj* image =
        Build(ConstraintRow::RotateFixed, {pre, centre}, Words(AngleBlockBytes(kHalfPi, 90, 1)));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->classIndex, pre->classIndex);
    ASSERT_TRUE(image->defined);
    if (pre == a) {
      EXPECT_EQ(Pos(image).x, 100.0);
      EXPECT_EQ(Pos(image).y, 50.0);
    } else if (pre == seg) {
      const LineGeometry& line = AsStraight(image)->line;
      EXPECT_DOUBLE_EQ(line.x1, 130.0);
      EXPECT_DOUBLE_EQ(line.y1, 50.0);
    } else {
      // The radius is the distance from a to b, 30, and a rotation must keep it; the centre of the
      // circle is a, so it lands where the image of a does.
      EXPECT_DOUBLE_EQ(AsCircle(image)->radius, 30.0);
      EXPECT_DOUBLE_EQ(AsCircle(image)->cx, 100.0);
    }
  }
}

TEST_F(TransformationTest, DilationByZeroCollapsesPointsAndUndefinesTheRest) {
  GObj* centre = Pt(100, 100);
  GObj* a = Pt(150, 100);
  GObj* b = Pt(150, 130);
  GObj* ratio = Value(0.0);
  ratio->genus = 46;
  GObj* pointImage = Build(ConstraintRow::DilateMarkedRatio, {a, centre, ratio});
  GObj* segImage = Build(ConstraintRow::DilateMarkedRatio, {Segment(a, b), centre, ratio});
  // With ratio 0 the point lands on the centre, which is still a valid point. The segment would
  // shrink to zero length, so it has no image.
  EXPECT_TRUE(pointImage->defined);
  EXPECT_EQ(Pos(pointImage).x, 100.0);
  EXPECT_FALSE(segImage->defined);
  // The image exists again as soon as its given allows.
  SetValue(ratio, -0.5);
  // The images are evaluated again here, after the ratio has changed. With -0.5 the start of the
  // segment goes to 100 - 0.5 * 50 = 75, on the far side of the centre.
  Eval(pointImage);
  Eval(segImage);
  EXPECT_TRUE(segImage->defined);
  EXPECT_DOUBLE_EQ(AsStraight(segImage)->line.x0, 75.0);
  // The circle's image is first built while the ratio is already negative: its radius of 30 scales
  // to -15, and the object has to hold 15.
  GObj* circleImage = Build(ConstraintRow::DilateMarkedRatio,
                            {Build(ConstraintRow::CircleCenterPoint, {a, b}), centre, ratio});
  EXPECT_DOUBLE_EQ(AsCircle(circleImage)->radius, 15.0);  // kept positive
}

// The mirror runs along y = x, so reflecting swaps the coordinates and (30, 10) becomes (10, 30).
// The vector from (0, 0) to (5, -7) then moves the same point to (35, 3).
TEST_F(TransformationTest, ReflectionTranslationAndThreePointAngle) {
  GObj* m1 = Pt(0, 0);
  GObj* m2 = Pt(100, 100);
  GObj* mirror = Build(ConstraintRow::Line, {m1, m2});  // a line
  GObj* p = Pt(30, 10);
  GObj* reflected = Build(ConstraintRow::Reflect, {p, mirror});
  EXPECT_DOUBLE_EQ(Pos(reflected).x, 10.0);
  EXPECT_DOUBLE_EQ(Pos(reflected).y, 30.0);

  GObj* from = Pt(0, 0);
  GObj* to = Pt(5, -7);
  GObj* moved = Build(ConstraintRow::TranslateByVector, {p, from, to});
  EXPECT_EQ(Pos(moved).x, 35.0);
  EXPECT_EQ(Pos(moved).y, 3.0);

  // Rectangular translation by values: the vertical amount is upward.
  GObj* dx = Value(2.0);
  GObj* dy = Value(3.0);
  // The amounts are 2 across and 3 up. Up lowers the screen y, so (30, 10) moves to (32, 7).
  GObj* rect = Build(ConstraintRow::TranslateRectMarked, {p, dx, dy});
  EXPECT_EQ(Pos(rect).x, 32.0);
  EXPECT_EQ(Pos(rect).y, 7.0);

  // Rotation by the angle from arm A about the vertex to arm B.
  GObj* armA = Pt(10, 0);
  GObj* vertex = Pt(0, 0);
  GObj* armB = Pt(0, -10);
  // The vertex is passed twice, first as the centre of the rotation and then as the vertex of the
  // angle between the arms. Arm A points right and arm B up, so (20, 0) turns to (0, -20).
  GObj* rotated = Build(ConstraintRow::Rotate3PtAngle, {Pt(20, 0), vertex, armA, vertex, armB});
  EXPECT_NEAR(Pos(rotated).x, 0.0, 1e-12);
  EXPECT_NEAR(Pos(rotated).y, -20.0, 1e-12);
  // A vertex on arm A fixes no angle.
  Drag(armA, 0.0, 0.01, {rotated});
  EXPECT_FALSE(rotated->defined);
}

TEST_F(TransformationTest, IdenticalImagesCompareByTheirGeometricParameters) {
  GObj* p = Pt(1, 1);
  GObj* c = Pt(0, 0);
  // The stored angle value and unit differ; the sine and cosine do not.
  HeapHandle a = Words(AngleBlockBytes(0.5, 0.5, 0));
  HeapHandle b = Words(AngleBlockBytes(0.5, 28.6, 1));
  HeapHandle d = Words(AngleBlockBytes(0.6, 0.6, 0));
  // Half a radian is about 28.65 degrees, so a and b describe the same turn in different units.
  // Their sines and cosines come from the same 0.5 and match bit for bit, while d was made from
  // 0.6.
  EXPECT_TRUE(SameTransformationParams(*sketch, 15, a, b));
  EXPECT_FALSE(SameTransformationParams(*sketch, 15, a, d));
  GObj* first = Build(ConstraintRow::RotateFixed, {p, c}, a);
  uint16_t status = 0;
  // The parents and the turn match those of the first image, so the call has to return that image
  // and report the reuse in status instead of adding a second object.
  GObj* second =
      CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::RotateFixed), Block(*sketch, {p, c}),
                               0, nullptr, b, true, false, &status);
  EXPECT_EQ(second, first);
  EXPECT_NE(status & kCreateReused, 0);
  // The blocks a and b were handed to creation calls. No object ever received d, so the test frees
  // it itself.
  sketch->heap.Free(&d);
}

// The parameter blocks are compared in the heap of the sketch the image is
// made in, whichever sketch is current.
TEST_F(TransformationTest, AnIdenticalImageInASketchThatIsNotCurrentIsReused) {
  // The parents and both angle blocks below are made in this second sketch, while the fixture's
  // sketch stays the current one. Handles looked up in the wrong heap would not lead to these
  // blocks.
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* p = Pt(*other, 1, 1);
  GObj* c = Pt(*other, 0, 0);
  GObj* first = Build(*other, ConstraintRow::RotateFixed, {p, c},
                      Words(*other, AngleBlockBytes(0.5, 0.5, 0)));
  uint16_t status = 0;
  GObj* second = CreateObjectWithDefaults(
      *other, ToIndex(ConstraintRow::RotateFixed), Block(*other, {p, c}), 0, nullptr,
      Words(*other, AngleBlockBytes(0.5, 28.6, 1)), true, false, &status);
  EXPECT_EQ(second, first);
  EXPECT_NE(status & kCreateReused, 0);
  DestroySketch(other);
}

// Dragging an image needs the opposite mapping: given how the image moves, find how its pre-image
// must move. The motion is rewritten in place, and the inverse of a counter-clockwise quarter turn
// takes up (0, -5) to right (5, 0).
TEST_F(TransformationTest, DragThroughARotationTurnsTheMotionBack) {
  GObj* centre = Pt(0, 0);
  GObj* p = Pt(10, 0);
  GObj* image =
      Build(ConstraintRow::RotateFixed, {p, centre}, Words(AngleBlockBytes(kHalfPi, 90, 1)));
  Transformation::Motion m;
  m.dx = 0.0;
  m.dy = -5.0;  // the image moves up ...
  ASSERT_EQ(Transformation::MapMotionState(*sketch, image, &m, 0), 1);
  EXPECT_NEAR(m.dx, 5.0, 1e-12);  // ... so the pre-image moves right
  EXPECT_NEAR(m.dy, 0.0, 1e-12);
  EXPECT_EQ(Transformation::MapMotionState(*sketch, image, &m, 3), 0);
}

// --- parameter transfer ---------------------------------------------------

class TransformTransferTest : public TransformationTest {
 protected:
  // Writing takes two calls. The first only asks for the size, which comes back in the
  // destination; the second copies into a buffer of exactly that length.
  std::vector<uint8_t> Write(GObj* obj, bool legacy) {
    TransferContext size(*sketch);
    size.op = kTransferSize;
    size.source.kind = kEndpointObject;
    size.source.object = obj->self;
    size.destination.kind = kEndpointFile;
    size.destination.formatFlag = legacy ? 1 : 0;
    EXPECT_EQ(GetConstraint(obj->row)->TransferParams(&size), 0);
    std::vector<uint8_t> out(static_cast<size_t>(size.destination.size), 0);
    // Copying the sizing context keeps the endpoints and the format flag the same in both calls. A
    // legacy size with a current-form copy would not fit the buffer.
    TransferContext fill = size;
    fill.op = kTransferCopy;
    fill.destination.position = out.data();
    fill.destination.size = static_cast<int32_t>(out.size());
    EXPECT_EQ(GetConstraint(obj->row)->TransferParams(&fill), 0);
    return out;
  }
  Status Read(GObj* obj, std::vector<uint8_t> bytes, bool legacy) {
    return Read(*sketch, obj, std::move(bytes), legacy);
  }
  // The bytes are taken by value because the context keeps a pointer into them during the call.
  // The object is named by its reference number, which has meaning only in its own sketch, so the
  // sketch passed in must be the one holding the object.
  static Status Read(Sketch& in, GObj* obj, std::vector<uint8_t> bytes, bool legacy) {
    TransferContext ctx(in);
    ctx.op = kTransferCopy;
    ctx.source.kind = kEndpointFile;
    ctx.source.position = bytes.data();
    ctx.source.size = static_cast<int32_t>(bytes.size());
    ctx.source.formatFlag = legacy ? 1 : 0;
    ctx.destination.kind = kEndpointObject;
    ctx.destination.object = obj->self;
    return GetConstraint(obj->row)->TransferParams(&ctx);
  }
  // The offset is in heap words, not bytes: 0 reads the first distance and kDistanceBlockWords the
  // one after it.
  DistanceBlock DistanceAt(const GObj* obj, int32_t word) {
    DistanceBlock b;
    std::memcpy(static_cast<void*>(&b), sketch->heap.GetBlockData(obj->params, nullptr) + word,
                sizeof b);
    return b;
  }
};

TEST_F(TransformTransferTest, LegacyRectangularTranslationFlipsTheVerticalAmount) {
  GObj* p = Pt(0, 0);
  std::vector<uint8_t> block = DistanceBytes(96.0, 96.0, 0);
  const std::vector<uint8_t> dy = DistanceBytes(48.0, 48.0, 0);
  block.insert(block.end(), dy.begin(), dy.end());
  GObj* image = Build(ConstraintRow::TranslateRectFixed, {p}, Words(block));
  const double ppi = DocumentSvc().Preferences().unitFactors[2];
  const std::vector<uint8_t> legacy = Write(image, true);
  // The legacy form is a four-byte code word followed by two bare doubles, one for each amount.
  // Values and units are not written.
  ASSERT_EQ(legacy.size(), 4u + 16u);
  EXPECT_EQ(le::Get32(legacy.data()),
            (4u << 10) |
                static_cast<uint32_t>(FileCodeFromRow(ToIndex(ConstraintRow::TranslateRectFixed))));
  // Legacy amounts are in 96ths of an inch, so pixels are scaled by 96 / ppi. At 96 pixels per
  // inch the two doubles would be 96 and -48, the second with its sign turned.
  EXPECT_DOUBLE_EQ(std::bit_cast<double>(le::Get64(legacy.data() + 4)), 96.0 * 96.0 / ppi);
  EXPECT_DOUBLE_EQ(std::bit_cast<double>(le::Get64(legacy.data() + 12)), -48.0 * 96.0 / ppi);
  // Reading it back gives the stored sign back, and writing restores the bytes.
  ASSERT_EQ(Read(image, legacy, true), 0);
  EXPECT_DOUBLE_EQ(DistanceAt(image, kDistanceBlockWords).pixels, 48.0);
  EXPECT_EQ(Write(image, true), legacy);
  Eval(image);
  // The stored vertical amount of +48 means upward, so the image of (0, 0) sits at y = -48.
  EXPECT_DOUBLE_EQ(Pos(image).y, -48.0);
}

TEST_F(TransformTransferTest, CurrentFormRecomputesPixelsFromTheUnit) {
  GObj* p = Pt(0, 0);
  std::vector<uint8_t> block = DistanceBytes(1.0, 2.0, 2);  // 2 inches, stale pixels
  block.resize(24, 0);
  GObj* image = Build(ConstraintRow::TranslateRectFixedMarked, {p, Value(1.0)}, Words(block));
  const std::vector<uint8_t> file = Write(image, false);
  ASSERT_EQ(Read(image, file, false), 0);
  // The stored pixel count of 1 must not survive the round trip. It is worked out again as the
  // value times the pixels per inch, so a factor of 96 would give 192.
  EXPECT_DOUBLE_EQ(DistanceAt(image, 0).pixels, 2.0 * DocumentSvc().Preferences().unitFactors[2]);
  EXPECT_EQ(DistanceAt(image, 0).unit, 2);
}

TEST_F(TransformTransferTest, ShortBlocksAndUnknownCodesAreRefused) {
  GObj* p = Pt(0, 0);
  GObj* image =
      Build(ConstraintRow::RotateFixed, {p, Pt(1, 1)}, Words(AngleBlockBytes(1.0, 1.0, 0)));
  std::vector<uint8_t> file = Write(image, false);
  const HeapHandle before = image->params;
  // Each case changes one thing about a readable file: how many bytes are kept, which code they
  // start with, or which form the reader is told to expect.
  struct Case {
    size_t keep;
    uint32_t code;
    bool legacy;
    Status expected;
  } cases[] = {
      {4 + 27, static_cast<uint32_t>(FileCodeFromRow(ToIndex(ConstraintRow::RotateFixed))), false,
       kStatusMalformed},
      {3, 0, false, kStatusMalformed},
      {file.size(), 200, false, kStatusUnknownCode},
      {12, static_cast<uint32_t>(FileCodeFromRow(ToIndex(ConstraintRow::RotateFixed))), true,
       kStatusMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    // Each case starts from a fresh copy, so the code written over one does not reach the next.
    // Keeping 4 + 27 bytes leaves the data one short of three doubles and a 32-bit unit; keeping
    // 12 in the legacy form leaves a sine without its cosine.
    std::vector<uint8_t> bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(c.keep));
    // With fewer than four bytes there is no room for a code, and writing one would run past the
    // buffer. The three-byte case therefore tests a cut-off code word.
    if (bytes.size() >= 4) le::Put32(bytes.data(), c.code);
    EXPECT_EQ(Read(image, bytes, c.legacy), c.expected);
    EXPECT_EQ(image->params, before);  // nothing replaced
  }
}

TEST_F(TransformTransferTest, LegacyAngleWithoutDirectionLeavesTheImageUndefined) {
  GObj* p = Pt(10, 0);
  GObj* image =
      Build(ConstraintRow::RotateFixed, {p, Pt(0, 0)}, Words(AngleBlockBytes(1.0, 1.0, 0)));
  // Apart from the code the block is zero, so sine and cosine are both 0 and point nowhere.
  // Reading it still succeeds; the image only becomes undefined when it is evaluated.
  std::vector<uint8_t> legacy(4 + 16, 0);
  le::Put32(legacy.data(),
            static_cast<uint32_t>(FileCodeFromRow(ToIndex(ConstraintRow::RotateFixed))));
  ASSERT_EQ(Read(image, legacy, true), 0);
  AngleBlock read;
  std::memcpy(static_cast<void*>(&read), sketch->heap.GetBlockData(image->params, nullptr),
              sizeof read);
  // Dividing a zero sine and cosine by their length would be 0 / 0, which is NaN, and that must
  // not end up in the stored angle.
  EXPECT_FALSE(std::isnan(read.angle));
  Eval(image);
  EXPECT_FALSE(image->defined);
  // A sound legacy angle: sine -1, cosine 0 is 90 degrees.
  le::Put64(legacy.data() + 4, std::bit_cast<uint64_t>(-1.0));
  ASSERT_EQ(Read(image, legacy, true), 0);
  std::memcpy(static_cast<void*>(&read), sketch->heap.GetBlockData(image->params, nullptr),
              sizeof read);
  // The legacy form has no unit, so the angle is expressed in the sketch's default one: half of pi
  // when the unit is 0, otherwise 90.
  EXPECT_DOUBLE_EQ(read.angle, sketch->defaults.angleUnit == 0 ? kHalfPi : 90.0);
  Eval(image);
  EXPECT_TRUE(image->defined);
  EXPECT_NEAR(Pos(image).y, -10.0, 1e-12);
}

// An older document's angles and distances take the units of the sketch
// they are read into, not those of another sketch that is open.
TEST_F(TransformTransferTest, LegacyBlocksTakeTheUnitsOfTheSketchTheyAreReadInto) {
  // The two sketches get different units for both angles and lengths, so taking the defaults of
  // the wrong one would show: the quarter turn would read 90 instead of half of pi.
  sketch->defaults.angleUnit = 1;
  sketch->defaults.lengthUnit = 0;
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  other->defaults.angleUnit = 0;
  other->defaults.lengthUnit = 2;
  GObj* p = Pt(*other, 10, 0);
  GObj* rotated = Build(*other, ConstraintRow::RotateFixed, {p, Pt(*other, 0, 0)},
                        Words(*other, AngleBlockBytes(1.0, 1.0, 1)));
  // The block needs two distances, across and vertical. Their contents do not matter here, since
  // the legacy read below replaces them.
  GObj* moved = Build(*other, ConstraintRow::TranslateRectFixed, {p}, Words(*other, [] {
    std::vector<uint8_t> b = DistanceBytes(1.0, 1.0, 0);
    const std::vector<uint8_t> dy = DistanceBytes(1.0, 1.0, 0);
    b.insert(b.end(), dy.begin(), dy.end());
    return b;
  }()));
  ASSERT_NE(rotated, nullptr);
  ASSERT_NE(moved, nullptr);

  // Sine -1, cosine 0: a quarter turn.
  std::vector<uint8_t> angle(4 + 16, 0);
  le::Put32(angle.data(),
            static_cast<uint32_t>(FileCodeFromRow(ToIndex(ConstraintRow::RotateFixed))));
  le::Put64(angle.data() + 4, std::bit_cast<uint64_t>(-1.0));
  ASSERT_EQ(Read(*other, rotated, angle, true), kStatusOk);
  AngleBlock a;
  std::memcpy(static_cast<void*>(&a), other->heap.GetBlockData(rotated->params, nullptr), sizeof a);
  EXPECT_DOUBLE_EQ(a.angle, kHalfPi);
  EXPECT_EQ(a.unit, 0);

  // 96 legacy units across: one inch.
  std::vector<uint8_t> shift(4 + 16, 0);
  le::Put32(shift.data(),
            static_cast<uint32_t>(FileCodeFromRow(ToIndex(ConstraintRow::TranslateRectFixed))));
  le::Put64(shift.data() + 4, std::bit_cast<uint64_t>(96.0));
  ASSERT_EQ(Read(*other, moved, shift, true), kStatusOk);
  DistanceBlock d;
  std::memcpy(static_cast<void*>(&d), other->heap.GetBlockData(moved->params, nullptr), sizeof d);
  EXPECT_EQ(d.unit, 2);
  // The sketch's length unit is 2, the inch, so 96 legacy units become 96 / 96 = 1. The vertical
  // amount was left at zero.
  EXPECT_DOUBLE_EQ(d.value, 1.0);
  DestroySketch(other);
}

// --- mark slots -------------------------------------------------------------

class MarkSlotTest : public TransformationTest {
 protected:
  // Returns a reference into the live slot array, so each call sees the latest state. It reads the
  // fixture's own sketch; tests with a second sketch index that one directly.
  const MarkSlot& Slot(int32_t n) { return sketch->markSlots[static_cast<size_t>(n)]; }
};

TEST_F(MarkSlotTest, DistancesKeepTheLastTwo) {
  GObj* d1 = Value(1.0);
  GObj* d2 = Value(2.0);
  ASSERT_EQ(SetMark(*sketch, kSlotDistanceVertical, d1, nullptr, false), 1);
  EXPECT_EQ(Slot(kSlotDistance).object, d1->self);  // the first fills both
  EXPECT_EQ(Slot(kSlotDistanceVertical).object, d1->self);
  // A new distance goes into the vertical slot while the other keeps the older one. The pair was
  // d1 and d1, and now it is d1 and d2, so d1 is still held by a slot and keeps its flag.
  SetMark(*sketch, kSlotDistanceVertical, d2, nullptr, false);
  EXPECT_EQ(Slot(kSlotDistance).object, d1->self);
  EXPECT_EQ(Slot(kSlotDistanceVertical).object, d2->self);
  EXPECT_NE(d1->objectFlags & kObjectInMarkSlot, 0u);
}

// A point cannot serve as a mirror. The refusal has to come before any change, so both the slot
// and the point's flags stay as they were.
TEST_F(MarkSlotTest, WrongGenusChangesNothing) {
  GObj* p = Pt(0, 0);
  EXPECT_EQ(SetMark(*sketch, kSlotMirror, p, nullptr, false), 0);
  EXPECT_EQ(Slot(kSlotMirror).object, kNoObject);
  EXPECT_EQ(p->objectFlags, 0u);
}

TEST_F(MarkSlotTest, AngleKindsForgetEachOtherButRatiosStay) {
  GObj* armB = Pt(0, 10);
  GObj* vertex = Pt(0, 0);
  GObj* armA = Pt(10, 0);
  SetMark(*sketch, kSlotArmB, armB, nullptr, false);
  SetMark(*sketch, kSlotVertex, vertex, nullptr, false);
  // The third member completes the angle. From here on the member slots count as marked, and the
  // group's own slot refers to arm B.
  SetMark(*sketch, kSlotArmA, armA, nullptr, true);
  EXPECT_TRUE(IsMarked(*sketch, kSlotArmB));
  EXPECT_EQ(Slot(kSlotAngle3).object, armB->self);
  GObj* ratio = Value(2.0);
  // The genus is set by hand because SetMark checks it against the slot, as the mirror test above
  // shows. The angle value below is prepared in the same way.
  ratio->genus = ToIndex(Genus::ScalarValue);
  SetMark(*sketch, kSlotRatioValue, ratio, nullptr, false);
  EXPECT_TRUE(IsMarked(*sketch, kSlotAngle3));  // another family
  GObj* angle = Value(30.0);
  angle->genus = ToIndex(Genus::AngleValue);
  SetMark(*sketch, kSlotAngleValue, angle, nullptr, false);
  EXPECT_FALSE(IsMarked(*sketch, kSlotAngle3));
  // Replacing the three-point angle empties its member slots as well, and the vertex loses its
  // flag because no slot holds it any longer.
  EXPECT_EQ(Slot(kSlotVertex).object, kNoObject);
  EXPECT_EQ(vertex->objectFlags & kObjectInMarkSlot, 0u);
  EXPECT_TRUE(IsMarked(*sketch, kSlotRatioValue));
}

TEST_F(MarkSlotTest, GroupsFollowTheirMembersThroughUndoAndDestruction) {
  GObj* armB = Pt(0, 10);
  GObj* armA = Pt(10, 0);
  GObj* vertex = Pt(0, 0);
  ASSERT_NE(RecordCreateUndo(*sketch, 0, vertex, true), nullptr);  // the vertex was made by a step
  SetMark(*sketch, kSlotArmB, armB, nullptr, false);
  SetMark(*sketch, kSlotVertex, vertex, nullptr, false);
  SetMark(*sketch, kSlotArmA, armA, nullptr, false);
  ASSERT_TRUE(IsMarked(*sketch, kSlotAngle3));
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);  // the vertex leaves with its step
  // While the vertex is undone the slots drop to state 1, not to the 0 that follows a destruction
  // below. Redo can therefore bring the whole group back without marking anything again.
  EXPECT_EQ(Slot(kSlotVertex).state, 1);
  EXPECT_EQ(Slot(kSlotAngle3).state, 1);
  EXPECT_FALSE(IsMarked(*sketch, kSlotArmA));
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_TRUE(IsMarked(*sketch, kSlotArmA));
  EXPECT_EQ(Slot(kSlotAngle3).object, armB->self);
  // Destroying the vertex empties the whole group.
  GObj::Destroy(*sketch, vertex, true, true);
  // The loop relies on the group slot and its member slots having consecutive numbers from
  // kSlotAngle3 to kSlotArmA.
  for (int32_t s = kSlotAngle3; s <= kSlotArmA; ++s) {
    EXPECT_EQ(Slot(s).object, kNoObject) << s;
    EXPECT_EQ(Slot(s).state, 0) << s;
  }
  // Arm A still exists, but its group is gone, so its flag must be cleared too.
  EXPECT_EQ(armA->objectFlags & kObjectInMarkSlot, 0u);
}

// Marks of a sketch that is not the current one: the listeners hear of that
// sketch, and destroying its marked object empties its own slot.
TEST_F(MarkSlotTest, ASketchThatIsNotCurrentKeepsItsOwnMarks) {
  // The listeners are plain function pointers, so their lambdas cannot capture anything and need
  // static storage to record into. It is cleared first because it outlives a single run of the
  // test.
  static std::vector<const Sketch*> heard;
  heard.clear();
  HookSlot<MarkSlotListeners>& listeners = ProgramModules().Hooks<MarkSlotListeners>();
  listeners.Set(
      &MarkSlotListeners::showFeedback,
      +[](Sketch& in, int32_t, GObj* const*, int32_t) { heard.push_back(&in); });
  listeners.Set(
      &MarkSlotListeners::dialogMark, +[](Sketch& in, int32_t, bool) { heard.push_back(&in); });
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  GObj* vertex = Pt(*other, 0, 0);
  ASSERT_NE(SetMark(*other, kSlotVertex, vertex, nullptr, true), 0);
  // Without this check the loop below would pass even if no listener had been called.
  ASSERT_FALSE(heard.empty());
  for (const Sketch* s : heard) EXPECT_EQ(s, other);
  GObj::Destroy(*other, vertex, true, true);
  EXPECT_EQ(other->markSlots[kSlotVertex].object, kNoObject);
  EXPECT_EQ(other->markSlots[kSlotVertex].state, 0);
  // The listeners hang on ProgramModules(), not on the sketch, so they are taken out by hand. The
  // type has to be spelled out because nullptr alone gives the template nothing to deduce from.
  listeners.Replace<decltype(MarkSlotListeners::showFeedback)>(&MarkSlotListeners::showFeedback,
                                                               nullptr);
  listeners.Replace<decltype(MarkSlotListeners::dialogMark)>(&MarkSlotListeners::dialogMark,
                                                             nullptr);
  DestroySketch(other);
}

TEST_F(MarkSlotTest, BitMarksCountTheirObjects) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(1, 0);
  SetMark(*sketch, 30, a, nullptr, false);
  // Marking the same object again must not count it twice: after a, a and b the total is 2. The
  // count then follows b's destruction down to 1.
  SetMark(*sketch, 30, a, nullptr, false);
  SetMark(*sketch, 30, b, nullptr, false);
  EXPECT_EQ(a->objectFlags & 0x20u, 0x20u);
  EXPECT_EQ(BitMarkCount(*sketch, 30), 2);
  GObj::Destroy(*sketch, b, true, true);
  EXPECT_EQ(BitMarkCount(*sketch, 30), 1);
  ClearMark(*sketch, 30);
  EXPECT_EQ(BitMarkCount(*sketch, 30), 0);
  EXPECT_EQ(a->objectFlags & 0x20u, 0u);
}

TEST_F(MarkSlotTest, CentreIsTheMarkedOneOrTheNearestPointOrANewOne) {
  sketch->visibleRect = ShortRect{0, 0, 200, 200};
  // Nothing in the sketch: a new point at the centre of the view.
  GObj* made = FindOrMarkCenter(*sketch, TransformCommandKind::Rotate);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Pos(made).x, 100.0);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCentre), made);
  // The first search also marked the point it made, so asking for a dilation's centre returns that
  // point and creates nothing.
  EXPECT_EQ(FindOrMarkCenter(*sketch, TransformCommandKind::Dilate), made);
  // A marked centre would be returned again, so it is cleared before each new search. The old
  // point is also moved out of the view, since it sat exactly in the middle and would win on
  // distance.
  ClearMark(*sketch, kSlotCentre);
  Point::MoveTo(*sketch, made, 1, nullptr, false, 1000, 1000);  // out of sight
  // This point is about 11 from the middle of the view at (100, 100), while the one at (10, 10) is
  // about 127 away.
  GObj* near = Pt(90, 95);
  Pt(10, 10);
  EXPECT_EQ(FindOrMarkCenter(*sketch, TransformCommandKind::Translate), near);
  // A marked three-point angle's vertex comes first for a rotation.
  ClearMark(*sketch, kSlotCentre);
  // The vertex is about 134 from the middle, farther than the points used above, so distance alone
  // would not choose it.
  GObj* vertex = Pt(5, 5);
  SetMark(*sketch, kSlotArmB, Pt(5, 50), nullptr, false);
  SetMark(*sketch, kSlotVertex, vertex, nullptr, false);
  SetMark(*sketch, kSlotArmA, Pt(50, 5), nullptr, false);
  EXPECT_EQ(FindOrMarkCenter(*sketch, TransformCommandKind::Rotate), vertex);
}

TEST_F(MarkSlotTest, MirrorIsTheNearestStraightObject) {
  sketch->visibleRect = ShortRect{0, 0, 200, 200};
  // Unlike the centre, a mirror is not created when there is none: an empty sketch gives null.
  EXPECT_EQ(FindOrMarkMirror(*sketch), nullptr);
  Segment(Pt(0, 0), Pt(10, 0));
  // The middle of this segment, (5, 100), is 95 from the centre of the view; the middle of the
  // other, (5, 0), is about 138 away.
  GObj* near = Segment(Pt(0, 90), Pt(10, 110));
  EXPECT_EQ(FindOrMarkMirror(*sketch), near);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotMirror), near);
}

// The centre a marked angle marker or coordinate system offers: the
// marker's vertex, the system's origin (refused while hidden unless hidden
// objects are asked for), and so the centre of rotations and dilations.
TEST_F(MarkSlotTest, AMarkedMarkerOrCoordinateSystemOffersItsCentre) {
  sketch->visibleRect = ShortRect{0, 0, 200, 200};
  GObj* vertex = Pt(20, 20);
  GObj* marker = Build(ConstraintRow::MarkMinorAngle, {Pt(60, 20), vertex, Pt(20, 60)});
  ASSERT_NE(marker, nullptr);
  ASSERT_EQ(SetMark(*sketch, kSlotAngleMarker, marker, nullptr, false), 1);
  EXPECT_EQ(GetMarkedPoint(*sketch, false, kSlotAngleMarker), vertex);
  EXPECT_EQ(FindOrMarkCenter(*sketch, TransformCommandKind::Rotate), vertex);
  // The search above also marked the vertex as the centre. Both marks are cleared so that they
  // cannot answer for the coordinate system that follows.
  ClearMark(*sketch, kSlotCentre);
  ClearMark(*sketch, kSlotAngleMarker);

  const BuiltSystem system = BuildUnitPointSystem(*sketch, 150, 150, 40, 40, kGridSquare);
  ASSERT_NE(system.system, nullptr);
  ASSERT_EQ(SetMark(*sketch, kSlotCoordSystem, system.system, nullptr, false), 1);
  EXPECT_EQ(GetMarkedPoint(*sketch, false, kSlotCoordSystem), system.origin);
  system.origin->hidden = kHiddenByUser;
  EXPECT_EQ(GetMarkedPoint(*sketch, false, kSlotCoordSystem), nullptr);
  EXPECT_EQ(GetMarkedPoint(*sketch, true, kSlotCoordSystem), system.origin);
  system.origin->hidden = kShown;
  // A dilation's centre: the origin, though a point lies nearer the middle.
  Pt(100, 100);
  EXPECT_EQ(FindOrMarkCenter(*sketch, TransformCommandKind::Dilate), system.origin);
}

// The marks read are those of the sketch given, not of the current one.
TEST_F(MarkSlotTest, MarksAreReadFromTheSketchGiven) {
  GObj* point = Pt(10, 10);
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  // The point is owned by the fixture's sketch and is only lent to the other one, so that a
  // reference there leads to an object the test can recognise.
  other->objects.push_back(point);
  const auto ref = static_cast<int32_t>(other->objects.size() - 1);
  // The slots are filled directly, without SetMark, so this test covers reading alone. For a bit
  // mark the first field holds the number of marked objects, here 2, and not a reference.
  other->markSlots[kSlotCentre] = MarkSlot{ref, kSlotComplete};
  other->markSlots[kFirstBitMark] = MarkSlot{2, 0};
  EXPECT_EQ(MarkedSlotObject(*other, kSlotCentre), point);
  EXPECT_TRUE(IsMarked(*other, kSlotCentre));
  EXPECT_EQ(BitMarkCount(*other, kFirstBitMark), 2);
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCentre), nullptr);
  EXPECT_FALSE(IsMarked(*sketch, kSlotCentre));
  EXPECT_EQ(BitMarkCount(*sketch, kFirstBitMark), 0);
  // The forwarders read the current sketch.
  EXPECT_EQ(MarkedSlotObject(*sketch, kSlotCentre), nullptr);
  // The lent point is dropped before the sketch is destroyed, because the fixture's sketch still
  // owns it. Entry 0 stays, since references to real objects start at 1.
  other->objects.resize(1);
  DestroySketch(other);
}

}  // namespace
}  // namespace vel::testing
