// The undoable expression edit: a parameter's value edit and a
// calculation's redefinition as single history steps that swap exactly,
// and the units of a redefined calculation and its dependents.
#include "values/calc_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "derivative_test_support.h"
#include "engine/base/genus.h"
#include "engine/base/string_list.h"
#include "engine/services/modules.h"
#include "engine/services/shell_services.h"
#include "engine/sketch/undo_apply.h"
#include "engine/strings/message_table.h"
#include "fakes/scoped_service.h"
#include "values/calculation.h"

namespace vel::testing {
namespace {

// Records the boxes shown; questions get the answer.
class Boxes : public ShellServices {
 public:
  // For a message box this field holds the message text; for an error box it holds the real
  // caption.
  struct Box {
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

// Tests prepare a new definition in a record, hand it to the edit operation, and then step undo
// and redo to see the old and new definitions change places.
class CalcEditTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    // The engine's messages are loaded so that boxes carry their real captions, which UnitWarnings
    // compares.
    for (const MessageString& s : kEngineMessageStrings) {
      services.command.strings.push_back({{StringList::Message, s.item}, s.text});
    }
    InstallCalcEditOperation(ProgramModules());
  }

  // A new definition of the source notation on the parents.
  CalcEditRecord Definition(GObj* obj, std::string_view text,
                            std::initializer_list<GObj*> parents) {
    // In the notation "$0" stands for the first parent in the list. The kind and the notation flag
    // are copied from the object, so the edit changes only expression and parents.
    CalcEditRecord d;
    const std::vector<uint16_t> tokens = testing_support::Tokens(text);
    d.source.kind = AsCalculation(obj)->source.kind;
    EXPECT_TRUE(
        SetExpressionSourceTokens(&d.source, tokens.data(), static_cast<int32_t>(tokens.size())));
    const HeapHandle list = parents.size() != 0 ? Block(*sketch, parents) : 0;
    EXPECT_EQ(ParseExpression(sketch, nullptr, &d.parents, &d.source, list, &d.expression, nullptr),
              kParseOk);
    // The list was only input to the parser; the record has its own parents handle, so this block
    // is released here.
    HeapHandle freed = list;
    sketch->heap.Free(&freed);
    d.notationFlag = AsCalculation(obj)->notationFlag;
    return d;
  }
  // A parameter of the value, computed.
  GObj* Param(double x) {
    GObj* p = CreateParameterWithValue(*sketch, x);
    if (p != nullptr) Eval(p);
    return p;
  }
  std::string SourceOf(GObj* obj) { return Spell(AsCalculation(obj)->source); }
  size_t UnitWarnings() const {
    size_t n = 0;
    for (const auto& box : shell.errorBoxes) n += box.caption == u"单位警告" ? 1 : 0;
    return n;
  }

