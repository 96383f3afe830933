// Colour by value: the cycle positions, the colour rules and the coloured
// copies of row DynamicColor.
#include "constructions/parametric_color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "construction_fixture.h"
#include "engine/base/little_endian.h"
#include "engine/sketch/transfer_context.h"
#include "test_numbers.h"

namespace vel {
namespace {

using vel::testing::kInf;
using vel::testing::kNaN;

struct CycleCase {
  int32_t mode;
  double start;
  double end;
  double value;
  double position;
};

TEST(ColorCyclePosition, PlacesValuesInTheCycle) {
  const CycleCase cases[] = {
      // Bounce over [0, 1]: back and forth, the end of an odd cycle reads 1.
      {kCycleBounce, 0, 1, 0.25, 0.25},
      {kCycleBounce, 0, 1, 1.25, 0.75},
      {kCycleBounce, 0, 1, 2.25, 0.25},
      {kCycleBounce, 0, 1, 1.0, 1.0},
      {kCycleBounce, 0, 1, 2.0, 0.0},
      {kCycleBounce, 0, 1, -0.25, 0.25},
      // Repeat: the saw-tooth.
      {kCycleRepeat, 0, 1, 1.25, 0.25},
      {kCycleRepeat, 0, 1, 1.0, 1.0},
      {kCycleRepeat, 0, 1, 2.0, 0.0},
      {kCycleRepeat, 0, 1, -0.25, 0.75},
      // Clamp: 0 below the start, 1 from the end on.
      {kCycleClamp, 0, 1, -5.0, 0.0},
      {kCycleClamp, 0, 1, 0.5, 0.5},
      {kCycleClamp, 0, 1, 1.0, 1.0},
      {kCycleClamp, 0, 1, 7.0, 1.0},
      // Another range, and one that runs downward.
      {kCycleClamp, 10, 20, 12.5, 0.25},
      {kCycleClamp, 20, 10, 12.5, 0.75},
      {kCycleBounce, 20, 10, 25.0, 0.5},
  };
  for (const CycleCase& c : cases) {
    double position = -1.0;
    ASSERT_TRUE(ColorCyclePosition(c.start, c.value, &position, c.mode, c.end))
        << "mode " << c.mode << " value " << c.value;
    EXPECT_DOUBLE_EQ(position, c.position) << "mode " << c.mode << " value " << c.value;
  }
}

// An empty range, or values and ranges that are not finite, have no
// position (rather than a NaN that becomes some colour).
TEST(ColorCyclePosition, NoPositionWithoutARangeOrAFiniteValue) {
  const CycleCase cases[] = {
      {kCycleBounce, 1, 1, 1.0, 0},     {kCycleClamp, 1, 1, 2.0, 0},
      {kCycleRepeat, 0, 0, 0.0, 0},     {kCycleBounce, 0, 1, kNaN, 0},
      {kCycleClamp, 0, 1, kInf, 0},     {kCycleBounce, 0, kInf, 0.5, 0},
      {kCycleRepeat, -kInf, 1, 0.5, 0}, {kCycleBounce, 0, 1e-300, 1e300, 0},
  };
  for (const CycleCase& c : cases) {
    double position = -1.0;
    EXPECT_FALSE(ColorCyclePosition(c.start, c.value, &position, c.mode, c.end))
        << c.start << ".." << c.end << " value " << c.value;
    EXPECT_EQ(position, -1.0);
  }
  RgbBytes color{1, 2, 3};
  EXPECT_FALSE(ValueToColor(1.0, 1.0, &color, kCycleBounce, 1.0, true));
  EXPECT_FALSE(ColorFromThreeValues(kCycleBounce, 1, 1, 1, 2.0, 2.0, true, &color));
  EXPECT_EQ(color, (RgbBytes{1, 2, 3}));
}

// Values far beyond the range still land in [0, 1] (the cycle count is
// too large for an integer).
TEST(ColorCyclePosition, HugeCycleCountsStayInTheUnitInterval) {
  for (int32_t mode : {kCycleClamp, kCycleRepeat, kCycleBounce}) {
    for (double value : {1e200, -1e200, 3e18 + 0.5}) {
      double position = -1.0;
      ASSERT_TRUE(ColorCyclePosition(0.0, value, &position, mode, 1.0));
      EXPECT_GE(position, 0.0);
      EXPECT_LE(position, 1.0);
    }
  }
}

struct ColorCase {
  double value;
  RgbBytes color;
};

TEST(ValueToColor, SpectrumFromVioletToRed) {
  const ColorCase cases[] = {
      {0.0, {233, 0, 255}}, {0.1, {110, 0, 255}}, {0.2, {0, 21, 254}},
      {0.5, {69, 249, 0}},  {0.8, {244, 94, 0}},  {1.0, {255, 0, 0}},
  };
  for (const ColorCase& c : cases) {
    RgbBytes color;
    ASSERT_TRUE(ValueToColor(1.0, c.value, &color, kCycleClamp, 0.0, true));
    EXPECT_EQ(color, c.color) << c.value;
  }
}

TEST(ValueToColor, GreyRampTruncates) {
  const ColorCase cases[] = {
      {0.0, {0, 0, 0}}, {0.5, {127, 127, 127}}, {1.0, {255, 255, 255}}, {3.0, {255, 255, 255}}};
  for (const ColorCase& c : cases) {
    RgbBytes color;
    ASSERT_TRUE(ValueToColor(1.0, c.value, &color, kCycleClamp, 0.0, false));
    EXPECT_EQ(color, c.color) << c.value;
  }
  // The cycle applies before the ramp: bounce over [0, 10] at 15 is halfway.
  RgbBytes color;
  ASSERT_TRUE(ValueToColor(10.0, 15.0, &color, kCycleBounce, 0.0, false));
  EXPECT_EQ(color, (RgbBytes{127, 127, 127}));
}

struct ThreeCase {
  bool rgb;
  double v1, v2, v3;
  RgbBytes color;
};

TEST(ColorFromThreeValues, RgbAndHsv) {
  const ThreeCase cases[] = {
      {true, 0.2, 0.4, 1.0, {51, 102, 255}},
      {true, 0.0, 0.0, 0.0, {0, 0, 0}},
      // Saturation 0: a grey of the brightness, whatever the hue.
      {false, 0.3, 0.0, 0.6, {153, 153, 153}},
      {false, 0.9, 0.0, 1.0, {255, 255, 255}},
      // Full saturation and brightness round the hue circle.
      {false, 0.0, 1.0, 1.0, {255, 0, 0}},
      {false, 0.25, 1.0, 1.0, {127, 255, 0}},
      {false, 0.5, 1.0, 1.0, {0, 255, 255}},
      {false, 0.75, 1.0, 1.0, {127, 0, 255}},
      {false, 1.0, 1.0, 1.0, {255, 0, 0}},  // hue 1 is hue 0
      // Half saturation, half brightness at hue 1/12 (i 0, f 0.5).
      {false, 1.0 / 12.0, 0.5, 0.5, {127, 95, 63}},
  };
  for (const ThreeCase& c : cases) {
    RgbBytes color;
    ASSERT_TRUE(ColorFromThreeValues(kCycleClamp, c.v1, c.v2, c.v3, 0.0, 1.0, c.rgb, &color));
    EXPECT_EQ(color, c.color) << (c.rgb ? "rgb " : "hsv ") << c.v1 << " " << c.v2 << " " << c.v3;
  }
}

class ColorCopyTest : public testing::ConstructionFixture {
 protected:
  HeapHandle Block(int32_t mode, double start, double end) {
    return MakeColorParamsBlock(*sketch, ColorParams{mode, start, end});
  }
  GObj* Copy(std::initializer_list<GObj*> parents, int32_t mode, double start = 0.0,
             double end = 1.0) {
    return Build(ConstraintRow::DynamicColor, parents, Block(mode, start, end));
  }
};

TEST_F(ColorCopyTest, CopyTakesTheGeometryOfItsSourceAndTheColourOfItsValue) {
  GObj* p = Pt(120, 80);
  GObj* v = Value(0.5);
  GObj* copy = Copy({p, v}, kColorKindGrey | kCycleClamp);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->classIndex, p->classIndex);
  EXPECT_EQ(copy->genus, p->genus);
  EXPECT_NE(copy->defined, 0);
  EXPECT_EQ(Pos(copy).x, 120.0);
  EXPECT_EQ(Pos(copy).y, 80.0);
  EXPECT_EQ(copy->color, 0x007F7F7Fu);

