// The script's row layout: header rows of one and two given groups, rows
// of objects, dragging givens across the group separator, matching the
// selection, prompts, row states, refresh batches and text size limits.
#include "custom_tools/script_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace vel::testing {
namespace {

// Checks the script's row arithmetic, matching, prompts and states against small hand-counted
// tools, with no real tool or view behind them. A layout is built from a list of givens and a
// total that counts givens and steps together, so 2 + 3 means two givens and three steps. Rows are
// numbered from 1, while a row's index starts at 0 and runs through the givens on into the steps.
// The number of matched givens, or -1 for a selection that does not fit, is what the prompt and
// row state tests then pass in as their chosen argument.
constexpr int32_t kPoint = 4;
constexpr int32_t kSegment = 10;
// The flag comes first: true puts a given in the automatic group, false among the plain ones.
constexpr ScriptGiven kAutoSystem{true, kCoordSystemGenus};
constexpr ScriptGiven kAutoPoint{true, kPoint};
constexpr ScriptGiven kPointGiven{false, kPoint};
constexpr ScriptGiven kSegmentGiven{false, kSegment};

// Genus::Point (4) descends from 4 only; 10 descends from 10 and from 5 (a "straight").
bool Descends(int32_t genus, int32_t required) {
  return genus == required || (genus == kSegment && required == 5);
}

// Reads rows 1 to RowCount() inclusive, because row 0 and the row after the last both answer
// kNone.
std::vector<ScriptRowKind> Kinds(const ScriptLayout& layout) {
  std::vector<ScriptRowKind> kinds;
  for (int32_t row = 1; row <= layout.RowCount(); ++row) kinds.push_back(layout.RowAt(row).kind);
  return kinds;
}

using K = ScriptRowKind;

TEST(ScriptRows, AllAutomaticGivensFormOneGroupUnderAssumed) {
  ScriptLayout layout({kAutoSystem, kAutoPoint}, 2 + 3);
  EXPECT_FALSE(layout.TwoGroups());
  // A single group costs three rows beyond its givens: its title, the step separator and the title
  // of the steps. Three steps then bring the total to 5 + 3 = 8.
  EXPECT_EQ(layout.HeaderRows(), 2 + 3);
  EXPECT_EQ(layout.RowCount(), 8);
  EXPECT_EQ(Kinds(layout), (std::vector<K>{K::kTitle, K::kGiven, K::kGiven, K::kStepSeparator,
                                           K::kTitle, K::kStep, K::kStep, K::kStep}));
  EXPECT_EQ(layout.RowAt(1).templateEntry, kTitleAssumed);
  EXPECT_EQ(layout.RowAt(2).templateEntry, kGivenMarkedRow);  // the marked coordinate system
  EXPECT_EQ(layout.RowAt(3).templateEntry, kGivenRow);
  EXPECT_EQ(layout.RowAt(5).templateEntry, kTitleSteps);
  EXPECT_EQ(layout.RowAt(6).number, 1);
  // The first step is number 1 to the reader but index 2 in the tool, since the two givens hold
  // indexes 0 and 1.
  EXPECT_EQ(layout.RowAt(6).index, 2);
  EXPECT_EQ(layout.RowAt(0).kind, K::kNone);
  EXPECT_EQ(layout.RowAt(9).kind, K::kNone);
}

TEST(ScriptRows, TwoGroupsAreSplitByADottedSeparatorAndNumberedAgain) {
  ScriptLayout layout({kAutoPoint, kPointGiven, kSegmentGiven}, 3 + 1);
  EXPECT_TRUE(layout.TwoGroups());
  // A second group adds the dotted separator and one more title, so the header takes 3 + 5 = 8
  // rows and the single step lands on row 9.
  EXPECT_EQ(layout.HeaderRows(), 3 + 5);
  EXPECT_EQ(Kinds(layout),
            (std::vector<K>{K::kTitle, K::kGiven, K::kGroupSeparator, K::kTitle, K::kGiven,
                            K::kGiven, K::kStepSeparator, K::kTitle, K::kStep}));
  EXPECT_EQ(layout.RowAt(1).templateEntry, kTitleAssumed);
  EXPECT_EQ(layout.RowAt(4).templateEntry, kTitleGivens);
  // Numbers restart in each group while indexes carry on: row 6 is number 2 of its group and also
  // index 2, as index 0 belongs to the automatic given above the separator.
  EXPECT_EQ(layout.RowAt(5).number, 1);
  EXPECT_EQ(layout.RowAt(6).number, 2);
  EXPECT_EQ(layout.RowAt(6).index, 2);
  // A plain given of Genus::CoordSystem keeps the ordinary template.
  ScriptLayout plainSystem({{false, kCoordSystemGenus}}, 1);
  EXPECT_EQ(plainSystem.RowAt(1).templateEntry, kTitleGivens);
  EXPECT_EQ(plainSystem.RowAt(2).templateEntry, kGivenRow);
}

TEST(ScriptRows, RowsOfObjectsAgreeWithTheRowsThemselves) {
  // The three layouts cover two groups with steps, one group with a single step, and a lone given
  // with no steps, where the total equals the number of givens.
  for (const ScriptLayout& layout :
       {ScriptLayout({kAutoPoint, kPointGiven, kSegmentGiven}, 6),
        ScriptLayout({kPointGiven, kPointGiven}, 3), ScriptLayout({kAutoSystem}, 1)}) {
    for (int32_t row = 1; row <= layout.RowCount(); ++row) {
      const ScriptRow r = layout.RowAt(row);
      if (r.kind == K::kGiven) {
        EXPECT_EQ(layout.RowOfGiven(r.index), row);
      }
      if (r.kind == K::kStep) {
        EXPECT_EQ(layout.RowOfStep(r.index), row);
      }
    }
    // The step range begins right after the last given and ends before StepCount(), which includes
    // the givens. An index just outside either end has no step row and gives 0.
    EXPECT_EQ(layout.RowOfStep(layout.GivenCount() - 1), 0);
    EXPECT_EQ(layout.RowOfStep(layout.StepCount()), 0);
    EXPECT_EQ(layout.RowOfGiven(layout.GivenCount()), 0);
  }
}

TEST(ScriptRows, DraggingAcrossTheSeparatorChangesGroupInsteadOfMoving) {
  ScriptLayout layout({kAutoPoint, kPointGiven, kSegmentGiven}, 4);
  bool swapped = true;
  // The first plain given dragged up joins the automatic group in place.
  EXPECT_EQ(layout.MoveGivenTowards(1, 0, &swapped), 1);
  // Only the flag changed, so the given keeps index 1 and the caller learns that no neighbour was
  // exchanged.
  EXPECT_FALSE(swapped);
  EXPECT_TRUE(layout.Givens()[1].automatic);
  EXPECT_EQ(layout.FirstGroupSize(), 2);
  // Inside a group the neighbours swap.
  EXPECT_EQ(layout.MoveGivenTowards(1, 0, &swapped), 0);
  EXPECT_TRUE(swapped);
  EXPECT_EQ(layout.Givens()[0].genus, kPoint);
  // The last plain given joining the automatic group leaves one group: two
  // header rows fewer.
  const int32_t before = layout.RowCount();
  // The target only sets the direction, and one call goes one step. Given 2 heads for 0 but meets
  // given 1 in the other group, so it changes group and stays at 2, and the rows drop from 9 to 7.
  EXPECT_EQ(layout.MoveGivenTowards(2, 0, &swapped), 2);
  EXPECT_FALSE(layout.TwoGroups());
  EXPECT_EQ(layout.RowCount(), before - 2);
  // Nothing to move: same given, out of range, no neighbour that way.
  EXPECT_EQ(layout.MoveGivenTowards(1, 1, &swapped), -1);
  EXPECT_EQ(layout.MoveGivenTowards(5, 0, &swapped), -1);
}

TEST(ScriptRows, SelectionMatchesGivensInOrder) {
  const std::vector<ScriptGiven> givens{kAutoSystem, kPointGiven, {false, 5}};
  struct Case {
    std::vector<int32_t> selected;
    // How many givens are accounted for from the front, which is also the index of the next one to
    // pick; -1 when the selection does not fit.
    int32_t expected;
  };
  const Case cases[] = {
      {{}, 1},                           // the automatic system is passed over
      {{kPoint}, 2},                     // then the point
      {{kPoint, kSegment}, 3},           // a segment is a straight
      {{kSegment}, -1},                  // wrong genus: left over
      {{kPoint, kSegment, kPoint}, -1},  // more than the givens
      {{kCoordSystemGenus, kPoint}, 2},  // a selected system takes the given
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchSelectionAgainstGivens(givens, c.selected, Descends), c.expected)
        << c.selected.size();
  }
}

