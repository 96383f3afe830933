// Action buttons as a user meets them in the program's window: a
// Hide/Show button made from the Edit menu's row toggles its point when
// clicked with the arrow tool; a series runs its buttons one after another
// on the frame tick.
#include <QApplication>
#include <vector>

#include "app/button_wiring.h"
#include "app/keyboard_wiring.h"
#include "commands/command_table.h"
#include "constructions/point.h"
#include "engine/genus_table.h"
#include "engine/gobj_create.h"
#include "engine/hide.h"
#include "engine/selection.h"
#include "interaction/action_button.h"
#include "interaction/current_tool.h"
#include "shell_fixture.h"
#include "text/labels.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kActionButtons = 25;

class ButtonScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ResetCurrentToolForTesting();
    ShellFixture::SetUp();
    InstallButtonWiring();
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
  }
  void TearDown() override {
    answer = SaveAnswer::kNo;
    if (manager != nullptr) manager->CloseAllDocuments();
    UninstallButtonWiring();
    ShellFixture::TearDown();
    ResetCurrentToolForTesting();
  }

  GObj* NewPoint(double x, double y) {
    ObjectSpec spec;
    spec.row = kRowFree;
    spec.classIndex = kClassPoint;
    spec.genus = kGenusPoint;
    GObj* point =
        CreateConstrainedObject(spec, nullptr, 0, 0, nullptr, true, false, nullptr, false);
    EXPECT_NE(point, nullptr);
    Point::MoveTo(point, 1, nullptr, false, x, y);
    point->defined = 1;
    return point;
  }
  // The Edit menu's Action Buttons row of the kind over the objects.
  ActionButton* MakeFromMenu(int32_t kind, std::vector<GObj*> objects) {
    ClearSelection();
    for (GObj* obj : objects) SelectObject(obj);
    CommandAction make = GetCommandAction(kActionButtons);
    EXPECT_NE(make, nullptr);
    if (make == nullptr) return nullptr;
    make(kind);
    FrameTick();  // painted, as the window is before the user's next command
    ActionButton* last = nullptr;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (ActionButton* b = AsButton(obj)) last = b;
    }
    ClearSelection();
    return last;
  }
  void Click(ActionButton* b) {
    FrameTick();  // painted: the face has its caption's size
    const int x = b->screenRect.left + (b->faceLeft + b->faceRight) / 2;
    const int y = b->screenRect.top + (b->faceTop + b->faceBottom) / 2;
    const QPoint at = view->ToClient(ScreenPoint{static_cast<int16_t>(x), static_cast<int16_t>(y)});
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
  }

  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
};

TEST_F(ButtonScenario, AHideShowButtonToggles) {
  GObj* point = NewPoint(300, 200);
  ActionButton* b = MakeFromMenu(kButtonHide, {point});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, kButtonHide);
  EXPECT_EQ(ParentAt(b, 0), point);
  EXPECT_GT(b->label.textLength, 0);

  Click(b);
  EXPECT_NE(point->hidden, kShown);
  EXPECT_EQ(b->type, kButtonShow);
  Click(b);
  EXPECT_EQ(point->hidden, kShown);
  EXPECT_EQ(b->type, kButtonHide);
}

// A caption typed as "&Go" makes G the button's shortcut: typing g on the
// sketch presses it, and Enter presses the one selected button.
TEST_F(ButtonScenario, TheShortcutOfItsCaptionAndEnterPressTheButton) {
  InstallKeyboardWiring();
  GObj* point = NewPoint(300, 200);
  ActionButton* b = MakeFromMenu(kButtonHide, {point});
  ASSERT_NE(b, nullptr);
  SetLabelByUser(b, u"&Go", true);
  // Building the caption finds the shortcut (offscreen views lay out no
  // captions on their own).
  EnsureLabelNode(b);
  EXPECT_EQ(b->shortcut, u'G');
  view->setFocus();
  QTest::keyClick(view, Qt::Key_G);
  EXPECT_NE(point->hidden, kShown);
  SelectObject(b);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(point->hidden, kShown);
  // "&&" is a literal ampersand: no shortcut, and the key does nothing.
  SetLabelByUser(b, u"&&Go", true);
  EnsureLabelNode(b);
  EXPECT_EQ(b->shortcut, 0);
  QTest::keyClick(view, Qt::Key_G);
  EXPECT_EQ(point->hidden, kShown);
  UninstallKeyboardWiring();
}

TEST_F(ButtonScenario, ASeriesRunsItsButtonsInOrder) {
  GObj* first = NewPoint(300, 200);
  GObj* second = NewPoint(400, 200);
  ActionButton* hideFirst = MakeFromMenu(kButtonHide, {first});
  ActionButton* hideSecond = MakeFromMenu(kButtonHide, {second});
  ASSERT_TRUE(hideFirst != nullptr && hideSecond != nullptr);
  ActionButton* series = MakeFromMenu(kButtonSeries, {hideFirst, hideSecond});
  ASSERT_NE(series, nullptr);
  series->flags = kSeriesSequential;
  series->word2 = 10;  // one second between the actions

  // The offscreen shell lays out no captions, so the three faces sit a few
  // pixels apart; the series is clicked as the press handler clicks it (the
  // press itself is the toggle scenario's).
  ClickActionButton(series);
  QCoreApplication::processEvents();
  const int64_t clicked = g_now;
  EXPECT_NE(first->hidden, kShown);
  EXPECT_EQ(second->hidden, kShown);
  EXPECT_TRUE(IsButtonRunning(series));
  for (int i = 0; i < 30 && second->hidden == kShown; ++i) FrameTick();
  EXPECT_NE(second->hidden, kShown);
  EXPECT_GE(g_now - clicked, 1000);
  FrameTick();
  EXPECT_FALSE(IsButtonRunning(series));
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
