// Captions made as a user makes them in the program's window: the text
// tool's click on the view makes a caption typed in place, undone from
// the history; a point and the caption merge through
// the Merge Text To Point action, and the merged text follows the point.
#include <QApplication>
#include <string>
#include <vector>

#include "app/caption_wiring.h"
#include "app/in_place_wiring.h"
#include "commands/command_table.h"
#include "commands/split_merge_commands.h"
#include "constructions/point.h"
#include "engine/caption_record.h"
#include "engine/genus_table.h"
#include "engine/gobj_create.h"
#include "engine/hide.h"
#include "engine/redefine.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_record_services.h"
#include "engine/services/text_startup_services.h"
#include "engine/undo_apply.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "shell_fixture.h"
#include "text/captions.h"
#include "text/install.h"
#include "text/text_template.h"

namespace vel {
namespace shell_testing {
namespace {

class CaptionScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ResetCurrentToolForTesting();
    ShellFixture::SetUp();
    InstallTextLibrary();
    InstallCaptionWiring();
    InstallInPlaceWiring();
    InstallSplitMergeCommands();
    InstallTextFromPointSplit();
  }
  void TearDown() override {
    answer = SaveAnswer::kNo;
    if (manager != nullptr) manager->CloseAllDocuments();
    UninstallTextFromPointSplit();
    UninstallInPlaceWiring();
    UninstallCaptionWiring();
    InstallTextRecordServices(nullptr);
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
    ShellFixture::TearDown();
    ResetCurrentToolForTesting();
  }

  std::vector<GObj*> Texts() const {
    std::vector<GObj*> out;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (obj->classIndex == kClassCaption) out.push_back(obj);
    }
    return out;
  }
  static std::string Plain(const GObj* obj) {
    return WritePlainTextUtf8(AsCaption(obj)->text.root);
  }

  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
};

TEST_F(CaptionScenario, TheTextToolMakesACaptionThatMergesToAPoint) {
  VelAppDoc* document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  ChildFrame* frame = manager->FrameOf(document);
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 900);
  area->setActiveSubWindow(frame);
  QCoreApplication::processEvents();
  view = frame->View();
  ASSERT_NE(view, nullptr);
  sketch = SketchOf(document);
  SetCurrentSketch(sketch, nullptr);

  ASSERT_TRUE(SetCurrentTool(kToolText));
  const QPoint at = view->ToClient(ScreenPoint{200, 150});
  QTest::mouseMove(view->viewport(), at);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::keyClicks(view, QStringLiteral("hello"));
  QTest::keyClick(view, Qt::Key_Escape);
  QCoreApplication::processEvents();
  std::vector<GObj*> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  GObj* caption = texts[0];
  EXPECT_EQ(caption->row, kRowFreeCaption);
  EXPECT_EQ(Plain(caption), "hello");
  EXPECT_EQ(caption->screenRect.left, 200);
  EXPECT_GT(caption->screenRect.right, caption->screenRect.left);

  // The click is one step of the history.
  ASSERT_EQ(StepUndoRedo(true), 0);
  EXPECT_TRUE(Texts().empty());
  ASSERT_EQ(StepUndoRedo(false), 0);
  ASSERT_EQ(Texts().size(), 1u);
  caption = Texts()[0];

  // A point and the caption, merged by the menu's action.
  ObjectSpec spec;
  spec.row = kRowFree;
  spec.classIndex = kClassPoint;
  spec.genus = kGenusPoint;
  GObj* point = CreateConstrainedObject(spec, nullptr, 0, 0, nullptr, true, false, nullptr, false);
  ASSERT_NE(point, nullptr);
  Point::MoveTo(point, 1, nullptr, false, 400, 300);
  point->defined = 1;
  ClearSelection();
  SelectObject(caption);
  SelectObject(point);
  CommandAction merge = GetCommandAction(kActionMergeTextToPoint);
  ASSERT_NE(merge, nullptr);
  merge(0);
  texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  GObj* merged = texts[1];
  EXPECT_EQ(merged->row, kRowTextOnPoint);
  EXPECT_EQ(Plain(merged), "hello");
  Point::MoveTo(point, 1, nullptr, false, 500, 320);
  GObj::Recompute(merged, nullptr, false);
  EXPECT_NEAR((merged->screenRect.left + merged->screenRect.right) / 2, 500, 1);
  EXPECT_NEAR((merged->screenRect.top + merged->screenRect.bottom) / 2, 320, 1);

  // Split/Merge on the merged text alone offers to split it from its point;
  // the user's No changes nothing, Yes shows the caption it was made from
  // again and selects it.
  GObj::SetHidden(caption, 1, false);
  ClearSelection();
  SelectObject(merged);
  CommandState state;
  ASSERT_EQ(GetCommandStateHandler(kSplitMergeCommandState)(0, 0, &state), 1);
  EXPECT_EQ(state.text, kTextSplitFrom);
  ASSERT_EQ(state.action, kActionSplit);
  CommandAction split = GetCommandAction(state.action);
  ASSERT_NE(split, nullptr);
  split(state.argument);
  ASSERT_EQ(shell.boxes.size(), 1u);
  EXPECT_NE(caption->hidden, 0);
  EXPECT_TRUE(IsSelected(merged));
  shell.boxAnswer = true;
  split(state.argument);
  EXPECT_EQ(shell.boxes.size(), 2u);
  EXPECT_EQ(caption->hidden, 0);
  EXPECT_TRUE(IsSelected(caption));
  EXPECT_FALSE(IsSelected(merged));
  // Two points still get the row's own offer.
  ClearSelection();
  SelectObject(point);
  ASSERT_NE(GetCommandStateHandler(kSplitMergeCommandState), nullptr);
  GetCommandStateHandler(kSplitMergeCommandState)(0, 0, &state);
  EXPECT_NE(state.argument, 2);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