TEST(ScriptRows, PromptsFollowModeAndMatch) {
  const ScriptLayout layout({kPointGiven, kPointGiven}, 3);
  struct Case {
    int32_t mode;
    int32_t chosen;
    bool mayConstruct;
    ScriptPrompt expected;
  };
  // With two givens, a chosen value of 2 means that all are matched: there is no prompt entry (0),
  // no given to name (-1), and the buttons appear.
  const Case cases[] = {
      {kScriptModeIdle, 0, false, {kPromptSelectFirst, 0, false}},
      {kScriptModeIdle, 1, false, {kPromptSelectNext, 1, false}},
      {kScriptModeIdle, -1, false, {kPromptTooMany, 0, false}},
      {kScriptModeIdle, 2, false, {0, -1, true}},
      {kScriptModeClicking, 1, false, {kPromptClick, 1, false}},
      {kScriptModeClicking, 0, true, {kPromptClickOrConstruct, 0, false}},
      {kScriptModeStepping, 2, false, {0, -1, true}},
  };
  for (const Case& c : cases) {
    const ScriptPrompt p = ChooseScriptPrompt(layout, c.mode, c.chosen, c.mayConstruct);
    EXPECT_EQ(p.entry, c.expected.entry) << c.mode << " " << c.chosen;
    EXPECT_EQ(p.given, c.expected.given) << c.mode << " " << c.chosen;
    EXPECT_EQ(p.showButtons, c.expected.showButtons) << c.mode << " " << c.chosen;
  }
  // A tool without steps shows no buttons even when everything matches.
  EXPECT_FALSE(
      ChooseScriptPrompt(ScriptLayout({kPointGiven}, 1), kScriptModeIdle, 1, false).showButtons);
}

