// The style commands over a selection: line and point styles by group and
// their defaults, Bring To Front and Send To Back in the interiors' ring,
// and the colour swatches with their class defaults and undo step.
#include "commands/display/style_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "construction_fixture.h"
#include "constructions/tick_mark.h"
#include "engine/base/object_class.h"
#include "engine/services/label_services.h"
#include "engine/services/modules.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"
#include "engine/sketch/undo_capture.h"
#include "fakes/scoped_service.h"

namespace vel::testing {
namespace {

class StyleCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    InstallStyleCommands(ProgramModules());
    // Known starting preferences, so a test can tell a default that was kept from one that was
    // changed; the Shift test, for instance, expects the line style 2 to survive.
    services.document.preferences.defaultLineStyle = 2;
    services.document.preferences.defaultLineWidth = 1;
    services.document.preferences.defaultPointStyle = 1;
    a = Pt(100, 100);
    b = Pt(300, 100);
    segment = Build(ConstraintRow::Segment, {a, b});
  }
  void Select(std::initializer_list<GObj*> objects) {
    ClearSelection(*sketch);
    for (GObj* obj : objects) SelectObject(*sketch, obj);
  }
  // As the menu runs a row: inside the command's undo capture.
  void Run(CommandAction action, int32_t argument) {
    ASSERT_NE(GetCommandAction(action), nullptr);
    // The capture has to be a named local: it then lasts until Run returns and encloses the
    // action, while an unnamed temporary would end before the action is called.
    const UndoStepCapture capture(sketch);
    GetCommandAction(action)(sketch, argument);
  }
  size_t Logged(const std::string& call) const { return services.Matching(call).size(); }
  // Builds a tick mark on the segment and evaluates it at once, so the mark is computed before a
  // test reads its counters or its colour.
  GObj* Tick() {
    TickMarkSettings tickSettings{0.5, 1, 0, 1};
    GObj* t = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TickMark), Block({segment}),
                                       0, &tickSettings, 0, true, false, nullptr);
    EXPECT_NE(t, nullptr);
    Eval(t);
    return t;
  }

  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* segment = nullptr;
};

