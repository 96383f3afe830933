/*
 * Checks calculation objects from source text to value, then the binary record and class data that
 * store them. Most object tests turn a short notation into an expression over parent measurements,
 * where "$0" stands for the value of the first parent and "@0(" calls it as a function, and then
 * compare value, genus or parent list. The record tests work on raw bytes: a helper builds a
 * buffer whose stored lengths can be made to disagree with its real size, and the reader must
 * answer with the right status. The last test joins both halves by sending a parameter through
 * size, write and read passes and creating a new object from the result.
 */
#include <cstring>
#include <vector>

#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "value_test_support.h"

namespace vel::testing {
namespace {

class CalculationTest : public ValueFixture {
 protected:
  // Measures from the origin, so the arguments are the legs of a right triangle: (3, 4) gives 5
  // and (6, 8) gives 10, the values the expected results below rest on.
  GObj* Distance(double x, double y) {
    return Measure(ConstraintRow::MeasureDistance, {Pt(0, 0), Pt(x, y)});
  }
  GObj* Angle() {
    return Measure(ConstraintRow::MeasureAngle, {Pt(100, 0), Pt(0, 0), Pt(0, -100)});
  }
  // Copies the ids out of the heap block, so the caller can compare them without holding a pointer
  // into the heap.
  std::vector<uint32_t> ParentsOf(const GObj* obj) {
    uint32_t n = 0;
    const uint32_t* items = sketch->heap.GetBlockData(obj->parents, &n);
    return std::vector<uint32_t>(items, items + n);
  }
};

TEST_F(CalculationTest, CalculationsFollowTheirMeasurements) {
  GObj* a = Pt(0, 0);
  GObj* b = Pt(30, 40);
  GObj* d = Measure(ConstraintRow::MeasureDistance, {a, b});
  GObj* c = Calc("$0 * 2 + 1", {d});
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(ValueOf(c), 101.0);
  // The distance grows from 50 to 100, so the calculation must go from 50 * 2 + 1 = 101 to 100 * 2
  // + 1 = 201.
  Drag(b, 60, 80, {d, c});
  EXPECT_DOUBLE_EQ(ValueOf(c), 201.0);
  // An undefined measurement makes the calculation undefined, not an error.
  Drag(b, 0, 0, {});
  // The drag has put b on top of a, which leaves one arm of this angle without length and the
  // angle without a value.
  GObj* angle = Measure(ConstraintRow::MeasureAngle, {b, a, Pt(5, 5)});
  GObj* twice = Calc("$0 * 2", {angle});
  EXPECT_FALSE(AsValueObject(twice)->valueDefined);
  // Two separate flags are in play: valueDefined drops with the undefined parent, while defined
  // stays 1 for the object itself.
  EXPECT_EQ(twice->defined, 1);
  // Infinity is a defined value.
  GObj* ratio = Measure(ConstraintRow::MeasureRatio, {Pt(1, 1), Pt(1, 1), Pt(9, 9)});
  // The first two points of the ratio coincide, so it divides by a zero distance; adding 1 leaves
  // the infinity as it is.
  GObj* big = Calc("$0 + 1", {ratio});
  EXPECT_TRUE(AsValueObject(big)->valueDefined);
  EXPECT_TRUE(std::isinf(ValueOf(big)));
}

TEST_F(CalculationTest, GenusFollowsTheUnits) {
  GObj* d1 = Distance(3, 4);
  GObj* d2 = Distance(6, 8);
  GObj* angle = Angle();
  struct Case {
    const char* source;
    std::initializer_list<GObj*> parents;
    int32_t genus;
  };
  // The same operator gives different genera depending on its operands: two distances add up to
  // 43, two angles to 44, and a distance plus an angle to 46. A lone constant gets its genus from
  // its unit (64, 65 or 66), and "1.5 * 10 ^ ~ 7" still counts as one plain number, whereas "2 +
  // 3" is a computed result and gets 46.
  const Case cases[] = {
      {"$0 * $1", {d1, d2}, 45},
      {"$0 / $1", {d1, d2}, 46},
      {"$0 + $1", {angle, angle}, 44},
      {"$0 + $1", {d1, angle}, 46},
      {"$0 + $1", {d1, d2}, 43},
      {"2", {}, 64},
      {"3 cm", {}, 65},
      {"45 deg", {}, 66},
      {"1.5 * 10 ^ ~ 7", {}, 64},
      {"2 + 3", {}, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    GObj* calc = Calc(c.source, c.parents);
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(calc->genus, c.genus);
  }
}

TEST_F(CalculationTest, ReadingKeepsTheStoredGenus) {
  // Must be set before Calc and put back right after it, since creation consults this sketch-wide
  // state. In the ordinary context a product of two distances gets 45, as the genus test above
  // shows.
  sketch->creationContext = kCreateReading;
  GObj* calc = Calc("$0 * $1", {Distance(3, 4), Distance(1, 1)});
  sketch->creationContext = kCreateOrdinary;
  // The genus it was created with (the row's), not the area its units give.
  EXPECT_EQ(calc->genus, GetConstraint(ConstraintRow::Calculation)->genus);
}

TEST_F(CalculationTest, RepeatedParentsAreMergedAndTokensRenumbered) {
  GObj* d1 = Distance(3, 4);
  GObj* d2 = Distance(6, 8);
  // d1 is passed as both $0 and $2. After merging, the parent list has two entries, so $2 has to
  // be rewritten to d1's remaining position or it would point past the end.
  GObj* calc = Calc("$0 + $1 * $2 + $1", {d1, d2, d1});
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(ParentsOf(calc), (std::vector<uint32_t>{static_cast<uint32_t>(d1->self),
                                                    static_cast<uint32_t>(d2->self)}));
  EXPECT_DOUBLE_EQ(ValueOf(calc), 5 + 10 * 5 + 10);
  // The dependents lists name the calculation once per parent.
  EXPECT_EQ(sketch->heap.IndexOf(d1->dependents, static_cast<uint32_t>(calc->self)) >= 0, true);
}

TEST_F(CalculationTest, FunctionsEvaluateAtTheVariableAndInCalculations) {
  GObj* d = Distance(3, 4);
  GObj* f = Calc("x * x + $0", {d}, kExprYOfX, 85);
  ASSERT_NE(f, nullptr);
  double y = 0.0;
  const double x = 3.0;
  // At x = 3 with the parent distance 5, this is 3 * 3 + 5 = 14; the call "@0(2)" below gives 2 *
  // 2 + 5 = 9 by the same definition.
  EXPECT_TRUE(Calculation::EvaluateAt(*sketch, f, &y, &x));
  EXPECT_DOUBLE_EQ(y, 14.0);
  GObj* call = Calc("@0(2)", {f});
  ASSERT_NE(call, nullptr);
  EXPECT_DOUBLE_EQ(ValueOf(call), 9.0);
  EXPECT_EQ(Calculation::BuildLabelNode(*sketch, f), 5);
  EXPECT_NE(AsValueObject(f)->labelNode, nullptr);  // its value template was built
}

TEST_F(CalculationTest, ParseErrorsFailCreationWithoutLeaks) {
  // The first source ends where an operand is due, the second leaves its parenthesis open; both
  // must yield null rather than a half-built object.
  EXPECT_EQ(Calc("$0 + ", {Distance(1, 1)}), nullptr);
  EXPECT_EQ(Calc("(2", {}), nullptr);
}

// Only auxiliary (engine-hidden) calculations are shared.
TEST_F(CalculationTest, IdenticalAuxiliaryExpressionsAreReused) {
  GObj* d = Distance(3, 4);
  CalculationRequest request;
  ASSERT_TRUE(ValueDisplaySettings::Init(sketch, kMeasureCalculation, &request));
  const std::vector<uint16_t> tokens = testing_support::Tokens("$0 * 2");
  ASSERT_TRUE(request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
  GObj* first = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Calculation),
                                         Block(*sketch, {d}), 2, &request, 0, true, false, nullptr);
  ASSERT_NE(first, nullptr);
  // A second request with the same tokens, parent and creation arguments; creation must hand back
  // the first object and report that through the reused bit in status.
  CalculationRequest again;
  ASSERT_TRUE(ValueDisplaySettings::Init(sketch, kMeasureCalculation, &again));
  ASSERT_TRUE(again.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
  uint16_t status = 0;
  GObj* second = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::Calculation),
                                          Block(*sketch, {d}), 2, &again, 0, true, false, &status);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(status & kCreateReused);
}

TEST_F(CalculationTest, ShadowCopiesShareTheExpression) {
  GObj* c = Calc("$0 * 2", {Distance(3, 4)});
  GObj* shadow = GetClass(ObjectClass::Calculation)->CreateShadowCopy(*sketch, c);
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(AsCalculation(shadow)->expression.tokens, AsCalculation(c)->expression.tokens);
  EXPECT_EQ(AsValueObject(shadow)->displayMode, kDisplayValueOnly);
  EXPECT_EQ(AsValueObject(shadow)->labelNode, nullptr);
  GObj::Destroy(*sketch, shadow, false, true);
  EXPECT_DOUBLE_EQ(ValueOf(c), 10.0);
  // Evaluating again runs the expression itself, which would fail to give 5 * 2 = 10 if destroying
  // the shadow had released the arrays it shares with c.
  Eval(c);
  EXPECT_DOUBLE_EQ(ValueOf(c), 10.0);  // its arrays survived the shadow
}

// --- the document record ---------------------------------------------------------

std::vector<uint8_t> Record(uint16_t count, uint16_t kind, uint32_t header = 48,
                            int32_t extraTotal = 0) {
  // Layout: 12 leading bytes (version, total length, header length), the header with count and
  // kind in its first 4 bytes, then 2 bytes per token. Record(3, 4) thus takes 12 + 48 + 6 = 66
  // bytes, and fields not written here stay zero.
  std::vector<uint8_t> r(12 + header + 2 * count, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(r.data() + at, &v, 4); };
  put32(0, 0x907);
  // extraTotal changes only the stored length, never the buffer, which is how a record is made to
  // contradict itself.
  put32(4, static_cast<uint32_t>(static_cast<int32_t>(r.size()) + extraTotal));
  put32(8, header);
  std::memcpy(r.data() + 12, &count, 2);
  std::memcpy(r.data() + 14, &kind, 2);
  // Tokens start right after the header, so a header under 4 bytes would make them overwrite count
  // and kind.
  for (uint16_t i = 0; i < count && header >= 4; ++i) {
    const uint16_t t = static_cast<uint16_t>(i % 10);
    std::memcpy(r.data() + 12 + header + 2 * i, &t, 2);
  }
  return r;
}

TEST_F(CalculationTest, RecordRoundTripAndMalformedRecords) {
  CalculationRecord in;
  in.kind = 2;
  in.flags = 3;
  in.modeFlags = 5;
  in.motion = ParameterMotion{5, -1.5, 2.5, 0.25, 3.0, 0.125};
  const uint16_t tokens[] = {1, 10, 5, 0x1000, 3};
  ASSERT_TRUE(SetExpressionSourceTokens(&in.source, tokens, 5));
  std::vector<uint8_t> bytes(static_cast<size_t>(CalculationRecordSize(5)));
  ASSERT_EQ(WriteCalculationRecord(in, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
  // The writer needs the full size: one byte less is refused.
  EXPECT_EQ(WriteCalculationRecord(in, bytes.data(), static_cast<int32_t>(bytes.size()) - 1),
            kStatusMalformed);
  CalculationRecord out;
  int32_t used = 0;
  ASSERT_EQ(ReadCalculationRecord(bytes.data(), static_cast<int32_t>(bytes.size()), &out, &used),
            0);
  // Five tokens: 12 + 48 + 2 * 5 = 70 bytes.
  EXPECT_EQ(used, 70);
  EXPECT_EQ(out.kind, 2);
  EXPECT_EQ(out.flags, 3);
  EXPECT_EQ(out.motion.rangeMax, 2.5);
  EXPECT_EQ(out.motion.keyIncrement, 0.125);
  ASSERT_EQ(out.source.count, 5);
  EXPECT_TRUE(std::equal(tokens, tokens + 5, out.source.tokens));
  FreeExpressionSource(&out.source);
  FreeExpressionSource(&in.source);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Status expected;
  };
  std::vector<uint8_t> wrongVersion = Record(2, 4);
  wrongVersion[0] = 0x08;
  std::vector<uint8_t> truncated = Record(3, 4);
  // The stored length still says 66 while 65 bytes remain.
  truncated.pop_back();
  // Each malformed entry breaks one length rule. With three tokens, -2 stores 64 where 66 are
  // needed, and +2 stores 68 where 66 exist. Record(0, 4, 48, -4) stores 56, below the minimum of
  // 48 + 12 = 60. The huge count stores just 60 for 65535 tokens, although the buffer really holds
  // them.
  const Case cases[] = {
      {"wrong version", wrongVersion, kStatusMalformed},
      {"too short for a header", std::vector<uint8_t>(8, 0), kStatusMalformed},
      {"tokens past the end", Record(3, 4, 48, -2), kStatusMalformed},
      {"length beyond the bytes", Record(3, 4, 48, 2), kStatusMalformed},
      {"cut short", truncated, kStatusMalformed},
      {"length below header + 12", Record(0, 4, 48, -4), kStatusMalformed},
      {"short header", Record(2, 4, 4), kStatusShortRecord},
      {"long header", Record(2, 4, 56), kStatusLongRecord},
      {"unknown kind", Record(1, 5), kStatusUnknownCode},
      {"huge count", Record(0xffff, 4, 48, -2 * 0xffff), kStatusMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalculationRecord r;
    EXPECT_EQ(
        ReadCalculationRecord(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &r, nullptr),
        c.expected);
    // Needed even after a failing status, because a record with a short header still delivers its
    // tokens, as the check after this loop shows.
    FreeExpressionSource(&r.source);
  }
  CalculationRecord shortHeader;
  std::vector<uint8_t> s = Record(2, 4, 4);
  // A 4-byte header holds count and kind and nothing more. The motion fields keep their zeros, and
  // the two tokens are found at byte 12 + 4 = 16.
  ReadCalculationRecord(s.data(), static_cast<int32_t>(s.size()), &shortHeader, nullptr);
  EXPECT_EQ(shortHeader.motion.rangeMax, 0.0);
  EXPECT_EQ(shortHeader.source.count, 2);
  FreeExpressionSource(&shortHeader.source);
}

TEST_F(CalculationTest, ClassDataRoundTripRecreatesTheParameter) {
  GObj* p = CreateParameterWithValue(*sketch, 2.5);
  ASSERT_NE(p, nullptr);
  AsCalculation(p)->editableInPlace = 1;
  Parameter::SetMotionSettings(sketch, p, 1, -3, 7, 0.5, 2, 0.25, 0);
  // The size pass comes first because its result sets the length of the buffer that the write pass
  // fills.
  TransferContext size(*sketch);
  size.op = kTransferSize;
  size.source.object = p->self;
  size.destination.kind = kEndpointFile;
  ASSERT_EQ(Calculation::TransferClassData(&size), 0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size.destination.size));
  TransferContext write(*sketch);
  write.source.object = p->self;
  write.destination.kind = kEndpointFile;
  write.destination.position = bytes.data();
  write.destination.size = static_cast<int32_t>(bytes.size());
  ASSERT_EQ(Calculation::TransferClassData(&write), 0);

  CalculationRequest request;
  TransferContext read(*sketch);
  read.source.kind = kEndpointFile;
  read.source.position = bytes.data();
  read.source.size = static_cast<int32_t>(bytes.size());
  // Reading back does not touch an object: it fills the creation request, from which the copy is
  // then made.
  read.destination.kind = kEndpointCreation;
  read.destination.position = reinterpret_cast<uint8_t*>(&request);
  ASSERT_EQ(Calculation::TransferClassData(&read), 0);
  EXPECT_EQ(request.kind, kExprCalculation);
  EXPECT_EQ(request.flags, kCalcNoNotation | kCalcEditableInPlace);
  EXPECT_EQ(request.motion.rangeMin, -3.0);
  // Only the class is set here, no genus, yet the copy must come out with the parameter genus.
  ObjectBasics objectBasics;
  objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
  GObj* copy = CreateConstrainedObject(*sketch, objectBasics, &request, 0, 0, nullptr, true, false,
                                       nullptr, false);
  ASSERT_NE(copy, nullptr);
  Eval(copy);
  EXPECT_DOUBLE_EQ(ValueOf(copy), 2.5);
  EXPECT_EQ(GenusOf(copy), Genus::Parameter);
  EXPECT_EQ(AsCalculation(copy)->editableInPlace, 1);
  EXPECT_EQ(AsCalculation(copy)->motion.modeFlags, 1 | 4);

  // Short or malformed class data never builds a creation record.
  for (size_t cut : {size_t{2}, size_t{9}, bytes.size() - 1}) {
    CalculationRequest broken;
    // Copies the working read context and shortens its source, so the length is what makes it
    // fail. Each cut gets a fresh request, whose pointers must still be null afterwards.
    TransferContext bad = read;
    bad.source.size = static_cast<int32_t>(cut);
    bad.destination.position = reinterpret_cast<uint8_t*>(&broken);
    EXPECT_GE(Calculation::TransferClassData(&bad), kStatusFailure) << cut;
    EXPECT_EQ(broken.tokens, nullptr);
    EXPECT_EQ(broken.labelNode, nullptr);
  }
}

}  // namespace
}  // namespace vel::testing
