// A triangle and its circumcircle built as a user builds them, in the
// program's main window on the offscreen platform: tools chosen on the
// toolbox bar (a click on a button, the press-and-hold palette for a
// variant), points placed with the mouse on the sketch view; each
// construction undone from the Edit menu and redone by key, one step at a
// time; then saved through the File menu, closed and opened again.
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <array>
#include <cmath>
#include <vector>

#include "app/button_pictures.h"
#include "app/tool_commands.h"
#include "app/toolbars.h"
#include "circle_checks.h"
#include "commands/tool_scripts.h"
#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/straight.h"
#include "interaction/construction_tools.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "shell_fixture.h"
#include "view/cursor_shapes.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kSaveRecord = 19;
constexpr int32_t kUndoRecord = 25;

class ToolboxScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ResetCurrentToolForTesting();
    ShellFixture::SetUp();
    // The tools and the bar's wiring as the program registers them.
    InstallConstructionTools();
    InstallToolScripts();
    InstallToolboxBarRefresh();
    window->Toolbox()->OnToolboxRefresh();
  }
  void TearDown() override {
    answer = SaveAnswer::kNo;
    if (manager != nullptr) manager->CloseAllDocuments();
    UninstallToolboxBarRefresh();
    UninstallToolScripts();
    UninstallConstructionTools();
    ShellFixture::TearDown();
    ResetCurrentToolForTesting();
  }

  // The toolbox button whose command is the tool's, or null.
  ToolboxButton* ButtonShowing(int32_t tool) {
    VelToolBar* bar = window->Toolbox();
    for (int item = 1; item <= bar->ItemButtonCount(); ++item) {
      ToolboxButton* button = bar->ItemButton(item);
      if (button->defaultAction()->data().toUInt() == CommandOfTool(tool)) return button;
    }
    return nullptr;
  }

  void Settle() {
    QCoreApplication::processEvents();
    window->Toolbox()->FlushRefresh();
  }

  // A click on the tool's button; the button then shows pressed.
  void ClickToolButton(int32_t tool) {
    ToolboxButton* button = ButtonShowing(tool);
    ASSERT_NE(button, nullptr) << "no button shows tool " << tool;
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    Settle();
    ASSERT_EQ(CurrentTool(), tool);
    EXPECT_TRUE(button->defaultAction()->isChecked());
  }

  // Holds the group's button until its palette opens and clicks the
  // variant's cell there.
  void ChooseVariant(int32_t groupTool, int32_t variant) {
    ToolboxButton* button = ButtonShowing(groupTool);
    ASSERT_NE(button, nullptr);
    VelToolBar* bar = window->Toolbox();
    bool clicked = false;
    QTimer::singleShot(VelToolBar::kHoldMs + 100, bar, [&] {
      ToolPalette* palette = bar->findChild<ToolPalette*>();
      if (palette == nullptr || !palette->isVisible()) return;
      // The variants follow the tool on the button, in toolbox order.
      int32_t item = 0;
      int32_t entry = 0;
      if (!FindToolButton(variant, &item, &entry) || entry < 1) return;
      const int cellSize = bar->ButtonSize().width();
      for (int x = 0; x < palette->width(); x += cellSize / 4) {
        const QPoint at(x, palette->height() / 2);
        if (palette->CellAt(at) != entry) continue;
        QTest::mouseClick(palette, Qt::LeftButton, Qt::NoModifier, at);
        clicked = true;
        return;
      }
    });
    QTest::mousePress(button, Qt::LeftButton);
    QTest::qWait(VelToolBar::kHoldMs + 300);
    ASSERT_TRUE(clicked) << "the palette did not open";
    Settle();
    ASSERT_EQ(CurrentTool(), variant);
    // The chosen variant stays on the button, pressed.
    EXPECT_EQ(ButtonShowing(variant), button);
    EXPECT_TRUE(button->defaultAction()->isChecked());
    EXPECT_FALSE(button->isDown());
  }

  QPoint Client(PointD2 p) const {
    return view->ToClient(ScreenPoint{static_cast<int16_t>(std::lround(p.x)),
                                      static_cast<int16_t>(std::lround(p.y))});
  }
  // Comes to the spot from elsewhere, then presses and releases there.
  void ClickAt(PointD2 p) {
    const QPoint at = Client(p);
    ASSERT_TRUE(view->viewport()->rect().contains(at)) << at.x() << "," << at.y();
    QTest::mouseMove(view->viewport(), at + QPoint(15, 15));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // Presses at one spot, drags to the other and lets go there.
  void StrokeFromTo(PointD2 from, PointD2 to) {
    const QPoint a = Client(from);
    const QPoint b = Client(to);
    ASSERT_TRUE(view->viewport()->rect().contains(a));
    ASSERT_TRUE(view->viewport()->rect().contains(b));
    QTest::mouseMove(view->viewport(), a + QPoint(15, 15));
    QTest::mouseMove(view->viewport(), a);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(view->viewport(), (a + b) / 2);
    QTest::mouseMove(view->viewport(), b);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, b);
  }

  // The sketch's objects in list order, without a tool's preview.
  std::vector<GObj*> Built() const {
    std::vector<GObj*> out;
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    for (ObjRef ref = sketch->firstObject; ref > 0;) {
      GObj* obj = ObjectAt(ref);
      if (obj == nullptr) break;
      if (!IsUnderConstruction(obj)) out.push_back(obj);
      ref = obj->next;
    }
    SetCurrentSketch(previous, nullptr);
    return out;
  }
  std::vector<GObj*> Built(int32_t classIndex) const {
    std::vector<GObj*> out;
    for (GObj* obj : Built()) {
      if (obj->classIndex == classIndex) out.push_back(obj);
    }
    return out;
  }
  // Object counts after each construction, for the undo walk.
  void Step() { counts.push_back(Built().size()); }

  QAction* MenuItem(int32_t record) {
    const int32_t row = GetCommandRow(record);
    if (row < 0) return nullptr;
    const auto id = static_cast<uint32_t>(MenuIdOfCommandRow(row));
    for (QAction* action : window->menuBar()->findChildren<QAction*>()) {
      if (!action->menu() && !action->isSeparator() && action->data().toUInt() == id) {
        return action;
      }
    }
    return nullptr;
  }

  VelAppDoc* document = nullptr;
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  std::vector<size_t> counts;
};

