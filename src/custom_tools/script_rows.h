#pragma once
// The row layout of a tool's script: which row is a group title, a given,
// a separator or a step, where an object's row is, how a dragged given
// moves, how far the selection matches the givens and which prompt the
// user reads. Pure arithmetic over the givens' groups, so the script state
// and the view agree on it and it is tested without a tool.
#include <cstdint>
#include <functional>
#include <vector>

namespace vel {

// The given kinds this layout needs: the automatic flag (`useLabel`) and
// the required genus.
struct ScriptGiven {
  bool automatic = false;
  int32_t genus = 0;
  // The given object's own effective genus (-1: the required one); an
  // automatic coordinate system is listed as a mark.
  int32_t effectiveGenus = -1;
};

inline constexpr int32_t kCoordSystemGenus = 34;

enum class ScriptRowKind : int32_t {
  kNone = 0,
  kTitle = 1,
  kGiven = 2,
  kGroupSeparator = 3,  // dotted, between the two given groups
  kStepSeparator = 4,   // solid, before the steps
  kStep = 5,
};

enum class ScriptRowState : int32_t { kPlain = 0, kDone = 1, kNext = 2 };

// Entries of StringList::ScriptStep for the script rows and prompts.
inline constexpr int32_t kTitleAssumed = 152;    // "假设："
inline constexpr int32_t kTitleGivens = 153;     // "前提条件："
inline constexpr int32_t kTitleSteps = 154;      // "操作步骤："
inline constexpr int32_t kGivenRow = 155;        // number and label
inline constexpr int32_t kGivenMarkedRow = 156;  // number, "标记", label
inline constexpr int32_t kScriptTitle = 163;     // "^A 的脚本"
inline constexpr int32_t kPromptClick = 164;
inline constexpr int32_t kPromptClickOrConstruct = 165;
inline constexpr int32_t kPromptSelectFirst = 166;
inline constexpr int32_t kPromptTooMany = 167;
inline constexpr int32_t kPromptSelectNext = 168;
inline constexpr int32_t kGivenWord = 169;    // "前提条件"
inline constexpr int32_t kAssumedWord = 170;  // "假设"

struct ScriptRow {
  ScriptRowKind kind = ScriptRowKind::kNone;
  // Title rows: the StringList::ScriptStep entry; given rows: the index in the given
  // array; step rows: the step index (at least the given count).
  int32_t index = 0;
  int32_t number = 0;         // the number the row shows (givens per group, steps from 1)
  int32_t templateEntry = 0;  // StringList::ScriptStep entry of a title or given row
};

class ScriptLayout {
 public:
  ScriptLayout() = default;
  // `stepCount` counts the givens too, as the tool does.
  ScriptLayout(std::vector<ScriptGiven> givens, int32_t stepCount);

  int32_t GivenCount() const { return static_cast<int32_t>(givens_.size()); }
  int32_t StepCount() const { return stepCount_; }
  bool TwoGroups() const;
  // Givens in the first group (those agreeing with the first given's flag).
  int32_t FirstGroupSize() const;
  int32_t HeaderRows() const;
  int32_t RowCount() const;
  // Rows numbered from 1; kNone outside.
  ScriptRow RowAt(int32_t row) const;
  int32_t RowOfGiven(int32_t givenIndex) const;
  int32_t RowOfStep(int32_t stepIndex) const;
  const std::vector<ScriptGiven>& Givens() const { return givens_; }

  // Moves given `from` one place towards `target` (both given indexes):
  // swaps with a neighbour in the same group, or joins the neighbour's
  // group. Answers the new index of the moved given, or -1 when nothing
  // moved. The caller applies the same permutation to its given array
  // (`swapped` says whether the entries at the two indexes were swapped).
  int32_t MoveGivenTowards(int32_t from, int32_t target, bool* swapped);

 private:
  std::vector<ScriptGiven> givens_;
  int32_t stepCount_ = 0;
};

// The number of givens the selection (oldest first, genera) matches walking
// in order; -1 when selected objects are left over. `descends(genus,
// required)` is the genus table's descent test.
int32_t MatchSelectionAgainstGivens(const std::vector<ScriptGiven>& givens,
                                    const std::vector<int32_t>& selectedGenera,
                                    const std::function<bool(int32_t, int32_t)>& descends);

// Script modes.
inline constexpr int32_t kScriptModeClicking = 0;
inline constexpr int32_t kScriptModeStepping = 1;
inline constexpr int32_t kScriptModeIdle = 2;

// What the prompt line says: a StringList::ScriptStep entry about given `given`, or no
// prompt (entry 0) with or without the step buttons.
struct ScriptPrompt {
  int32_t entry = 0;
  int32_t given = -1;
  bool showButtons = false;
};
ScriptPrompt ChooseScriptPrompt(const ScriptLayout& layout, int32_t mode, int32_t chosenGiven,
                                bool mayConstruct);

// The state of a row drawn for the given mode. `matched(i)` says whether
// the toolbox already matched given i (mode 0).
ScriptRowState ScriptRowStateOf(const ScriptLayout& layout, const ScriptRow& row, int32_t mode,
                                int32_t chosenGiven, int32_t steppingPosition,
                                const std::function<bool(int32_t)>& matched);

// When running steps refreshes the list: every step, except that running
// all steps past step 100 refreshes after batches growing by one step.
class StepRefreshBatch {
 public:
  // After a step: true when the list refreshes now.
  bool StepDone(int32_t position, bool allSteps);

 private:
  int32_t countdown_ = 1;
  int32_t batch_ = 1;
};

// Text size of the script view: "+" while at most 256, "-" while at least 9.
inline constexpr int32_t kScriptTextMinSize = 8;
inline constexpr int32_t kScriptTextMaxSize = 257;
int32_t GrowScriptTextSize(int32_t size);
int32_t ShrinkScriptTextSize(int32_t size);

}  // namespace vel
