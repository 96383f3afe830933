// One step of a custom tool reproduced in the target sketch: a derivative
// derived again from its new function, calculations owning their own
// tokens, and the text work asked of the text library (value-text styles
// in copies, copied labels laid out again).
#include "custom_tools/tool_instantiation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "custom_tools/custom_tool.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/tool_application.h"
#include "custom_tools/tool_build.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "engine/sketch/tool_record.h"
#include "text/labels.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/expression_test_support.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

std::vector<uint16_t> TokensOf(const ExpressionSource& source) {
  if (source.tokens == nullptr) return {};
  return std::vector<uint16_t>(source.tokens, source.tokens + source.count);
}

// What the text hooks were asked, by object.
struct TextCalls {
  std::vector<ObjRef> read;
  std::vector<std::pair<ObjRef, int16_t>> written;  // object, style size
  std::vector<ObjRef> laidOut;
};
TextCalls* g_textCalls = nullptr;

class RecordingStepText final : public StepText {
 public:
  bool ReadValueTextStyle(GObj* obj, TextStyle* out) override {
    g_textCalls->read.push_back(obj->self);
    out->size = 31;
    return true;
  }
  void WriteValueTextStyle(Sketch&, GObj* obj, const TextStyle& style) override {
    g_textCalls->written.emplace_back(obj->self, style.size);
  }
  void RelayoutText(Sketch&, GObj* obj) override { g_textCalls->laidOut.push_back(obj->self); }
};

class ToolInstantiationTest : public ValueFixture {
 protected:
  RecordingStepText recordingText;

  void SetUp() override {
    ValueFixture::SetUp();
    sketch->defaults.angleUnit = 0;
    g_textCalls = &calls;
    ProgramModules().Service<StepText>().Install(&recordingText);
  }
  void TearDown() override {
    g_textCalls = nullptr;
    for (Sketch* tool : tools) DestroySketch(tool);
    ValueFixture::TearDown();
  }

  // y = f(x) of the source notation, free.
  GObj* Function(std::string_view source) {
    CalculationRequest request;
    if (!ValueDisplaySettings::Init(sketch, kMeasureParameter, &request)) return nullptr;
    const std::vector<uint16_t> tokens = testing_support::Tokens(source);
    EXPECT_TRUE(request.SetTokens(tokens.data(), static_cast<int32_t>(tokens.size())));
    request.kind = kExprYOfX;
    ObjectBasics objectBasics;
    objectBasics.row = ToIndex(ConstraintRow::Free);
    objectBasics.classIndex = ToIndex(ObjectClass::Calculation);
    objectBasics.genus = ToIndex(Genus::ScalarValue);
    GObj* obj = CreateConstrainedObject(*sketch, objectBasics, &request, 0, 0, nullptr, true, false,
                                        nullptr, false);
    if (obj != nullptr) Eval(obj);
    return obj;
  }
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  Sketch* MakeTool() {
    Sketch* tool = nullptr;
    EXPECT_EQ(CreateToolFromSelection(*sketch, &tool), kToolOk);
    if (tool != nullptr) tools.push_back(tool);
    return tool;
  }
  GObj* ToolObj(Sketch* tool, ObjRef ref) { return tool->objects[static_cast<size_t>(ref)]; }
  GObj* Step(Sketch* tool, int32_t k) {
    return ToolObj(tool, tool->tool.steps[static_cast<size_t>(k)]);
  }
  std::vector<uint16_t> Derived(GObj* function, bool symbolic) {
    ExpressionSource source;
    HeapHandle parents = 0;
    EXPECT_EQ(Derivative::DeriveSource(*sketch, function, &source, &parents, symbolic, nullptr), 0);
    sketch->heap.Free(&parents);
    std::vector<uint16_t> tokens = TokensOf(source);
    FreeExpressionSource(&source);
    return tokens;
  }

  std::vector<Sketch*> tools;
  TextCalls calls;
};

// While a tool is stepped the pending derivatives wait for the end; the
// step must already show the derivative of the function it was given, not
// the one the tool was made from.
TEST_F(ToolInstantiationTest, ADerivativeStepIsDerivedFromItsNewFunction) {
  GObj* f = Function("x^2");
  ASSERT_NE(f, nullptr);
  DerivativeBatch batch;
  batch.sketch = sketch;
  batch.functions.push_back(f);
  uint32_t flags = 0;
  GObj* d = CreateDerivativeObject(0, &batch, &flags);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(RegenerateDerivatives(*sketch, batch.created), 0);
  const std::vector<uint16_t> templateTokens = TokensOf(AsCalculation(d)->source);
  Select({f, d});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->tool.GivenCount(), 1);
  ASSERT_EQ(tool->tool.StepCount(), 2);

  GObj* g = Function("3*x+1");
  ASSERT_NE(g, nullptr);
  const std::vector<uint16_t> approximate = Derived(g, false);
  const std::vector<uint16_t> symbolic = Derived(g, true);
  ASSERT_NE(approximate, templateTokens);
  ASSERT_NE(symbolic, templateTokens);

  ToolInstantiation record;
  ASSERT_TRUE(ToolInstantiation::Init(&record, tool, false, true));
  record.mapping[0] = StepMapping{g->self, kStepReused, 0};
  sketch->creationContext = kToolModeApply;
  GObj* made = nullptr;
  ASSERT_EQ(InstantiateToolSteps(*sketch, &record, tool->tool.steps[1], &made, true), 0);
  sketch->creationContext = kCreateOrdinary;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ParentAt(*sketch, made, 0), g);
  EXPECT_EQ(ParentCount(*sketch, made), 1);
  EXPECT_EQ(TokensOf(AsCalculation(made)->source), approximate);
  ASSERT_EQ(record.pendingDerivatives, std::vector<ObjRef>{made->self});

  RegeneratePendingDerivatives(*sketch, &record);
  EXPECT_EQ(TokensOf(AsCalculation(made)->source), symbolic);
  // The tool's own step keeps the form it was built with.
  EXPECT_EQ(TokensOf(AsCalculation(Step(tool, 1))->source), approximate);
}

