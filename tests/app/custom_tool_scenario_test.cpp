// Custom tools as a user reaches them, in the program's main window on the
// offscreen platform: a "perpendicular bisector" tool made from a
// construction through the custom tools' menu (named in the new-tool
// dialog), applied to two new points from the menu with Alt held and undone,
// applied click by click with the custom tool on the toolbox, then saved
// with the document, reopened and applied again; the same tool shown in the
// script view and stepped through with "下一步骤" and "所有步骤"; and the
// tool folder's documents in the menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <cmath>
#include <vector>

#include "app/custom_tools_menu.h"
#include "app/document_class.h"
#include "app/document_options.h"
#include "app/open_documents.h"
#include "app/open_documents_wiring.h"
#include "app/script_view_toggle.h"
#include "app/script_view_wiring.h"
#include "app/tool_commands.h"
#include "app/tool_folder_wiring.h"
#include "app/toolbars.h"
#include "commands/construct_commands.h"
#include "commands/script_state.h"
#include "commands/script_tool_view.h"
#include "commands/tool_folder.h"
#include "commands/tool_scripts.h"
#include "commands/tool_stepping.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "dialogs/script_view.h"
#include "dialogs/tool_name_dialog.h"
#include "document/preferences.h"
#include "document/tool_list_hooks.h"
#include "engine/constraint_table.h"
#include "engine/gobj_create.h"
#include "engine/selection.h"
#include "engine/sketch_heap.h"
#include "engine/timers.h"
#include "engine/tool_list.h"
#include "engine/undo_apply.h"
#include "interaction/construction_tools.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "shell_fixture.h"
#include "text/install.h"
#include "text/text_template.h"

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
    if (scriptViewAttached) {
      EndToolStepping(false, false, false);
      TheScriptState().ShowToolInScriptView(nullptr);
      DetachScriptView();
      UninstallToolStepping();
      UninstallScriptToolView();
    }
    if (folderShell) UninstallToolFolderShell();
    SetToolFolderPicker(nullptr);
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

  // The script view in the frame's dock with its step sentences and
  // stepping, as the program wires them.
  void AttachScript() {
    InstallTextLibrary();
    InstallScriptToolView();
    InstallToolStepping();
    AttachScriptView(window->ScriptView());
    scriptViewAttached = true;
  }
  static QString RowText(ScriptView* script, int32_t row) {
    TextNode* text = script->CachedRowText(row);
    return text != nullptr ? QString::fromStdString(WritePlainTextUtf8(text)) : QString();
  }
  // The states of the rows from `first` on: "." plain, "d" done, "n" next.
  static std::string States(ScriptView* script, int32_t first) {
    std::string out;
    for (int32_t row = first; row <= script->RowCount(); ++row) {
      switch (script->Source()->Row(row).state) {
        case ScriptViewRowState::kDone:
          out += 'd';
          break;
        case ScriptViewRowState::kNext:
          out += 'n';
          break;
        default:
          out += '.';
      }
    }
    return out;
  }
  // The bisector tool made through the menu and its name dialog.
  Sketch* MakeBisectorTool() {
    document = OpenChecked(SamplePath());
    if (document == nullptr) return nullptr;
    sketch = SketchOf(document);
    view = manager->FrameOf(document)->View();
    SetCurrentSketch(sketch, &previous);
    BuildBisector();
    Select({a, b, bisector});
    NameNextTool(QStringLiteral("中垂线"));
    EXPECT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
    ToolList* tools = document->Engine()->tools;
    return tools != nullptr && tools->Count() == 1 ? tools->ToolAt(0) : nullptr;
  }

  // The idle passes that run the tool folder's scan to its end.
  static void RunScan() {
    for (int pass = 0; pass < 1000 && ToolFolderScanPending(); ++pass) RunDueTimers();
    EXPECT_FALSE(ToolFolderScanPending());
  }

  bool scriptViewAttached = false;
  bool folderShell = false;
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

