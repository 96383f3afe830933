// A function whose edit changes its kind: its plots take the default domain
// of the new kind in the same undo step, and undo gives their old domains
// back; an edit that keeps the kind leaves the domains alone.
#include <gtest/gtest.h>

#include "engine/sketch/undo_apply.h"
#include "locus_test_support.h"
#include "values/calc_edit.h"

namespace vel::testing {
namespace {

constexpr double kTwoPi = 2 * 3.1415926535898;

class CalcEditPlotDomainTest : public LocusFixture {
 protected:
  // The function's tokens under a new kind, parsed on no parents.
  CalcEditRecord Redefined(std::string_view text, int32_t kind) {
    CalcEditRecord d;
    const std::vector<uint16_t> tokens = testing_support::Tokens(text);
    d.source.kind = kind;
    EXPECT_TRUE(
        SetExpressionSourceTokens(&d.source, tokens.data(), static_cast<int32_t>(tokens.size())));
    EXPECT_EQ(ParseExpression(sketch, nullptr, &d.parents, &d.source, 0, &d.expression, nullptr),
              kParseOk);
    return d;
  }
};

TEST_F(CalcEditPlotDomainTest, ChangingTheKindResetsThePlotDomainInTheSameStep) {
  BuiltSystem system = System();
  GObj* f = Function("x ^ 2");
  ASSERT_NE(f, nullptr);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {f, system.system}, -2, 2, 81);
  ASSERT_NE(plot, nullptr);

  CalcEditRecord d = Redefined("x ^ 2", kExprROfTheta);
  ASSERT_EQ(RecordCalcEditUndo(*sketch, f, &d), 0);
  EXPECT_EQ(AsCalculation(f)->source.kind, kExprROfTheta);
  EXPECT_EQ(plot->domainMin, 0);
  EXPECT_DOUBLE_EQ(plot->domainMax, kTwoPi);
  // The plot was evaluated over its new domain.
  EXPECT_DOUBLE_EQ(plot->PointSample(80)->t, kTwoPi);

  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
    EXPECT_EQ(AsCalculation(f)->source.kind, kExprYOfX);
    EXPECT_EQ(plot->domainMin, -2);
    EXPECT_EQ(plot->domainMax, 2);
    EXPECT_EQ(plot->PointSample(80)->t, 2);
    ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
    EXPECT_EQ(AsCalculation(f)->source.kind, kExprROfTheta);
    EXPECT_EQ(plot->domainMin, 0);
    EXPECT_DOUBLE_EQ(plot->domainMax, kTwoPi);
  }
}

TEST_F(CalcEditPlotDomainTest, AnEditKeepingTheKindKeepsTheDomain) {
  BuiltSystem system = System();
  GObj* f = Function("x ^ 2");
  ASSERT_NE(f, nullptr);
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {f, system.system}, -2, 3, 81);
  ASSERT_NE(plot, nullptr);
  CalcEditRecord d = Redefined("x ^ 3", kExprYOfX);
  ASSERT_EQ(RecordCalcEditUndo(*sketch, f, &d), 0);
  EXPECT_EQ(plot->domainMin, -2);
  EXPECT_EQ(plot->domainMax, 3);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(plot->domainMin, -2);
  EXPECT_EQ(plot->domainMax, 3);
}

}  // namespace
}  // namespace vel::testing
