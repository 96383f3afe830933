// The keyboard on the sketch: key dispatch, typed characters, nudges with
// their timing, text stacking and tool cycling, with a host whose clock and
// timer the test drives.
#include "interaction/sketch_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constructions/point.h"
#include "engine/base/genus.h"
#include "engine/base/object_class.h"
#include "engine/memory/reserve_alloc.h"
#include "engine/objects/table_object.h"
#include "engine/runtime/touch_contacts.h"
#include "engine/services/modules.h"
#include "engine/sketch/activities.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "fakes/engine_fixture.h"
#include "free_objects.h"
#include "interaction/current_tool.h"
#include "interaction/drag_motion.h"
#include "interaction/hit_testing.h"
#include "interaction/key_nudge.h"
#include "interaction/keyboard_host.h"
#include "interaction/pointer_state.h"
#include "interaction/text_stacking.h"
#include "interaction/tool_cycling.h"
#include "interaction/toolbox_tree.h"
#include "support/test_workspace.h"
#include "value_test_support.h"
#include "values/calculation.h"
#include "values/table.h"

namespace vel::testing {
namespace {

// Drives the sketch's key and character handling with a host that records what it is asked to do
// and answers from fields the tests set. The fixtures install it as the KeyboardHost service,
// which is how HandleSketchKey and OnSketchChar reach it. Nudges and the text animation take their
// first step inside the key call and then arm the timer; Fire moves the clock on and runs each
// further step. A test therefore sets the held arrows or an interruption first, fires, and then
// looks at the positions and at the delay armed next.
class FakeKeyboardHost : public KeyboardHost {
 public:
  int64_t NowMs() override { return now; }
  void StartKeyboardTimer(int32_t ms) override { armed = ms; }
  void StopKeyboardTimer() override { armed = -1; }
  // The timer steps of a nudge read this mask, not the key that started it, so a test must set
  // held before Fire to keep the nudge going.
  uint32_t HeldArrowKeys() override { return held; }
  void Beep() override { calls.push_back("beep"); }
  bool EditorOpen() override { return editorOpen; }
  bool EditorSymbolMode() override { return symbolMode; }
  void EditorInsert(char16_t ch) override { typed.push_back(ch); }
  void EditorKey(bool shift, int32_t code) override {
    // The shift flag comes first, then the key code: "editor 1 9" is Tab with Shift down.
    calls.push_back("editor " + std::to_string(shift) + " " + std::to_string(code));
  }
  bool EditSelectionText() override {
    calls.push_back("edit");
    return editsSelection;
  }
  bool CanRunCommandRow(int32_t record) override {
    // Only the delete command can ever be runnable here; the host refuses every other record.
    return record == kDeleteCommandRecord ? deleteRuns : false;
  }
  void DeleteSelectionOrText() override { calls.push_back("delete"); }
  void GoToPage(int32_t how) override { calls.push_back("page " + std::to_string(how)); }
  bool CanSelectCustomTool() override { return customTool; }
  bool ChangeTableEntries(Sketch&, GObj*, int32_t delta) override {
    calls.push_back("table " + std::to_string(delta));
    return true;
  }
  void EraseTraces() override { calls.push_back("erase traces"); }

  // Runs the armed timer after its delay.
  void Fire() {
    ASSERT_GE(armed, 0) << "no timer armed";
    // The clock moves by exactly the armed delay, so the handler sees its step as neither early
    // nor late.
    now += armed;
    // Disarmed before the callback, because the callback may arm the next step; clearing it
    // afterwards would wipe out that new delay.
    armed = -1;
    OnKeyboardTimer();
  }

