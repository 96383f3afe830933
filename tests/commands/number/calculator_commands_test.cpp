// The calculator commands on a sketch with the real value classes: the
// calculator is a scripted runner that sees the request and writes the
// expression, the parameter dialog a fake that answers.
#include "commands/number/calculator_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "constructions/coord_system.h"
#include "constructions/mark_slot_ops.h"
#include "coord_system_builder.h"
#include "engine/base/genus.h"
#include "engine/base/string_list.h"
#include "engine/objects/batch.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/strings/message_table.h"
#include "fakes/fake_command_dialogs.h"
#include "fakes/scoped_service.h"
#include "values/calc_edit.h"
#include "values/calculation.h"
#include "values/derivative.h"
#include "values/value_test_support.h"

namespace vel::testing {
namespace {

// Records the boxes shown; questions get the answer.
class Boxes : public ShellServices {
 public:
  struct Box {
    // A message box is recorded by its text and an error box by its caption, both in this one
    // field. A null pointer is stored as an empty string, since a string cannot be built from
    // null.
    std::u16string caption;
  };
  bool ShowMessageBox(uint32_t, const char16_t* text, int32_t, const char16_t*) override {
    messageBoxes.push_back({text != nullptr ? text : u""});
    return messageBoxAnswer;
  }
  int32_t ShowErrorBox(int32_t, const char16_t*, const char16_t* caption, int32_t,
                       int32_t) override {
    errorBoxes.push_back({caption != nullptr ? caption : u""});
    return 1;
  }
  std::vector<Box> messageBoxes;
  std::vector<Box> errorBoxes;
  bool messageBoxAnswer = true;
};

// Writes its value into the record whatever the answer is, so the command has to go by the return
// value to know that no parameter is wanted.
class ParameterDialogFake : public DialogServices {
 public:
  int32_t RunParameterDialog(Sketch*, ParameterDialogRecord* record) override {
    ++runs;
    record->value = value;
    return answer;
  }
  int32_t answer = 1;
  double value = 7.0;
  int32_t runs = 0;
};

// A test sets script, often through Types, and runs a command; the installed calculator hands
// script the command's request, and MadeSince then compares the sketch with a snapshot from
// Linked.
class CalculatorCommandTest : public ValueFixture {
 protected:
  fakes::FakeCommandDialogs commandDialogs;

  void SetUp() override {
    ValueFixture::SetUp();
    for (const MessageString& s : kEngineMessageStrings) {
      services.command.strings.push_back({{StringList::Message, s.item}, s.text});
    }
    InstallCalculatorCommands(ProgramModules());
    // The installed lambda captures nothing and reaches the fixture through this static pointer,
    // so it has to be set before a command opens the calculator. script is looked up at each call,
    // which lets a test swap it between two runs.
    current = this;
    commandDialogs.calculator = [](CalculatorRequest* request) { return current->script(request); };
    ProgramModules().Service<CommandDialogs>().Install(&commandDialogs);
  }
  void TearDown() override {
    ClearSelection(*sketch);
    ValueFixture::TearDown();
  }

  // The runner types the source notation and accepts.
  void Types(std::string_view text) {
    // The view is captured, not the characters, so the text must outlive the script; string
    // literals do. Returning 1 accepts the dialog.
    script = [this, text](CalculatorRequest* r) {
      seen = *r;
      const std::vector<uint16_t> tokens = testing_support::Tokens(text);
      EXPECT_TRUE(
          SetExpressionSourceTokens(r->source, tokens.data(), static_cast<int32_t>(tokens.size())));
      return 1;
    };
  }
  // Follows the next links from firstObject until At gives null, so the result is in chain order.
  // Tests that expect a parent in made[0] and its child in made[1] lean on that.
  std::vector<GObj*> Linked() const {
    std::vector<GObj*> out;
    for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) {
      out.push_back(o);
    }
    return out;
  }
  std::vector<GObj*> MadeSince(const std::vector<GObj*>& before) const {
    const std::set<GObj*> old(before.begin(), before.end());
    std::vector<GObj*> out;
    for (GObj* o : Linked()) {
      if (old.count(o) == 0) out.push_back(o);
    }
    return out;
  }
  std::vector<ObjRef> List(HeapHandle h) const {
    uint32_t n = 0;
    const uint32_t* items = sketch->heap.GetBlockData(h, &n);
    std::vector<ObjRef> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<ObjRef>(items[i]));
    return out;
  }
  GObj* Param(double x) {
    GObj* p = CreateParameterWithValue(*sketch, x);
    if (p != nullptr) Eval(p);
    return p;
  }
  GObj* FunctionOf(std::string_view text, std::initializer_list<GObj*> parents = {}) {
    // Asks for the Function row even with no parents, whereas the command gives a function of x
    // alone the Free row, as the plot test below shows.
    return Calc(text, parents, kExprYOfX, ToIndex(ConstraintRow::Function));
  }
  size_t Shown(std::u16string_view caption) const {
    size_t n = 0;
    for (const auto& box : shell.errorBoxes) n += box.caption == caption ? 1 : 0;
    return n;
  }

