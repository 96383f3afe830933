#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "derivative_test_support.h"

namespace vel::testing {
namespace {

class DerivativeTest : public ValueFixture {
 protected:
  GObj* Function(std::string_view source, std::initializer_list<GObj*> parents = {}) {
    CalculationSpec spec;
    if (!ValueDisplaySpec::Init(kMeasureParameter, &spec)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    EXPECT_TRUE(spec.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
    spec.kind = kExprYOfX;
    ObjectSpec objectSpec;
    objectSpec.row = parents.size() == 0 ? kRowFree : 85;
    objectSpec.classIndex = kClassCalculation;
    objectSpec.genus = kGenusScalarValue;
    GObj* obj = CreateConstrainedObject(objectSpec, &spec, parents.size() ? Block(parents) : 0, 0,
                                        nullptr, true, false, nullptr, false);
    if (obj != nullptr) Eval(obj);
    return obj;
  }
  // The symbolic derivative's source, or "#code" on failure.
  std::string Derive(GObj* f) {
    ExpressionSource source;
    HeapHandle parents = 0;
    const int32_t code = Derivative::DeriveSource(f, &source, &parents, true, nullptr);
    if (code != 0) return "#" + std::to_string(code);
    std::string text = Spell(source);
    FreeExpressionSource(&source);
    SketchHeap::Free(&parents);
    return text;
  }
};

TEST_F(DerivativeTest, Explore) {
  GObj* g = Function("x^2+1");
  CalculationSpec spec;
  ASSERT_TRUE(ValueDisplaySpec::Init(kMeasureParameter, &spec));
  spec.kind = kExprYOfX;
  ObjectSpec objectSpec;
  objectSpec.row = kRowFree;
  objectSpec.classIndex = kClassCalculation;
  objectSpec.genus = kGenusScalarValue;
  GObj* h = CreateConstrainedObject(objectSpec, &spec, 0, 0, nullptr, true, false, nullptr, false);
  ASSERT_NE(h, nullptr);
  GObj* t = CreateParameterWithValue(2);
  struct In { const char* s; std::vector<GObj*> p; };
  const In inputs[] = {{"x^3",{}}, {"(x+1)^3",{}}, {"sqrt(x)",{}}, {"x/(x+1)",{}}, {"@0(x)*x",{g}}, {"@0(x^2)",{g}}, {"@0(x)",{h}}, {"$0*x^2",{t}}, {"sin(2*x)",{}}, {"x*pi",{}}, {"e*x",{}}, {"3cm*x",{}}, {"30deg*x",{}}, {"ln(e)*x",{}}, {"1/(2*x)",{}}, {"x^-2",{}}, {"sin(x)*cos(x)",{}}, {"Arccos(x)",{}}, {"x^2/3+x/2",{}}, {"x^2/(2*x)",{}}, {"(2*x+1)^2",{}}, {"1/x+1/x^2",{}}, {"x^(2*x)",{}}, {"trunc(x)+sgn(x)",{}}, {"abs(-3)*x",{}}, {"log(10)*x",{}}, {"ln(x^3)",{}}, {"sqrt(x^2+1)",{}}, {"x^0.5",{}}, {"2^(-x)",{}}, {"0*x+x*1",{}}, {"(x-1)*(x+1)",{}}, {"x^2*x^3",{}}, {"(x^2)^3",{}}, {"1.5e-7*x",{}}};
  for (const In& in : inputs) {
    GObj* f = nullptr;
    switch (in.p.size()) { case 0: f = Function(in.s); break; default: f = Function(in.s, {in.p[0]}); break; }
    ASSERT_NE(f, nullptr) << in.s;
    const std::string d = Derive(f);
    std::printf("%-16s -> %s  (passes %d, apps %lld)\n", in.s, d.c_str(), LastRewriteStatistics().passes, (long long)LastRewriteStatistics().applications);
  }
}

}  // namespace
}  // namespace vel::testing
