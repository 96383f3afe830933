// The tick-mark shape commands: their checks and enabled states over the
// selected marks, the keep-defaults bit of the alternate mode, and the
// action restyling the selection.
#include "commands/display/marker_style_commands.h"

#include <gtest/gtest.h>

#include "commands/command_rows.h"
#include "commands/command_table.h"
#include "commands/state_program.h"
#include "construction_fixture.h"
#include "constructions/tick_mark.h"
#include "engine/services/modules.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/undo_apply.h"

namespace vel::testing {
namespace {

constexpr uint16_t kLine = 0;
constexpr uint16_t kSolid = 3;
constexpr uint16_t kRight = 4;
constexpr uint16_t kLeft = 5;

class MarkerStyleCommandTest : public ConstructionFixture {
 protected:
  void SetUp() override {
    ConstructionFixture::SetUp();
    saved = DefaultTickMarkSettings();
    InstallMarkerStyleCommands(ProgramModules());
    segment = Build(ConstraintRow::Segment, {Pt(100, 100), Pt(300, 100)});
  }
  void TearDown() override {
    SetCommandAlternateMode(0);
    SetDefaultTickMarkSettings(saved);
    ConstructionFixture::TearDown();
  }
  GObj* Tick(int32_t style, int32_t forward) {
    TickMarkSettings tickSettings{0.1 * (++made), 1, style, forward};
    GObj* t = CreateObjectWithDefaults(*sketch, ToIndex(ConstraintRow::TickMark), Block({segment}),
                                       0, &tickSettings, 0, true, false, nullptr);
    EXPECT_NE(t, nullptr);
    Eval(t);
    return t;
  }
  // Enabled, checked.
  std::pair<int32_t, bool> State(uint16_t parameter, CommandState* out = nullptr) {
    CommandState local;
    CommandState* s = out != nullptr ? out : &local;
    const int32_t enabled =
        GetCommandStateHandler(StateHandler::MarkerStyle)(sketch, 0, parameter, s);
    return {enabled, s->kind == kKindChecked};
  }

  TickMarkSettings saved;
  GObj* segment = nullptr;
  int made = 0;
};

TEST_F(MarkerStyleCommandTest, ChecksFollowWhatTheSelectedMarksShare) {
  CommandState s;
  // Nothing selected: every record disabled, still with its text and action.
  EXPECT_EQ(State(kSolid, &s), (std::pair<int32_t, bool>{0, false}));
  EXPECT_EQ(s.text, 272);
  EXPECT_EQ(s.action, CommandAction::SetMarkerStyle);
  EXPECT_EQ(s.argument, kSolid);

  GObj* strokes = Tick(0, 1);
  SelectObject(*sketch, segment);
  SelectObject(*sketch, strokes);
  EXPECT_EQ(State(kLine), (std::pair<int32_t, bool>{1, true}));
  EXPECT_EQ(State(kSolid), (std::pair<int32_t, bool>{1, false}));
  // Only strokes: the directions mean nothing and are disabled.
  EXPECT_EQ(State(kRight), (std::pair<int32_t, bool>{0, false}));
  EXPECT_EQ(State(kLeft), (std::pair<int32_t, bool>{0, false}));

  GObj* solidBack = Tick(3, 0);
  SelectObject(*sketch, solidBack);
  // Mixed shapes: none checked; the directed mark points back.
  EXPECT_EQ(State(kLine), (std::pair<int32_t, bool>{1, false}));
  EXPECT_EQ(State(kSolid), (std::pair<int32_t, bool>{1, false}));
  EXPECT_EQ(State(kRight), (std::pair<int32_t, bool>{1, false}));
  EXPECT_EQ(State(kLeft), (std::pair<int32_t, bool>{1, true}));
  // Mixed directions among directed marks: neither checked.
  SelectObject(*sketch, Tick(2, 1));
  EXPECT_EQ(State(kLeft), (std::pair<int32_t, bool>{1, false}));

  // Shift (the alternate mode) keeps the defaults.
  SetCommandAlternateMode(1);
  State(kSolid, &s);
  EXPECT_EQ(s.argument, kSolid | kTickKeepDefaults);
  SetCommandAlternateMode(0);
}

TEST_F(MarkerStyleCommandTest, TheActionRestylesTheSelectionAsOneStep) {
  GObj* a = Tick(0, 1);
  GObj* b = Tick(1, 1);
  SelectObject(*sketch, a);
  SelectObject(*sketch, b);
  CommandState s;
  ASSERT_EQ(State(kSolid, &s).first, 1);
  GetCommandAction(s.action)(sketch, s.argument);
  EXPECT_EQ(AsTickMark(a)->data.style, 3);
  EXPECT_EQ(AsTickMark(b)->data.style, 3);
  EXPECT_EQ(DefaultTickMarkSettings().style, 3);
  EXPECT_EQ(State(kSolid), (std::pair<int32_t, bool>{1, true}));
  ASSERT_EQ(StepUndoRedo(*sketch, true), kStatusOk);
  EXPECT_EQ(AsTickMark(a)->data.style, 0);
  EXPECT_EQ(AsTickMark(b)->data.style, 1);
}

}  // namespace
}  // namespace vel::testing
