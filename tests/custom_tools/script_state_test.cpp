// The script state over a fake tool and view: showing and replacing tools
// (comments saved, default comments, titles), tracking the selection and
// the prompt it gives, the toolbox choosing a given, moving givens between
// groups, and the notice for tool-folder tools.
#include "custom_tools/script_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::testing {
namespace {

// Drives one script state through fakes that record what it does to the tool and the view. A test
// hands a tool to the state, which takes ownership, sets rows and comment in the view and derives
// prompts and row states from the selection reader. Tests play the user by assigning to the fakes'
// fields, such as the view's comment or the selected genera, and then calling the state, since a
// changed field has no effect by itself. The view and the reader are held by pointer and have to
// be set before a tool is shown.
constexpr int32_t kPointRow = 4;  // genus rows: 4 descends only from itself here

struct FakeGiven {
  int32_t genus;
  bool automatic;
  GObj* object;
};

// Keeps its givens in a plain vector, so a test can read back flags and order after the state has
// changed them through the interface.
class FakeTool : public ScriptTool {
 public:
  FakeTool(std::vector<FakeGiven> givens, int32_t steps, bool folder = false)
      : givens(std::move(givens)), steps(steps), folder(folder) {}
  const void* Identity() const override { return this; }
  Sketch* ToolSketch() override { return nullptr; }
  int32_t GivenCount() override { return static_cast<int32_t>(givens.size()); }
  // The total includes the givens, as the layout expects; the steps field alone holds just the
  // steps after them.
  int32_t StepCount() override { return GivenCount() + steps; }
  // The index k counts from the first given, so with two givens the first step's object is
  // Fake(102), not Fake(100).
  GObj* StepObject(int32_t k) override { return Fake(100 + k); }
  GObj* GivenObject(int32_t i) override { return givens[i].object; }
  int32_t GivenGenus(int32_t i) override { return givens[i].genus; }
  bool GivenAutomatic(int32_t i) override { return givens[i].automatic; }
  void SetGivenAutomatic(int32_t i, bool a) override { givens[i].automatic = a; }
  void SwapGivens(int32_t a, int32_t b) override { std::swap(givens[a], givens[b]); }
  void SortGivensFirst() override {}
  std::u16string Name() override { return name; }
  bool HasComment() override { return hasComment; }
  std::u16string Comment() override { return comment; }
  // A null pointer means that the tool has no comment of its own, which is kept apart from an
  // empty comment by the flag.
  void SetComment(const std::u16string* c) override {
    hasComment = c != nullptr;
    comment = c != nullptr ? *c : std::u16string();
  }
  bool InToolFolder() override { return folder; }
  void MarkOwnerModified() override { ++modified; }
  // Distinct addresses that stand for objects; never dereferenced.
  static GObj* Fake(intptr_t n) { return reinterpret_cast<GObj*>(n * 16); }

  std::vector<FakeGiven> givens;
  int32_t steps;
  bool folder;
  std::u16string name;
  bool hasComment = false;
  std::u16string comment;
  int modified = 0;
};

// Holds the last values the state pushed. The comment goes both ways: Reset writes it, and the
// state reads it back when saving, so assigning it acts as typing.
class FakeView : public ScriptViewPort {
 public:
  void Reset(int32_t n, const std::u16string& c) override {
    rows = n;
    comment = c;
    ++resets;
  }
  void SetRowCount(int32_t n) override { rows = n; }
  void RefreshPrompt() override { ++prompts; }
  void SetTitle(const std::u16string& t) override { title = t; }
  std::u16string Comment() override { return comment; }
  void EnsureRowVisible(int32_t row) override { visibleRow = row; }
  void RepaintRows() override {}
  void ShowNotice(const std::u16string& text, const std::u16string&) override {
    notices.push_back(text);
  }
  // Starts at a value no row count can have, so a missing call shows up.
  int32_t rows = -1;
  std::u16string comment, title;
  int resets = 0, prompts = 0;
  int32_t visibleRow = 0;
  std::vector<std::u16string> notices;
};

class FakeSelection : public ScriptSelectionReader {
 public:
  std::vector<int32_t> SelectedGenera() override { return genera; }
  std::vector<int32_t> genera;
};

class ScriptStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state.SetView(&view);
    state.SetSelectionReader(&selection);
  }
  // Puts the tool away while the view and the reader still exist. Members are destroyed in reverse
  // order, so the state, declared first, outlives both.
  void TearDown() override { state.ShowToolInScriptView(nullptr); }
  // The tool now belongs to the state. The returned pointer is for looking inside it and must not
  // be used once another tool, or none, is shown.
  FakeTool* Show(std::vector<FakeGiven> givens, int32_t steps, bool folder = false) {
    auto tool = std::make_unique<FakeTool>(std::move(givens), steps, folder);
    FakeTool* raw = tool.get();
    state.ShowToolInScriptView(std::move(tool));
    return raw;
  }
  ScriptState state;
  FakeView view;
  FakeSelection selection;
};