  static inline CalculatorCommandTest* current = nullptr;
  std::function<int32_t(CalculatorRequest*)> script = [](CalculatorRequest*) { return 2; };
  // An empty request has a null source, which is how a test can tell that no calculator opened.
  CalculatorRequest seen;
  Boxes shell;
  // Members are destroyed in reverse order, so the service registration has to be declared after
  // the object it points to. The same goes for dialogService and dialogs.
  fakes::ScopedService<ShellServices> shellService{&shell};
  ParameterDialogFake dialogs;
  fakes::ScopedService<DialogServices> dialogService{&dialogs};
};

TEST_F(CalculatorCommandTest, NewCalculationOnTheSelectedParameterIsOneUndoStep) {
  GObj* p = Param(3.0);
  ASSERT_NE(p, nullptr);
  SelectObject(*sketch, p);
  const std::vector<GObj*> before = Linked();
  Types("$0*2+1");
  GetCommandAction(CommandAction::Calculate)(sketch,
                                             0x8000);  // the menu's bits do not count as flags
  EXPECT_EQ(seen.caption, 40);
  EXPECT_EQ(seen.helpTopic, 39);
  EXPECT_EQ(seen.source->kind, kExprCalculation);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  GObj* c = made[0];
  EXPECT_EQ(c->row, ToIndex(ConstraintRow::Calculation));
  // $0 in the typed text is the first parent, here the selected parameter, so the value is 3 * 2 +
  // 1 = 7.
  EXPECT_EQ(ParentAt(*sketch, c, 0), p);
  EXPECT_DOUBLE_EQ(ValueOf(c), 7.0);
  // The candidate bit is gone from every object.
  for (GObj* o : Linked()) EXPECT_EQ(o->objectFlags & kCalcCandidateFlag, 0u);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_FALSE(GObj::IsLinked(c));
}

TEST_F(CalculatorCommandTest, CancelOrBadSourceCreatesNothingAndRestoresCounters) {
  sketch->labelCounters[0].number = 5;
  const std::vector<GObj*> before = Linked();
  // Cancelled after making a parameter from the values menu.
  script = [this](CalculatorRequest* r) {
    EXPECT_EQ(r->sketch, sketch) << "the dialog opens on the command's sketch";
    HeapHandle* parents = r->parents;
    EXPECT_EQ(r->newParameter(*r->sketch, parents), 0x6000);
    r->sketch->labelCounters[0].number = 9;
    return 2;
  };
  EXPECT_EQ(RunCalculatorCommand(*sketch, 0), 0);
  // Shows that the parameter dialog did run; without this check an empty MadeSince could also mean
  // that no parameter was made in the first place.
  EXPECT_EQ(dialogs.runs, 1);
  EXPECT_TRUE(MadeSince(before).empty());
  EXPECT_EQ(sketch->labelCounters[0].number, 5);
  // Accepted but does not parse.
  Types("1+");
  // The tokens of 1+ are stored without complaint and the runner accepts, but the plus has no
  // right operand, so the command fails and returns 0 as it does for a cancel.
  EXPECT_EQ(RunCalculatorCommand(*sketch, 0), 0);
  EXPECT_TRUE(MadeSince(before).empty());
}

