// Captions made as a user makes them in the program's window: the text
// tool's click on the view makes a caption typed in place, undone from the
// Edit menu; a point and the caption merge through the Edit menu's
// Split/Merge row, the merged text follows the point when it is dragged,
// and the row on the merged text offers to split it again.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <string>
#include <vector>

#include "command_records.h"
#include "commands/command_rows.h"
#include "constructions/point.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/hide.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "text/captions.h"
#include "text/text_template.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kCaptionSplitMergeRecord = 27;

class CaptionScenario : public ProgramFixture {
 protected:
  std::vector<GObj*> Texts() {
    std::vector<GObj*> out;
    for (GObj* o : Objects(ActiveSketch())) {
      if (ClassOf(o) == ObjectClass::Caption) out.push_back(o);
    }
    return out;
  }
  static std::string Plain(const GObj* obj) {
    return WritePlainTextUtf8(AsCaption(obj)->text.root);
  }
  // The Split/Merge row's text as the opened Edit menu shows it.
  QString SplitMergeText() { return MenuRowText(QStringLiteral("编辑"), kCaptionSplitMergeRecord); }
};

TEST_F(CaptionScenario, TheTextToolMakesACaptionThatMergesToAPoint) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(ChooseTool(kToolText));
  Click(ActiveView()->ToClient(ScreenPoint{200, 150}));
  Type(QStringLiteral("hello"));
  Key(Qt::Key_Escape);
  std::vector<GObj*> texts = Texts();
  ASSERT_EQ(texts.size(), 1u);
  GObj* caption = texts[0];
  EXPECT_EQ(caption->row, ToIndex(ConstraintRow::Free));
  EXPECT_EQ(Plain(caption), "hello");
  EXPECT_EQ(caption->screenRect.left, 200);
  EXPECT_GT(caption->screenRect.right, caption->screenRect.left);

  // The click is one step of the history.
  Key(Qt::Key_Z, Qt::ControlModifier);  // Edit ▸ 撤消
  EXPECT_TRUE(Texts().empty());
  Key(Qt::Key_R, Qt::ControlModifier);  // Edit ▸ 重做
  ASSERT_EQ(Texts().size(), 1u);
  caption = Texts()[0];

  // A point by the point tool, and the caption with it, merged by the row.
  ASSERT_TRUE(ChooseTool(kToolPoint));
  Click(ActiveView()->ToClient(ScreenPoint{400, 300}));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  std::vector<GObj*> points;
  for (GObj* o : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free))) {
    if (o->classIndex == ToIndex(ObjectClass::Point)) points.push_back(o);
  }
  ASSERT_EQ(points.size(), 1u);
  GObj* point = points[0];
  Click(QPoint(5, 5));
  Click(MiddleOf(caption));
  Click(ClientOf(point), Qt::ShiftModifier);
  EXPECT_TRUE(SplitMergeText().startsWith(QStringLiteral("合并文本到点")))
      << SplitMergeText().toStdString();
  ASSERT_TRUE(Command(kCaptionSplitMergeRecord));
  texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  GObj* merged = texts[1];
  EXPECT_EQ(merged->row, ToIndex(ConstraintRow::PeggedText));
  EXPECT_EQ(Plain(merged), "hello");

  // The point dragged with the mouse: the merged text goes with it.
  Click(QPoint(5, 5));
  Drag(ClientOf(point), ActiveView()->ToClient(ScreenPoint{500, 320}));
  EXPECT_NEAR(AsPoint(point)->x, 500, 1);
  EXPECT_NEAR((merged->screenRect.left + merged->screenRect.right) / 2, 500, 1);
  EXPECT_NEAR((merged->screenRect.top + merged->screenRect.bottom) / 2, 320, 1);

  // The caption it was made from, hidden from the Display menu.
  if (caption->hidden == kShown) {
    Click(QPoint(5, 5));
    Click(MiddleOf(caption));
    Key(Qt::Key_H, Qt::ControlModifier);  // Display ▸ 隐藏对象
  }
  ASSERT_NE(caption->hidden, kShown);

  // Split/Merge on the merged text alone offers to split it from its point;
  // the user's No changes nothing, Yes shows the caption it was made from
  // again and selects it.
  // Clicked by its first letter: its middle is the point's.
  Click(QPoint(5, 5));
  Click(ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>(merged->screenRect.left + 3),
                  static_cast<int16_t>((merged->screenRect.top + merged->screenRect.bottom) / 2)}));
  ASSERT_TRUE(IsSelected(merged));
  const QString offer = SplitMergeText();
  EXPECT_FALSE(offer.startsWith(QStringLiteral("合并"))) << offer.toStdString();
  auto answer = [](QMessageBox::StandardButton which) {
    return [which](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      ASSERT_NE(box, nullptr) << w->metaObject()->className();
      ASSERT_NE(box->button(which), nullptr);
      box->button(which)->click();
    };
  };
  OnModal(answer(QMessageBox::No));
  ASSERT_TRUE(Command(kCaptionSplitMergeRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_NE(caption->hidden, kShown);
  EXPECT_TRUE(IsSelected(merged));
  OnModal(answer(QMessageBox::Yes));
  ASSERT_TRUE(Command(kCaptionSplitMergeRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(caption->hidden, kShown);
  EXPECT_TRUE(IsSelected(caption));
  EXPECT_FALSE(IsSelected(merged));
  // The point alone gets the row's own offer, not the split.
  Click(QPoint(5, 5));
  Click(ClientOf(point));
  EXPECT_NE(SplitMergeText(), offer);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A caption pressed and dragged with the arrow tool goes where it is
// dragged, whether or not it was selected before the press, and keeps its
// place through a save and reopen.
TEST_F(CaptionScenario, ACaptionDraggedWithTheArrowToolMovesAndKeepsItsPlace) {
  ASSERT_NE(Open(QStringLiteral(VELORA_FEATURES_DIR "/caption/caption.vel")), nullptr);
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  std::vector<GObj*> texts = Texts();
  ASSERT_FALSE(texts.empty());
  GObj* caption = texts[0];
  const ShortRect before = caption->screenRect;
  const QPoint from = MiddleOf(caption);
  Drag(from, from + QPoint(60, 90));
  EXPECT_EQ(caption->screenRect.left, before.left + 60);
  EXPECT_EQ(caption->screenRect.top, before.top + 90);
  // Once more, now that it is selected.
  Drag(from + QPoint(60, 90), from + QPoint(100, 40));
  EXPECT_EQ(caption->screenRect.left, before.left + 100);
  EXPECT_EQ(caption->screenRect.top, before.top + 40);
  // Undo puts it back; a save and reopen keep where it was dragged.
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(caption->screenRect.left, before.left + 60);
  Key(Qt::Key_R, Qt::ControlModifier);
  const QString copy = work.filePath(QStringLiteral("dragged.vel"));
  ASSERT_FALSE(SaveAs(copy).isEmpty());
  ASSERT_TRUE(Command(app_testing::kCloseRecord));
  ASSERT_NE(Open(copy), nullptr);
  texts = Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0]->screenRect.left, before.left + 100);
  EXPECT_EQ(texts[0]->screenRect.top, before.top + 40);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
