/*
 * Works out what a tool's script listing contains, without drawing anything: which row holds what,
 * how a row is marked and which prompt goes with it. Indices count the givens first and the steps
 * after them, while rows and shown numbers start at 1. RowAt and the two RowOf methods are
 * inverses built on the same header arithmetic, so a change to the layout must reach all of them.
 * The prompt and row-state functions read the same mode and chosen given, and have to agree on
 * their meaning.
 */
#include "custom_tools/script_rows.h"

#include <utility>

namespace vel {

// The step count includes the givens. It is raised to at least their number, so that the count of
// real steps cannot go negative.
ScriptLayout::ScriptLayout(std::vector<ScriptGiven> givens, int32_t stepCount)
    : givens_(std::move(givens)), stepCount_(stepCount) {
  if (stepCount_ < GivenCount()) stepCount_ = GivenCount();
}

// Comparing the two ends is enough only while givens of the same kind stand together, a rule that
// MoveGivenTowards keeps.
bool ScriptLayout::TwoGroups() const {
  return !givens_.empty() && givens_.front().automatic != givens_.back().automatic;
}

int32_t ScriptLayout::FirstGroupSize() const {
  if (givens_.empty()) return 0;
  int32_t n = 0;
  while (n < GivenCount() && givens_[n].automatic == givens_.front().automatic) ++n;
  return n;
}

// One group needs three extra rows: its title, the separator before the steps and the steps'
// title. A second group adds a separator and a title, so two automatic givens and one for the user
// make 3 + 5 = 8.
int32_t ScriptLayout::HeaderRows() const {
  return GivenCount() + (TwoGroups() ? 5 : 3);
}

int32_t ScriptLayout::RowCount() const {
  return stepCount_ - GivenCount() + HeaderRows();
}

// Tests the rows from the bottom of the listing upwards, then the givens. With two automatic
// givens and one for the user, row 1 is a title, 2 and 3 are givens, 4 a separator, 5 a title, 6
// the last given, 7 a separator, 8 the steps' title and 9 the first step. A row out of range gives
// a default ScriptRow.
ScriptRow ScriptLayout::RowAt(int32_t row) const {
  ScriptRow out;
  if (row < 1 || row > RowCount()) return out;
  const int32_t header = HeaderRows();
  if (row > header) {
    out.kind = ScriptRowKind::kStep;
    out.number = row - header;
    out.index = GivenCount() + out.number - 1;
    return out;
  }
  if (row == header) {
    out.kind = ScriptRowKind::kTitle;
    out.templateEntry = kTitleSteps;
    return out;
  }
  if (row == header - 1) {
    out.kind = ScriptRowKind::kStepSeparator;
    return out;
  }
  // With a single group this covers all givens, and the second-group branches below cannot be
  // reached, as those rows were handled above.
  const int32_t first = TwoGroups() ? FirstGroupSize() : GivenCount();
  if (row == 1) {
    out.kind = ScriptRowKind::kTitle;
    out.templateEntry =
        !givens_.empty() && givens_.front().automatic ? kTitleAssumed : kTitleGivens;
    return out;
  }
  int32_t given = -1;
  int32_t number = 0;
  if (row <= first + 1) {
    given = row - 2;
    number = row - 1;
  } else if (row == first + 2) {
    out.kind = ScriptRowKind::kGroupSeparator;
    return out;
  } else if (row == first + 3) {
    out.kind = ScriptRowKind::kTitle;
    out.templateEntry = kTitleGivens;
    return out;
  } else {
    given = row - 4;
    // Numbering starts again at 1 in the second group, while the index runs on.
    number = given - first + 1;
  }
  out.kind = ScriptRowKind::kGiven;
  out.index = given;
  out.number = number;
  const ScriptGiven& g = givens_[given];
  // A negative effective genus means that none is set, and the declared one counts.
  const int32_t genus = g.effectiveGenus >= 0 ? g.effectiveGenus : g.genus;
  out.templateEntry = g.automatic && genus == kCoordSystemGenus ? kGivenMarkedRow : kGivenRow;
  return out;
}

// Row 1 is a title, so given 0 is in row 2. The second group lies two rows further down, behind
// its separator and title. 0 means no row.
int32_t ScriptLayout::RowOfGiven(int32_t givenIndex) const {
  if (givenIndex < 0 || givenIndex >= GivenCount()) return 0;
  const bool inFirst = !TwoGroups() || givenIndex < FirstGroupSize();
  return givenIndex + (inFirst ? 2 : 4);
}

// An index that belongs to a given has no step row. With 3 givens and 8 header rows, index 3 gives
// 3 + 8 - 3 + 1 = 9.
int32_t ScriptLayout::RowOfStep(int32_t stepIndex) const {
  if (stepIndex < GivenCount() || stepIndex >= stepCount_) return 0;
  return stepIndex + HeaderRows() - GivenCount() + 1;
}

// Moves a given by one place per call and returns its index afterwards, or -1 when there is
// nothing to move.
int32_t ScriptLayout::MoveGivenTowards(int32_t from, int32_t target, bool* swapped) {
  if (swapped) *swapped = false;
  const int32_t n = GivenCount();
  if (from < 0 || from >= n || target < 0 || target >= n || from == target) return -1;
  const int32_t neighbour = target < from ? from - 1 : from + 1;
  if (givens_[neighbour].automatic == givens_[from].automatic) {
    std::swap(givens_[neighbour], givens_[from]);
    if (swapped) *swapped = true;
    return neighbour;
  }
  // At the border between the groups the given changes kind and keeps its place, so the groups
  // stay unbroken. Moving the last of automatic, automatic, user towards 0 first makes it
  // automatic at index 2; the next call swaps it to index 1.
  givens_[from].automatic = givens_[neighbour].automatic;
  return from;
}

// Pairs the selection with the givens in order and returns how many givens are settled, which is
// also the index of the next one to pick. An automatic coordinate system may be passed over
// without an object; any other unmatched given ends the walk. For such a system and two points,
// one selected point gives 2.
int32_t MatchSelectionAgainstGivens(const std::vector<ScriptGiven>& givens,
                                    const std::vector<int32_t>& selectedGenera,
                                    const std::function<bool(int32_t, int32_t)>& descends) {
  size_t next = 0;
  int32_t walked = 0;
  for (const ScriptGiven& given : givens) {
    if (next < selectedGenera.size() && descends(selectedGenera[next], given.genus)) {
      ++next;
      ++walked;
      continue;
    }
    if (given.automatic && given.genus == kCoordSystemGenus) {
      ++walked;
      continue;
    }
    break;
  }
  // Selected objects left over mean that the selection does not fit, which ChooseScriptPrompt
  // reports as too many.
  if (next < selectedGenera.size()) return -1;
  return walked;
}

ScriptPrompt ChooseScriptPrompt(const ScriptLayout& layout, int32_t mode, int32_t chosenGiven,
                                bool mayConstruct) {
  ScriptPrompt prompt;
  const int32_t n = layout.GivenCount();
  const bool hasSteps = layout.StepCount() > n;
  switch (mode) {
    case kScriptModeClicking:
      if (chosenGiven >= 0 && chosenGiven < n) {
        prompt.entry = mayConstruct ? kPromptClickOrConstruct : kPromptClick;
        prompt.given = chosenGiven;
      }
      break;
    case kScriptModeStepping:
      prompt.showButtons = true;
      break;
    default:
      // Tested before the negative case, so a tool without givens does not get the "too many"
      // prompt. The buttons appear only if there are steps to run.
      if (n == 0 || chosenGiven >= n) {
        prompt.showButtons = hasSteps;
      } else if (chosenGiven < 0) {
        prompt.entry = kPromptTooMany;
        prompt.given = 0;
      } else {
        prompt.entry = chosenGiven == 0 ? kPromptSelectFirst : kPromptSelectNext;
        prompt.given = chosenGiven;
      }
      break;
  }
  return prompt;
}

// When idle, the givens before the chosen one are done, and with all givens present the first step
// is next. An index of -1 therefore marks nothing.
ScriptRowState ScriptRowStateOf(const ScriptLayout& layout, const ScriptRow& row, int32_t mode,
                                int32_t chosenGiven, int32_t steppingPosition,
                                const std::function<bool(int32_t)>& matched) {
  const int32_t n = layout.GivenCount();
  if (row.kind == ScriptRowKind::kGiven) {
    if (mode == kScriptModeIdle && row.index < chosenGiven) return ScriptRowState::kDone;
    if (mode == kScriptModeClicking) {
      // Comes before the match test, so the given being asked for is marked as next even if it is
      // already matched.
      if (row.index == chosenGiven) return ScriptRowState::kNext;
      if (matched && matched(row.index)) return ScriptRowState::kDone;
    }
    return ScriptRowState::kPlain;
  }
  if (row.kind != ScriptRowKind::kStep) return ScriptRowState::kPlain;
  if (mode == kScriptModeIdle && chosenGiven >= n && row.index == n) return ScriptRowState::kNext;
  if (mode == kScriptModeStepping) {
    // The stepping position counts the givens too, like the row's index.
    if (row.index < steppingPosition) return ScriptRowState::kDone;
    if (row.index == steppingPosition) return ScriptRowState::kNext;
  }
  return ScriptRowState::kPlain;
}

// Returns true when a refresh is due: with a batch of 3, two calls return false and the third
// true. In a run of all steps the batch grows by one at each refresh from position 100 on, so
// refreshes become rarer.
bool StepRefreshBatch::StepDone(int32_t position, bool allSteps) {
  if (--countdown_ > 0) return false;
  if (allSteps && position >= 100) ++batch_;
  countdown_ = batch_;
  return true;
}

// The last growth is from 256 to 257, and shrinking stops at 8. A size already outside these
// limits is kept, not pulled back in.
int32_t GrowScriptTextSize(int32_t size) {
  return size <= 256 ? size + 1 : size;
}
int32_t ShrinkScriptTextSize(int32_t size) {
  return size >= 9 ? size - 1 : size;
}

}  // namespace vel