  // Only Fire moves the clock, so no time passes between two key calls unless a timer ran.
  int64_t now = 1000;
  // The delay in milliseconds of the pending timer, or -1 when none is pending. There is one slot,
  // so a new start replaces the old delay.
  int32_t armed = -1;
  uint32_t held = 0;
  bool editorOpen = false;
  bool symbolMode = false;
  bool editsSelection = false;
  bool deleteRuns = false;
  bool customTool = false;
  std::u16string typed;
  std::vector<std::string> calls;
};

// Base for the tests of keys on points, parameters and tables; the tool cycling tests build on it
// and add a toolbox.
class KeyboardTest : public ValueFixture {
 protected:
  void SetUp() override {
    ValueFixture::SetUp();
    // A nudge is refused while there is no memory reserve, so without this call the arrow key
    // tests would not move anything.
    AllocateReserves();
    ProgramModules().Service<KeyboardHost>().Install(&host);
    TestMachine().Reset(sketch);
    ActivateSketch(sketch);
  }
  void TearDown() override {
    // A failed assertion can leave a nudge, an animation or a drag open, so all three are ended
    // before the base fixture is torn down.
    EndNudge();
    AbandonStacking();
    EndDragMotion();
    FreeReserves();
    ValueFixture::TearDown();
  }
  void SelectOnly(std::initializer_list<GObj*> objects) {
    // SelectObject only adds, so the old selection has to be cleared first.
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  static void ExpectAt(const GObj* obj, double x, double y) {
    EXPECT_NEAR(AsPoint(obj)->x, x, 1e-9);
    EXPECT_NEAR(AsPoint(obj)->y, y, 1e-9);
  }

  FakeKeyboardHost host;
};

// One key press with the host's state and the expected outcome. The result and the calls are
// separate because they can differ: Enter asks the host to edit a text and still counts as not
// handled when the host declines.
struct KeyCase {
  const char* name;
  bool shift;
  int32_t code;
  bool editorOpen;
  bool deleteRuns;
  bool handled;
  std::vector<std::string> calls;
};

TEST_F(KeyboardTest, KeysGoWhereTheirCodesSay) {
  const std::vector<KeyCase> cases = {
      {"Home: first page", false, kKeyHome, false, false, true, {"page 3"}},
      {"End: last page", false, kKeyEnd, false, false, true, {"page 2"}},
      {"Page Up: previous", false, kKeyPageUp, false, false, true, {"page 1"}},
      {"Page Down: next", false, kKeyPageDown, false, false, true, {"page 0"}},
      {"Delete when the command can run", false, kKeyDelete, false, true, true, {"delete"}},
      {"Backspace when it can run", false, kKeyBackspace, false, true, true, {"delete"}},
      {"Delete when it cannot", false, kKeyDelete, false, false, false, {}},
      {"Alt+Left is not the sketch's", false, kKeyAltLeft, false, false, false, {}},
      {"Ctrl+Left is not the sketch's", false, kKeyCtrlLeft, false, false, false, {}},
      {"an unknown code", false, 10, false, false, false, {}},
      {"the editor takes Tab", true, kKeyTab, true, false, true, {"editor 1 9"}},
      {"the editor takes Delete", false, kKeyDelete, true, true, true, {"editor 0 7"}},
      {"the editor takes Page Down", false, kKeyPageDown, true, false, true, {"editor 0 20"}},
      {"Enter without a text to edit", false, kKeyEnter, false, false, false, {"edit"}},
  };
  for (const KeyCase& c : cases) {
    // Each row sets both flags and starts with an empty call list, so the rows do not depend on
    // their order.
    host.calls.clear();
    host.editorOpen = c.editorOpen;
    host.deleteRuns = c.deleteRuns;
    EXPECT_EQ(HandleSketchKey(TestMachine(), sketch, c.shift, c.code), c.handled) << c.name;
    EXPECT_EQ(host.calls, c.calls) << c.name;
  }
}

TEST_F(KeyboardTest, EscClearsTheSelectionBeforeAnythingElse) {
  GObj* p = Pt(10, 10);
  SelectOnly({p});
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyEscape));
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  // Even with an editor open Esc is the escape command, not an editor key:
  // with nothing left to stop it erases the traces.
  host.editorOpen = true;
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyEscape));
  // The calls were not cleared between the two presses, so this also shows that the first Esc,
  // which cleared the selection, erased no traces.
  EXPECT_EQ(host.calls, std::vector<std::string>{"erase traces"});
}

