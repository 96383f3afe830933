/*
 * Drives the command that colours points by selected values, with a scripted dialog in place of a
 * real one. The fixture installs the command and a fake dialog service whose answer function is a
 * free function, so the answers and the recorded calls travel through the global g_dialog, which
 * must point at the fixture's ScriptedDialog before the command runs. The tests select objects,
 * set the answers, call Run, and then compare what the dialog was offered, which DynamicColor
 * objects the sketch now holds, and what became of visibility, selection and history.
 */
#include "commands/display/color_by_value.h"

#include <gtest/gtest.h>

#include <vector>

#include "commands/command_table.h"
#include "construction_fixture.h"
#include "constructions/parametric_color.h"
#include "engine/base/object_class.h"
#include "engine/services/modules.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/fake_command_dialogs.h"

namespace vel::testing {
namespace {

// One opening of the dialog. The state is held by value and copied before an answer is written, so
// it shows what the command offered and not what the test replied.
struct DialogCall {
  DialogKind kind;
  int32_t helpTopic;
  ColorDialogState offered;
};

// The dialog as the test answers it.
struct ScriptedDialog {
  // False plays Cancel: the state goes back exactly as it was offered, whatever the other members
  // say.
  bool ok = true;
  int32_t kind = 0;
  int32_t cycle = kCycleBounce;
  double start = 0.0;
  double end = 1.0;
  std::vector<DialogCall> calls;
};
// AnswerDialog dereferences this without a check, so the dialog may open only between SetUp and
// TearDown.
ScriptedDialog* g_dialog = nullptr;

bool AnswerDialog(DialogKind kind, ColorDialogState* state, int32_t helpTopic) {
  // Recorded before the Cancel check, so a cancelled dialog still counts as opened.
  g_dialog->calls.push_back({kind, helpTopic, *state});
  if (!g_dialog->ok) return false;
  state->fields[kCdKind].value.i = g_dialog->kind;
  state->fields[kCdCycle].value.i = g_dialog->cycle;
  state->fields[kCdStart].value.d = g_dialog->start;
  state->fields[kCdEnd].value.d = g_dialog->end;
  return true;
}

class ColorByValueTest : public ConstructionFixture {
 protected:
  fakes::FakeCommandDialogs commandDialogs;

  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallColorByValueCommand(ProgramModules());
    g_dialog = &dialog;
    commandDialogs.colorByValue = &AnswerDialog;
    ProgramModules().Service<CommandDialogs>().Install(&commandDialogs);
    // New objects are selected only where their class can draw a selection.
    ClassTable()[ToIndex(ObjectClass::Point)].DrawSelection = [](DrawContext*, GObj*) {};
  }
  void TearDown() override {
    g_dialog = nullptr;
    ConstructionFixture::TearDown();
  }
  void SelectOnly(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* o : objects) SelectObject(*sketch, o);
  }
  // Follows the object list from firstObject through the next links and keeps the DynamicColor
  // rows. The result is in list order, which the first test relies on to pair copies[0] with p and
  // copies[1] with q.
  std::vector<GObj*> Copies() {
    std::vector<GObj*> out;
    for (GObj* o = sketch->At(sketch->firstObject); o != nullptr; o = sketch->At(o->next)) {
      if (RowOf(*o) == ConstraintRow::DynamicColor) out.push_back(o);
    }
    return out;
  }
  // Fetches the action from the command table and calls it directly, so no enabled state is
  // consulted first and the action itself has to turn down an unsuitable selection.
  void Run() { GetCommandAction(CommandAction::ColorByValue)(sketch, 0); }
  ScriptedDialog dialog;
};

TEST_F(ColorByValueTest, ColoursEachSelectedPointAndHidesIt) {
  GObj* p = Pt(10, 20);
  GObj* q = Pt(30, 40);
  GObj* v = Value(0.5);
  p->traced = 1;
  // The value stands between the two points, so the command has to sort the selection by what each
  // object is and not by its position.
  SelectOnly({p, v, q});
  dialog.kind = 1;  // grey
  dialog.cycle = kCycleClamp;
  Run();

  ASSERT_EQ(dialog.calls.size(), 1u);
  EXPECT_EQ(dialog.calls[0].kind, DialogKind::ColorByOneValue);
  EXPECT_EQ(dialog.calls[0].helpTopic, kColorByOneHelpTopic);
  // The first use offers bounce over [0, 1].
  EXPECT_EQ(dialog.calls[0].offered.fields[kCdCycle].value.i, kCycleBounce);
  EXPECT_EQ(dialog.calls[0].offered.fields[kCdStart].value.d, 0.0);
  EXPECT_EQ(dialog.calls[0].offered.fields[kCdEnd].value.d, 1.0);

  const std::vector<GObj*> copies = Copies();
  ASSERT_EQ(copies.size(), 2u);
  for (GObj* copy : copies) {
    EXPECT_EQ(ParentCount(*sketch, copy), 2);
    // Parent 0 is the coloured point and the values follow from parent 1, here the one value
    // shared by both copies.
    EXPECT_EQ(ParentAt(*sketch, copy, 1), v);
    EXPECT_TRUE(IsSelected(copy));
    // 0.5 lies halfway through [0, 1] and 0.5 * 255 = 127.5; the expected 0x7F is 127, so the
    // fraction is dropped.
    EXPECT_EQ(copy->color, 0x007F7F7Fu);
    double end = 0;
    double start = 0;
    int32_t cycle = -1;
    // The out-parameters run end, cycle, start, not in the order of the dialog's fields. The cycle
    // starts at -1 so that a call that writes nothing is noticed.
    EXPECT_EQ(GetParametricColorSettings(*sketch, copy, &end, &cycle, &start), kColorKindGrey);
    EXPECT_EQ(cycle, kCycleClamp);
  }
  EXPECT_EQ(ParentAt(*sketch, copies[0], 0), p);
  // Only p was traced, so the trace flag must come from each copy's own point.
  EXPECT_EQ(copies[0]->traced, 1);
  EXPECT_EQ(copies[1]->traced, 0);
  EXPECT_NE(p->hidden, kShown);
  EXPECT_NE(q->hidden, kShown);
  EXPECT_EQ(v->hidden, kShown);
  EXPECT_FALSE(IsSelected(v));

  // One step of history: undo takes the copies away and shows the points.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_TRUE(Copies().empty());
  EXPECT_EQ(p->hidden, kShown);
  EXPECT_EQ(q->hidden, kShown);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(Copies().size(), 2u);
  EXPECT_NE(p->hidden, kShown);
}

