// The plain equation of a plot: its function's label between the names of
// its variables, the axes' labels when its system has labelled axes.
#include "values/plot_equation.h"

#include <string>

#include "locus_test_support.h"

namespace vel::testing {
namespace {

class PlotEquationTest : public LocusFixture {};

TEST_F(PlotEquationTest, VariablesAreTheAxisLabelsOrTheNamesOfTheForm) {
  BuiltSystem s = System(30);
  GObj* f = Function("x ^ 2");
  GObj* g = Function("2 * x", kExprXOfY);
  GObj* h = Function("2", kExprROfTheta);
  text.labels[f] = u"f";
  text.labels[g] = u"g";
  text.labels[h] = u"h";
  Locus* plotF = MakePlot(ConstraintRow::FunctionPlot, {f, s.system}, -1, 1, 20);
  Locus* plotG = MakePlot(ConstraintRow::FunctionPlot, {g, s.system}, -1, 1, 20);
  Locus* plotH = MakePlot(ConstraintRow::FunctionPlot, {h, s.system}, 0, 6, 20);
  EXPECT_EQ(PlotEquationText(*sketch, plotF), u"y = f(x)");
  EXPECT_EQ(PlotEquationText(*sketch, plotG), u"x = g(y)");
  EXPECT_EQ(PlotEquationText(*sketch, plotH), u"r = h(θ)");

  text.labels[s.xAxis] = u"t";
  text.labels[s.yAxis] = u"s";
  EXPECT_EQ(PlotEquationText(*sketch, plotF), u"s = f(t)");
  EXPECT_EQ(PlotEquationText(*sketch, plotG), u"t = g(s)");
  EXPECT_EQ(PlotEquationText(*sketch, plotH), u"r = h(θ)");  // polar forms keep their names
  // A system standing as a given of a tool does not lend its labels.
  s.system->givenIndex = 0;
  EXPECT_EQ(PlotEquationText(*sketch, plotF), u"y = f(x)");
  s.system->givenIndex = -1;

  char16_t out[kPlotEquationMax + 1];
  EXPECT_EQ(PlotFormatEquation(*sketch, out, plotF), 8);
  EXPECT_EQ(std::u16string(out), u"s = f(t)");
}

TEST_F(PlotEquationTest, TextIsCutAt256Characters) {
  BuiltSystem s = System(30);
  GObj* f = Function("x");
  text.labels[f] = std::u16string(300, u'f');
  Locus* plot = MakePlot(ConstraintRow::FunctionPlot, {f, s.system}, -1, 1, 20);
  char16_t out[kPlotEquationMax + 1];
  EXPECT_EQ(PlotFormatEquation(*sketch, out, plot), kPlotEquationMax);
  EXPECT_EQ(out[kPlotEquationMax], 0);
  EXPECT_EQ(PlotFormatEquation(*sketch, out, f), 0);  // not a plot
}

}  // namespace
}  // namespace vel::testing