// A tool whose given is a segment, applied click by click: two clicks on
// empty places build the segment from two new points, and the tool's step
// (the midpoint) is built on it; one undo takes all of it back.
TEST_F(CustomToolScenario, ASegmentGivenIsBuiltByClickingTwoPoints) {
  document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  sketch = SketchOf(document);
  view = manager->FrameOf(document)->View();
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  midpoint = triangle.midpoints[0];
  side = ParentAt(midpoint, 0);
  Select({side, midpoint});
  NameNextTool(QStringLiteral("中点"));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
  ToolList* tools = document->Engine()->tools;
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  ASSERT_EQ(tools->ToolAt(0)->tool.GivenCount(), 1);

  auto midpoints = [this] {
    std::vector<GObj*> out;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (obj->row == kRowMidpoint && GObj::IsLinked(obj)) out.push_back(obj);
    }
    return out;
  };
  const size_t before = midpoints().size();
  ClearSelection();
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中点")));
  ASSERT_EQ(CurrentTool(), kToolAppliedCustom);
  // Two places away from the triangle.
  const PointD2 p{60, 60};
  const PointD2 q{160, 40};
  ASSERT_NO_FATAL_FAILURE(ClickAt(p));
  EXPECT_EQ(midpoints().size(), before);
  ASSERT_NO_FATAL_FAILURE(ClickAt(q));
  const std::vector<GObj*> after = midpoints();
  ASSERT_EQ(after.size(), before + 1);
  GObj* made = after.back();
  GObj* segment = ParentAt(made, 0);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->row, kRowSegment);
  GObj* end0 = ParentAt(segment, 0);
  GObj* end1 = ParentAt(segment, 1);
  ASSERT_NE(end0, nullptr);
  ASSERT_NE(end1, nullptr);
  EXPECT_NEAR(AsPoint(end0)->x, p.x, 1.0);
  EXPECT_NEAR(AsPoint(end1)->x, q.x, 1.0);
  EXPECT_NEAR(AsPoint(made)->x, (p.x + q.x) / 2, 1.0);
  EXPECT_NEAR(AsPoint(made)->y, (p.y + q.y) / 2, 1.0);
  vel::SelectDefaultTool();
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_EQ(midpoints().size(), before);
  EXPECT_FALSE(GObj::IsLinked(segment));
  EXPECT_FALSE(GObj::IsLinked(end0));
  SetCurrentSketch(previous, nullptr);
}

// A tool whose givens are a polygon and a ray (the ray's terminal point on
// the polygon), applied click by click: three clicks on empty places close
// a triangle on three new points, two more build the ray, and the step is
// built on both; one undo takes all of it back.
TEST_F(CustomToolScenario, APolygonGivenIsBuiltByClickingThreePoints) {
  document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  sketch = SketchOf(document);
  view = manager->FrameOf(document)->View();
  SetCurrentSketch(sketch, &previous);
  const TriangleObjects triangle = Objects(sketch);
  ASSERT_EQ(triangle.vertices.size(), 3u);
  auto make = [](int32_t row, const std::vector<GObj*>& parents) -> GObj* {
    HeapHandle block = 0;
    for (GObj* parent : parents) {
      if (SketchHeap::AppendPointer(&block, static_cast<uint32_t>(parent->self)) != 1)
        return nullptr;
    }
    GObj* obj = CreateObjectWithDefaults(row, block, 0, nullptr, 0, true, false, nullptr);
    if (obj != nullptr) GObj::Recompute(obj, nullptr, true);
    return obj;
  };
  GObj* polygon = make(kRowPolygon, triangle.vertices);
  ASSERT_NE(polygon, nullptr);
  GObj* ray = make(kRowRay, {triangle.vertices[0], triangle.vertices[1]});
  ASSERT_NE(ray, nullptr);
  GObj* end = make(kRowFirstBoundaryIntersection, {ray, polygon});
  ASSERT_NE(end, nullptr);
  Select({polygon, ray, end});
  NameNextTool(QStringLiteral("终点"));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
  ToolList* tools = document->Engine()->tools;
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  const ToolRecord& record = tools->ToolAt(0)->tool;
  ASSERT_EQ(record.GivenCount(), 2);
  // The givens in the order selected: the polygon is asked for first.
  constexpr int32_t kPolygonGenus = 15;
  constexpr int32_t kRayGenus = 13;
  ASSERT_EQ(record.givens[0].genus, kPolygonGenus);
  ASSERT_EQ(record.givens[1].genus, kRayGenus);

  auto linked = [this](int32_t row) {
    std::vector<GObj*> out;
    for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
      if (obj->row == row && GObj::IsLinked(obj)) out.push_back(obj);
    }
    return out;
  };
  const size_t polygonsBefore = linked(kRowPolygon).size();
  const size_t endsBefore = linked(kRowFirstBoundaryIntersection).size();
  ClearSelection();
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("终点")));
  ASSERT_EQ(CurrentTool(), kToolAppliedCustom);
  // Three corners away from the sample's triangle; the second corner
  // clicked again is no new vertex.
  const std::vector<PointD2> corners{{40, 40}, {160, 30}, {90, 110}};
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[0]));
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[1]));
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[1]));
  EXPECT_EQ(linked(kRowPolygon).size(), polygonsBefore);
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[2]));
  const std::vector<GObj*> polygons = linked(kRowPolygon);
  ASSERT_EQ(polygons.size(), polygonsBefore + 1);
  GObj* made = polygons.back();
  ASSERT_EQ(ParentCount(made), 3);
  for (int32_t i = 0; i < 3; ++i) {
    GObj* corner = ParentAt(made, i);
    ASSERT_NE(corner, nullptr);
    EXPECT_NEAR(AsPoint(corner)->x, corners[static_cast<size_t>(i)].x, 1.0);
    EXPECT_NEAR(AsPoint(corner)->y, corners[static_cast<size_t>(i)].y, 1.0);
  }
  EXPECT_EQ(linked(kRowFirstBoundaryIntersection).size(), endsBefore);
  // Two clicks below the corners build the ray.
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{20, 150}));
  ASSERT_NO_FATAL_FAILURE(ClickAt(PointD2{60, 170}));
  const std::vector<GObj*> ends = linked(kRowFirstBoundaryIntersection);
  ASSERT_EQ(ends.size(), endsBefore + 1);
  EXPECT_EQ(ParentAt(ends.back(), 1), made);
  GObj* newRay = ParentAt(ends.back(), 0);
  ASSERT_NE(newRay, nullptr);
  EXPECT_EQ(newRay->row, kRowRay);
  vel::SelectDefaultTool();
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_EQ(linked(kRowPolygon).size(), polygonsBefore);
  EXPECT_FALSE(GObj::IsLinked(made));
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