TEST_F(ScriptStateTest, ShowingSetsRowsDefaultCommentAndTitle) {
  FakeTool* tool =
      Show({{kPointRow, false, FakeTool::Fake(1)}, {kPointRow, false, FakeTool::Fake(2)}}, 3);
  // Two givens and three steps in one group: 2 + 3 steps plus three title and separator rows, 8 in
  // all.
  EXPECT_EQ(view.rows, 2 + 3 + 3);
  EXPECT_EQ(view.comment, kDefaultDocumentComment);
  EXPECT_EQ(view.title, u"脚本视图");  // untitled tool
  tool->name = u"中垂线";
  // A new name reaches the title only through this call, and only when the pointer is that of the
  // shown tool.
  state.UpdateScriptViewTitle(tool);
  EXPECT_EQ(view.title, u"中垂线 的脚本");
  state.UpdateScriptViewTitle(nullptr);  // another tool: no change
  EXPECT_EQ(view.title, u"中垂线 的脚本");

  // A folder tool gets the folder comment.
  Show({{kPointRow, false, FakeTool::Fake(1)}}, 1, true);
  EXPECT_EQ(view.comment, kDefaultFolderComment);
  // Showing no tool empties the view: no rows, and the title falls back to the plain one.
  state.ShowToolInScriptView(nullptr);
  EXPECT_EQ(view.rows, 0);
  EXPECT_EQ(view.title, u"脚本视图");
  EXPECT_EQ(state.RowCount(), 0);
}

TEST_F(ScriptStateTest, ReplacingAToolSavesItsCommentAndTheDefaultIsStoredAsNone) {
  // Built by hand instead of through Show because the comment must be there before the state first
  // reads it.
  auto first =
      std::make_unique<FakeTool>(std::vector<FakeGiven>{{kPointRow, false, FakeTool::Fake(1)}}, 1);
  FakeTool* tool = first.get();
  tool->hasComment = true;
  tool->comment = u"旧注释";
  state.ShowToolInScriptView(std::move(first));
  EXPECT_EQ(view.comment, u"旧注释");
  view.comment = u"新注释";
  state.SaveScriptComment();
  EXPECT_EQ(tool->comment, u"新注释");
  // Text equal to the default is saved as null, so the tool does not carry a copy of the default
  // text.
  view.comment = kDefaultDocumentComment;
  state.SaveScriptComment();
  EXPECT_FALSE(tool->hasComment);
}

TEST_F(ScriptStateTest, SelectionTrackingDrivesThePromptAndRowStates) {
  Show({{kPointRow, false, FakeTool::Fake(1)}, {kPointRow, false, FakeTool::Fake(2)}}, 2);
  // Starts as the opposite of the expected answer, so the check below proves that the call wrote
  // to it.
  bool buttons = true;
  state.GetToolPrompt(&buttons);
  EXPECT_EQ(state.ChosenGiven(), 0);
  EXPECT_FALSE(buttons);

  selection.genera = {kPointRow};
  state.TrackSelectionAgainstGivens(nullptr);  // the reader answers
  EXPECT_EQ(state.ChosenGiven(), 1);
  EXPECT_EQ(state.GetScriptRow(2).state, ScriptRowState::kDone);
  EXPECT_EQ(state.GetScriptRow(3).state, ScriptRowState::kPlain);

  selection.genera = {kPointRow, kPointRow};
  state.TrackSelectionAgainstGivens(nullptr);
  state.GetToolPrompt(&buttons);
  EXPECT_TRUE(buttons);
  // One group of two givens has 5 header rows, so this is row 6, the first step.
  EXPECT_EQ(state.GetScriptRow(state.Layout().HeaderRows() + 1).state, ScriptRowState::kNext);

  selection.genera = {kPointRow, kPointRow, kPointRow};  // one too many
  state.TrackSelectionAgainstGivens(nullptr);
  EXPECT_EQ(state.ChosenGiven(), -1);
  state.GetToolPrompt(&buttons);
  EXPECT_FALSE(buttons);
}