// Three values in the order they were selected: red, green, blue.
TEST_F(ColorByValueTest, ThreeValuesGiveRgbInSelectionOrder) {
  GObj* p = Pt(10, 20);
  GObj* red = Value(1.0);
  GObj* green = Value(0.0);
  GObj* blue = Value(0.2);
  SelectOnly({red, p, green, blue});
  dialog.kind = 0;  // RGB
  dialog.cycle = kCycleClamp;
  Run();
  ASSERT_EQ(dialog.calls.size(), 1u);
  EXPECT_EQ(dialog.calls[0].kind, DialogKind::ColorByThreeValues);
  EXPECT_EQ(dialog.calls[0].helpTopic, kColorByThreeHelpTopic);
  const std::vector<GObj*> copies = Copies();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(ParentAt(*sketch, copies[0], 1), red);
  EXPECT_EQ(ParentAt(*sketch, copies[0], 2), green);
  EXPECT_EQ(ParentAt(*sketch, copies[0], 3), blue);
  // With the range [0, 1], 1.0 gives 255, 0.0 gives 0 and 0.2 gives 0.2 * 255 = 51.
  EXPECT_EQ(copies[0]->color, PackColor({255, 0, 51}));
}

// The range and choices are kept for the next use; the dialog's range is
// shared by both dialogs.
TEST_F(ColorByValueTest, KeepsTheChoicesAndTheSharedRange) {
  GObj* v = Value(3.0);
  SelectOnly({Pt(1, 1), v});
  dialog.kind = 1;
  dialog.cycle = kCycleRepeat;
  dialog.start = -2.0;
  dialog.end = 8.0;
  Run();
  // Three values bring up the other dialog, so this second opening shows which settings cross over
  // from the first and which do not.
  SelectOnly({Pt(2, 2), v, Value(1), Value(2)});
  Run();
  ASSERT_EQ(dialog.calls.size(), 2u);
  const ColorDialogState& offered = dialog.calls[1].offered;
  EXPECT_EQ(offered.fields[kCdStart].value.d, -2.0);
  EXPECT_EQ(offered.fields[kCdEnd].value.d, 8.0);
  EXPECT_EQ(offered.fields[kCdCycle].value.i, kCycleBounce);  // the other dialog's own
  // The argument false picks the one-value dialog's state, which still holds the kind and cycle
  // answered in the first run.
  EXPECT_EQ(ColorDialogStateOf(false).fields[kCdCycle].value.i, kCycleRepeat);
  EXPECT_EQ(ColorDialogStateOf(false).fields[kCdKind].value.i, 1);
}

// Nothing happens on Cancel, with an empty range, without a colourable
// object or with two values; the selection and the history stay.
TEST_F(ColorByValueTest, NothingHappensWithoutAnAnswerARangeOrSomethingToColour) {
  GObj* p = Pt(10, 20);
  GObj* v = Value(0.5);
  struct Case {
    const char* what;
    bool ok;
    double start;
    double end;
    std::vector<GObj*> selection;
    size_t dialogs;
  };
  // Cancel and the empty range are known only once the dialog has closed, hence one opening each.
  // The other three are ruled out by the selection alone, so the user must not be asked at all.
  const Case cases[] = {
      {"cancel", false, 0, 1, {p, v}, 1},
      {"empty range", true, 2, 2, {p, v}, 1},
      {"no colourable object", true, 0, 1, {v}, 0},
      {"no value", true, 0, 1, {p}, 0},
      {"two values", true, 0, 1, {p, v, Value(1)}, 0},
  };
  for (const Case& c : cases) {
    dialog.calls.clear();
    dialog.ok = c.ok;
    dialog.start = c.start;
    dialog.end = c.end;
    ClearSelection(*sketch);
    for (GObj* o : c.selection) SelectObject(*sketch, o);
    // Read after the case's objects exist and are selected, so only a step recorded by Run can
    // make the later comparison fail.
    UndoRecord* history = sketch->undoCurrent;
    Run();
    EXPECT_EQ(dialog.calls.size(), c.dialogs) << c.what;
    EXPECT_TRUE(Copies().empty()) << c.what;
    EXPECT_EQ(p->hidden, kShown) << c.what;
    EXPECT_EQ(sketch->undoCurrent, history) << c.what;
    for (GObj* o : c.selection) EXPECT_TRUE(IsSelected(o)) << c.what;
  }
  // A cancelled dialog keeps nothing it was given.
  dialog.ok = true;
  dialog.start = 0;
  dialog.end = 1;
  SelectOnly({p, v});
  dialog.calls.clear();
  Run();
  ASSERT_EQ(dialog.calls.size(), 1u);
  // The empty-range case answered OK with 2 for both ends. An offer starting at 0 shows that this
  // refused range was not kept either.
  EXPECT_EQ(dialog.calls[0].offered.fields[kCdStart].value.d, 0.0);
}

}  // namespace
}  // namespace vel::testing
