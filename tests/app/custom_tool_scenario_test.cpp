// Custom tools as a user reaches them, in the program's main window on the
// offscreen platform: a "perpendicular bisector" tool made from a
// construction through the custom tools' menu (named in the new-tool
// dialog), applied to two new points from the menu with Alt held and undone,
// applied click by click with the custom tool on the toolbox, then saved
// with the document, reopened and applied again.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <vector>

#include "app/custom_tools_menu.h"
#include "app/document_class.h"
#include "app/open_documents_wiring.h"
#include "app/open_documents.h"
#include "app/tool_commands.h"
#include "app/toolbars.h"
#include "commands/construct_commands.h"
#include "commands/tool_scripts.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "dialogs/tool_name_dialog.h"
#include "document/tool_list_hooks.h"
#include "engine/gobj_create.h"
#include "engine/selection.h"
#include "engine/tool_list.h"
#include "engine/undo_apply.h"
#include "interaction/construction_tools.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "shell_fixture.h"

namespace vel {
namespace shell_testing {
namespace {

constexpr int32_t kPerpendicularRecord = 5;

class CustomToolScenario : public ShellFixture {
 protected:
  void SetUp() override {
    ResetCurrentToolForTesting();
    ShellFixture::SetUp();
    // The pieces as the program registers them.
    InstallConstructCommands();
    InstallConstructionTools();
    InstallToolScripts();
    InstallToolboxBarRefresh();
    InstallCustomToolsShell();
    InstallToolListHooks();
    InstallOpenDocumentsHooks();
    window->Toolbox()->OnToolboxRefresh();
  }
  void TearDown() override {
    SetToolMenuPicker(nullptr);
    answer = SaveAnswer::kNo;
    if (manager != nullptr) manager->CloseAllDocuments();
    SetOpenDocumentsHooks({});
    UninstallToolListHooks();
    UninstallCustomToolsShell();
    UninstallToolboxBarRefresh();
    UninstallToolScripts();
    UninstallConstructionTools();
    ShellFixture::TearDown();
    ResetCurrentToolForTesting();
  }

  // Opens the custom tools' menu and chooses the item with the text; false
  // when the menu has no such enabled item.
  bool ChooseFromMenu(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    bool found = false;
    SetToolMenuPicker([&](QMenu* menu) -> QAction* {
      for (QAction* action : menu->findChildren<QAction*>()) {
        if (action->text() == text && action->isEnabled() && action->data().toUInt() != 0) {
          found = true;
          return action;
        }
      }
      return nullptr;
    });
    ShowCustomToolsMenu(window.get(), QPoint(10, 10), modifiers);
    SetToolMenuPicker(nullptr);
    QCoreApplication::processEvents();
    return found;
  }

  // Answers the next new-tool dialog with the name.
  void NameNextTool(const QString& name) {
    QTimer::singleShot(0, window.get(), [name] {
      auto* dialog = qobject_cast<NameDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->NameField()->setText(name);
      dialog->OkButton()->click();
    });
  }

  static void Select(const std::vector<GObj*>& objects) {
    ClearSelection();
    for (GObj* obj : objects) SelectObject(obj);
  }

  GObj* NewPoint(double x, double y) {
    GObj* point = CreateObjectWithDefaults(kRowFree, 0, 0, nullptr, 0, true, false, nullptr);
    EXPECT_NE(point, nullptr);
    if (point == nullptr) return nullptr;
    Point::MoveTo(point, 1, nullptr, false, static_cast<int16_t>(x), static_cast<int16_t>(y));
    GObj::Recompute(point, nullptr, true);
    return point;
  }

  // The perpendicular lines of the sketch, oldest first.
  std::vector<GObj*> Perpendiculars() const {
    std::vector<GObj*> out;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (obj->row == kRowPerpendicular && GObj::IsLinked(obj)) out.push_back(obj);
    }
    return out;
  }

  // Every point of the line is as far from a as from b.
  static void ExpectBisects(const GObj* line, const GObj* a, const GObj* b) {
    const LineGeometry& g = AsStraight(line)->line;
    for (const PointD2 on : {PointD2{g.x0, g.y0}, PointD2{g.x1, g.y1}}) {
      const double da = std::hypot(on.x - AsPoint(a)->x, on.y - AsPoint(a)->y);
      const double db = std::hypot(on.x - AsPoint(b)->x, on.y - AsPoint(b)->y);
      EXPECT_NEAR(da, db, 1e-6);
    }
  }