TEST_F(StyleCommandTest, EachGroupSetsItsFieldOnTheObjectsThatHaveItAndBecomesTheDefault) {
  struct Case {
    const char* name;
    int32_t argument;
    // Pointers to members let one loop read and compare a different field in each case, on the
    // objects and in the preferences alike.
    int32_t GObj::*field;
    int32_t EnginePreferences::*preference;
    bool segmentHasIt;
    bool pointHasIt;
  };
  const Case cases[] = {
      {"dotted", kStyleGroupLinePattern | 0, &GObj::lineStyle, &EnginePreferences::defaultLineStyle,
       true, false},
      {"thick", kStyleGroupLineWidth | 3, &GObj::lineWidth, &EnginePreferences::defaultLineWidth,
       true, false},
      {"largest point", kStyleGroupPointSize | 3, &GObj::pointStyle,
       &EnginePreferences::defaultPointStyle, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument packs the group and the value together, with the value in the low six bits:
    // kStyleGroupLineWidth | 3 masked with 0x3F gives 3.
    const int32_t value = c.argument & 0x3F;
    const int32_t segmentBefore = segment->*c.field;
    const int32_t pointBefore = a->*c.field;
    // Guards the case itself: if the object already had the new value, the checks below would pass
    // without the command doing anything.
    ASSERT_NE(value, c.segmentHasIt ? segmentBefore : pointBefore);
    // Both objects are selected in every case, so the one that lacks the field shows that the
    // command skips it and leaves its old value.
    Select({segment, a});
    // Building the objects may already have logged this call, so the count is taken here and only
    // its growth is checked.
    const size_t modified = Logged("MarkSketchModified");
    Run(CommandAction::SetLineOrPointStyle, c.argument);
    EXPECT_EQ(segment->*c.field, c.segmentHasIt ? value : segmentBefore);
    EXPECT_EQ(a->*c.field, c.pointHasIt ? value : pointBefore);
    EXPECT_GT(Logged("MarkSketchModified"), modified);
    EXPECT_EQ(services.document.preferences.*c.preference, value);
  }
}

TEST_F(StyleCommandTest, ShiftChangesTheSelectionButKeepsTheDefault) {
  Select({segment});
  // The keep-default flag travels in the same argument as group and value. The segment takes
  // pattern 1 while the preference stays at 2.
  Run(CommandAction::SetLineOrPointStyle, kStyleGroupLinePattern | 1 | kStyleKeepDefault);
  EXPECT_EQ(segment->lineStyle, 1);
  EXPECT_EQ(services.document.preferences.defaultLineStyle, 2);
  EXPECT_EQ(Logged("SetDefaultObjectStyle(1)"), 0u);
}

TEST_F(StyleCommandTest, AStyleChangeIsOneUndoStep) {
  GObj* other = Build(ConstraintRow::Segment, {a, Pt(100, 300)});
  // Two different starting widths, so undo has to bring back each object's own value and cannot
  // pass by restoring a common one.
  segment->lineWidth = 1;
  other->lineWidth = 2;
  Select({segment, other});
  Run(CommandAction::SetLineOrPointStyle, kStyleGroupLineWidth | 3);
  ASSERT_EQ(segment->lineWidth, 3);
  ASSERT_EQ(other->lineWidth, 3);
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(segment->lineWidth, 1);
  EXPECT_EQ(other->lineWidth, 2);
}

TEST_F(StyleCommandTest, AClassWhoseShapeFollowsItsStyleIsComputedAgain) {
  GObj* tick = Tick();
  // The test rests on this class flag, so it is checked first; without it the tick mark would have
  // no reason to be recomputed.
  ASSERT_NE(GetClass(tick->classIndex)->classFlags & kClassGeometryFollowsStyle, 0u);
  const uint32_t tickBefore = tick->recomputeCount;
  const uint32_t segmentBefore = segment->recomputeCount;
  Select({segment, tick});
  Run(CommandAction::SetLineOrPointStyle, kStyleGroupLineWidth | 3);
  EXPECT_EQ(tick->lineWidth, 3);
  EXPECT_GT(tick->recomputeCount, tickBefore);
  // The segment gets the same new width but must not be computed again, so the recomputation is
  // tied to the class and not to the style change as such.
  EXPECT_EQ(segment->recomputeCount, segmentBefore);
}

// --- Bring To Front / Send To Back -------------------------------------------

class ArrangeCommandTest : public StyleCommandTest {
 protected:
  void SetUp() override {
    StyleCommandTest::SetUp();
    for (int i = 0; i < 4; ++i)
      interiors.push_back(Build(ConstraintRow::Polygon, {a, b, Pt(200, 150 + 30 * i)}));
    // The tests below index interiors by starting position: number 0 is furthest back and number 3
    // in front. Both the ring and its numbers are confirmed here, before anything moves.
    ASSERT_EQ(Ring(1), interiors);
    ASSERT_EQ(Orders(), (std::vector<int32_t>{0, 1, 2, 3}));
  }
  // Asks the state handler for one direction, 0 for front and 1 for back. A null out is replaced
  // by a local state, so the handler receives a real one in either case.
  int32_t Enabled(int32_t toBack, CommandState* out = nullptr) {
    CommandState local;
    return GetCommandStateHandler(StateHandler::Arrange)(sketch, 0, static_cast<uint16_t>(toBack),
                                                         out != nullptr ? out : &local);
  }
  // An interior's place in the stack is kept in labelNumber, so the numbers are read from there,
  // in ring order.
  std::vector<int32_t> Orders() {
    std::vector<int32_t> out;
    for (GObj* obj : Ring(1)) out.push_back(obj->labelNumber);
    return out;
  }
  std::vector<GObj*> interiors;
};

TEST_F(ArrangeCommandTest, TheStateNamesTheCommandAndNeedsSomethingToPass) {
  CommandState s;
  EXPECT_EQ(Enabled(0, &s), 0);  // nothing selected
  EXPECT_EQ(s.text, 263);
  EXPECT_EQ(s.action, CommandAction::Arrange);
  EXPECT_EQ(s.argument, 0);
  EXPECT_EQ(Enabled(1, &s), 0);
  EXPECT_EQ(s.text, 264);
  EXPECT_EQ(s.argument, 1);
  EXPECT_EQ(Enabled(0, nullptr), 0);
  EXPECT_EQ(GetCommandStateHandler(StateHandler::Arrange)(nullptr, 0, 0, &s), 0);

  struct Case {
    // Indices into interiors, followed by the enabled state expected for front and for back.
    std::vector<size_t> selected;
    int32_t front;
    int32_t back;
  };
  const Case cases[] = {
      {{3}, 0, 1},           // already in front
      {{0}, 1, 0},           // already behind
      {{2, 3}, 0, 1},        // the top two together
      {{0, 3}, 1, 1},        // one at each end
      {{0, 1, 2, 3}, 0, 0},  // nothing else to pass
  };
  for (const Case& c : cases) {
    ClearSelection(*sketch);
    for (size_t i : c.selected) SelectObject(*sketch, interiors[i]);
    EXPECT_EQ(Enabled(0), c.front) << c.selected.size() << " from " << c.selected.front();
    EXPECT_EQ(Enabled(1), c.back) << c.selected.size() << " from " << c.selected.front();
  }
  // Objects of other rings never count.
  Select({interiors[3], segment});
  EXPECT_EQ(Enabled(0), 0);
}

TEST_F(ArrangeCommandTest, TheSelectionTakesConsecutiveNumbersBeyondTheRestInItsOwnOrder) {
  // Selected in the reverse of their ring order, to show that the ring and not the selection
  // decides which of them ends up on top.
  Select({interiors[2], interiors[0]});
  Run(CommandAction::Arrange, 0);
  EXPECT_EQ(Ring(1), (std::vector<GObj*>{interiors[1], interiors[3], interiors[0], interiors[2]}));
  // The highest number left unselected is 3, so interiors[0] takes 4 and interiors[2] takes 5. The
  // others keep 1 and 3; gaps are not closed up.
  EXPECT_EQ(Orders(), (std::vector<int32_t>{1, 3, 4, 5}));
  EXPECT_EQ(Enabled(0), 0);
  EXPECT_EQ(Enabled(1), 1);

  Select({interiors[2], interiors[3]});
  Run(CommandAction::Arrange, 1);
  EXPECT_EQ(Ring(1), (std::vector<GObj*>{interiors[3], interiors[2], interiors[1], interiors[0]}));
  // Now interiors[1] has the lowest unselected number, 1, so the two moved objects take the
  // numbers just below it, -1 and 0. Negative numbers are valid, and interiors[3] stays behind
  // interiors[2] as it was before the move.
  EXPECT_EQ(Orders(), (std::vector<int32_t>{-1, 0, 1, 4}));
  EXPECT_GE(Logged("MarkSketchModified"), 2u);
}

TEST_F(ArrangeCommandTest, AlreadyInFrontNothingMoves) {
  Select({interiors[3]});
  const std::vector<int32_t> before = Orders();
  // Run does not ask for the enabled state, so the action itself has to leave the numbers alone
  // when there is nothing to pass.
  Run(CommandAction::Arrange, 0);
  EXPECT_EQ(Ring(1), interiors);
  EXPECT_EQ(Orders(), before);
}

// --- colour swatches ----------------------------------------------------------

constexpr uint32_t kRed = 0x0000FF;

TEST_F(StyleCommandTest, AColourGoesToEveryColouredObjectAndBecomesItsClassDefault) {
  GObj* tick = Tick();
  const int32_t segmentSlot = GetClass(segment->classIndex)->GetDefaultColorSlot(*sketch, segment);
  const int32_t pointSlot = GetClass(a->classIndex)->GetDefaultColorSlot(*sketch, a);
  // With a shared slot the two expected changes below would fall together and the comparison would
  // prove less.
  ASSERT_NE(segmentSlot, pointSlot);
  const auto defaultsBefore = sketch->defaults.colors;
  Select({segment, a, tick});
  // The colour comes in with its top byte set, while the objects and the defaults are expected to
  // hold plain red: only the low 24 bits are kept.
  ASSERT_TRUE(ApplyColorToSelection(sketch, kRed | 0xFF000000u, false));
  for (GObj* obj : {segment, a, tick}) EXPECT_EQ(obj->color, kRed);
  // b is not selected. It keeps the colour its class default had before, even though that default
  // itself turns red: a new default does not recolour existing objects.
  EXPECT_EQ(b->color, defaultsBefore[static_cast<size_t>(pointSlot)]);
  // Tick marks have no class colour of their own: only the two slots change.
  auto expected = defaultsBefore;
  expected[static_cast<size_t>(segmentSlot)] = kRed;
  expected[static_cast<size_t>(pointSlot)] = kRed;
  EXPECT_EQ(sketch->defaults.colors, expected);
  EXPECT_GE(Logged("MarkSketchModified"), 1u);
}

TEST_F(StyleCommandTest, ClassDefaultsStayWithShiftOrWithoutColourByClass) {
  const auto defaultsBefore = sketch->defaults.colors;
  Select({segment});
  // The last argument asks to keep the class defaults for this one call.
  ASSERT_TRUE(ApplyColorToSelection(sketch, kRed, true));
  EXPECT_EQ(segment->color, kRed);
  EXPECT_EQ(sketch->defaults.colors, defaultsBefore);
  // With this setting off, the defaults stay even though the next call does not ask to keep them.
  sketch->defaults.colorBecomesDefault = 0;
  ASSERT_TRUE(ApplyColorToSelection(sketch, 0x00FF00, false));
  EXPECT_EQ(segment->color, 0x00FF00u);
  EXPECT_EQ(sketch->defaults.colors, defaultsBefore);
}

TEST_F(StyleCommandTest, AColourIsOneUndoStepOverTheWholeSelection) {
  const uint32_t segmentBefore = segment->color;
  const uint32_t pointBefore = a->color;
  Select({segment, a});
  // Called directly and not through Run with its capture, so the single step undone below is one
  // that ApplyColorToSelection records by itself.
  ASSERT_TRUE(ApplyColorToSelection(sketch, kRed, false));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(segment->color, segmentBefore);
  EXPECT_EQ(a->color, pointBefore);
  ASSERT_EQ(StepUndoRedo(*sketch, false), kStatusOk);
  EXPECT_EQ(segment->color, kRed);
  EXPECT_EQ(a->color, kRed);
}

TEST_F(StyleCommandTest, NothingThatTakesAColourLeavesNoStep) {
  UndoRecord* before = sketch->undoCurrent;
  ClearSelection(*sketch);
  EXPECT_FALSE(ApplyColorToSelection(sketch, kRed, false));
  // An object whose class takes no colour is no target.
  GObjClass& straight = ClassTable()[segment->classIndex];
  // Makes the segment's class report a line style but no colour, so a selected object exists and
  // is still no target.
  straight.GetStyleAttributes = [](const Sketch&, GObj*) -> uint32_t {
    return kStyleAttrLineStyle;
  };
  Select({segment});
  const uint32_t color = segment->color;
  EXPECT_FALSE(ApplyColorToSelection(sketch, kRed, false));
  EXPECT_EQ(segment->color, color);
  EXPECT_FALSE(ApplyColorToSelection(nullptr, kRed, false));
  // Covers all three refusals at once: empty selection, no colourable object and null sketch each
  // return false and add no record.
  EXPECT_EQ(sketch->undoCurrent, before);
}

// Keeps the styles it is handed instead of applying them, so the test sees exactly what the
// command passed on.
class RecordingTextStyles : public LabelServices {
 public:
  void ApplyTextStyle(Sketch&, GObj* obj, const TextStyle& style) override {
    styled.push_back({obj, style});
  }
  std::vector<std::pair<GObj*, TextStyle>> styled;
};

TEST_F(StyleCommandTest, ObjectsThatDrawTextGetTheColourInTheirStyle) {
  RecordingTextStyles texts;
  fakes::ScopedService<LabelServices> installed{&texts};
  // A class that draws a text of its own and takes a colour.
  GObjClass& calculation = ClassTable()[ToIndex(ObjectClass::Calculation)];
  calculation.textCategory = 3;
  calculation.GetStyleAttributes = [](const Sketch&, GObj*) -> uint32_t { return kStyleAttrColor; };
  GObj* value = Value(2.5);
  Select({segment, value});
  ASSERT_TRUE(ApplyColorToSelection(sketch, 0x336699, false));
  // The segment is selected and coloured as well but draws no text of its own here, so only the
  // value reaches the text service.
  ASSERT_EQ(texts.styled.size(), 1u);
  EXPECT_EQ(texts.styled[0].first, value);
  // Red is the lowest byte of a packed colour, so 0x336699 splits into red 0x99, green 0x66 and
  // blue 0x33.
  const TextStyle& s = texts.styled[0].second;
  // Components are stored as value + 1; everything else stays as it was.
  EXPECT_EQ(s.red, 0x99 + 1);
  EXPECT_EQ(s.green, 0x66 + 1);
  EXPECT_EQ(s.blue, 0x33 + 1);
  EXPECT_EQ(s.size, 0);
  EXPECT_EQ(s.font, 0);
  // The object's own colour is set as well, as the plain packed value without the added 1.
  EXPECT_EQ(value->color, 0x336699u);
}

}  // namespace
}  // namespace vel::testing
