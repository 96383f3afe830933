// A triangle and its circumcircle built as a user builds them, in the
// program as main wires it: tools chosen on the toolbox bar (a click on a
// button, the press-and-hold palette for a variant), points placed with the
// mouse on the sketch view; each construction undone from the Edit menu
// and redone by key, one step at a time; then saved through the File menu,
// closed and opened again.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <array>
#include <cmath>
#include <vector>

#include "app/documents/child_frame.h"
#include "app/documents/document_class.h"
#include "app/documents/document_manager.h"
#include "app/frame/button_pictures.h"
#include "app/frame/main_frame.h"
#include "app/frame/toolbars.h"
#include "app/shell/tool_commands.h"
#include "circle_checks.h"
#include "commands/command_rows.h"
#include "constructions/circle.h"
#include "constructions/class_access.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/sketch.h"
#include "interaction/construction_tools.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "support/test_workspace.h"
#include "view/cursor_shapes.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kToolboxSaveRecord = 19;
constexpr int32_t kToolboxUndoRecord = 25;
constexpr int32_t kToolboxCloseRecord = 101;

struct ToolboxPoint {
  double x;
  double y;
};

class ToolboxScenario : public ProgramFixture {
 protected:
  // The toolbox button whose command is the tool's, or null.
  ToolboxButton* ButtonShowing(int32_t tool) {
    VelToolBar* bar = Frame()->Toolbox();
    for (int item = 1; item <= bar->ItemButtonCount(); ++item) {
      ToolboxButton* button = bar->ItemButton(item);
      if (button->defaultAction()->data().toUInt() == CommandOfTool(tool)) return button;
    }
    return nullptr;
  }

  // A click on the tool's button; the button then shows pressed.
  void ClickToolButton(int32_t tool) {
    ASSERT_TRUE(ChooseTool(tool)) << "no button shows tool " << tool;
    Frame()->Toolbox()->FlushRefresh();
    EXPECT_TRUE(ButtonShowing(tool)->defaultAction()->isChecked());
  }

  // Holds the group's button until its palette opens and clicks the
  // variant's cell there.
  void ChooseVariant(int32_t groupTool, int32_t variant) {
    ToolboxButton* button = ButtonShowing(groupTool);
    ASSERT_NE(button, nullptr);
    VelToolBar* bar = Frame()->Toolbox();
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
    Settle(VelToolBar::kHoldMs + 300);
    ASSERT_TRUE(clicked) << "the palette did not open";
    bar->FlushRefresh();
    ASSERT_EQ(CurrentTool(TestMachine()), variant);
    // The chosen variant stays on the button, pressed.
    EXPECT_EQ(ButtonShowing(variant), button);
    EXPECT_TRUE(button->defaultAction()->isChecked());
    EXPECT_FALSE(button->isDown());
  }

  QPoint Client(ToolboxPoint p) const { return ClientOf(std::round(p.x), std::round(p.y)); }
  // Comes to the spot from elsewhere, then presses and releases there.
  void ClickAt(ToolboxPoint p) {
    const QPoint at = Client(p);
    ASSERT_TRUE(ActiveView()->viewport()->rect().contains(at)) << at.x() << "," << at.y();
    Hover(at);
    Click(at);
  }
  // Presses at one spot, drags to the other and lets go there.
  void StrokeFromTo(ToolboxPoint from, ToolboxPoint to) {
    const QPoint a = Client(from);
    const QPoint b = Client(to);
    ASSERT_TRUE(ActiveView()->viewport()->rect().contains(a));
    ASSERT_TRUE(ActiveView()->viewport()->rect().contains(b));
    Hover(a);
    Drag(a, b);
  }