TEST_F(ScriptStateTest, ToolboxChoosingAGivenScrollsToItAndBackToTracking) {
  Show({{kPointRow, true, FakeTool::Fake(1)}, {kPointRow, false, FakeTool::Fake(2)}}, 1);
  // The first argument is the index of a given, not a row: index 1 is the plain given in the
  // second group.
  state.SelectScriptStep(1, true);
  EXPECT_EQ(state.Mode(), kScriptModeClicking);
  EXPECT_EQ(view.visibleRow, 5);  // second group: title, given, dotted, title, given
  EXPECT_EQ(state.GetScriptRow(5).state, ScriptRowState::kNext);
  // A negative index ends the choosing. The count is then worked out again from the selection,
  // which is empty here, so it returns to 0; the automatic point is not passed over as an
  // automatic coordinate system is.
  state.SelectScriptStep(-1, false);
  EXPECT_EQ(state.Mode(), kScriptModeIdle);
  EXPECT_EQ(state.ChosenGiven(), 0);
}

TEST_F(ScriptStateTest, RowsOfObjectsAndRowObjects) {
  Show({{kPointRow, true, FakeTool::Fake(1)}, {kPointRow, false, FakeTool::Fake(2)}}, 2);
  EXPECT_EQ(state.ScriptRowOfObject(FakeTool::Fake(1)), 2);
  EXPECT_EQ(state.ScriptRowOfObject(FakeTool::Fake(2)), 5);
  // Two groups take 2 + 5 = 7 header rows, so the first step is on row 8.
  EXPECT_EQ(state.ScriptRowOfObject(FakeTool::Fake(102)), 2 + 5 + 1);
  // An object the tool does not contain gives 0, which is no valid row.
  EXPECT_EQ(state.ScriptRowOfObject(FakeTool::Fake(999)), 0);
  const ScriptRowInfo given = state.GetScriptRow(5);
  EXPECT_EQ(given.object, FakeTool::Fake(2));
  EXPECT_TRUE(given.draggable);
  const ScriptRowInfo step = state.GetScriptRow(8);
  EXPECT_EQ(step.object, FakeTool::Fake(102));
  EXPECT_FALSE(step.draggable);
}

TEST_F(ScriptStateTest, MovingAGivenIntoTheOtherGroupChangesItsFlagAndRowCount) {
  FakeTool* tool =
      Show({{kPointRow, true, FakeTool::Fake(1)}, {kPointRow, false, FakeTool::Fake(2)}}, 1);
  int32_t rows = 0;
  // Moving given 2 towards given 1 crosses the separator: it only turns automatic, and the rows
  // fall from 8 to 6. The same call again finds both in one group and swaps them.
  EXPECT_TRUE(state.MoveScriptGiven(FakeTool::Fake(2), FakeTool::Fake(1), &rows));
  EXPECT_TRUE(tool->givens[1].automatic);
  EXPECT_EQ(rows, 2 + 3 + 1);  // one group now
  EXPECT_TRUE(state.MoveScriptGiven(FakeTool::Fake(2), FakeTool::Fake(1), &rows));
  EXPECT_EQ(tool->givens[0].object, FakeTool::Fake(2));  // swapped inside the group
  EXPECT_FALSE(state.MoveScriptGiven(FakeTool::Fake(2), FakeTool::Fake(2), &rows));
  EXPECT_FALSE(state.MoveScriptGiven(FakeTool::Fake(2), FakeTool::Fake(77), &rows));
}

TEST_F(ScriptStateTest, ChangesMarkTheDocumentOrWarnOnceForFolderTools) {
  FakeTool* tool = Show({{kPointRow, false, FakeTool::Fake(1)}}, 1);
  state.MarkToolChanged();
  EXPECT_EQ(tool->modified, 1);
  EXPECT_TRUE(view.notices.empty());
  Show({{kPointRow, false, FakeTool::Fake(1)}}, 1, true);
  // Called twice for the same tool to show that the second change adds no further notice.
  state.MarkToolChanged();
  state.MarkToolChanged();
  ASSERT_EQ(view.notices.size(), 1u);
  // Compares just the first ten code units, so the rest of the notice may differ from the
  // constant.
  EXPECT_EQ(view.notices[0].substr(0, 10), std::u16string(kFolderToolNotice).substr(0, 10));
  Show({{kPointRow, false, FakeTool::Fake(1)}}, 1, true);  // warned again for another tool
  state.MarkToolChanged();
  EXPECT_EQ(view.notices.size(), 2u);
}

}  // namespace
}  // namespace vel::testing