TEST(ScriptRows, RowStatesMarkDoneAndNext) {
  const ScriptLayout layout({kPointGiven, kPointGiven}, 5);  // rows: 1 title, 2-3, 4, 5, 6-8
  // The predicate stands for the toolbox having matched given 1, the one on row 3.
  auto state = [&](int32_t row, int32_t mode, int32_t chosen, int32_t position) {
    return ScriptRowStateOf(layout, layout.RowAt(row), mode, chosen, position,
                            [](int32_t i) { return i == 1; });
  };
  using S = ScriptRowState;
  EXPECT_EQ(state(2, kScriptModeIdle, 1, 0), S::kDone);
  // Given 1 equals the chosen count but is still plain: idle mode ignores the predicate and does
  // not mark the next given.
  EXPECT_EQ(state(3, kScriptModeIdle, 1, 0), S::kPlain);
  EXPECT_EQ(state(6, kScriptModeIdle, 1, 0), S::kPlain);
  // Both givens are matched, so the first step becomes the next thing to do.
  EXPECT_EQ(state(6, kScriptModeIdle, 2, 0), S::kNext);
  EXPECT_EQ(state(2, kScriptModeClicking, 0, 0), S::kNext);
  EXPECT_EQ(state(3, kScriptModeClicking, 0, 0), S::kDone);  // matched by the toolbox
  // The position counts in the same indexes as the rows. At position 3, row 6 (index 2) is done,
  // row 7 (index 3) is next and row 8 (index 4) is untouched.
  EXPECT_EQ(state(6, kScriptModeStepping, 2, 3), S::kDone);
  EXPECT_EQ(state(7, kScriptModeStepping, 2, 3), S::kNext);
  EXPECT_EQ(state(8, kScriptModeStepping, 2, 3), S::kPlain);
  EXPECT_EQ(state(1, kScriptModeStepping, 2, 3), S::kPlain);
}

TEST(ScriptRows, AllStepsRefreshEveryStepToOneHundredThenInGrowingBatches) {
  StepRefreshBatch batch;
  std::vector<int32_t> refreshedAt;
  for (int32_t position = 1; position <= 300; ++position) {
    if (batch.StepDone(position, true)) refreshedAt.push_back(position);
  }
  // Stops the test before the reads below could run past the end; the last one needs index 102.
  ASSERT_GE(refreshedAt.size(), 103u);
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(refreshedAt[i], i + 1);
  // After position 100 the gap between refreshes grows by one each time: 100 + 2 = 102, then + 3 =
  // 105, then + 4 = 109.
  EXPECT_EQ(refreshedAt[100], 102);
  EXPECT_EQ(refreshedAt[101], 105);
  EXPECT_EQ(refreshedAt[102], 109);
  StepRefreshBatch single;
  // Runs past 100 on purpose: with the flag false there is no batching, and every step refreshes.
  for (int32_t position = 1; position <= 150; ++position)
    EXPECT_TRUE(single.StepDone(position, false));
}

TEST(ScriptRows, TextSizeStaysWithinEightAndTwoHundredFiftySeven) {
  EXPECT_EQ(GrowScriptTextSize(12), 13);
  EXPECT_EQ(GrowScriptTextSize(256), 257);
  // At either limit the size stays put instead of stepping beyond it.
  EXPECT_EQ(GrowScriptTextSize(257), 257);
  EXPECT_EQ(ShrinkScriptTextSize(9), 8);
  EXPECT_EQ(ShrinkScriptTextSize(8), 8);
}

}  // namespace
}  // namespace vel::testing