TEST_F(KeyboardTest, TabSelectsTheNextObjectUnlessTheEditorIsOpen) {
  // Both points, at (5, 5) and (100, 100), lie inside this view.
  sketch->visibleRect = ShortRect{0, 0, 400, 300};
  // An empty function replaces the drawing of a point's selection mark, so selecting by Tab needs
  // nothing to draw on.
  ClassTable()[ToIndex(ObjectClass::Point)].DrawSelection = [](DrawContext*, GObj*) {};
  GObj* a = Pt(5, 5);
  Pt(100, 100);
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyTab));
  // With nothing selected, Tab starts at the point that was made first.
  EXPECT_EQ(sketch->At(sketch->selectionHead), a);
  host.editorOpen = true;
  ClearSelection(*sketch);
  // The key still counts as handled, but the selection has to stay empty.
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyTab));
  EXPECT_EQ(sketch->selectionHead, kNoObject);
}

// A typed character, the editor's mode, and the one character the editor should receive.
struct CharCase {
  char16_t typed;
  bool symbolMode;
  char16_t inserted;
};

TEST_F(KeyboardTest, TypingInTheEditorMapsGreekShortcutsOnlyInSymbolMode) {
  const CharCase cases[] = {
      {u't', true, u'θ'}, {u'T', true, u'θ'}, {u'p', true, u'π'},  {u'P', true, u'π'},
      {u'x', true, u'x'}, {u'π', true, u'π'}, {u't', false, u't'}, {u'+', false, u'+'},
  };
  host.editorOpen = true;
  for (const CharCase& c : cases) {
    host.typed.clear();
    host.symbolMode = c.symbolMode;
    EXPECT_TRUE(OnSketchChar(TestMachine(), sketch, c.typed));
    // The expected string has length one, so a character inserted twice or dropped fails too. The
    // cast prints the character code of a failing case.
    EXPECT_EQ(host.typed, std::u16string(1, c.inserted)) << static_cast<int>(c.typed);
  }
}

TEST_F(KeyboardTest, PlusStepsEverySelectedParameterAndAddsATableEntry) {
  GObj* first = CreateParameterWithValue(*sketch, 1.0);
  GObj* second = CreateParameterWithValue(*sketch, 5.0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  Eval(first);
  Eval(second);
  GObj* table =
      fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Table), ToIndex(Genus::ValueTable));
  ASSERT_NE(table, nullptr);
  // CreateFreeObject is told only the class and the genus, so the constraint row that marks a
  // table is set by hand.
  table->row = ToIndex(ConstraintRow::Table);
  AsTable(table)->shownRows = 5;
  SelectOnly({first, second, table});
  EXPECT_TRUE(OnSketchChar(TestMachine(), sketch, u'+'));
  // Only the direction of the step is checked, so the parameters' step size can change without
  // breaking this test.
  EXPECT_GT(ValueOf(first), 1.0);
  EXPECT_GT(ValueOf(second), 5.0);
  // One call for the table while both parameters changed: a single plus serves the whole mixed
  // selection.
  EXPECT_EQ(host.calls, std::vector<std::string>{"table 1"});
}

TEST_F(KeyboardTest, MinusOnATableOfFewerThanFourEntriesOnlyBeeps) {
  GObj* table =
      fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Table), ToIndex(Genus::ValueTable));
  ASSERT_NE(table, nullptr);
  table->row = ToIndex(ConstraintRow::Table);
  const struct {
    int32_t shownRows;
    std::vector<std::string> calls;
  } cases[] = {{5, {"beep"}}, {6, {"table -1"}}};  // 3 and 4 entries
  for (const auto& c : cases) {
    // The same table serves both cases, so the calls of the first must not count in the second.
    host.calls.clear();
    AsTable(table)->shownRows = c.shownRows;
    SelectOnly({table});
    OnSketchChar(TestMachine(), sketch, u'-');
    EXPECT_EQ(host.calls, c.calls) << c.shownRows;
  }
}