// The template's tokens stay the template's: a new calculation owns a copy
// (shared ones were freed twice when the tool and the sketch went).
TEST_F(ToolInstantiationTest, ACalculationStepOwnsItsTokens) {
  GObj* x = Calc("3", {});
  GObj* doubled = Calc("$0*2", {x});
  ASSERT_NE(doubled, nullptr);
  Select({x, doubled});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(tool->tool.StepCount(), 2);
  GObj* y = Calc("5", {});
  Select({y});
  std::vector<AppliedStep> applied;
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, &applied), 0);
  ASSERT_EQ(applied.size(), 1u);
  GObj* made = sketch->At(applied[0].object);
  ASSERT_NE(made, nullptr);
  const Calculation* own = AsCalculation(made);
  const Calculation* theirs = AsCalculation(Step(tool, 1));
  EXPECT_NE(own->source.tokens, theirs->source.tokens);
  EXPECT_EQ(TokensOf(own->source), TokensOf(theirs->source));
  Eval(made);
  EXPECT_DOUBLE_EQ(ValueOf(made), 10);
  // The tool goes first; the new calculation still has its expression.
  DestroySketch(tool);
  tools.clear();
  Eval(made);
  EXPECT_DOUBLE_EQ(ValueOf(made), 10);
}

// A copy of the selection (mode 4) carries each value object's text style
// over; an application (mode 5) does not. Objects that were handed a copy
// of their template's label have it laid out again.
TEST_F(ToolInstantiationTest, CopiesTakeTheValueTextStyleAndCopiedLabelsAreLaidOut) {
  GObj* x = Calc("3", {});
  GObj* doubled = Calc("$0*2", {x});
  GObj* a = Pt(0, 0);
  GObj* b = Pt(100, 0);
  GObj* ab = Build(ConstraintRow::Segment, {a, b});
  SetLabelByUser(sketch, ab, u"s", false);
  ASSERT_GE(ab->label.level, 7);

  Select({doubled, ab});
  Sketch* copy = nullptr;
  ShortRect extent;
  ASSERT_EQ(BuildSelectionScript(*sketch, true, &copy, &extent), kToolOk);
  ASSERT_NE(copy, nullptr);
  tools.push_back(copy);
  // Read from the source objects (x and doubled), written to their copies.
  EXPECT_EQ(calls.read.size(), 2u);
  ASSERT_EQ(calls.written.size(), 2u);
  for (const auto& [ref, size] : calls.written) {
    EXPECT_EQ(size, 31);
    EXPECT_EQ(ClassOf(ToolObj(copy, ref)), ObjectClass::Calculation);
  }
  // The labelled segment's copy is laid out again.
  bool segmentLaidOut = false;
  for (ObjRef ref : calls.laidOut) {
    segmentLaidOut = segmentLaidOut || RowOf(*ToolObj(copy, ref)) == ConstraintRow::Segment;
  }
  EXPECT_TRUE(segmentLaidOut);

  // Applying a tool whose step uses its label: no value-text copy, the
  // label laid out once for the new segment.
  Select({a, b, ab});
  Sketch* tool = MakeTool();
  ASSERT_NE(tool, nullptr);
  SetLabelByUser(tool, Step(tool, 2), u"s", false);
  SetUsesLabel(Step(tool, 2), true);
  calls = TextCalls{};
  GObj* c = Pt(0, 50);
  GObj* e = Pt(50, 50);
  Select({c, e});
  std::vector<AppliedStep> applied;
  ASSERT_EQ(ApplyToolToSelection(*sketch, tool, &applied), 0);
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_TRUE(calls.read.empty());
  EXPECT_TRUE(calls.written.empty());
  EXPECT_EQ(calls.laidOut, std::vector<ObjRef>{applied[0].object});
  EXPECT_EQ(GetLabelText(sketch, sketch->At(applied[0].object), 3), u"s");
}

}  // namespace
}  // namespace vel::testing