// A tool made from the sample shows its givens and steps in the script
// view; "下一步骤" makes the first step with its row done and the next row
// marked, and "所有步骤" makes the rest, which bisect the two new points.
TEST_F(CustomToolScenario, TheScriptViewStepsThroughARealTool) {
  AttachScript();
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  const int32_t steps = tool->tool.StepCount() - tool->tool.GivenCount();
  ASSERT_GE(steps, 2);
  ShowCustomToolScript(document->Engine()->tools, tool);
  ScriptView* script = AttachedScriptView();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(window->ScriptView()->windowTitle(), QStringLiteral("中垂线 的脚本"));
  // Title, two givens, separator, the steps' title, then one row per step.
  ASSERT_EQ(script->RowCount(), 5 + steps);
  EXPECT_EQ(RowText(script, 1), QStringLiteral("前提条件："));
  EXPECT_EQ(RowText(script, 5), QStringLiteral("操作步骤："));
  // Every step has its row and its sentence: what it constructs and from
  // what, the steps the tool hides marked so.
  for (int32_t row = 6; row <= script->RowCount(); ++row) {
    EXPECT_EQ(script->Source()->Row(row).kind, ScriptViewRowKind::kText) << row;
    EXPECT_TRUE(script->Source()->Row(row).hasObject) << row;
    const QString text = RowText(script, row);
    EXPECT_TRUE(text.startsWith(QString::number(row - 5) + QStringLiteral(". 构造")))
        << row << " " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("："))) << text.toStdString();
  }
  // The first step is the hidden side through the two givens, named as
  // their rows name them ("1. 点 A"); the last is the shown perpendicular.
  const QString side = RowText(script, 6);
  for (int32_t row : {2, 3}) {
    const QString given = RowText(script, row).section(u' ', -1);
    ASSERT_FALSE(given.isEmpty());
    EXPECT_TRUE(side.section(QStringLiteral("："), 1).contains(given))
        << side.toStdString() << " / " << given.toStdString();
  }
  EXPECT_TRUE(side.contains(QStringLiteral("线段"))) << side.toStdString();
  EXPECT_TRUE(side.endsWith(QStringLiteral("（隐藏）"))) << side.toStdString();
  const QString last = RowText(script, script->RowCount());
  EXPECT_TRUE(last.contains(QStringLiteral("垂线"))) << last.toStdString();
  EXPECT_FALSE(last.contains(QStringLiteral("（隐藏）"))) << last.toStdString();

  GObj* p = NewPoint(150, 500);
  GObj* q = NewPoint(400, 560);
  const size_t before = Perpendiculars().size();
  Select({p, q});
  TheScriptState().TrackSelectionAgainstGivens();
  QCoreApplication::processEvents();
  ASSERT_FALSE(script->NextStepButton()->isHidden());
  // Both givens matched; the first step is next.
  EXPECT_EQ(States(script, 2), "dd..n" + std::string(static_cast<size_t>(steps - 1), '.'));

  script->NextStepButton()->click();
  ASSERT_TRUE(ToolSteppingActive());
  EXPECT_EQ(TheScriptState().Mode(), kScriptModeStepping);
  EXPECT_EQ(States(script, 6), "dn" + std::string(static_cast<size_t>(steps - 2), '.'));
  EXPECT_EQ(Perpendiculars().size(), before);

  script->AllStepsButton()->click();
  EXPECT_FALSE(ToolSteppingActive());
  EXPECT_EQ(TheScriptState().Mode(), kScriptModeIdle);
  const std::vector<GObj*> lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), p, q);
  // The steps the tool hides were hidden at the end, as one step of the
  // history: the first undo shows them again, the next takes the line back.
  std::vector<GObj*> hiddenSteps;
  for (GObj* obj = ObjectAt(sketch->firstObject); obj != nullptr; obj = ObjectAt(obj->next)) {
    if (obj->hidden != 0 && (ParentAt(lines.back(), 0) == obj || ParentAt(lines.back(), 1) == obj))
      hiddenSteps.push_back(obj);
  }
  ASSERT_FALSE(hiddenSteps.empty());
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_TRUE(GObj::IsLinked(lines.back()));
  for (GObj* obj : hiddenSteps) EXPECT_EQ(obj->hidden, 0);
  ASSERT_EQ(StepUndoRedo(true), kStatusOk);
  EXPECT_FALSE(GObj::IsLinked(lines.back()));
  SetCurrentSketch(previous, nullptr);
}