  // The sketch's objects in list order, without a tool's preview.
  std::vector<GObj*> Built() const {
    std::vector<GObj*> out;
    Sketch* sketch = ActiveSketch();
    if (sketch == nullptr) return out;
    // Whether an object is the tool's preview is asked of the sketch it is in.
    for (GObj* obj : Objects(sketch)) {
      if (!IsUnderConstruction(*sketch, obj)) out.push_back(obj);
    }
    return out;
  }
  std::vector<GObj*> Built(ObjectClass objectClass) const {
    std::vector<GObj*> out;
    for (GObj* obj : Built()) {
      if (ClassOf(obj) == objectClass) out.push_back(obj);
    }
    return out;
  }
  // The Edit menu opened and its item of the command record.
  QAction* EditItem(int32_t record) {
    QAction* top = FindMenuAction({"编辑"});
    if (top == nullptr || top->menu() == nullptr) return nullptr;
    const auto id = static_cast<uint32_t>(MenuIdOfCommandRow(GetCommandRow(record)));
    for (QAction* action : top->menu()->actions()) {
      if (action->data().toUInt() == id) return action;
    }
    return nullptr;
  }
  // Object counts after each construction, for the undo walk.
  void Step() { counts.push_back(Built().size()); }

  std::vector<size_t> counts;
};