TEST_F(KeyboardTest, OtherCharactersPressTheButtonsOfTheirShortcutOrAreNotHandled) {
  // No button has "q": the character is not the sketch's.
  EXPECT_FALSE(OnSketchChar(TestMachine(), sketch, u'q'));
  EXPECT_FALSE(OnSketchChar(TestMachine(), sketch, u'!'));  // no iteration selected
}

TEST_F(KeyboardTest, AnArrowTapMovesTheSelectionOnePixel) {
  GObj* p = Pt(100, 100);
  SelectOnly({p});
  // The key call itself takes the first step, from x = 100 to 101, before any timer has run.
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyRight));
  ExpectAt(p, 101, 100);
  EXPECT_TRUE(NudgeRunning());
  EXPECT_EQ(host.armed, kNudgeFirstStepsMs);
  // Released before the first step ran out: the nudge ends there.
  host.held = 0;
  // The step finds no arrow held, so it ends the nudge and its drag without another move.
  host.Fire();
  EXPECT_FALSE(NudgeRunning());
  EXPECT_FALSE(IsDragActive());
  ExpectAt(p, 101, 100);
  // One history step takes the whole nudge back.
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  ExpectAt(p, 100, 100);
}

// Follows one nudge through its whole life: step 1 comes from the key, steps 2 and later from the
// timer, and each step reads the held arrows anew.
TEST_F(KeyboardTest, HeldArrowsMoveSlowlyTwiceThenOnePixelPerFrameDiagonally) {
  GObj* p = Pt(100, 100);
  SelectOnly({p});
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyDown));
  host.held = kArrowDown;
  host.Fire();  // step 2
  ExpectAt(p, 100, 102);
  EXPECT_EQ(host.armed, kNudgeFirstStepsMs);
  // Adding the right arrow turns the move diagonal from the next step on: (100, 102) becomes (101,
  // 103), one pixel on each axis.
  host.held = kArrowRight | kArrowDown;
  host.Fire();  // step 3: the frame rate from now on
  ExpectAt(p, 101, 103);
  // 33 ms is about thirty steps a second.
  EXPECT_EQ(host.armed, 33);
  // Key repeats while it runs are swallowed, not new nudges.
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyRight));
  ExpectAt(p, 101, 103);
  host.Fire();
  ExpectAt(p, 102, 104);
  host.held = kArrowLeft | kArrowRight;  // opposite keys cancel out
  // Cancelled arrows still count as held: the step moves nothing, but the nudge goes on and arms
  // the timer again, or the next Fire would fail.
  host.Fire();
  ExpectAt(p, 102, 104);
  host.held = 0;
  host.Fire();
  EXPECT_FALSE(NudgeRunning());
  // Fire had already cleared the delay, so -1 here means that the last step armed no new one.
  EXPECT_EQ(host.armed, -1);
}

// Breaks one condition at a time and restores it before the next, so each refusal has a single
// cause.
TEST_F(KeyboardTest, NudgeIsRefusedWithoutSelectionReserveOrReadiness) {
  GObj* p = Pt(100, 100);
  EXPECT_FALSE(HandleSketchKey(TestMachine(), sketch, false, kKeyLeft));  // nothing selected
  SelectOnly({p});
  FreeReserves();
  EXPECT_FALSE(
      HandleSketchKey(TestMachine(), sketch, false, kKeyLeft));  // no memory to fall back on
  AllocateReserves();
  TestMachine().SetPointerState(PointerStateId::DraggingObjects);
  EXPECT_FALSE(HandleSketchKey(TestMachine(), sketch, false, kKeyLeft));  // the pointer is busy
  TestMachine().SetPointerState(PointerStateId::Idle);
  TouchContact contact;
  // The contact only needs an action pointer that is not null; the value behind it plays no part
  // in the test.
  int action = 0;
  contact.action = &action;
  TouchContactList() = &contact;
  EXPECT_FALSE(ReadyForKeyCommand(TestMachine(), sketch));  // a finger drives a motion
  // The contact lives on this function's stack, so it must leave the shared list before the
  // function returns.
  TouchContactList() = nullptr;
  ExpectAt(p, 100, 100);
  // With every condition restored the sketch is ready again, so none of the refusals above left
  // something blocked.
  EXPECT_TRUE(ReadyForKeyCommand(TestMachine(), sketch));
}