  Boxes shell;
  // Declared after the box recorder, so it is destroyed first and the service never points at a
  // dead object.
  fakes::ScopedService<ShellServices> shellService{&shell};
};

TEST_F(CalcEditTest, ParameterValueEditIsOneUndoStepThatSwapsBackExactly) {
  GObj* p = Param(2.0);
  ASSERT_NE(p, nullptr);
  GObj* twice = Calc("$0*2", {p});
  ASSERT_NE(twice, nullptr);
  EXPECT_DOUBLE_EQ(ValueOf(twice), 4.0);
  UndoRecord* before = sketch->undoCurrent;

  Parameter::SetValue(*sketch, p, true, 5.0);
  EXPECT_NE(sketch->undoCurrent, before);
  EXPECT_DOUBLE_EQ(ValueOf(p), 5.0);
  // The dependent is recomputed by the edit itself: 5 * 2 = 10 without an Eval call.
  EXPECT_DOUBLE_EQ(ValueOf(twice), 10.0);
  EXPECT_EQ(p->row, ToIndex(ConstraintRow::Free));

  // Undo and redo apply the same record twice each way.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
    EXPECT_DOUBLE_EQ(ValueOf(p), 2.0);
    EXPECT_DOUBLE_EQ(ValueOf(twice), 4.0);
    EXPECT_EQ(SourceOf(p), "2");
    ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
    EXPECT_DOUBLE_EQ(ValueOf(p), 5.0);
    EXPECT_EQ(SourceOf(p), "5");
  }
  EXPECT_EQ(UnitWarnings(), 0u);
}

TEST_F(CalcEditTest, YEqualsIsOneStepThatKeepsTheDefinition) {
  GObj* p = Param(2.0);
  ASSERT_NE(p, nullptr);
  GObj* f = Calc("x*$0", {p}, kExprYOfX, ToIndex(ConstraintRow::Function));
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(IsFunctionObject(f));
  const int32_t flag = AsCalculation(f)->notationFlag;
  const std::string source = SourceOf(f);
  UndoRecord* before = sketch->undoCurrent;
  // Only the notation flag changes; source, row and parent stay as they were, and the toggle can
  // be undone like any other edit.
  ASSERT_EQ(ToggleFunctionYEquals(*sketch, f), 0);
  EXPECT_NE(sketch->undoCurrent, before);
  EXPECT_NE(AsCalculation(f)->notationFlag, flag);
  EXPECT_EQ(SourceOf(f), source);
  EXPECT_EQ(f->row, ToIndex(ConstraintRow::Function));
  EXPECT_EQ(ParentAt(*sketch, f, 0), p);
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(AsCalculation(f)->notationFlag, flag);
  EXPECT_EQ(SourceOf(f), source);
  // Only functions are written with "y=".
  EXPECT_NE(ToggleFunctionYEquals(*sketch, p), 0);
}

TEST_F(CalcEditTest, ParameterRedefinedOnAnotherValueBecomesACalculationRow) {
  GObj* a = Param(3.0);
  GObj* p = Param(1.0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(p, nullptr);
  // The parameter gains a parent and becomes 3 + 1 = 4, so its row has to change from free to
  // calculation. Undo must restore the row and the empty parent list together with the value.
  CalcEditRecord d = Definition(p, "$0+1", {a});
  ASSERT_EQ(RecordCalcEditUndo(*sketch, p, &d), 0);
  EXPECT_EQ(p->row, ToIndex(ConstraintRow::Calculation));
  EXPECT_EQ(ParentAt(*sketch, p, 0), a);
  EXPECT_DOUBLE_EQ(ValueOf(p), 4.0);
  EXPECT_FALSE(Calculation::IsParameter(p));
  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(p->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(ParentCount(*sketch, p), 0);
  EXPECT_DOUBLE_EQ(ValueOf(p), 1.0);
  EXPECT_TRUE(Calculation::IsParameter(p));
}

// A distance becoming an angle: the angle precision and genus, one warning
// on the first performance, none on redo.
TEST_F(CalcEditTest, ChangingUnitsResetsPrecisionAndWarnsOnce) {
  GObj* p = Param(2.0);
  GObj* c = Calc("$0*1cm", {p});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GenusOf(c), Genus::DistanceValue);
  // A precision set by hand, so that the reset to the angle default can be told from a value that
  // was never touched.
  AsValueObject(c)->precision = 5;

  CalcEditRecord d = Definition(c, "$0*1deg", {p});
  ASSERT_EQ(RecordCalcEditUndo(*sketch, c, &d), 0);
  EXPECT_EQ(GenusOf(c), Genus::AngleValue);
  EXPECT_EQ(AsValueObject(c)->precision, sketch->defaults.precisions[1]);
  EXPECT_EQ(UnitWarnings(), 1u);

  ASSERT_EQ(StepUndoRedo(*sketch, true), 0);
  EXPECT_EQ(GenusOf(c), Genus::DistanceValue);
  ASSERT_EQ(StepUndoRedo(*sketch, false), 0);
  EXPECT_EQ(GenusOf(c), Genus::AngleValue);
  // The count is still 1 after undo and redo: the warning belongs to performing the edit, not to
  // swapping it.
  EXPECT_EQ(UnitWarnings(), 1u);
}

TEST_F(CalcEditTest, SameUnitsChangeNoPrecisionAndGiveNoWarning) {
  GObj* p = Param(2.0);
  GObj* c = Calc("$0*1cm", {p});
  ASSERT_NE(c, nullptr);
  AsValueObject(c)->precision = 5;
  // The factor changes but centimetres stay, so the value is still a distance and the precision
  // set by hand survives.
  CalcEditRecord d = Definition(c, "$0*3cm", {p});
  ASSERT_EQ(RecordCalcEditUndo(*sketch, c, &d), 0);
  EXPECT_EQ(AsValueObject(c)->precision, 5);
  EXPECT_EQ(UnitWarnings(), 0u);
}

TEST_F(CalcEditTest, DependentsFollowAChangeOfUnits) {
  GObj* p = Param(2.0);
  GObj* c = Calc("$0*1cm", {p});
  GObj* dependent = Calc("$0*2", {c});
  ASSERT_NE(dependent, nullptr);
  EXPECT_EQ(GenusOf(dependent), Genus::DistanceValue);
  // Redefine without the edit step, then let the units travel.
  CalcEditRecord d = Definition(c, "$0*1deg", {p});
  // The swap is called directly here, so the test fills in the object and genus that the record
  // needs.
  d.object = c->self;
  d.genus = c->genus;
  ASSERT_EQ(SwapCalcEditUndo(*sketch, &d), 0);
  // The call reports whether any units changed. It updates the calculation and then what is built
  // on it: twice an angle is an angle as well.
  EXPECT_TRUE(ReclassifyDependentUnits(*sketch, c));
  EXPECT_EQ(GenusOf(c), Genus::AngleValue);
  EXPECT_EQ(GenusOf(dependent), Genus::AngleValue);
  // After the swap the record holds the old definition. It was never put into the history, so the
  // test has to free it.
  FreeCalcEditUndo(*sketch, &d);
  // Nothing changes a second time.
  EXPECT_FALSE(ReclassifyDependentUnits(*sketch, c));
}

TEST_F(CalcEditTest, ADefinitionForAnObjectThatIsNoCalculationIsFreedAndRefused) {
  GObj* a = Param(3.0);
  GObj* point = Pt(10, 10);
  CalcEditRecord d = Definition(a, "$0+1", {a});
  // The edit takes over the record even when it refuses: parents and tokens are released and
  // cleared, so the caller must not expect to use the definition again.
  EXPECT_NE(RecordCalcEditUndo(*sketch, point, &d), 0);
  EXPECT_EQ(d.parents, 0u);
  EXPECT_EQ(d.source.tokens, nullptr);
  EXPECT_DOUBLE_EQ(ValueOf(a), 3.0);
}

}  // namespace
}  // namespace vel::testing
