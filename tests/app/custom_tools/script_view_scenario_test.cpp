// The script view in the main frame's dock, over a tool the user makes
// from the triangle sample: two vertices, their side and its midpoint
// made into a tool through the custom tools' menu with the name dialog's
// script view box on. The title, the rows with their texts, the prompt
// following the selection, and changing the comment marking the tool's
// list entry.
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/custom_tools/custom_tools_menu_qt.h"
#include "app/custom_tools/script_view_wiring.h"
#include "app/frame/main_frame.h"
#include "custom_tools/new_tool_command.h"
#include "custom_tools/script_state.h"
#include "dialogs/custom_tools/script_view.h"
#include "dialogs/custom_tools/tool_name_dialog.h"
#include "engine/objects/tool_list.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "support/test_workspace.h"

namespace vel {
namespace program_testing {
namespace {

class ScriptViewScenario : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath()), nullptr);
    vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    midpoints = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
    ASSERT_EQ(vertices.size(), 3u);
    ASSERT_EQ(midpoints.size(), 3u);
  }
  // The midpoint of the first side, the side and its ends selected by
  // clicks, made into the tool "中点工具" with the script view shown.
  void MakeScriptTool() {
    GObj* mid = midpoints[0];
    GObj* side = nullptr;
    GObj* a = nullptr;
    GObj* b = nullptr;
    {
      const Sketch& sketch = *ActiveSketch();
      side = ParentAt(sketch, mid, 0);
      ASSERT_NE(side, nullptr);
      a = ParentAt(sketch, side, 0);
      b = ParentAt(sketch, side, 1);
    }
    ASSERT_TRUE(a != nullptr && b != nullptr);
    given = {a, b};
    Click(QPoint(5, 5));
    Click(ClientOf(a));
    Click(ClientOf(b), Qt::ShiftModifier);
    // The side away from its midpoint.
    const QPoint onSide = (ClientOf(a) * 3 + ClientOf(mid)) / 4;
    Click(onSide, Qt::ShiftModifier);
    Click(ClientOf(mid), Qt::ShiftModifier);
    OnModal([](QWidget* window) {
      auto* dialog = qobject_cast<NameDialog*>(window);
      ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
      dialog->NameField()->setText(QStringLiteral("中点工具"));
      if (!dialog->ScriptViewBox()->isChecked()) dialog->ScriptViewBox()->click();
      dialog->OkButton()->click();
    });
    ASSERT_TRUE(ChooseCustomTool(QStringLiteral("创建新工具…")));
    ASSERT_EQ(PendingModalSteps(), 0u);
    Idle();
  }
  ScriptView* View() { return AttachedScriptView(); }

  std::vector<GObj*> vertices;
  std::vector<GObj*> midpoints;
  std::vector<GObj*> given;
};

TEST_F(ScriptViewScenario, ShowsTheToolsRowsTitleAndPrompt) {
  // The view is made with the program but joins its window only when that
  // is first shown: laying it out held up the first paint.
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(Frame()->ScriptView()->widget(), nullptr);
  ASSERT_NO_FATAL_FAILURE(MakeScriptTool());
  ASSERT_NE(View(), nullptr);
  EXPECT_TRUE(Frame()->ScriptView()->isVisible());
  EXPECT_EQ(Frame()->ScriptView()->widget(), View());
  EXPECT_EQ(Frame()->ScriptView()->windowTitle(), QStringLiteral("中点工具 的脚本"));
  // Two givens, the separator, and the steps: the side and its midpoint
  // after the two titles.
  ASSERT_EQ(View()->RowCount(), 2 + 1 + 4);
  for (int32_t row : {1, 2, 3, 5, 6, 7}) EXPECT_NE(View()->CachedRowText(row), nullptr) << row;
  EXPECT_EQ(View()->CachedRowText(4), nullptr);  // the separator
  EXPECT_EQ(View()->CommentEdit()->toPlainText(), QStringLiteral("请在此输入您的注释。"));

  // The prompt follows what the user selects.
  Click(QPoint(5, 5));
  Idle();
  EXPECT_TRUE(View()->PromptLabel()->text().startsWith(QStringLiteral("应用被选工具前，请先选择")))
      << View()->PromptLabel()->text().toStdString();
  Click(ClientOf(vertices[2]));
  Idle();
  EXPECT_EQ(TestScriptState().ChosenGiven(), 1);
  EXPECT_TRUE(
      View()->PromptLabel()->text().startsWith(QStringLiteral("应用被选工具前，接下来选择")))
      << View()->PromptLabel()->text().toStdString();
  Click(ClientOf(given[0]), Qt::ShiftModifier);
  Idle();
  EXPECT_TRUE(View()->PromptLabel()->isHidden());
  EXPECT_FALSE(View()->NextStepButton()->isHidden());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(ScriptViewScenario, EditingTheCommentMarksTheEntryAndIsKept) {
  ASSERT_NO_FATAL_FAILURE(MakeScriptTool());
  ASSERT_NE(View(), nullptr);
  ToolList* list = nullptr;
  Sketch* tool = nullptr;
  ToolShownInScriptView(ProgramModules(), &list, &tool);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(tool, nullptr);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->entries[0].flags & kToolEntryChanged, 0);

  // Put into the comment as an input method gives it: the test keyboard
  // types no Chinese.
  QPlainTextEdit* comment = View()->CommentEdit();
  comment->setFocus();
  comment->moveCursor(QTextCursor::Start);
  comment->insertPlainText(QStringLiteral("注"));
  Settle();
  EXPECT_NE(list->entries[0].flags & kToolEntryChanged, 0);
  // A second tool from the same objects (still selected) takes the view:
  // the first one's comment is saved as it leaves.
  OnModal([](QWidget* window) {
    auto* dialog = qobject_cast<NameDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->NameField()->setText(QStringLiteral("第二工具"));
    dialog->OkButton()->click();
  });
  ASSERT_TRUE(ChooseCustomTool(QStringLiteral("创建新工具…")));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(Frame()->ScriptView()->windowTitle(), QStringLiteral("第二工具 的脚本"));
  EXPECT_EQ(View()->CommentEdit()->toPlainText(), QStringLiteral("请在此输入您的注释。"));
  EXPECT_TRUE(tool->tool.hasComment);
  EXPECT_EQ(tool->tool.comment.substr(0, 1), u"注");
  // Chosen again from the menu, the first tool shows its own comment.
  ASSERT_TRUE(ChooseCustomTool(QStringLiteral("中点工具")));
  EXPECT_EQ(Frame()->ScriptView()->windowTitle(), QStringLiteral("中点工具 的脚本"));
  EXPECT_TRUE(View()->CommentEdit()->toPlainText().startsWith(QStringLiteral("注")));

  // Closed without saving, the document takes its tools along: the view
  // is empty, titled as when nothing is shown, and hidden.
  OnModal([](QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(box, nullptr) << window->metaObject()->className();
    ASSERT_NE(box->button(QMessageBox::No), nullptr);
    box->button(QMessageBox::No)->click();
  });
  ASSERT_TRUE(Menu({QStringLiteral("文件"), QStringLiteral("关闭")}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(Frame()->ScriptView()->windowTitle(), QStringLiteral("脚本视图"));
  EXPECT_FALSE(Frame()->ScriptView()->isVisible());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