// Texts stand in a column under the first one selected. The text class
// here only moves its screen box by the point map.
class StackingTest : public fakes::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    AllocateReserves();
    ProgramModules().Service<KeyboardHost>().Install(&host);
    TestMachine().Reset(sketch);
    // Stacking moves a text by passing a point map to its class; this replacement applies the map
    // to the screen box alone, so the tests can read the result as plain rectangles.
    ClassTable()[ToIndex(ObjectClass::Caption)].ApplyPointMap =
        [](Sketch&, GObj* obj, GObj*, void* argument, PointMapFn map) -> int32_t {
      double in[2] = {static_cast<double>(obj->screenRect.left),
                      static_cast<double>(obj->screenRect.top)};
      double out[2] = {};
      map(in, out, 1, argument);
      // Only the upper-left corner goes through the map, and the other edges shift by the same
      // amount, so the box keeps its size. Moving (200, 10) to (185, 15) gives dx = -15 and dy =
      // 5. The cast drops fractions.
      const auto dx = static_cast<int16_t>(out[0] - in[0]);
      const auto dy = static_cast<int16_t>(out[1] - in[1]);
      obj->screenRect = ShortRect{static_cast<int16_t>(obj->screenRect.left + dx),
                                  static_cast<int16_t>(obj->screenRect.top + dy),
                                  static_cast<int16_t>(obj->screenRect.right + dx),
                                  static_cast<int16_t>(obj->screenRect.bottom + dy)};
      return 1;
    };
  }
  void TearDown() override {
    // An animation may still be running when a test ends early, so it is dropped while the sketch
    // and its texts still exist.
    AbandonStacking();
    FreeReserves();
    EngineFixture::TearDown();
  }
  void SelectOnly(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  GObj* Text(int16_t left, int16_t top, int16_t height) {
    GObj* obj = fakes::CreateFreeObject(*sketch, ToIndex(ObjectClass::Caption), 17);
    // Each text is 40 pixels wide; left edge, top and height are what the column is computed from.
    obj->screenRect =
        ShortRect{left, top, static_cast<int16_t>(left + 40), static_cast<int16_t>(top + height)};
    return obj;
  }
  // Widens the 16-bit edges to int, so that the pair compares directly with std::make_pair of
  // plain numbers.
  static std::pair<int, int> TopLeft(const GObj* obj) {
    return {obj->screenRect.left, obj->screenRect.top};
  }

  FakeKeyboardHost host;
};

TEST_F(StackingTest, AScatteredSelectionGlidesIntoAColumnInTenSteps) {
  GObj* a = Text(50, 40, 20);
  GObj* b = Text(200, 10, 10);
  GObj* c = Text(300, 300, 30);
  // The order matters: a is selected first, so it stays where it is and the others line up under
  // it.
  SelectOnly({a, b, c});
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, true, kKeyEnter));
  EXPECT_TRUE(StackingRunning());
  EXPECT_EQ(host.armed, 50);  // half a second over ten steps
  // Step 1 of 10: a tenth of the way.
  EXPECT_EQ(TopLeft(b), std::make_pair(185, 15));
  // The key call took step 1, so nine timer steps complete the ten.
  for (int i = 0; i < 9; ++i) host.Fire();
  EXPECT_FALSE(StackingRunning());
  EXPECT_EQ(TopLeft(a), std::make_pair(50, 40));
  // The column leaves gaps of 2: a ends at 40 + 20 = 60, so b starts at 62; b ends at 72, so c
  // starts at 74.
  EXPECT_EQ(TopLeft(b), std::make_pair(50, 62));
  EXPECT_EQ(TopLeft(c), std::make_pair(50, 74));
  // The stacked objects are the selection.
  EXPECT_TRUE(IsSelected(a) && IsSelected(b) && IsSelected(c));
}

