/*
 * Turns short expression texts into 16-bit tokens, parses them and checks what comes out: an error
 * code with a token position, or a postfix token array with its pool of constants, its unit powers
 * and a new parent list. A parse with null outputs just checks the source, while one with outputs
 * also resolves references through a parent list, renumbers them in the source and gives out marks
 * from the sketch's pass counter. The error cases run both ways and must agree. Parent lists,
 * passed in or returned, are blocks on the sketch's heap that the tests free themselves.
 */
#include "values/expression_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "engine/base/constants.h"
#include "engine/services/modules.h"
#include "expression_test_support.h"
#include "fakes/failing_allocator.h"

namespace vel {
namespace {

using testing_support::ExpressionFixture;
using testing_support::OwnedExpression;
using testing_support::OwnedSource;
using testing_support::PostfixText;
using testing_support::Tokens;

// Builds nests of an exact depth around the parser's limit. An n of zero or less gives an empty
// string, as the loop body does not run.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class ExpressionParserErrors : public ExpressionFixture {};

TEST_F(ExpressionParserErrors, EveryCodeInCheckingAndBuildingModeAlike) {
  struct Row {
    std::string source;
    int32_t code;
    // Counted in tokens, not characters. "sin(2" reports 2 because "sin(" is one token and the
    // digit the second, which puts the position just past the end.
    int32_t position;
  };
  // An unclosed source reports its token count, so "2*(" gives 3. An unexpected token reports its
  // own index: "3.5.2" gives 3, the second point. Depth counts pending operators as well as
  // parentheses, and the 24th fails: after 23 parentheses and the digit in "1+2", the plus at
  // index 24 is one too many. In twelve times "2(" the twelfth parenthesis, at index 23, comes on
  // top of twelve implied products and eleven open parentheses.
  const Row rows[] = {
      {"", kParseEmpty, 0},
      {"(", kParseUnclosed, 1},
      {"(2", kParseUnclosed, 2},
      {"sin(2", kParseUnclosed, 2},
      {"@0(2", kParseUnclosed, 2},
      {"2*(", kParseUnclosed, 3},
      {"2)", kParseUnopenedClose, 1},
      {"(2))", kParseUnopenedClose, 3},
      {"2+", kParseIncomplete, 2},
      {"-", kParseIncomplete, 1},
      {"(2+", kParseIncomplete, 3},
      {"2+.", kParseIncomplete, 2},
      {"2+.+1", kParseUnexpected, 2},
      {"$0$1", kParseUnexpected, 1},
      {"3.5.2", kParseUnexpected, 3},
      {"pi2", kParseUnexpected, 1},
      {"e(2)", kParseUnexpected, 1},
      {"2+*3", kParseUnexpected, 2},
      {")", kParseUnexpected, 0},
      {"2 deg deg", kParseUnexpected, 2},
      {"2 #0103", kParseUnexpected, 1},  // no unit has code 3
      {"~", kParseUnexpected, 0},        // a sign without a number
      {"2~3", kParseUnexpected, 1},      // negation cannot join two operands
      {"2 #1006 3", kParseUnexpected, 1},
      {"2 #1007 3", kParseUnexpected, 1},  // an end marker inside the source
      {"#1007", kParseUnexpected, 0},
      {"#1008 2)", kParseUnexpected, 0},
      {"#200d 2)", kParseUnexpected, 0},  // the rewriter's derivative operator
      {"#8001", kParseUnexpected, 0},
      {"#3000", kParseUnexpected, 0},  // postfix-only classes
      {Repeat("(", 24) + "1" + Repeat(")", 24), kParseTooDeep, 23},
      {Repeat("(", 23) + "1+2" + Repeat(")", 23), kParseTooDeep, 24},
      {Repeat("-", 24) + "1", kParseTooDeep, 23},
      {Repeat("sin(", 12) + Repeat("@0(", 12) + "1", kParseTooDeep, 23},
      {Repeat("2(", 12) + "1", kParseTooDeep, 23},  // implied products count
  };
  // The building parse needs real objects behind $0 and $1. Otherwise "$0$1" would already fail at
  // index 0, the unresolved reference, and not at index 1.
  GObj* a = Object();
  GObj* b = Object();
  HeapHandle parents = Block(*sketch, {a, b});
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    OwnedSource source(kExprCalculation, Tokens(r.source));
    // A building parse rewrites the references in its source, so a copy is kept to show that a
    // failed one leaves the tokens as they were.
    const std::vector<uint16_t> before = source.Vector();
    int32_t position = -1;
    // Null outputs select checking: no parent list is given, yet the code and the position must be
    // the same as in the building parse below.
    EXPECT_EQ(ParseExpression(sketch, nullptr, nullptr, &source, 0, nullptr, &position), r.code);
    EXPECT_EQ(position, r.position);

    OwnedExpression e;
    e.tokenCount = 1234;  // a sentinel the failed parse must not touch
    // Not a real block, just a recognisable value. A failing parse must not overwrite the caller's
    // handle, not even with 0.
    HeapHandle list = 77;
    position = -1;
    EXPECT_EQ(Parse(&source, &e, parents, &list, &position), r.code);
    EXPECT_EQ(position, r.position);
    EXPECT_EQ(e.tokenCount, 1234);
    EXPECT_EQ(e.tokens, nullptr);
    EXPECT_EQ(list, 77u);
    EXPECT_EQ(source.Vector(), before);
    // Lets e leave scope as a consistent empty expression, a null array with a count of 0, and not
    // as one that claims 1234 tokens.
    e.tokenCount = 0;
  }
  sketch->heap.Free(&parents);
}

// These are the counterparts of the too-deep rows, one level shallower. The last text has twelve
// powers and eleven parentheses pending at its deepest point, 23 together.
TEST_F(ExpressionParserErrors, DeepestAcceptedNesting) {
  for (const std::string& text :
       {Repeat("(", 23) + "1" + Repeat(")", 23), Repeat("(", 22) + "1+2" + Repeat(")", 22),
        Repeat("-", 23) + "1", "2^" + Repeat("(2^", 11) + "2" + Repeat(")", 11)}) {
    SCOPED_TRACE(text);
    OwnedSource source(kExprCalculation, Tokens(text));
    OwnedExpression e;
    ASSERT_EQ(Parse(&source, &e), kParseOk);
    // What the parser accepts has to fit the evaluator's fixed stack. The power tower tests this
    // best, since its thirteen operands are all pushed before the first power is applied.
    EXPECT_LE(ExpressionStackDepth(e), kEvalStackCapacity);
    double v = 0;
    // Just the success result is compared. The tower passes 2^65536, beyond the range of a double,
    // so its value is infinity, which still counts as defined.
    EXPECT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  }
}

TEST_F(ExpressionParserErrors, ReferenceOutsideTheParentListIsUnexpected) {
  GObj* a = Object();
  HeapHandle parents = Block(*sketch, {a});
  // The list holds one object, so $0 is the one valid reference. $3 is the third token, hence
  // position 2.
  OwnedSource source(kExprCalculation, Tokens("1+$3"));
  OwnedExpression e;
  int32_t position = -1;
  EXPECT_EQ(Parse(&source, &e, parents, nullptr, &position), kParseUnexpected);
  EXPECT_EQ(position, 2);
  // Checking alone does not look at the list.
  EXPECT_EQ(ParseExpression(sketch, nullptr, nullptr, &source, 0, nullptr, &position), kParseOk);
  sketch->heap.Free(&parents);
}

TEST_F(ExpressionParserErrors, OutOfMemoryLeavesTheOutputsAlone) {
  OwnedSource source(kExprCalculation, Tokens("1+2"));
  // The number is how many allocations succeed before one fails. Both rounds must report the
  // failure, so building needs at least two allocations, and losing the second must not leak the
  // result of the first into the outputs.
  for (int successes : {0, 1}) {
    OwnedExpression e;
    HeapHandle list = 5;
    int32_t code = 0;
    {
      // The inner scope ends the failing allocator before the checks run and before e is cleaned
      // up.
      fakes::FailingAllocator failing(successes);
      code = Parse(&source, &e, 0, &list);
    }
    EXPECT_EQ(code, kParseOutOfMemory);
    EXPECT_EQ(e.tokens, nullptr);
    EXPECT_EQ(list, 5u);
  }
}

TEST_F(ExpressionParserErrors, MessagesOfTheCodesExplainedInWords) {
  EXPECT_EQ(ParseErrorMessageId(kParseEmpty), 36904);
  EXPECT_EQ(ParseErrorMessageId(kParseTooDeep), 36905);
  // A code without such a message gives 0, which a caller can test for.
  EXPECT_EQ(ParseErrorMessageId(kParseUnclosed), 0);
}

class ExpressionParserForms : public ExpressionFixture {};

TEST_F(ExpressionParserForms, ImpliedMultiplicationOnlyAfterDigits) {
  struct Row {
    int32_t kind;
    const char* source;
    const char* postfix;
  };
  // An implied product needs a number written in digits on its left. It binds like a typed one, so
  // "1+2(3)^2" squares the 3 first and then doubles it. A unit belongs to the number before it, so
  // "2px(3)" multiplies the length 2 by 3. Parentheses leave a marker in the postfix, printed as
  // "()". A typed minus becomes a negate operator after its operand, while the negation token is
  // folded into the constant.
  const Row rows[] = {
      {kExprCalculation, "2(3)", "2 3 () *"},
      {kExprCalculation, "2pi", "2 3.1415926535898 *"},
      {kExprYOfX, "2x", "2 x *"},
      {kExprCalculation, "2sin(30)", "2 30 sin *"},
      {kExprCalculation, "2.5e", "2.5 2.7182818284591 *"},
      {kExprCalculation, "2px(3)", "L(2) 3 () *"},
      {kExprCalculation, "1+2(3)^2", "1 2 3 () 2 ^ * +"},
      {kExprCalculation, "~3", "-3"},  // a stray negation token signs the number
      {kExprCalculation, "-3", "3 neg"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    OwnedSource source(r.kind, Tokens(r.source));
    OwnedExpression e;
    ASSERT_EQ(Parse(&source, &e), kParseOk);
    EXPECT_EQ(PostfixText(e, r.kind), r.postfix);
  }
}

TEST_F(ExpressionParserForms, InsertImplicitMultiplicationMakesProductsExplicit) {
  // A star is added after a number in digits, with or without a unit. After pi or e nothing is
  // added: "pi(1)" and "e2" stay as typed, and the parser rejects such forms.
  OwnedSource source(kExprYOfX, Tokens("2(3)+2pi+2x+pi(1)+2.5sin(1)+3deg(2)+4$0+5@0(1)+e2"));
  ASSERT_TRUE(InsertImplicitMultiplication(&source));
  EXPECT_EQ(source.Vector(), Tokens("2*(3)+2*pi+2*x+pi(1)+2.5*sin(1)+3deg*(2)+4*$0+5*@0(1)+e2"));
  // Nothing to insert: unchanged.
  OwnedSource plain(kExprCalculation, Tokens("2+3"));
  ASSERT_TRUE(InsertImplicitMultiplication(&plain));
  EXPECT_EQ(plain.Vector(), Tokens("2+3"));
}

TEST_F(ExpressionParserForms, InsertImplicitMultiplicationWithoutMemoryChangesNothing) {
  OwnedSource source(kExprCalculation, Tokens("2(3)"));
  // Starts as true so that the false checked below can come from the call alone.
  bool done = true;
  {
    fakes::FailingAllocator failing(0);
    done = InsertImplicitMultiplication(&source);
  }
  EXPECT_FALSE(done);
  EXPECT_EQ(source.Vector(), Tokens("2(3)"));
}

TEST_F(ExpressionParserForms, PoolHoldsEachValueOnceAndFunctionsKeepTheVariableSlot) {
  {
    OwnedSource source(kExprCalculation, Tokens("2+2*3+2px"));
    OwnedExpression e;
    ASSERT_EQ(Parse(&source, &e), kParseOk);
    // Three 2s and one 3 make a pool of two. The postfix is 2 2 3 * + L(2) +, so the token before
    // the last is the length constant, and it has index 0 like the plain 2.
    EXPECT_EQ(e.constantCount, 2);
    // The length constant shares the plain 2's entry: equal values, one entry.
    EXPECT_EQ(e.tokens[e.tokenCount - 2], kTokenLengthConstant | 0);
  }
  {
    // In a function kind, pool entry 0 is reserved for the variable. Both zeros therefore share
    // entry 1, and the pool has two entries although one distinct number was typed.
    OwnedSource source(kExprYOfX, Tokens("0+x+0"));
    OwnedExpression e;
    ASSERT_EQ(Parse(&source, &e), kParseOk);
    ASSERT_EQ(e.constantCount, 2);
    // A typed 0 is a real constant, not the variable's slot.
    EXPECT_EQ(e.tokens[0], kTokenConstant | 1);
    EXPECT_EQ(e.tokens[1], kTokenConstant | 0);
    double x = 5;
    double v = 0;
    ASSERT_EQ(EvaluateExpression(*sketch, e, {}, &x, &v), 1);
    EXPECT_EQ(v, 5);
  }
  {
    OwnedSource source(kExprThetaOfR, Tokens("x"));
    OwnedExpression e;
    ASSERT_EQ(Parse(&source, &e), kParseOk);
    // No number was typed, but the variable's slot alone makes the parser allocate a pool.
    EXPECT_EQ(e.constantCount, 1);
    ASSERT_NE(e.constants, nullptr);
  }
  {
    GObj* a = Object();
    HeapHandle parents = Block(*sketch, {a});
    OwnedSource source(kExprCalculation, Tokens("-$0"));
    OwnedExpression e;
    HeapHandle list = 0;
    ASSERT_EQ(Parse(&source, &e, parents, &list), kParseOk);
    // With neither a number nor a variable there is nothing to store, so no pool is allocated and
    // the pointer stays null.
    EXPECT_EQ(e.constantCount, 0);
    EXPECT_EQ(e.constants, nullptr);
    sketch->heap.Free(&list);
    sketch->heap.Free(&parents);
  }
}

TEST_F(ExpressionParserForms, VariableOfACalculationBecomesItsFirstConstant) {
  // The token layer lets it through; the parser makes it pool entry 0.
  OwnedSource source(kExprCalculation, Tokens("x+5"));
  OwnedExpression e;
  ASSERT_EQ(Parse(&source, &e), kParseOk);
  EXPECT_EQ(e.tokens[0], kTokenConstant | 0);
  EXPECT_EQ(e.tokens[1], kTokenConstant | 0);
  double v = 0;
  // A calculation reserves no slot, so the pool is just {5}. Both tokens read entry 0, which gives
  // 5 + 5.
  ASSERT_EQ(EvaluateExpression(*sketch, e, {}, nullptr, &v), 1);
  EXPECT_EQ(v, 10);
  // Alone it names an entry the pool does not have: undefined, no bad read.
  OwnedSource alone(kExprCalculation, Tokens("x"));
  OwnedExpression lone;
  ASSERT_EQ(Parse(&alone, &lone), kParseOk);
  EXPECT_EQ(EvaluateExpression(*sketch, lone, {}, nullptr, &v), 0);
}

class ExpressionParserNumbers : public ExpressionFixture {};

TEST_F(ExpressionParserNumbers, ReadsDigitsPointsSignsAndUnits) {
  // Set to fixed factors so that the length rows can be worked out by hand. As those rows show,
  // the order is px, cm, in: 2.54cm is 2.54 * 100 / 2.54 = 100, the same as 1in.
  services.document.preferences.unitFactors = {1.0, 100.0 / 2.54, 100.0};
  struct Row {
    const char* source;
    bool found;
    double value;
    uint16_t tokenClass;
    // Tokens consumed, which tells a caller where to go on reading. "3.5.2" yields 3.5 after three
    // tokens and leaves the second point, and "90ddeg" takes two digits and one unit.
    int32_t used;
    bool piOrE;
  };
  // A point needs a digit on one side at least: ".5" and "5." are numbers, "." and ".pi" are not.
  // A sign or a unit without a number before or after it is none either.
  const Row rows[] = {
      {"123", true, 123, kTokenConstant, 3, false},
      {"3.5.2", true, 3.5, kTokenConstant, 3, false},
      {".5", true, 0.5, kTokenConstant, 2, false},
      {"5.", true, 5, kTokenConstant, 2, false},
      {"0.1", true, 0.1, kTokenConstant, 3, false},
      {"-12.5", true, -12.5, kTokenConstant, 5, false},
      {"~2", true, -2, kTokenConstant, 2, false},
      {"pi", true, kPi, kTokenConstant, 1, true},
      {"-e", true, -kE, kTokenConstant, 2, true},
      {"pi deg", true, kPi * 0.017453292519943334, kTokenAngleConstant, 2, true},
      {"2rad", true, 2, kTokenAngleConstant, 2, false},
      {"90ddeg", true, 90 * 0.017453292519943334, kTokenAngleConstant, 3, false},
      {"1in", true, 100, kTokenLengthConstant, 2, false},
      {"2.54cm", true, 100, kTokenLengthConstant, 5, false},
      {"7px", true, 7, kTokenLengthConstant, 2, false},
      {"e cm", true, kE * 100 / 2.54, kTokenLengthConstant, 2, true},
      {".", false, 0, 0, 0, false},
      {".pi", false, 0, 0, 0, false},
      {"-", false, 0, 0, 0, false},
      {"deg", false, 0, 0, 0, false},
      {"x", false, 0, 0, 0, false},
      {"(1)", false, 0, 0, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    const std::vector<uint16_t> t = Tokens(r.source);
    ParsedNumber n;
    ASSERT_EQ(ParseNumberTokens(static_cast<int32_t>(t.size()), t.data(), &n), r.found);
    // The remaining columns of such a row are placeholders, so they are not compared.
    if (!r.found) continue;
    EXPECT_DOUBLE_EQ(n.value, r.value);
    EXPECT_EQ(n.tokenClass, r.tokenClass);
    EXPECT_EQ(n.used, r.used);
    EXPECT_EQ(n.piOrE, r.piOrE);
  }
}

TEST_F(ExpressionParserNumbers, SignNeverMakesANegativeZeroAndPiIsTheShortDecimal) {
  const std::vector<uint16_t> zero = Tokens("-0.0");
  ParsedNumber n;
  ASSERT_TRUE(ParseNumberTokens(4, zero.data(), &n));
  EXPECT_EQ(n.value, 0.0);
  // The comparison with 0.0 also holds for -0.0, so the sign bit has to be tested separately.
  EXPECT_FALSE(std::signbit(n.value));
  const uint16_t pi[] = {kTokenPi};
  ASSERT_TRUE(ParseNumberTokens(1, pi, &n));
  EXPECT_EQ(n.value, 3.1415926535898);
  // The two decimals differ by about 7e-15, which a double near 3 can tell apart. This catches a
  // change to the full-precision constant.
  EXPECT_NE(n.value, 3.141592653589793);
}

TEST_F(ExpressionParserNumbers, OnlyThirtyEightFractionDigitsCount) {
  const std::string digits38 = "0." + Repeat("3", 38);
  const std::vector<uint16_t> longer = Tokens(digits38 + "999999");
  const std::vector<uint16_t> exact = Tokens(digits38);
  ParsedNumber a;
  ParsedNumber b;
  ASSERT_TRUE(ParseNumberTokens(static_cast<int32_t>(longer.size()), longer.data(), &a));
  ASSERT_TRUE(ParseNumberTokens(static_cast<int32_t>(exact.size()), exact.data(), &b));
  // The digits that no longer count are still consumed: 2 + 38 + 6 = 46 tokens. Otherwise the
  // parser would go on in the middle of a number.
  EXPECT_EQ(a.used, static_cast<int32_t>(longer.size()));
  EXPECT_EQ(a.value, b.value);
  // Past 38 digits an integer part may grow to infinity: still a number.
  const std::vector<uint16_t> huge = Tokens(Repeat("9", 400));
  ASSERT_TRUE(ParseNumberTokens(400, huge.data(), &a));
  EXPECT_TRUE(std::isinf(a.value));
}

class ExpressionParserReferences : public ExpressionFixture {};

TEST_F(ExpressionParserReferences, NewParentListInOrderOfFirstUseAndSourceRenumbered) {
  GObj* a = Object();
  GObj* b = Object();
  GObj* c = Object();
  GObj* unused = Object();
  HeapHandle parents = Block(*sketch, {a, b, c, unused});
  // First uses come in the order c, a, b, so the old indexes 2, 0 and 1 become 0, 1 and 2. The
  // second $2 reuses the index its object already has, and the fourth parent, which is not
  // referenced, is left out of the new list.
  OwnedSource source(kExprCalculation, Tokens("$2+$0*$2+@1(1)"));
  OwnedExpression e;
  HeapHandle list = 0;
  // The counter supplies the marks that tie an object to its local index during a parse, so its
  // growth shows how many indexes were given out.
  const uint32_t before = sketch->passCounter;
  ASSERT_EQ(Parse(&source, &e, parents, &list), kParseOk);
  EXPECT_EQ(Entries(list),
            (std::vector<uint32_t>{static_cast<uint32_t>(c->self), static_cast<uint32_t>(a->self),
                                   static_cast<uint32_t>(b->self)}));
  EXPECT_EQ(source.Vector(), Tokens("$0+$1*$0+@2(1)"));
  EXPECT_EQ(PostfixText(e, kExprCalculation), "$0 $1 $0 * + 1 @2 +");
  // One increment for the base, three local indexes given out.
  EXPECT_EQ(sketch->passCounter, before + 1 + 3);

  // Parsing the renumbered source against the new list changes nothing.
  OwnedExpression again;
  HeapHandle second = 0;
  ASSERT_EQ(Parse(&source, &again, list, &second), kParseOk);
  EXPECT_EQ(Entries(second), Entries(list));
  EXPECT_EQ(source.Vector(), Tokens("$0+$1*$0+@2(1)"));
  sketch->heap.Free(&second);
  sketch->heap.Free(&list);
  sketch->heap.Free(&parents);
}

TEST_F(ExpressionParserReferences, DefiningObjectKeepsLocalIndexZero) {
  GObj* a = Object();
  GObj* f = Object();
  HeapHandle parents = Block(*sketch, {a, f});
  OwnedSource source(kExprYOfX, Tokens("$0+@1(x)"));
  OwnedExpression e;
  HeapHandle list = 0;
  // The last argument is the object the expression defines. It takes index 0 ahead of the first
  // reference in the source, so a moves from $0 to $1 and the function's call of itself becomes
  // @0.
  ASSERT_EQ(Parse(&source, &e, parents, &list, nullptr, f), kParseOk);
  EXPECT_EQ(Entries(list), (std::vector<uint32_t>{static_cast<uint32_t>(f->self),
                                                  static_cast<uint32_t>(a->self)}));
  EXPECT_EQ(source.Vector(), Tokens("$1+@0(x)"));
  sketch->heap.Free(&list);

  // Not referenced at all, it still heads the new list.
  FreeExpression(&e);
  OwnedSource other(kExprYOfX, Tokens("$0*x"));
  ASSERT_EQ(Parse(&other, &e, parents, &list, nullptr, f), kParseOk);
  EXPECT_EQ(Entries(list), (std::vector<uint32_t>{static_cast<uint32_t>(f->self),
                                                  static_cast<uint32_t>(a->self)}));
  sketch->heap.Free(&list);
  sketch->heap.Free(&parents);
}

// References resolve in the sketch a parse is given, whichever is current,
// and its marks are that sketch's; without a sketch a reference does not
// parse, while numbers still do and keep their units.
TEST_F(ExpressionParserReferences, ReferencesResolveInTheSketchGiven) {
  GObj* a = Object();
  HeapHandle parents = Block(*sketch, {a});
  Sketch* other = CreateSketch(nullptr, ProgramModules());
  ASSERT_NE(other, nullptr);
  OwnedSource source(kExprCalculation, Tokens("$0*2"));
  OwnedExpression e;
  HeapHandle list = 0;
  int32_t position = -1;
  const uint32_t before = sketch->passCounter;
  // The handle of a means nothing in the other sketch, so the reference at index 0 is rejected.
  // The counter of the first sketch must not move for a parse that was not given it.
  EXPECT_EQ(ParseExpression(other, nullptr, &list, &source, parents, &e, &position),
            kParseUnexpected);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(sketch->passCounter, before);
  EXPECT_EQ(ParseExpression(nullptr, nullptr, &list, &source, parents, &e, &position),
            kParseUnexpected);
  EXPECT_EQ(list, 0u);

  // The same source and list succeed once the right sketch is passed, which shows that the two
  // failures above came from the sketch.
  ASSERT_EQ(ParseExpression(sketch, nullptr, &list, &source, parents, &e, &position), kParseOk);
  EXPECT_EQ(Entries(list), (std::vector<uint32_t>{static_cast<uint32_t>(a->self)}));
  EXPECT_GT(sketch->passCounter, before);

  OwnedSource angle(kExprCalculation, Tokens("30deg*2"));
  OwnedExpression degrees;
  HeapHandle none = 0;
  ASSERT_EQ(ParseExpression(nullptr, nullptr, &none, &angle, 0, &degrees, &position), kParseOk);
  EXPECT_EQ(none, 0u);
  EXPECT_EQ(degrees.anglePower, 1);
  sketch->heap.Free(&list);
  sketch->heap.Free(&parents);
  DestroySketch(other);
}

TEST_F(ExpressionParserReferences, ParseWithoutReferencesGivesNoList) {
  OwnedSource source(kExprCalculation, Tokens("1+2"));
  OwnedExpression e;
  // A nonzero start shows that a successful parse writes 0 when there is nothing to list, whereas
  // a failed parse leaves the handle alone.
  HeapHandle list = 99;
  ASSERT_EQ(Parse(&source, &e, 0, &list), kParseOk);
  EXPECT_EQ(list, 0u);
}

TEST_F(ExpressionParserReferences, FailedParseStillRetiresItsMarks) {
  GObj* a = Object();
  GObj* b = Object();
  HeapHandle parents = Block(*sketch, {a, b});
  // The trailing plus is found missing its operand at the end, when both objects have already been
  // marked. The counter therefore has to pass those marks, one for the base and two for the
  // indexes, although the parse fails.
  OwnedSource source(kExprCalculation, Tokens("$0+$1+"));
  OwnedExpression e;
  HeapHandle list = 0;
  const uint32_t before = sketch->passCounter;
  EXPECT_EQ(Parse(&source, &e, parents, &list), kParseIncomplete);
  EXPECT_EQ(sketch->passCounter, before + 1 + 2);
  // A later parse sees both objects as unmarked and numbers them afresh.
  OwnedSource next(kExprCalculation, Tokens("$1"));
  ASSERT_EQ(Parse(&next, &e, parents, &list), kParseOk);
  EXPECT_EQ(Entries(list), std::vector<uint32_t>{static_cast<uint32_t>(b->self)});
  sketch->heap.Free(&list);
  sketch->heap.Free(&parents);
}

TEST_F(ExpressionParserReferences, CheckingTouchesNoMarkAndNoCounter) {
  GObj* a = Object();
  const uint32_t mark = a->generation;
  const uint32_t before = sketch->passCounter;
  OwnedSource source(kExprCalculation, Tokens("$0+$0"));
  int32_t position = -1;
  EXPECT_EQ(ParseExpression(sketch, nullptr, nullptr, &source, 0, nullptr, &position), kParseOk);
  EXPECT_EQ(sketch->passCounter, before);
  EXPECT_EQ(a->generation, mark);
  EXPECT_EQ(source.Vector(), Tokens("$0+$0"));
}

class ExpressionParserUnits : public ExpressionFixture {
 protected:
  // The base set-up comes first because the objects and the parent block are made in its sketch.
  // Each triple gives the angle power, the length power and the mixed flag, in that order.
  void SetUp() override {
    ExpressionFixture::SetUp();
    distance = Object();
    angle = Object();
    area = Object();
    mixedCalc = Object();
    plain = Object();
    objects.units[distance] = {0, 1, 0};
    objects.units[angle] = {1, 0, 0};
    objects.units[area] = {0, 2, 0};
    objects.units[mixedCalc] = {0, 1, 1};
    objects.units[plain] = {0, 0, 0};
    parents = Block(*sketch, {distance, angle, area, mixedCalc, plain});
  }
  // Frees the block while the sketch that owns the heap is still there, then lets the base class
  // finish.
  void TearDown() override {
    sketch->heap.Free(&parents);
    ExpressionFixture::TearDown();
  }
  UnitPowers UnitsOf(const std::string& text) {
    OwnedSource source(kExprCalculation, Tokens(text));
    OwnedExpression e;
    HeapHandle list = 0;
    // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value. The
    // text is added to the message because the caller may not have traced it.
    EXPECT_EQ(Parse(&source, &e, parents, &list), kParseOk) << text;
    sketch->heap.Free(&list);
    return {e.anglePower, e.lengthPower, e.mixed};
  }

  GObj* distance = nullptr;
  GObj* angle = nullptr;
  GObj* area = nullptr;
  GObj* mixedCalc = nullptr;
  GObj* plain = nullptr;
  HeapHandle parents = 0;
};

TEST_F(ExpressionParserUnits, PowersAndMixedFlagOfCalculations) {
  // $0 distance, $1 angle, $2 area, $3 a mixed calculation, $4 a plain number.
  struct Row {
    const char* source;
    UnitPowers units;
  };
  // Products add powers and quotients subtract them. A sum of unlike units keeps the left
  // operand's powers and sets the mixed flag, which later terms do not clear. A power multiplies
  // if its exponent is a bare whole number; "$0^(2)", "$0^-2" and "$0^0.5" leave the power at 1
  // and set the flag. sqrt halves an even power and marks an odd one as mixed. Sine, cosine,
  // tangent and sgn give plain numbers, the inverse functions an angle.
  const Row rows[] = {
      {"$0*$0", {0, 2, 0}},        {"$0+$1", {0, 1, 1}},      {"$1+$0", {1, 0, 1}},
      {"$0-$0", {0, 1, 0}},        {"$0^2", {0, 2, 0}},       {"$0^(2)", {0, 1, 1}},
      {"($0)^3", {0, 3, 0}},       {"sqrt($0^2)", {0, 1, 0}}, {"sqrt($0)", {0, 1, 1}},
      {"sqrt($2)", {0, 1, 0}},     {"$0/$0", {0, 0, 0}},      {"$2/$0", {0, 1, 0}},
      {"$1/$0", {1, -1, 0}},       {"$0^-2", {0, 1, 1}},      {"2^$0", {0, 0, 1}},
      {"2^$4", {0, 0, 0}},         {"$0^$4", {0, 1, 1}},      {"$0^0.5", {0, 1, 1}},
      {"$0^0", {0, 0, 0}},         {"30deg", {1, 0, 0}},      {"2cm", {0, 1, 0}},
      {"30deg*2cm", {1, 1, 0}},    {"sin($1)", {0, 0, 0}},    {"cos($0)", {0, 0, 0}},
      {"tan($3)", {0, 0, 0}},      {"sgn($0)", {0, 0, 0}},    {"Arcsin(0.5)", {1, 0, 0}},
      {"Arccos($0)", {1, 0, 0}},   {"Arctan($4)", {1, 0, 0}}, {"ln($0)", {0, 1, 1}},
      {"log($4)", {0, 0, 0}},      {"abs($0)", {0, 1, 0}},    {"round($1)", {1, 0, 0}},
      {"trunc($0*$0)", {0, 2, 0}}, {"$3", {0, 1, 1}},         {"$3*$4", {0, 1, 1}},
      {"-$0", {0, 1, 0}},          {"$0+$1-$1", {0, 1, 1}},   {"$4+$4", {0, 0, 0}},
      {"2pi", {0, 0, 0}},          {"x", {0, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.source);
    const UnitPowers u = UnitsOf(r.source);
    EXPECT_EQ(u.angle, r.units.angle);
    EXPECT_EQ(u.length, r.units.length);
    EXPECT_EQ(u.mixed, r.units.mixed);
  }
}

TEST_F(ExpressionParserUnits, HugePowersSaturateAndCountAsMixed) {
  // Two factors give 2147483644, which still fits in 32 bits. The third would make 3221225466, so
  // the sum stops at the maximum and does not wrap to a negative power.
  const UnitPowers u = UnitsOf("$0^1073741822*$0^1073741822*$0^1073741822");
  EXPECT_EQ(u.length, INT32_MAX);
  EXPECT_EQ(u.mixed, 1);
}

TEST_F(ExpressionParserUnits, FunctionsAreInferredWithTheirArgumentsUnits) {
  GObj* square = Object();
  OwnedSource body(kExprYOfX, Tokens("x*x"));
  OwnedExpression bodyExpression;
  HeapHandle bodyList = 0;
  ASSERT_EQ(Parse(&body, &bodyExpression, 0, &bodyList), kParseOk);
  // The map keeps a pointer to this local expression, so it must outlive the parses below, which
  // also write the inferred units into it.
  objects.functions[square] = &bodyExpression;
  GObj* sampled = Object();
  HeapHandle withFunctions = Block(*sketch, {distance, angle, square, sampled});
  auto unitsOf = [&](const char* text) {
    OwnedSource source(kExprCalculation, Tokens(text));
    OwnedExpression e;
    HeapHandle list = 0;
    EXPECT_EQ(Parse(&source, &e, withFunctions, &list), kParseOk) << text;
    sketch->heap.Free(&list);
    return UnitPowers{e.anglePower, e.lengthPower, e.mixed};
  };
  EXPECT_EQ(unitsOf("@2($0)"), (UnitPowers{0, 2, 0}));
  // The function's own fields hold the units of its last use.
  EXPECT_EQ(bodyExpression.lengthPower, 2);
  EXPECT_EQ(unitsOf("@2($1)"), (UnitPowers{2, 0, 0}));
  EXPECT_EQ(bodyExpression.anglePower, 2);
  // The sampled object has no expression registered, so there is no body to infer units from, and
  // the call counts as a plain number.
  EXPECT_EQ(unitsOf("@3($0)"), (UnitPowers{0, 0, 0}));
  sketch->heap.Free(&withFunctions);
}

TEST(ExpressionOperatorTables, RelationsFlagsAndHelpers) {
  EXPECT_EQ(std::size(kOperatorRelations), 10u);
  EXPECT_EQ(std::size(kOperatorRelations[0]), 9u);
  EXPECT_EQ(std::size(kOperatorFlags), 10u);

  struct Normal {
    uint16_t token;
    int32_t normal;
  };
  // The indexes 0 to 9 match the ten entries of the tables. An opening parenthesis, a named
  // function and a function call share index 8, since each opens a group. Operands, digits and
  // operator codes past the table give -1, which must not be used as an index.
  for (const Normal& n :
       {Normal{kTokenAdd, 0}, Normal{kTokenPower, 4}, Normal{kTokenNegate, 5}, Normal{kTokenEnd, 7},
        Normal{kTokenOpenParen, 8}, Normal{FunctionToken(kFnSqrt), 8},
        Normal{kTokenFunctionCall | 3, 8}, Normal{kTokenCloseParen, 9}, Normal{5, -1},
        Normal{kTokenConstant, -1}, Normal{kTokenOperator | 10, -1}}) {
    EXPECT_EQ(NormalizeOperatorToken(n.token), n.normal) << std::hex << n.token;
  }

  // 0 groups to the left, 1 to the right as for powers, and -1 means that the token has no
  // associativity.
  EXPECT_EQ(OperatorAssociativity(kTokenAdd), 0);
  EXPECT_EQ(OperatorAssociativity(kTokenDivide), 0);
  EXPECT_EQ(OperatorAssociativity(kTokenPower), 1);
  EXPECT_EQ(OperatorAssociativity(kTokenNegate), 0);
  EXPECT_EQ(OperatorAssociativity(kTokenParenMarker), 0);
  EXPECT_EQ(OperatorAssociativity(kTokenEnd), -1);
  EXPECT_EQ(OperatorAssociativity(kTokenOpenParen), -1);
  EXPECT_EQ(OperatorAssociativity(7), -1);

  struct Nesting {
    uint16_t inner;
    uint16_t outer;
    bool needs;
  };
  // An outer token of 0 stands for no enclosing operator, so nothing needs parentheses there. A
  // sum inside a difference needs them because a-(b+c) differs from a-b+c, and a negation under a
  // power because (-a)^b differs from -(a^b).
  for (const Nesting& n :
       {Nesting{kTokenAdd, kTokenMultiply, true}, Nesting{kTokenMultiply, kTokenAdd, false},
        Nesting{kTokenAdd, 0, false}, Nesting{0, kTokenAdd, true},
        Nesting{kTokenPower, kTokenPower, false}, Nesting{kTokenAdd, kTokenMinus, true},
        Nesting{kTokenMultiply, kTokenPower, true}, Nesting{kTokenPower, kTokenMultiply, false},
        Nesting{kTokenNegate, kTokenPower, true}, Nesting{kTokenNegate, kTokenMultiply, false}}) {
    EXPECT_EQ(NeedsParenthesesInside(n.inner, n.outer), n.needs)
        << std::hex << n.inner << " in " << n.outer;
  }
}

}  // namespace
}  // namespace vel