TEST_F(CalculatorCommandTest, AParameterMadeInTheCalculatorJoinsTheNewCalculation) {
  const std::vector<GObj*> before = Linked();
  script = [](CalculatorRequest* r) {
    const uint16_t token = r->newParameter(*r->sketch, r->parents);
    EXPECT_EQ(token, 0x6000);
    // The expression is put together by hand as reference, times, digit 2. The reference stands
    // for the parameter just made with 7, so the calculation gives 7 * 2 = 14.
    const uint16_t tokens[] = {token, kTokenMultiply, 2};
    EXPECT_TRUE(SetExpressionSourceTokens(r->source, tokens, 3));
    return 1;
  };
  ASSERT_EQ(RunCalculatorCommand(*sketch, 0), 1);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_TRUE(Calculation::IsParameter(made[0]));
  EXPECT_DOUBLE_EQ(ValueOf(made[0]), 7.0);
  EXPECT_DOUBLE_EQ(ValueOf(made[1]), 14.0);
  for (GObj* o : made) EXPECT_EQ(o->objectFlags & (kCalcMadeFlag | kCalcCandidateFlag), 0u);
  // One step takes both away.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_FALSE(GObj::IsLinked(made[0]));
  EXPECT_FALSE(GObj::IsLinked(made[1]));
}

TEST_F(CalculatorCommandTest, NewFunctionStartsPolarUnderAPolarGrid) {
  Types("x");
  // No coordinate system is marked yet, so the function starts as y of x; the same command gives r
  // of theta once a polar one is marked below.
  ASSERT_EQ(RunCalculatorCommand(*sketch, kCalcFunction), 1);
  EXPECT_EQ(seen.source->kind, kExprYOfX);
  EXPECT_EQ(seen.caption, 41);
  BuiltSystem polar = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridPolar);
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, polar.system, nullptr, false), 0);
  ASSERT_EQ(RunCalculatorCommand(*sketch, kCalcFunction), 1);
  EXPECT_EQ(seen.source->kind, kExprROfTheta);
  // The equation form preference picks the notation.
  sketch->defaults.newFunctionsUseEquationForm = 1;
  ASSERT_EQ(RunCalculatorCommand(*sketch, kCalcFunction), 1);
  EXPECT_EQ(seen.notationStyle, 0);
}

TEST_F(CalculatorCommandTest, PlotNewFunctionMakesFunctionAndPlotInOneStep) {
  sketch->defaults.angleUnit = 0;
  BuiltSystem system = BuildUnitPointSystem(*sketch, 300, 300, 40, 40, kGridSquare);
  // The command gets no coordinate system in its arguments; it takes the marked one, which shows
  // up below as the plot's second parent.
  ASSERT_NE(SetMark(*sketch, kSlotCoordSystem, system.system, nullptr, false), 0);
  const std::vector<GObj*> before = Linked();
  Types("x*x");
  ASSERT_EQ(RunCalculatorCommand(*sketch, kCalcFunction | kCalcPlot), 1);
  const std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0]->row, ToIndex(ConstraintRow::Free));  // a function of nothing but x
  EXPECT_TRUE(IsFunctionObject(made[0]));
  EXPECT_EQ(made[1]->row, ToIndex(ConstraintRow::FunctionPlot));
  EXPECT_EQ(ParentAt(*sketch, made[1], 0), made[0]);
  EXPECT_EQ(ParentAt(*sketch, made[1], 1), system.system);
  // A single undo has to unlink both objects; with two steps the function would be left behind
  // after the first.
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_FALSE(GObj::IsLinked(made[0]));
  EXPECT_FALSE(GObj::IsLinked(made[1]));
}

TEST_F(CalculatorCommandTest, PlotWithoutACoordinateSystemFailsAndPutsTheUnitBack) {
  shell.messageBoxAnswer = true;  // switch to radians
  const std::vector<GObj*> before = Linked();
  Types("sin(x)");
  EXPECT_EQ(RunCalculatorCommand(*sketch, kCalcFunction | kCalcPlot), 0);
  EXPECT_TRUE(MadeSince(before).empty());
  // 1 is degrees, the unit the sketch starts with. The yes switches it to radians, so the failure
  // has to undo that switch as well as drop the function.
  EXPECT_EQ(sketch->defaults.angleUnit, 1);
}