TEST_F(StackingTest, AUniformColumnOpensByOnePixelAtOnce) {
  GObj* a = Text(50, 40, 20);
  GObj* b = Text(50, 65, 10);
  GObj* c = Text(50, 80, 30);  // gaps of 5
  SelectOnly({a, b, c});
  // The texts already share a left edge and equal gaps, so the same key widens the gaps instead of
  // building a new column.
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, true, kKeyEnter));
  EXPECT_FALSE(StackingRunning());
  EXPECT_EQ(TopLeft(b), std::make_pair(50, 66));
  // The gap grows from 5 to 6 everywhere, so the shift adds up down the column: b moves by 1 to
  // 66, and c by 2 to 66 + 10 + 6 = 82.
  EXPECT_EQ(TopLeft(c), std::make_pair(50, 82));
}

TEST_F(StackingTest, AKeyOrAClickDuringTheAnimationLandsTheTexts) {
  GObj* a = Text(50, 40, 20);
  GObj* b = Text(200, 10, 10);
  SelectOnly({a, b});
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, true, kKeyEnter));
  // The shell now reports an interruption; the next timer step sees it and jumps to the end
  // position instead of taking one more tenth.
  services.shell.interrupted = true;
  host.Fire();
  EXPECT_FALSE(StackingRunning());
  EXPECT_EQ(TopLeft(b), std::make_pair(50, 62));
  services.shell.interrupted = false;
  // A key pressed while it glides lands it too, before the key acts.
  b->screenRect = ShortRect{200, 10, 240, 20};
  // b was put back at its starting place, so there is again a way to glide. The selection is still
  // the one made above.
  ASSERT_TRUE(StackSelectedTexts(*sketch));
  // The interruption flag is off again, so it is the key itself that lands the texts.
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyHome));
  EXPECT_FALSE(StackingRunning());
  EXPECT_EQ(TopLeft(b), std::make_pair(50, 62));
}

TEST_F(StackingTest, ShiftEnterOnOneTextDoesNothing) {
  GObj* a = Text(50, 40, 20);
  SelectOnly({a});
  // The key counts as handled although one text has nothing to stack with.
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, true, kKeyEnter));
  EXPECT_EQ(TopLeft(a), std::make_pair(50, 40));
  EXPECT_FALSE(StackingRunning());
  EXPECT_TRUE(host.calls.empty());  // nor does it start editing
}

class ToolCyclingTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    // The tests install a clone, so the default toolbox itself is not handed over.
    auto tree = CloneDefaultToolbox();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(InstallToolbox(TestMachine(), &tree, nullptr), kToolboxOk);
  }
  void TearDown() override {
    // The toolbox is removed before the base fixture goes, the reverse of the order in SetUp.
    InstallToolbox(TestMachine(), nullptr, nullptr);
    KeyboardTest::TearDown();
  }
  // The selected item and the entry within it. Items count from 1; entry 0 is the item itself, and
  // entries from 1 on are the tools of a pop-out group.
  static std::pair<int32_t, int32_t> Current() {
    int32_t item = 0;
    int32_t entry = 0;
    GetCurrentToolboxEntry(&item, &entry);
    return {item, entry};
  }
  // Finds the first item that opens a pop-out group. Since items count from 1, a result of 0 can
  // mean that there is none.
  static int32_t GroupItem() {
    for (int32_t item = 1; item <= ToolboxItemCount(); ++item) {
      ToolButtonInfo info;
      if (GetToolButtonInfo(item, 0, &info) && info.popOut) return item;
    }
    return 0;
  }
};

TEST_F(ToolCyclingTest, UpAndDownWalkTheToolboxAndWrap) {
  const int32_t items = ToolboxItemCount();
  // With three or more items, wrapping up from item 1 can end beyond item 2, which the last check
  // relies on.
  ASSERT_GT(items, 2);
  SelectToolboxTool(TestMachine(), 1, 0, false);
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, true, kKeyDown));
  EXPECT_EQ(Current().first, 2);
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, true, kKeyUp));
  // The first Up returns from item 2 to item 1, and this second one has to wrap.
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, true, kKeyUp));
  // Up from the first item wraps to the last one that can be selected.
  EXPECT_GT(Current().first, 2);
}