TEST_F(ToolboxScenario, TheCircumcircleFromTheToolboxUndoesRedoesAndIsSavedAndReopened) {
  document = manager->OnFileNew();
  ASSERT_NE(document, nullptr);
  ChildFrame* frame = manager->FrameOf(document);
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 900);
  area->setActiveSubWindow(frame);
  QCoreApplication::processEvents();
  view = frame->View();
  ASSERT_NE(view, nullptr);
  sketch = SketchOf(document);
  ASSERT_TRUE(window->Toolbox()->isVisible());
  ASSERT_EQ(CurrentTool(), kToolTranslateArrow);

  const PointD2 a{300, 450};
  const PointD2 b{560, 450};
  const PointD2 c{380, 230};

  // The triangle: two strokes, then two clicks from C back to A.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolSegment));
  ASSERT_NO_FATAL_FAILURE(StrokeFromTo(a, b));
  ASSERT_EQ(Built(kClassStraight).size(), 1u);
  Step();
  ASSERT_NO_FATAL_FAILURE(StrokeFromTo(b, c));
  Step();
  ASSERT_NO_FATAL_FAILURE(ClickAt(c));
  ASSERT_NO_FATAL_FAILURE(ClickAt(a));
  Step();
  ASSERT_EQ(Built(kClassStraight).size(), 3u);
  ASSERT_EQ(Built(kClassPoint).size(), 3u);  // the clicks reused A, B and C

  // Compass circles about A through B and about B through A.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolCompass));
  // Over the sketch the pointer shows the construction cursor.
  QTest::mouseMove(view->viewport(), Client(PointD2{700, 600}));
  const QCursor shown = view->viewport()->cursor();
  const QCursor construct = CursorForKind(kCursorConstruct);
  EXPECT_EQ(shown.shape(), construct.shape());
  EXPECT_EQ(shown.pixmap().toImage(), construct.pixmap().toImage());
  EXPECT_EQ(shown.hotSpot(), construct.hotSpot());
  ASSERT_NO_FATAL_FAILURE(ClickAt(a));
  ASSERT_NO_FATAL_FAILURE(ClickAt(b));
  Step();
  ASSERT_NO_FATAL_FAILURE(ClickAt(b));
  ASSERT_NO_FATAL_FAILURE(ClickAt(a));
  Step();
  std::vector<GObj*> circles = Built(kClassCircle);
  ASSERT_EQ(circles.size(), 2u);

  // The line tool from the straightedge group's palette, through the crossings.
  ASSERT_NO_FATAL_FAILURE(ChooseVariant(kToolSegment, kToolLine));
  const std::array<PointD, 2> ab = fakes::CircleCrossings(circles[0], circles[1]);
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{ab[0].x, ab[0].y}));
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{ab[1].x, ab[1].y}));
  Step();

  // The same for B and C.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolCompass));
  ASSERT_NO_FATAL_FAILURE(ClickAt(b));
  ASSERT_NO_FATAL_FAILURE(ClickAt(c));
  Step();
  ASSERT_NO_FATAL_FAILURE(ClickAt(c));
  ASSERT_NO_FATAL_FAILURE(ClickAt(b));
  Step();
  circles = Built(kClassCircle);
  ASSERT_EQ(circles.size(), 4u);
  // The line stays on the group's button: a click chooses it again.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolLine));
  const std::array<PointD, 2> bc = fakes::CircleCrossings(circles[2], circles[3]);
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{bc[0].x, bc[0].y}));
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{bc[1].x, bc[1].y}));
  Step();
  std::vector<GObj*> lines;
  for (GObj* s : Built(kClassStraight)) {
    if (s->row == kRowLine) lines.push_back(s);
  }
  ASSERT_EQ(lines.size(), 2u);
  for (GObj* line : lines) {
    ScopedCurrentSketch scope(sketch);
    EXPECT_NE(ParentAt(line, 0)->row, kRowFree);  // on the crossings, not free points
    EXPECT_NE(ParentAt(line, 1)->row, kRowFree);
  }

  // The point tool on the bisectors' crossing: x 430, y 340 + 40 * 180 / 220.
  const PointD2 o{430, 340 + 40.0 * 180 / 220};
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolPoint));
  ASSERT_NO_FATAL_FAILURE(ClickAt(o));
  Step();
  GObj* centre = Built(kClassPoint).back();
  ASSERT_EQ(centre->row, kRowIntersectStraights);
  EXPECT_NEAR(AsPoint(centre)->x, o.x, 1e-9);
  EXPECT_NEAR(AsPoint(centre)->y, o.y, 1e-9);

  // The compass about O through A.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolCompass));
  ASSERT_NO_FATAL_FAILURE(ClickAt(o));
  ASSERT_NO_FATAL_FAILURE(ClickAt(a));
  Step();
  ASSERT_NO_FATAL_FAILURE(fakes::ExpectCircumcircle(sketch));
  EXPECT_TRUE(document->IsModified());
  EXPECT_TRUE(shell.shown.empty());
  EXPECT_EQ(window->beeps, 0);

  // The compass stays chosen: a menu command first stops its construction,
  // so its preview point goes and the pointer is free.

  // Each construction is one step of the history: Undo from the Edit menu
  // walks the counts back to an empty sketch, Ctrl+R forward again.
  ASSERT_EQ(counts.size(), 11u);
  QAction* undo = MenuItem(kUndoRecord);
  ASSERT_NE(undo, nullptr);
  for (size_t i = counts.size(); i-- > 0;) {
    window->OnInitMenu(false);
    ASSERT_TRUE(undo->isEnabled()) << i;
    undo->trigger();
    EXPECT_EQ(Built().size(), i == 0 ? 0u : counts[i - 1]) << "undo to step " << i;
  }
  window->OnInitMenu(false);
  EXPECT_FALSE(undo->isEnabled());
  for (size_t count : counts) {
    QTest::keyClick(view->viewport(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Built().size(), count);
  }
  ASSERT_NO_FATAL_FAILURE(fakes::ExpectCircumcircle(sketch));

  // Saved from the File menu (an untitled document asks where), closed
  // and opened again.
  const QString saved = work.filePath(QStringLiteral("circumcircle.vel"));
  dialogs.answers.push_back({saved});
  window->OnInitMenu(false);
  QAction* save = MenuItem(kSaveRecord);
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(save->isEnabled());
  save->trigger();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(document->PathName(), saved);
  EXPECT_FALSE(document->IsModified());
  EXPECT_TRUE(reported.empty());
  const size_t built = Built().size();
  ASSERT_TRUE(manager->CloseAllDocuments());
  EXPECT_TRUE(questions.empty());
  view = nullptr;
  sketch = nullptr;

  VelAppDoc* reopened = OpenChecked(saved);
  ASSERT_NE(reopened, nullptr);
  sketch = SketchOf(reopened);
  EXPECT_EQ(Built().size(), built);
  ASSERT_NO_FATAL_FAILURE(fakes::ExpectCircumcircle(sketch));
}

// A maximised document window shows its icon in the menu bar's corner: the
// program's own, never the toolkit's logo. The window fixes that icon when
// it is made, before the area takes it in.
TEST_F(ToolboxScenario, DocumentWindowsShowTheProgramsIcon) {
  const QImage program = ProgramIcon().pixmap(32).toImage();
  ASSERT_FALSE(program.isNull());
  QMdiSubWindow unparented;
  VelAppDoc* opened = manager->OnFileNew();
  ASSERT_NE(opened, nullptr);
  ChildFrame* frame = manager->FrameOf(opened);
  ASSERT_NE(frame, nullptr);
  for (const QWidget* shown :
       {static_cast<const QWidget*>(window.get()), static_cast<const QWidget*>(&unparented),
        static_cast<const QWidget*>(frame)}) {
    const QIcon icon = shown->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(32).toImage(), program);
  }
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