// sin(x) in degrees asks once; after "no" it never asks again this run.
TEST_F(CalculatorCommandTest, TrigUnitCheckAsksOnceAndRemembersARefusal) {
  ExpressionSource source;
  const std::vector<uint16_t> tokens = testing_support::Tokens("sin(x)");
  ASSERT_TRUE(
      SetExpressionSourceTokens(&source, tokens.data(), static_cast<int32_t>(tokens.size())));
  source.kind = kExprYOfX;
  shell.messageBoxAnswer = false;
  bool h = true;
  bool v = true;
  TrigUnitCheck(*sketch, source, &h, &v, 142);
  EXPECT_EQ(shell.messageBoxes.size(), 1u);
  EXPECT_FALSE(h);
  EXPECT_FALSE(v);
  EXPECT_EQ(sketch->defaults.angleUnit, 1);
  TrigUnitCheck(*sketch, source, &h, &v, 142);
  EXPECT_EQ(shell.messageBoxes.size(), 1u);

  // In radians nothing is asked; the axes by kind.
  sketch->defaults.angleUnit = 0;
  struct Case {
    std::string_view text;
    int32_t kind;
    bool h;
    bool v;
  };
  // For y of x, sin takes its angle from x and sets the first flag, while Arctan yields an angle
  // as y and sets the second. Taking x of y swaps the two. In the polar rows Arccos and cos set
  // both flags and tan neither.
  const Case cases[] = {
      {"sin(x)", kExprYOfX, true, false},       {"Arctan(x)", kExprYOfX, false, true},
      {"sin(x)", kExprXOfY, false, true},       {"Arcsin(x)", kExprXOfY, true, false},
      {"Arccos(x)", kExprROfTheta, true, true}, {"tan(x)", kExprROfTheta, false, false},
      {"cos(x)", kExprThetaOfR, true, true},    {"x+1", kExprYOfX, false, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> t = testing_support::Tokens(c.text);
    ASSERT_TRUE(SetExpressionSourceTokens(&source, t.data(), static_cast<int32_t>(t.size())));
    source.kind = c.kind;
    TrigUnitCheck(*sketch, source, &h, &v, 142);
    EXPECT_EQ(h, c.h) << c.text << " " << c.kind;
    EXPECT_EQ(v, c.v) << c.text << " " << c.kind;
  }
  EXPECT_EQ(shell.messageBoxes.size(), 1u);
  FreeExpressionSource(&source);
}

TEST_F(CalculatorCommandTest, ParentListAndTokenRenumbering) {
  GObj* a = Param(1.0);
  GObj* b = Param(2.0);
  GObj* s = Param(3.0);
  GObj* edited = Calc("$0+$1", {a, b});
  GObj* dependent = Calc("$0*2", {edited});
  GObj* point = Pt(1, 1);
  ASSERT_NE(dependent, nullptr);
  SelectObject(*sketch, edited);
  SelectObject(*sketch, s);
  SelectObject(*sketch, point);
  SelectObject(*sketch, dependent);
  ExpressionSource source;
  ASSERT_TRUE(SetExpressionSourceTokens(&source, AsCalculation(edited)->source.tokens,
                                        AsCalculation(edited)->source.count));
  bool visible = false;
  HeapHandle list = BuildCalculatorParents(*sketch, &source, edited, &visible);
  // Selected candidates reversed, then the old parents reversed.
  EXPECT_EQ(List(list), (std::vector<ObjRef>{s->self, b->self, a->self}));
  EXPECT_TRUE(visible);
  // CalcPickTest gets just the object, so it is asked after BuildCalculatorParents, the call that
  // was told which calculation is being edited.
  EXPECT_TRUE(CalcPickTest(s));
  EXPECT_FALSE(CalcPickTest(dependent));  // it depends on the edited one
  EXPECT_FALSE(CalcPickTest(edited));
  EXPECT_FALSE(CalcPickTest(point));
  // "$0+$1" now reads a (2) and b (1).
  EXPECT_EQ(source.tokens[0], kTokenValueRef | 2);
  EXPECT_EQ(source.tokens[2], kTokenValueRef | 1);
  sketch->heap.Free(&list);
  FreeExpressionSource(&source);
  EXPECT_EQ(List(ChainToHeapList(*sketch, kNoObject)), std::vector<ObjRef>{});
}

TEST_F(CalculatorCommandTest, PickAcceptAppendsOnceAndSelectsTheNewParent) {
  GObj* a = Param(1.0);
  GObj* f = FunctionOf("x");
  ASSERT_NE(f, nullptr);
  ClearSelection(*sketch);
  HeapHandle list = 0;
  // The record carries the address of the handle, so CalcPickAccept can start a list from 0 and
  // update the caller's handle.
  CalcPickRecord record{&list, 0};
  ASSERT_TRUE(CalcPickAccept(*sketch, a, &record));
  EXPECT_EQ(record.token, kTokenValueRef | 0);
  EXPECT_TRUE(IsSelected(a));
  ASSERT_TRUE(CalcPickAccept(*sketch, f, &record));
  EXPECT_EQ(record.token, kTokenFunctionCall | 1);
  // a already has place 0, so picking it again returns the same token and the list stays at two
  // entries. The token's base tells a value reference from a function call, and the rest is the
  // place.
  ASSERT_TRUE(CalcPickAccept(*sketch, a, &record));
  EXPECT_EQ(record.token, kTokenValueRef | 0);
  EXPECT_EQ(List(list).size(), 2u);
  EXPECT_EQ(CalcPickFeedback(f, false), kCalcCursorFunction);
  EXPECT_EQ(CalcPickFeedback(a, false), kCalcCursorValue);
  EXPECT_EQ(CalcPickFeedback(nullptr, true), kCalcCursorPending);
  EXPECT_EQ(CalcPickFeedback(nullptr, false), 0);
  sketch->heap.Free(&list);
}

TEST_F(CalculatorCommandTest, EditingRedefinesInPlaceAndRefusesDerivedFunctions) {
  GObj* a = Param(2.0);
  GObj* c = Calc("$0+1", {a});
  ASSERT_NE(c, nullptr);
  ClearSelection(*sketch);
  SelectObject(*sketch, c);
  // Only c is selected and its sole parent is a, so $0 still means a: the value goes from 2 + 1 =
  // 3 to 2 * 10 = 20.
  Types("$0*10");
  ASSERT_EQ(RunCalculatorCommand(*sketch, kCalcEdit), 1);
  EXPECT_EQ(seen.caption, 42);
  EXPECT_DOUBLE_EQ(ValueOf(c), 20.0);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_DOUBLE_EQ(ValueOf(c), 3.0);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_DOUBLE_EQ(ValueOf(c), 20.0);

  // A derivative or a data function is not edited through the calculator.
  for (int32_t genus : {ToIndex(Genus::ApproximateDerivative), 60}) {
    GObj* f = FunctionOf("x");
    ASSERT_NE(f, nullptr);
    // The object is otherwise a plain function, so the refusal must come from its genus.
    f->genus = genus;
    ClearSelection(*sketch);
    SelectObject(*sketch, f);
    seen = CalculatorRequest{};
    EXPECT_EQ(RunCalculatorCommand(*sketch, kCalcFunction | kCalcEdit), 0);
    EXPECT_EQ(seen.source, nullptr);  // the calculator never opened
  }
  EXPECT_EQ(Shown(u"导数"), 1u);
  EXPECT_EQ(Shown(u"数据函数"), 1u);
}

TEST_F(CalculatorCommandTest, NewParameterCommandAsksTheParameterDialog) {
  const std::vector<GObj*> before = Linked();
  GetCommandAction(CommandAction::NewParameter)(sketch, 0);
  std::vector<GObj*> made = MadeSince(before);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(Calculation::IsParameter(made[0]));
  EXPECT_DOUBLE_EQ(ValueOf(made[0]), 7.0);
  // The fake still writes 7.0 into the record, but 0 means refused. The one object counted below
  // is the parameter from the first run.
  dialogs.answer = 0;
  GetCommandAction(CommandAction::NewParameter)(sketch, 0);
  EXPECT_EQ(MadeSince(before).size(), 1u);
}

}  // namespace
}  // namespace vel::testing