// A chosen tool folder is scanned; its document's tool is offered in the
// menu under the document's title, applies with Alt held, and is gone once
// the folder is ignored.
TEST_F(CustomToolScenario, AToolFolderDocumentOffersItsTools) {
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  QDir(work.path()).mkpath(QStringLiteral("folder/sub"));
  const QString saved = work.filePath(QStringLiteral("folder/sub/平分.vel"));
  SetCurrentSketch(previous, nullptr);
  ASSERT_TRUE(document->DoSave(saved, true));
  ASSERT_TRUE(manager->CloseAllDocuments());

  InstallToolFolderShell();
  folderShell = true;
  SetToolFolderPicker([this](QWidget*, ToolFolderRequest* request) {
    request->path = work.filePath("folder");
    return true;
  });
  ChooseToolFolderCommand(window.get());
  RunScan();
  ASSERT_EQ(ToolFolderDocuments().size(), 1u);
  EXPECT_EQ(ToolFolderDocuments()[0].title, u"平分");
  EXPECT_EQ(ToolFolderToolCount(), 1);
  EXPECT_EQ(QString::fromUtf8(AppPreferences().toolFolder.data()), work.filePath("folder"));
  // The summary comes after the command, as a notice.
  QCoreApplication::processEvents();
  ASSERT_FALSE(shell.boxes.empty());
  EXPECT_EQ(shell.boxes.back(), u"在工具文件夹的 1 个文档中找到 1 个自定义工具。");

  document = OpenChecked(SamplePath());
  ASSERT_NE(document, nullptr);
  sketch = SketchOf(document);
  SetCurrentSketch(sketch, &previous);
  QStringList texts;
  SetToolMenuPicker([&](QMenu* menu) -> QAction* {
    for (QAction* action : menu->findChildren<QAction*>()) texts << action->text();
    return nullptr;
  });
  ShowCustomToolsMenu(window.get(), QPoint(10, 10), Qt::NoModifier);
  EXPECT_TRUE(texts.contains(QStringLiteral("-- 工具文件夹 --"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("平分")));
  EXPECT_TRUE(texts.contains(QStringLiteral("选择工具文件夹…")));

  const TriangleObjects triangle = Objects(sketch);
  const size_t before = Perpendiculars().size();
  Select({triangle.vertices[0], triangle.vertices[1]});
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::AltModifier));
  const std::vector<GObj*> lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), triangle.vertices[0], triangle.vertices[1]);

  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("忽略工具文件夹"), Qt::ShiftModifier));
  RunScan();
  EXPECT_TRUE(ToolFolderDocuments().empty());
  EXPECT_EQ(AppPreferences().toolFolder[0], '\0');
  SetCurrentSketch(previous, nullptr);
}