  QPoint Client(PointD2 p) const {
    return view->ToClient(ScreenPoint{static_cast<int16_t>(std::lround(p.x)),
                                      static_cast<int16_t>(std::lround(p.y))});
  }
  void ClickAt(PointD2 p) {
    const QPoint at = Client(p);
    ASSERT_TRUE(view->viewport()->rect().contains(at)) << at.x() << "," << at.y();
    QTest::mouseMove(view->viewport(), at + QPoint(15, 15));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  // The sample's first side with its endpoints and midpoint, and the
  // perpendicular through the midpoint: the construction to make a tool of.
  void BuildBisector() {
    const TriangleObjects triangle = Objects(sketch);
    ASSERT_EQ(triangle.midpoints.size(), 3u);
    midpoint = triangle.midpoints[0];
    side = ParentAt(midpoint, 0);
    ASSERT_NE(side, nullptr);
    a = ParentAt(side, 0);
    b = ParentAt(side, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Select({midpoint, side});
    FlushCommandRefresh();
    ASSERT_TRUE(window->RunCommandRecord(kPerpendicularRecord));
    bisector = ObjectAt(sketch->selectionHead);
    ASSERT_NE(bisector, nullptr);
    ASSERT_EQ(bisector->row, kRowPerpendicular);
  }

  VelAppDoc* document = nullptr;
  SketchView* view = nullptr;
  Sketch* sketch = nullptr;
  Sketch* previous = nullptr;
  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* side = nullptr;
  GObj* midpoint = nullptr;
  GObj* bisector = nullptr;
};

TEST_F(CustomToolScenario, PerpendicularBisectorToolIsMadeAppliedUndoneSavedAndReopened) {
  document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  sketch = SketchOf(document);
  view = manager->FrameOf(document)->View();
  SetCurrentSketch(sketch, &previous);
  ASSERT_NO_FATAL_FAILURE(BuildBisector());

  // Without a selection the menu offers no new tool.
  ClearSelection();
  EXPECT_FALSE(ChooseFromMenu(QStringLiteral("创建新工具…")));

  // The two endpoints and the bisector make the tool, named in the dialog.
  Select({a, b, bisector});
  NameNextTool(QStringLiteral("中垂线"));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
  ToolList* tools = document->Engine()->tools;
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  Sketch* tool = tools->ToolAt(0);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->name, u"中垂线");
  EXPECT_EQ(tool->tool.GivenCount(), 2);
  EXPECT_TRUE(document->IsModified());

  // Two new points, selected, and the tool from the menu with Alt held:
  // applied at once, its perpendicular bisects them.
  GObj* p = NewPoint(150, 500);
  GObj* q = NewPoint(400, 560);
  const size_t before = Perpendiculars().size();
  Select({p, q});
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::AltModifier));
  std::vector<GObj*> lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), p, q);
  // One step of the history takes the whole application back.
  GObj* applied = lines.back();
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(applied));
  EXPECT_EQ(Perpendiculars().size(), before);
  EXPECT_TRUE(GObj::IsLinked(p));

  // Chosen from the menu without Alt, the tool goes onto the toolbox and
  // is applied click by click: two clicks on the two points.
  ClearSelection();
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线")));
  ASSERT_EQ(CurrentTool(), kToolAppliedCustom);
  EXPECT_EQ(CurrentCustomToolSketch(), tool);
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{AsPoint(p)->x, AsPoint(p)->y}));
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{AsPoint(q)->x, AsPoint(q)->y}));
  lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), p, q);
  EXPECT_EQ(ParentAt(ParentAt(lines.back(), 1), 0), p);
  vel::SelectDefaultTool();
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_EQ(Perpendiculars().size(), before);

  // Saved with its tool, closed and opened again: the tool is there and
  // applies to the sample's other side.
  SetCurrentSketch(previous, nullptr);
  const QString saved = work.filePath(QStringLiteral("bisector.vel"));
  ASSERT_TRUE(document->DoSave(saved, true));
  EXPECT_TRUE(reported.empty());
  ASSERT_TRUE(manager->CloseAllDocuments());
  document = OpenChecked(saved);
  ASSERT_NE(document, nullptr);
  sketch = SketchOf(document);
  SetCurrentSketch(sketch, &previous);
  tools = document->Engine()->tools;
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  EXPECT_EQ(tools->ToolAt(0)->name, u"中垂线");
  const TriangleObjects triangle = Objects(sketch);
  // The triangle's three vertices and the two points made above.
  ASSERT_EQ(triangle.vertices.size(), 5u);
  const size_t reopened = Perpendiculars().size();
  Select({triangle.vertices[1], triangle.vertices[2]});
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::AltModifier));
  lines = Perpendiculars();
  ASSERT_EQ(lines.size(), reopened + 1);
  ExpectBisects(lines.back(), triangle.vertices[1], triangle.vertices[2]);
  SetCurrentSketch(previous, nullptr);
}

// Without a current custom tool, a press on the custom-tool button opens
// the custom tools' menu at once.
TEST_F(CustomToolScenario, TheCustomToolButtonOpensTheMenu) {
  document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  VelToolBar* bar = window->Toolbox();
  ToolboxButton* button = nullptr;
  for (int item = 1; item <= bar->ItemButtonCount(); ++item) {
    ToolboxButton* at = bar->ItemButton(item);
    if (at->defaultAction()->data().toUInt() == CommandOfTool(kToolCustomButton)) button = at;
  }
  ASSERT_NE(button, nullptr);
  QStringList texts;
  SetToolMenuPicker([&](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions()) texts << action->text();
    return nullptr;
  });
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_TRUE(texts.contains(QStringLiteral("创建新工具…"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("显示脚本视图")));
  EXPECT_FALSE(button->isDown());
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
