// The script view in the main frame's dock, over a tool record filled by
// hand on the triangle sample: the title, the rows with their texts, the
// prompt following the selection, changing the comment marking the tool's
// list entry, and the view letting go of a tool that is destroyed.
#include <QDockWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/script_view_wiring.h"
#include "commands/script_state.h"
#include "commands/script_tool_view.h"
#include "dialogs/script_view.h"
#include "engine/selection.h"
#include "engine/sketch.h"
#include "engine/tool_list.h"
#include "engine/tool_record.h"
#include "shell_fixture.h"
#include "text/install.h"

namespace vel {
namespace shell_testing {
namespace {

class ScriptViewScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // The rows' step sentences come from the text library.
    InstallTextLibrary();
    AttachScriptView(window->ScriptView());
    document = OpenChecked(SamplePath());
    ASSERT_NE(document, nullptr);
    sketch = SketchOf(document);
    SetCurrentSketch(sketch, nullptr);
    objects = Objects(sketch);
    ASSERT_GE(objects.vertices.size(), 2u);
    ASSERT_GE(objects.midpoints.size(), 1u);
    list = ToolList::New(5, nullptr);
  }
  void TearDown() override {
    TheScriptState().ShowToolInScriptView(nullptr);
    if (sketch != nullptr) sketch->tool.Clear();
    delete list;
    DetachScriptView();
    ShellFixture::TearDown();
  }
  // The sample's sketch lends itself as a tool: two vertices as givens and
  // a midpoint as the step.
  void MakeTool(bool firstAutomatic) {
    GObj* a = objects.vertices[0];
    GObj* b = objects.vertices[1];
    sketch->tool.givens = {ToolGiven{a->self, a->genus, false},
                           ToolGiven{b->self, b->genus, false}};
    sketch->tool.steps = {a->self, b->self, objects.midpoints[0]->self};
    SetUsesLabel(a, firstAutomatic);
    SetUsesLabel(b, false);
    sketch->name = u"中点工具";
  }
  ScriptView* View() { return AttachedScriptView(); }

  VelAppDoc* document = nullptr;
  Sketch* sketch = nullptr;
  TriangleObjects objects;
  ToolList* list = nullptr;
};

TEST_F(ScriptViewScenario, ShowsTheToolsRowsTitleAndPrompt) {
  MakeTool(false);
  ShowCustomToolScript(list, sketch);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(window->ScriptView()->widget(), View());
  EXPECT_EQ(window->ScriptView()->windowTitle(), QStringLiteral("中点工具 的脚本"));
  EXPECT_EQ(View()->RowCount(), 2 + 1 + 3);
  // Titles and givens; the step's sentence is left out here, since this
  // lent tool lacks the segment its midpoint is built on.
  for (int32_t row : {1, 2, 3, 5}) EXPECT_NE(View()->CachedRowText(row), nullptr) << row;
  EXPECT_EQ(View()->CachedRowText(4), nullptr);  // the separator
  EXPECT_EQ(View()->CommentEdit()->toPlainText(), QStringLiteral("请在此输入您的注释。"));
  EXPECT_TRUE(View()->PromptLabel()->text().startsWith(QStringLiteral("应用被选工具前，请先选择")));

  ClearSelection();
  SelectObject(objects.vertices[0]);
  TheScriptState().TrackSelectionAgainstGivens();
  EXPECT_EQ(TheScriptState().ChosenGiven(), 1);
  EXPECT_TRUE(
      View()->PromptLabel()->text().startsWith(QStringLiteral("应用被选工具前，接下来选择")));
  SelectObject(objects.vertices[1]);
  TheScriptState().TrackSelectionAgainstGivens();
  EXPECT_TRUE(View()->PromptLabel()->isHidden());
  EXPECT_FALSE(View()->NextStepButton()->isHidden());
  ClearSelection();
}

TEST_F(ScriptViewScenario, TwoGroupsAndEditingTheCommentMarksTheEntry) {
  MakeTool(true);
  ASSERT_TRUE(ToolList::Append(list, nullptr, 0));
  list->entries[0].tool = sketch;  // the list must not destroy the sample's sketch
  ShowCustomToolScript(list, sketch);
  EXPECT_EQ(View()->RowCount(), 2 + 1 + 5);
  View()->CommentEdit()->insertPlainText(QStringLiteral("注"));
  EXPECT_NE(list->entries[0].flags & kToolEntryChanged, 0);
  TheScriptState().ShowToolInScriptView(nullptr);  // saves the comment
  EXPECT_TRUE(sketch->tool.hasComment);
  EXPECT_EQ(sketch->tool.comment.substr(0, 1), u"注");
  EXPECT_EQ(window->ScriptView()->windowTitle(), QStringLiteral("脚本视图"));
  list->entries.clear();
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