// The folder picker's check box puts the example tool document into the
// chosen folder, whose scan then finds its tool; the box stays ticked for
// the next pick. Without the support file nothing is copied and the folder
// is still taken.
TEST_F(CustomToolScenario, TheExampleToolDocumentIsCopiedIntoTheChosenFolder) {
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  QDir(work.path()).mkpath(QStringLiteral("support"));
  QDir(work.path()).mkpath(QStringLiteral("examples"));
  SetCurrentSketch(previous, nullptr);
  ASSERT_TRUE(document->DoSave(work.filePath(QStringLiteral("support/Example Tools.vel")), true));
  ASSERT_TRUE(manager->CloseAllDocuments());
  SetSupportFolder(work.filePath(QStringLiteral("support")));

  InstallToolFolderShell();
  folderShell = true;
  std::vector<bool> offered;
  SetToolFolderPicker([&](QWidget*, ToolFolderRequest* request) {
    offered.push_back(request->createExamples);
    request->path = work.filePath(QStringLiteral("examples"));
    request->createExamples = true;
    return true;
  });
  ChooseToolFolderCommand(window.get());
  RunScan();
  EXPECT_TRUE(QFileInfo::exists(work.filePath(QStringLiteral("examples/Example Tools.vel"))));
  ASSERT_EQ(ToolFolderDocuments().size(), 1u);
  EXPECT_EQ(ToolFolderDocuments()[0].title, u"Example Tools");
  EXPECT_EQ(ToolFolderToolCount(), 1);

  // The second pick offers the box ticked; without the source nothing is
  // copied, and the new folder is taken and scanned all the same.
  SetSupportFolder(work.filePath(QStringLiteral("nowhere")));
  QDir(work.path()).mkpath(QStringLiteral("empty"));
  SetToolFolderPicker([&](QWidget*, ToolFolderRequest* request) {
    offered.push_back(request->createExamples);
    request->path = work.filePath(QStringLiteral("empty"));
    return true;
  });
  ChooseToolFolderCommand(window.get());
  RunScan();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_FALSE(offered[0]);
  EXPECT_TRUE(offered[1]);
  EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("empty/Example Tools.vel"))));
  EXPECT_TRUE(ToolFolderDocuments().empty());
  EXPECT_EQ(QString::fromUtf8(AppPreferences().toolFolder.data()), work.filePath("empty"));
  SetSupportFolder(QString());
}

// "工具选项…" opens Document Options on the active document's tools: a
// tool renamed there and confirmed keeps its new name; its box shows and
// hides the script view.
TEST_F(CustomToolScenario, ToolOptionsOpenDocumentOptionsOnTheTools) {
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  int runs = 0;
  SetDocumentOptionsRunner([&](DocumentOptionsDialog& dialog) {
    ++runs;
    auto* tabs = dialog.findChild<QTabWidget*>();
    EXPECT_NE(tabs, nullptr);
    if (tabs != nullptr) {
      EXPECT_EQ(tabs->currentIndex(), 1);
    }
    EXPECT_EQ(dialog.Tools()->count(), 1);
    EXPECT_TRUE(dialog.RenameTool(0, QStringLiteral("平分线")));
    // The box shows and hides the script view.
    EXPECT_EQ(dialog.ScriptViewBox()->isChecked(), ScriptViewShown());
    dialog.ScriptViewBox()->setChecked(true);
    EXPECT_FALSE(window->ScriptView()->isHidden());
    dialog.ScriptViewBox()->setChecked(false);
    EXPECT_TRUE(window->ScriptView()->isHidden());
    return static_cast<int>(QDialog::Accepted);
  });
  const bool chosen = ChooseFromMenu(QStringLiteral("工具选项…"));
  SetDocumentOptionsRunner({});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(runs, 1);
  ToolList* tools = document->Engine()->tools;
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  EXPECT_EQ(tools->ToolAt(0)->name, u"平分线");
  SetCurrentSketch(previous, nullptr);
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