  // The value changes: so does the colour; the source moves: so does the copy.
  SetValue(v, 1.0);
  Drag(p, 30, 40, {copy});
  EXPECT_EQ(copy->color, 0x00FFFFFFu);
  EXPECT_EQ(Pos(copy).x, 30.0);
  EXPECT_EQ(Pos(copy).y, 40.0);
}

TEST_F(ColorCopyTest, SpectrumAndThreeValueKinds) {
  // Each copy on its own point: copies of one object by the same values
  // are one construction.
  GObj* a = Value(0.2);
  GObj* b = Value(0.4);
  GObj* c = Value(1.0);
  EXPECT_EQ(Copy({Pt(10, 10), a}, kColorKindSpectrum | kCycleBounce)->color,
            PackColor({0, 21, 254}));
  EXPECT_EQ(Copy({Pt(20, 10), a, b, c}, kColorKindRgb | kCycleClamp)->color,
            PackColor({51, 102, 255}));
  SetValue(b, 0.0);  // saturation 0
  EXPECT_EQ(Copy({Pt(30, 10), a, b, c}, kColorKindHsv | kCycleClamp)->color,
            PackColor({255, 255, 255}));
}

// A value that is undefined, missing or infinite, and a range whose start
// equals its end, leave the copy undefined and its colour as it was.
TEST_F(ColorCopyTest, UndefinedWithoutAValueOrARange) {
  GObj* p = Pt(10, 10);
  GObj* v = Value(0.5);
  GObj* copy = Copy({p, v}, kColorKindGrey | kCycleClamp);
  ASSERT_NE(copy->defined, 0);
  const uint32_t before = copy->color;

  SetValue(v, kInf);
  Eval(copy);
  EXPECT_EQ(copy->defined, 0);
  SetValue(v, kNaN);
  Eval(copy);
  EXPECT_EQ(copy->defined, 0);
  SetValue(v, 0.5);
  v->defined = 0;
  Eval(copy);
  EXPECT_EQ(copy->defined, 0);
  v->defined = 1;
  Eval(copy);
  EXPECT_NE(copy->defined, 0);
  EXPECT_EQ(copy->color, before);

  GObj* empty = Copy({Pt(20, 20), v}, kColorKindSpectrum | kCycleBounce, 2.0, 2.0);
  EXPECT_EQ(empty->defined, 0);
  GObj* twoValues =
      Build(ConstraintRow::DynamicColor, {Pt(30, 30), v, v}, Block(kColorKindRgb, 0, 1));
  EXPECT_EQ(twoValues->defined, 0);
}

TEST_F(ColorCopyTest, SettingsAndTheUncolouredSource) {
  GObj* p = Pt(10, 10);
  GObj* v = Value(0.5);
  GObj* copy = Copy({p, v}, kColorKindGrey | kCycleRepeat, -2.0, 3.5);
  GObj* copyOfCopy = Copy({copy, v}, kColorKindSpectrum | kCycleBounce);
  double end = 0.0;
  double start = 0.0;
  int32_t mode = -1;
  EXPECT_EQ(GetParametricColorSettings(*sketch, copy, &end, &mode, &start), kColorKindGrey);
  EXPECT_EQ(mode, kCycleRepeat);
  EXPECT_EQ(start, -2.0);
  EXPECT_EQ(end, 3.5);
  EXPECT_EQ(GetParametricColorSettings(*sketch, p, &end, &mode, &start), 0);
  EXPECT_EQ(GetUncoloredObject(*sketch, copyOfCopy), p);
  EXPECT_EQ(GetUncoloredObject(*sketch, copy), p);
  EXPECT_EQ(GetUncoloredObject(*sketch, p), nullptr);
}

// The block goes to a document as the row's code word and five words,
// little-endian, and comes back the same.
TEST_F(ColorCopyTest, ParameterBlockRoundTripsThroughAFileRecord) {
  GObj* p = Pt(10, 10);
  GObj* v = Value(0.5);
  GObj* copy = Copy({p, v}, kColorKindHsv | kCycleBounce, -1.5, 2.25);
  std::vector<uint8_t> record(4 + kColorParamBytes, 0);
  TransferContext out(*sketch);
  out.op = kTransferCopy;
  out.source.kind = kEndpointObject;
  out.source.object = copy->self;
  out.destination.kind = kEndpointFile;
  out.destination.position = record.data();
  out.destination.size = static_cast<int32_t>(record.size());
  ASSERT_EQ(DynamicColor::TransferParams(&out), kStatusOk);
  EXPECT_EQ(le::Get32(record.data()) & 0xffff, 75u);
  EXPECT_EQ(le::GetI32(record.data() + 4), kColorKindHsv | kCycleBounce);
  EXPECT_EQ(le::GetDouble(record.data() + 8), -1.5);
  EXPECT_EQ(le::GetDouble(record.data() + 16), 2.25);

  GObj* other = Copy({Pt(40, 40), v}, kColorKindGrey | kCycleClamp);
  TransferContext in(*sketch);
  in.op = kTransferCopy;
  in.source.kind = kEndpointFile;
  in.source.position = record.data();
  in.source.size = static_cast<int32_t>(record.size());
  in.destination.kind = kEndpointObject;
  in.destination.object = other->self;
  ASSERT_LT(DynamicColor::TransferParams(&in), kStatusFailure);
  double end = 0.0;
  double start = 0.0;
  int32_t mode = -1;
  EXPECT_EQ(GetParametricColorSettings(*sketch, other, &end, &mode, &start), kColorKindHsv);
  EXPECT_EQ(mode, kCycleBounce);
  EXPECT_EQ(start, -1.5);
  EXPECT_EQ(end, 2.25);
}

}  // namespace
}  // namespace vel