TEST_F(ToolCyclingTest, LeftAndRightStayInThePopOutGroup) {
  const int32_t group = GroupItem();
  ASSERT_NE(group, 0);
  // For a group, the item value is the number of its tools, which is also the entry number of the
  // last one.
  const int32_t children = GetToolboxItemValue(group);
  SelectToolboxTool(TestMachine(), group, 1, false);
  ASSERT_EQ(Current(), std::make_pair(group, 1));
  // The first flag asks for a move within the group, and the second gives the direction: false for
  // left, true for right.
  ASSERT_TRUE(CycleTool(TestMachine(), true, false));  // left from the first wraps to the last
  EXPECT_EQ(Current(), std::make_pair(group, children));
  ASSERT_TRUE(CycleTool(TestMachine(), true, true));
  EXPECT_EQ(Current(), std::make_pair(group, 1));
  // On a single tool there is no group to move in.
  for (int32_t item = 1; item <= ToolboxItemCount(); ++item) {
    ToolButtonInfo info;
    // Custom tools are passed over as well as groups; the first plain tool found is enough for the
    // check.
    if (GetToolButtonInfo(item, 0, &info) && !info.popOut && info.customIndex < 0) {
      SelectToolboxTool(TestMachine(), item, 0, false);
      EXPECT_FALSE(CycleTool(TestMachine(), true, true));
      break;
    }
  }
}

TEST_F(ToolCyclingTest, EscTakesOneStepAtATime) {
  SelectDefaultTool(TestMachine());
  const int32_t defaultTool = CurrentTool(TestMachine());
  // Selects one item after another until the current tool really changes, since an item may stand
  // for the default tool itself.
  for (int32_t item = 1; item <= ToolboxItemCount() && CurrentTool(TestMachine()) == defaultTool;
       ++item) {
    SelectToolboxTool(TestMachine(), item, 0, false);
  }
  ASSERT_NE(CurrentTool(TestMachine()), defaultTool);
  GObj* p = Pt(10, 10);
  SelectOnly({p});

  // First the tool goes back to the default; the selection stays.
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyEscape));
  EXPECT_EQ(CurrentTool(TestMachine()), defaultTool);
  EXPECT_EQ(sketch->At(sketch->selectionHead), p);
  // Then the selection is cleared; the traces stay.
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyEscape));
  EXPECT_EQ(sketch->selectionHead, kNoObject);
  // This Esc had a selection to clear and stopped there; only the next one reaches the traces.
  EXPECT_TRUE(host.calls.empty());
  // With nothing selected, no sound and no motion, the traces go.
  ASSERT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyEscape));
  EXPECT_EQ(host.calls, std::vector<std::string>{"erase traces"});
}

// Sets up a tool other than the default and a selection, the two things Esc would otherwise undo,
// and then puts the pointer in the middle of a drag.
TEST_F(ToolCyclingTest, EscLeavesAGestureWithTheButtonDownAlone) {
  SelectDefaultTool(TestMachine());
  const int32_t defaultTool = CurrentTool(TestMachine());
  for (int32_t item = 1; item <= ToolboxItemCount() && CurrentTool(TestMachine()) == defaultTool;
       ++item) {
    SelectToolboxTool(TestMachine(), item, 0, false);
  }
  const int32_t tool = CurrentTool(TestMachine());
  GObj* p = Pt(10, 10);
  SelectOnly({p});
  TestMachine().SetPointerState(PointerStateId::DraggingObjects);
  // Esc is taken, so it goes nowhere else, yet tool, selection and traces all stay as they were.
  EXPECT_TRUE(HandleSketchKey(TestMachine(), sketch, false, kKeyEscape));
  EXPECT_EQ(CurrentTool(TestMachine()), tool);
  EXPECT_EQ(sketch->At(sketch->selectionHead), p);
  EXPECT_TRUE(host.calls.empty());
  // Back to idle, so the teardown does not run with a drag state still set.
  TestMachine().SetPointerState(PointerStateId::Idle);
}

}  // namespace
}  // namespace vel::testing