TEST_F(ToolboxScenario, TheCircumcircleFromTheToolboxUndoesRedoesAndIsSavedAndReopened) {
  VelAppDoc* document = NewSketch();
  ASSERT_NE(document, nullptr);
  SketchView* view = ActiveView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Frame()->Toolbox()->isVisible());
  ASSERT_EQ(CurrentTool(TestMachine()), kToolTranslateArrow);

  const ToolboxPoint a{300, 450};
  const ToolboxPoint b{560, 450};
  const ToolboxPoint c{380, 230};
  // The triangle: two strokes, then two clicks from C back to A.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolSegment));
  ASSERT_NO_FATAL_FAILURE(StrokeFromTo(a, b));
  ASSERT_EQ(Built(ObjectClass::Straight).size(), 1u);
  Step();
  ASSERT_NO_FATAL_FAILURE(StrokeFromTo(b, c));
  Step();
  ASSERT_NO_FATAL_FAILURE(ClickAt(c));
  ASSERT_NO_FATAL_FAILURE(ClickAt(a));
  Step();
  ASSERT_EQ(Built(ObjectClass::Straight).size(), 3u);
  ASSERT_EQ(Built(ObjectClass::Point).size(), 3u);  // the clicks reused A, B and C

  // Compass circles about A through B and about B through A.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolCompass));
  // Over the sketch the pointer shows the construction cursor.
  Hover(Client(ToolboxPoint{700, 600}));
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
  std::vector<GObj*> circles = Built(ObjectClass::Circle);
  ASSERT_EQ(circles.size(), 2u);

  // The line tool from the straightedge group's palette, through the crossings.
  ASSERT_NO_FATAL_FAILURE(ChooseVariant(kToolSegment, kToolLine));
  const std::array<PointD, 2> ab = fakes::CircleCrossings(circles[0], circles[1]);
  ASSERT_NO_FATAL_FAILURE(ClickAt(ToolboxPoint{ab[0].x, ab[0].y}));
  ASSERT_NO_FATAL_FAILURE(ClickAt(ToolboxPoint{ab[1].x, ab[1].y}));
  Step();

  // The same for B and C.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolCompass));
  ASSERT_NO_FATAL_FAILURE(ClickAt(b));
  ASSERT_NO_FATAL_FAILURE(ClickAt(c));
  Step();
  ASSERT_NO_FATAL_FAILURE(ClickAt(c));
  ASSERT_NO_FATAL_FAILURE(ClickAt(b));
  Step();
  circles = Built(ObjectClass::Circle);
  ASSERT_EQ(circles.size(), 4u);
  // The line stays on the group's button: a click chooses it again.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolLine));
  const std::array<PointD, 2> bc = fakes::CircleCrossings(circles[2], circles[3]);
  ASSERT_NO_FATAL_FAILURE(ClickAt(ToolboxPoint{bc[0].x, bc[0].y}));
  ASSERT_NO_FATAL_FAILURE(ClickAt(ToolboxPoint{bc[1].x, bc[1].y}));
  Step();
  std::vector<GObj*> lines;
  for (GObj* s : Built(ObjectClass::Straight)) {
    if (RowOf(*s) == ConstraintRow::Line) lines.push_back(s);
  }
  ASSERT_EQ(lines.size(), 2u);
  for (GObj* line : lines) {
    const Sketch& sketch = *ActiveSketch();
    EXPECT_NE(ParentAt(sketch, line, 0)->row,
              ToIndex(ConstraintRow::Free));  // on the crossings, not free points
    EXPECT_NE(ParentAt(sketch, line, 1)->row, ToIndex(ConstraintRow::Free));
  }

  // The point tool on the bisectors' crossing: x 430, y 340 + 40 * 180 / 220.
  const ToolboxPoint o{430, 340 + 40.0 * 180 / 220};
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolPoint));
  ASSERT_NO_FATAL_FAILURE(ClickAt(o));
  Step();
  GObj* centre = Built(ObjectClass::Point).back();
  ASSERT_EQ(centre->row, ToIndex(ConstraintRow::IntersectStraights));
  EXPECT_NEAR(AsPoint(centre)->x, o.x, 1e-9);
  EXPECT_NEAR(AsPoint(centre)->y, o.y, 1e-9);

  // The compass about O through A.
  ASSERT_NO_FATAL_FAILURE(ClickToolButton(kToolCompass));
  ASSERT_NO_FATAL_FAILURE(ClickAt(o));
  ASSERT_NO_FATAL_FAILURE(ClickAt(a));
  Step();
  ASSERT_NO_FATAL_FAILURE(fakes::ExpectCircumcircle(ActiveSketch()));
  EXPECT_TRUE(document->IsModified());
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
  EXPECT_EQ(Beeps(), 0);

  // Each construction is one step of the history: Undo from the Edit menu
  // walks the counts back to an empty sketch, Ctrl+R forward again.
  ASSERT_EQ(counts.size(), 11u);
  for (size_t i = counts.size(); i-- > 0;) {
    QAction* undo = EditItem(kToolboxUndoRecord);
    ASSERT_NE(undo, nullptr);
    ASSERT_TRUE(undo->isEnabled()) << i;
    undo->trigger();
    Settle();
    EXPECT_EQ(Built().size(), i == 0 ? 0u : counts[i - 1]) << "undo to step " << i;
  }
  ASSERT_NE(EditItem(kToolboxUndoRecord), nullptr);
  EXPECT_FALSE(EditItem(kToolboxUndoRecord)->isEnabled());
  for (size_t count : counts) {
    Key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Built().size(), count);
  }
  ASSERT_NO_FATAL_FAILURE(fakes::ExpectCircumcircle(ActiveSketch()));

  // Saved from the File menu (an untitled document asks where), closed
  // and opened again.
  const QString saved = work.filePath(QStringLiteral("circumcircle.vel"));
  OnModal([saved](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->selectFile(saved);
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  ASSERT_TRUE(Command(kToolboxSaveRecord));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(document->PathName(), saved);
  EXPECT_FALSE(document->IsModified());
  const size_t built = Built().size();
  ASSERT_TRUE(Command(kToolboxCloseRecord));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Documents()->Documents().size(), 0u);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();

  ASSERT_NE(Open(saved), nullptr);
  EXPECT_EQ(Built().size(), built);
  ASSERT_NO_FATAL_FAILURE(fakes::ExpectCircumcircle(ActiveSketch()));
}

// A maximised document window shows its icon in the menu bar's corner: the
// program's own, never the toolkit's logo. The window fixes that icon when
// it is made, before the area takes it in.
TEST_F(ToolboxScenario, DocumentWindowsShowTheProgramsIcon) {
  const QImage program = ProgramIcon().pixmap(32).toImage();
  ASSERT_FALSE(program.isNull());
  QMdiSubWindow unparented;
  VelAppDoc* opened = NewSketch();
  ASSERT_NE(opened, nullptr);
  ChildFrame* frame = Documents()->FrameOf(opened);
  ASSERT_NE(frame, nullptr);
  for (const QWidget* shown :
       {static_cast<const QWidget*>(Frame()), static_cast<const QWidget*>(&unparented),
        static_cast<const QWidget*>(frame)}) {
    const QIcon icon = shown->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(32).toImage(), program);
  }
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
