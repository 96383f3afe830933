// Custom tools as a user reaches them, in the program as main wires it: a
// "perpendicular bisector" tool made from a construction through the custom
// tools' menu of the toolbox's custom-tool button (named in the new-tool
// dialog), applied to two new points from the menu with Alt held and
// undone, applied click by click with the custom tool on the toolbox, then
// saved with the document, reopened and applied again; the same tool shown
// in the script view and stepped through with "下一步骤" and "所有步骤"; the
// tool folder's documents in the menu; and a tool folder's tool copied into
// a document from Document Options.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <vector>

#include "app/custom_tools/custom_tools_menu_qt.h"
#include "app/custom_tools/script_view_toggle.h"
#include "app/custom_tools/script_view_wiring.h"
#include "app/custom_tools/tool_folder_wiring.h"
#include "app/documents/document_class.h"
#include "app/documents/document_options.h"
#include "app/frame/main_frame.h"
#include "app/frame/toolbars.h"
#include "app/shell/tool_commands.h"
#include "constructions/circle.h"
#include "constructions/point.h"
#include "constructions/straight.h"
#include "custom_tools/script_state.h"
#include "custom_tools/tool_folder.h"
#include "custom_tools/tool_stepping.h"
#include "dialogs/custom_tools/script_view.h"
#include "dialogs/custom_tools/tool_name_dialog.h"
#include "doc_options_steps.h"
#include "document/engine_document.h"
#include "document/preferences.h"
#include "engine/memory/sketch_heap.h"
#include "engine/objects/gobj_create.h"
#include "engine/objects/tool_list.h"
#include "engine/services/modules.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "support/test_workspace.h"
#include "text/text_template.h"

namespace vel {
namespace program_testing {
namespace {

constexpr int32_t kCustomToolPerpendicularRecord = 5;
constexpr int32_t kCustomToolCloseRecord = 101;
const QPoint kCustomToolEmptyPaper(5, 5);

struct CustomToolSpot {
  double x;
  double y;
};

class CustomToolScenario : public ProgramFixture {
 protected:
  void TearDown() override {
    SetSupportFolder(QString());
    ProgramFixture::TearDown();
  }

  ToolboxButton* CustomToolButton() const {
    VelToolBar* bar = Frame()->Toolbox();
    bar->FlushRefresh();
    for (int item = 1; item <= bar->ItemButtonCount(); ++item) {
      ToolboxButton* at = bar->ItemButton(item);
      if (at->defaultAction()->data().toUInt() == CommandOfTool(kToolCustomButton)) return at;
    }
    return nullptr;
  }

  // A press on the custom-tool button, held until its menu opens, with the
  // keys held; `pick` answers the menu through the program's picker seam (a
  // popup's own loop waits for a pointer this offscreen run cannot move
  // there). False when the menu never opened.
  bool OpenCustomToolsMenu(const ToolMenuPicker& pick,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ToolboxButton* button = CustomToolButton();
    if (button == nullptr) return false;
    bool shown = false;
    ToolMenuPicker previous = ProgramModules().Hooks<ToolMenuPickerHook>().Replace(
        &ToolMenuPickerHook::pick, ToolMenuPicker([&](QMenu* menu) -> QAction* {
          shown = true;
          return pick(menu);
        }));
    QTest::mousePress(button, Qt::LeftButton, modifiers);
    if (!shown) Settle(VelToolBar::kHoldMs + 150);
    QTest::mouseRelease(button, Qt::LeftButton, modifiers);
    ProgramModules().Hooks<ToolMenuPickerHook>().Replace(&ToolMenuPickerHook::pick,
                                                         std::move(previous));
    Settle();
    return shown;
  }

  // The menu's enabled item with the text chosen; false when it has none.
  bool ChooseFromMenu(const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    bool found = false;
    const bool shown = OpenCustomToolsMenu(
        [&](QMenu* menu) -> QAction* {
          for (QAction* action : menu->findChildren<QAction*>()) {
            if (action->text() == text && action->isEnabled() && action->data().toUInt() != 0) {
              found = true;
              return action;
            }
          }
          return nullptr;
        },
        modifiers);
    EXPECT_TRUE(shown) << "the custom tools' menu did not open";
    return found;
  }

  // The texts of the menu's items, none chosen.
  QStringList MenuTexts(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QStringList texts;
    OpenCustomToolsMenu(
        [&](QMenu* menu) -> QAction* {
          for (QAction* action : menu->findChildren<QAction*>()) texts << action->text();
          return nullptr;
        },
        modifiers);
    return texts;
  }

  // The new-tool dialog, when it opens, is given the name.
  void NameNextTool(const QString& name) {
    OnModal([name](QWidget* w) {
      auto* dialog = qobject_cast<NameDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      // The name comes as an input method commits it.
      QLineEdit* field = dialog->NameField();
      field->setFocus();
      field->selectAll();
      QInputMethodEvent commit;
      commit.setCommitString(name);
      QCoreApplication::sendEvent(field, &commit);
      EXPECT_EQ(field->text(), name);
      dialog->OkButton()->click();
    });
  }

  // A click on empty paper, then on each object, Shift held after the
  // first: the objects alone are selected.
  void Select(const std::vector<GObj*>& objects) {
    Click(kCustomToolEmptyPaper);
    bool first = true;
    for (GObj* obj : objects) {
      AddToSelection(obj, first ? Qt::NoModifier : Qt::ShiftModifier);
      first = false;
    }
  }
  // A point is clicked where it is; a straight object at a spot along it
  // where nothing else lies (tried outward from its first point).
  void AddToSelection(GObj* obj, Qt::KeyboardModifiers modifiers) {
    if (ClassOf(obj) == ObjectClass::Point) {
      Click(ClientOf(obj), modifiers);
      EXPECT_TRUE(IsSelected(obj)) << "the point was not selected";
      return;
    }
    if (RowOf(*obj) == ConstraintRow::Polygon) {
      // Inside, at the middle of its corners.
      double x = 0;
      double y = 0;
      const int32_t n = ParentCount(*ActiveSketch(), obj);
      for (int32_t i = 0; i < n; ++i) {
        x += AsPoint(ParentOf(obj, i))->x / n;
        y += AsPoint(ParentOf(obj, i))->y / n;
      }
      Click(ClientOf(x, y), modifiers);
      EXPECT_TRUE(IsSelected(obj)) << "the interior was not selected";
      return;
    }
    ASSERT_EQ(ClassOf(obj), ObjectClass::Straight);
    const LineGeometry& g = AsStraight(obj)->line;
    const double length = std::hypot(g.x1 - g.x0, g.y1 - g.y0);
    ASSERT_GT(length, 0);
    for (double t : {0.3, 0.4, 0.6, 0.7, 0.2, 0.8, 1.3, -0.3, 1.6, -0.6}) {
      const QPoint at = ClientOf(g.x0 + t * (g.x1 - g.x0), g.y0 + t * (g.y1 - g.y0));
      if (!ActiveView()->viewport()->rect().adjusted(10, 10, -10, -10).contains(at)) continue;
      Click(at, modifiers);
      if (IsSelected(obj)) return;
    }
    ADD_FAILURE() << "no click selected the straight object";
  }

  // A new free point placed with the point tool; the arrow is chosen again.
  GObj* NewPoint(double x, double y) {
    if (!ChooseTool(kToolPoint)) return nullptr;
    Hover(ClientOf(x, y));
    Click(ClientOf(x, y));
    ChooseTool(kToolTranslateArrow);
    const std::vector<GObj*> free = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
    if (free.empty()) return nullptr;
    GObj* made = free.back();
    EXPECT_NEAR(AsPoint(made)->x, x, 1.0);
    EXPECT_NEAR(AsPoint(made)->y, y, 1.0);
    return made;
  }

  // Comes to the spot from aside and clicks there.
  void ClickAt(CustomToolSpot p) {
    const QPoint at = ClientOf(p.x, p.y);
    ASSERT_TRUE(ActiveView()->viewport()->rect().contains(at)) << at.x() << "," << at.y();
    Hover(at);
    Click(at);
  }

  std::vector<GObj*> Linked(int32_t row) const {
    std::vector<GObj*> out;
    for (GObj* obj : ObjectsOfRow(ActiveSketch(), row)) {
      if (GObj::IsLinked(obj)) out.push_back(obj);
    }
    return out;
  }
  std::vector<GObj*> Perpendiculars() const {
    return Linked(ToIndex(ConstraintRow::Perpendicular));
  }

  // Every point of the line is as far from a as from b.
  static void ExpectBisects(const GObj* line, const GObj* a, const GObj* b) {
    const LineGeometry& g = AsStraight(line)->line;
    for (const PointD on : {PointD{g.x0, g.y0}, PointD{g.x1, g.y1}}) {
      const double da = std::hypot(on.x - AsPoint(a)->x, on.y - AsPoint(a)->y);
      const double db = std::hypot(on.x - AsPoint(b)->x, on.y - AsPoint(b)->y);
      EXPECT_NEAR(da, db, 1e-6);
    }
  }

  ToolList* Tools() const {
    VelAppDoc* document = ActiveDocument();
    return document != nullptr ? document->Engine()->tools : nullptr;
  }

  // The sample's first side with its endpoints and midpoint, and the
  // perpendicular through the midpoint from the Construct menu: the
  // construction to make a tool of.
  void BuildBisector() {
    const std::vector<GObj*> midpoints =
        ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
    ASSERT_EQ(midpoints.size(), 3u);
    midpoint = midpoints[0];
    side = ParentOf(midpoint, 0);
    ASSERT_NE(side, nullptr);
    a = ParentOf(side, 0);
    b = ParentOf(side, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NO_FATAL_FAILURE(Select({midpoint, side}));
    ASSERT_TRUE(Command(kCustomToolPerpendicularRecord));
    bisector = ActiveSketch()->At(ActiveSketch()->selectionHead);
    ASSERT_NE(bisector, nullptr);
    ASSERT_EQ(bisector->row, ToIndex(ConstraintRow::Perpendicular));
  }

  // The bisector tool made through the menu and its name dialog.
  Sketch* MakeBisectorTool() {
    if (Open(SamplePath()) == nullptr) return nullptr;
    BuildBisector();
    if (HasFatalFailure()) return nullptr;
    Select({a, b, bisector});
    NameNextTool(QStringLiteral("中垂线"));
    EXPECT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
    ToolList* tools = Tools();
    return tools != nullptr && tools->Count() == 1 ? tools->ToolAt(0) : nullptr;
  }

  // The tool folder's scan runs in the idle time until it ends.
  static void RunScan() {
    for (int pass = 0; pass < 200 && ToolFolderScanPending(); ++pass) Idle(20);
    EXPECT_FALSE(ToolFolderScanPending());
  }

  // The folder dialog, when it opens, picks the folder, ticks the example
  // box when asked, and reports whether the box was ticked as it opened.
  void PickFolderWhenAsked(const QString& path, std::optional<bool> tick,
                           std::vector<bool>* offered) {
    OnModal([path, tick, offered](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      auto* box = dialog->findChild<QCheckBox*>();
      ASSERT_NE(box, nullptr);
      if (offered != nullptr) offered->push_back(box->isChecked());
      if (tick) box->setChecked(*tick);
      dialog->setDirectory(path);
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
  }

  // Saved under the path and closed.
  void SaveAndClose(const QString& path) {
    ASSERT_FALSE(SaveAs(path).isEmpty());
    ASSERT_TRUE(Command(kCustomToolCloseRecord));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  GObj* a = nullptr;
  GObj* b = nullptr;
  GObj* side = nullptr;
  GObj* midpoint = nullptr;
  GObj* bisector = nullptr;
};

TEST_F(CustomToolScenario, PerpendicularBisectorToolIsMadeAppliedUndoneSavedAndReopened) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ASSERT_NO_FATAL_FAILURE(BuildBisector());

  // Without a selection the menu offers no new tool.
  Click(kCustomToolEmptyPaper);
  EXPECT_FALSE(ChooseFromMenu(QStringLiteral("创建新工具…")));

  // The two endpoints and the bisector make the tool, named in the dialog.
  ASSERT_NO_FATAL_FAILURE(Select({a, b, bisector}));
  NameNextTool(QStringLiteral("中垂线"));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ToolList* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  Sketch* tool = tools->ToolAt(0);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->name, u"中垂线");
  EXPECT_EQ(tool->tool.GivenCount(), 2);
  EXPECT_TRUE(ActiveDocument()->IsModified());

  // Two new points, selected, and the tool from the menu with Alt held:
  // applied at once, its perpendicular bisects them.
  GObj* p = NewPoint(150, 500);
  GObj* q = NewPoint(400, 560);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  const size_t before = Perpendiculars().size();
  ASSERT_NO_FATAL_FAILURE(Select({p, q}));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::AltModifier));
  std::vector<GObj*> lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), p, q);
  // One step of the history takes the whole application back.
  GObj* applied = lines.back();
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(GObj::IsLinked(applied));
  EXPECT_EQ(Perpendiculars().size(), before);
  EXPECT_TRUE(GObj::IsLinked(p));

  // Chosen from the menu without Alt, the tool goes onto the toolbox and
  // is applied click by click: two clicks on the two points.
  Click(kCustomToolEmptyPaper);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线")));
  ASSERT_EQ(CurrentTool(TestMachine()), kToolAppliedCustom);
  EXPECT_EQ(CurrentCustomToolSketch(), tool);
  ASSERT_NO_FATAL_FAILURE(ClickAt({AsPoint(p)->x, AsPoint(p)->y}));
  ASSERT_NO_FATAL_FAILURE(ClickAt({AsPoint(q)->x, AsPoint(q)->y}));
  lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), p, q);
  EXPECT_EQ(ParentOf(ParentOf(lines.back(), 1), 0), p);
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Perpendiculars().size(), before);

  // Saved with its tool, closed and opened again: the tool is there and
  // applies to the sample's other side.
  const QString saved = work.filePath(QStringLiteral("bisector.vel"));
  ASSERT_NO_FATAL_FAILURE(SaveAndClose(saved));
  ASSERT_NE(Open(saved), nullptr);
  tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  EXPECT_EQ(tools->ToolAt(0)->name, u"中垂线");
  // The triangle's three vertices and the two points made above.
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 5u);
  const size_t reopened = Perpendiculars().size();
  ASSERT_NO_FATAL_FAILURE(Select({vertices[1], vertices[2]}));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::AltModifier));
  lines = Perpendiculars();
  ASSERT_EQ(lines.size(), reopened + 1);
  ExpectBisects(lines.back(), vertices[1], vertices[2]);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A tool whose given is a segment, applied click by click: two clicks on
// empty places build the segment from two new points, and the tool's step
// (the midpoint) is built on it; one undo takes all of it back.
TEST_F(CustomToolScenario, ASegmentGivenIsBuiltByClickingTwoPoints) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> sampleMidpoints =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(sampleMidpoints.size(), 3u);
  midpoint = sampleMidpoints[0];
  side = ParentOf(midpoint, 0);
  ASSERT_NO_FATAL_FAILURE(Select({side, midpoint}));
  NameNextTool(QStringLiteral("中点"));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
  ToolList* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  ASSERT_EQ(tools->ToolAt(0)->tool.GivenCount(), 1);

  const size_t before = Linked(ToIndex(ConstraintRow::Midpoint)).size();
  Click(kCustomToolEmptyPaper);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中点")));
  ASSERT_EQ(CurrentTool(TestMachine()), kToolAppliedCustom);
  // Two places away from the triangle.
  const CustomToolSpot p{60, 60};
  const CustomToolSpot q{160, 40};
  ASSERT_NO_FATAL_FAILURE(ClickAt(p));
  EXPECT_EQ(Linked(ToIndex(ConstraintRow::Midpoint)).size(), before);
  ASSERT_NO_FATAL_FAILURE(ClickAt(q));
  const std::vector<GObj*> after = Linked(ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(after.size(), before + 1);
  GObj* made = after.back();
  GObj* segment = ParentOf(made, 0);
  ASSERT_NE(segment, nullptr);
  EXPECT_EQ(segment->row, ToIndex(ConstraintRow::Segment));
  GObj* end0 = ParentOf(segment, 0);
  GObj* end1 = ParentOf(segment, 1);
  ASSERT_NE(end0, nullptr);
  ASSERT_NE(end1, nullptr);
  EXPECT_NEAR(AsPoint(end0)->x, p.x, 1.0);
  EXPECT_NEAR(AsPoint(end1)->x, q.x, 1.0);
  EXPECT_NEAR(AsPoint(made)->x, (p.x + q.x) / 2, 1.0);
  EXPECT_NEAR(AsPoint(made)->y, (p.y + q.y) / 2, 1.0);
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Linked(ToIndex(ConstraintRow::Midpoint)).size(), before);
  EXPECT_FALSE(GObj::IsLinked(segment));
  EXPECT_FALSE(GObj::IsLinked(end0));
}

// A tool whose givens are a polygon and a ray (the ray's terminal point on
// the polygon), applied click by click: three clicks on empty places close
// a triangle on three new points, two more build the ray, and the step is
// built on both; one undo takes all of it back.
TEST_F(CustomToolScenario, APolygonGivenIsBuiltByClickingThreePoints) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  // The triangle's interior, a ray from its first vertex through the
  // second and where the ray leaves the interior. The last has no menu
  // item (documents and tools bring it), so the three are made here as the
  // document reader makes them; making the tool and applying it is the
  // user's.
  Sketch& sketch = *ActiveSketch();
  auto make = [&sketch](int32_t row, const std::vector<GObj*>& parents) -> GObj* {
    HeapHandle block = 0;
    for (GObj* parent : parents) {
      if (sketch.heap.AppendPointer(&block, static_cast<uint32_t>(parent->self)) != 1)
        return nullptr;
    }
    GObj* obj = CreateObjectWithDefaults(sketch, row, block, 0, nullptr, 0, true, false, nullptr);
    if (obj != nullptr) GObj::Recompute(sketch, obj, nullptr, true);
    return obj;
  };
  GObj* polygon = make(ToIndex(ConstraintRow::Polygon), vertices);
  ASSERT_NE(polygon, nullptr);
  GObj* ray = make(ToIndex(ConstraintRow::Ray), {vertices[0], vertices[1]});
  ASSERT_NE(ray, nullptr);
  GObj* end = make(ToIndex(ConstraintRow::FirstBoundaryIntersection), {ray, polygon});
  ASSERT_NE(end, nullptr);
  ASSERT_NO_FATAL_FAILURE(Select({polygon, ray, end}));
  NameNextTool(QStringLiteral("终点"));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
  ToolList* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  const ToolRecord& record = tools->ToolAt(0)->tool;
  ASSERT_EQ(record.GivenCount(), 2);
  // The givens in the order selected: the polygon is asked for first.
  constexpr int32_t kPolygonGenus = 15;
  constexpr int32_t kRayGenus = 13;
  ASSERT_EQ(record.givens[0].genus, kPolygonGenus);
  ASSERT_EQ(record.givens[1].genus, kRayGenus);

  const size_t polygonsBefore = Linked(ToIndex(ConstraintRow::Polygon)).size();
  const size_t endsBefore = Linked(ToIndex(ConstraintRow::FirstBoundaryIntersection)).size();
  Click(kCustomToolEmptyPaper);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("终点")));
  ASSERT_EQ(CurrentTool(TestMachine()), kToolAppliedCustom);
  // Three corners away from the sample's triangle; the second corner
  // clicked again is no new vertex.
  const std::vector<CustomToolSpot> corners{{40, 40}, {160, 30}, {90, 110}};
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[0]));
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[1]));
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[1]));
  EXPECT_EQ(Linked(ToIndex(ConstraintRow::Polygon)).size(), polygonsBefore);
  ASSERT_NO_FATAL_FAILURE(ClickAt(corners[2]));
  const std::vector<GObj*> polygons = Linked(ToIndex(ConstraintRow::Polygon));
  ASSERT_EQ(polygons.size(), polygonsBefore + 1);
  GObj* made = polygons.back();
  ASSERT_EQ(ParentCount(*ActiveSketch(), made), 3);
  for (int32_t i = 0; i < 3; ++i) {
    GObj* corner = ParentOf(made, i);
    ASSERT_NE(corner, nullptr);
    EXPECT_NEAR(AsPoint(corner)->x, corners[static_cast<size_t>(i)].x, 1.0);
    EXPECT_NEAR(AsPoint(corner)->y, corners[static_cast<size_t>(i)].y, 1.0);
  }
  EXPECT_EQ(Linked(ToIndex(ConstraintRow::FirstBoundaryIntersection)).size(), endsBefore);
  // Two clicks below the corners build the ray.
  ASSERT_NO_FATAL_FAILURE(ClickAt({20, 150}));
  ASSERT_NO_FATAL_FAILURE(ClickAt({60, 170}));
  const std::vector<GObj*> ends = Linked(ToIndex(ConstraintRow::FirstBoundaryIntersection));
  ASSERT_EQ(ends.size(), endsBefore + 1);
  EXPECT_EQ(ParentOf(ends.back(), 1), made);
  GObj* newRay = ParentOf(ends.back(), 0);
  ASSERT_NE(newRay, nullptr);
  EXPECT_EQ(newRay->row, ToIndex(ConstraintRow::Ray));
  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Linked(ToIndex(ConstraintRow::Polygon)).size(), polygonsBefore);
  EXPECT_FALSE(GObj::IsLinked(made));
}

// Without a current custom tool, a press on the custom-tool button opens
// the custom tools' menu at once.
TEST_F(CustomToolScenario, TheCustomToolButtonOpensTheMenu) {
  ASSERT_NE(Open(SamplePath()), nullptr);
  ToolboxButton* button = CustomToolButton();
  ASSERT_NE(button, nullptr);
  QStringList texts;
  ProgramModules().Hooks<ToolMenuPickerHook>().Replace(&ToolMenuPickerHook::pick,
                                                       ToolMenuPicker([&](QMenu* menu) -> QAction* {
                                                         for (QAction* action : menu->actions()) {
                                                           texts << action->text();
                                                         }
                                                         return nullptr;
                                                       }));
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseRelease(button, Qt::LeftButton);
  EXPECT_TRUE(texts.contains(QStringLiteral("创建新工具…"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("显示脚本视图")));
  EXPECT_FALSE(button->isDown());
}

QString CustomToolRowText(ScriptView* script, int32_t row) {
  TextNode* text = script->CachedRowText(row);
  return text != nullptr ? QString::fromStdString(WritePlainTextUtf8(text)) : QString();
}
// The states of the rows from `first` on: "." plain, "d" done, "n" next.
std::string CustomToolRowStates(ScriptView* script, int32_t first) {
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

// A tool made from the sample shows its givens and steps in the script
// view; "下一步骤" makes the first step with its row done and the next row
// marked, and "所有步骤" makes the rest, which bisect the two new points.
TEST_F(CustomToolScenario, TheScriptViewStepsThroughARealTool) {
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  const int32_t steps = tool->tool.StepCount() - tool->tool.GivenCount();
  ASSERT_GE(steps, 2);
  GObj* p = NewPoint(150, 500);
  GObj* q = NewPoint(400, 560);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  // The tool chosen with Shift shows its script; the arrow comes back to
  // select its givens.
  Click(kCustomToolEmptyPaper);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::ShiftModifier));
  ASSERT_FALSE(Frame()->ScriptView()->isHidden());
  ScriptView* script = AttachedScriptView();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(Frame()->ScriptView()->windowTitle(), QStringLiteral("中垂线 的脚本"));
  // Title, two givens, separator, the steps' title, then one row per step.
  ASSERT_EQ(script->RowCount(), 5 + steps);
  EXPECT_EQ(CustomToolRowText(script, 1), QStringLiteral("前提条件："));
  EXPECT_EQ(CustomToolRowText(script, 5), QStringLiteral("操作步骤："));
  // Every step has its row and its sentence: the step's number and name,
  // then what it is made from, the steps the tool hides marked so.
  for (int32_t row = 6; row <= script->RowCount(); ++row) {
    EXPECT_EQ(script->Source()->Row(row).kind, ScriptViewRowKind::kText) << row;
    EXPECT_TRUE(script->Source()->Row(row).hasObject) << row;
    const QString text = CustomToolRowText(script, row);
    EXPECT_TRUE(text.startsWith(QString::number(row - 5) + QStringLiteral(". ")))
        << row << " " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("："))) << text.toStdString();
  }
  // The first step is the hidden side through the two givens, named as
  // their rows name them ("1. 点 A"); the last is the shown perpendicular.
  const QString firstStep = CustomToolRowText(script, 6);
  for (int32_t row : {2, 3}) {
    const QString given = CustomToolRowText(script, row).section(u' ', -1);
    ASSERT_FALSE(given.isEmpty());
    EXPECT_TRUE(firstStep.section(QStringLiteral("："), 1).contains(given))
        << firstStep.toStdString() << " / " << given.toStdString();
  }
  EXPECT_TRUE(firstStep.contains(QStringLiteral("线段"))) << firstStep.toStdString();
  EXPECT_TRUE(firstStep.endsWith(QStringLiteral("（隐藏）"))) << firstStep.toStdString();
  const QString last = CustomToolRowText(script, script->RowCount());
  EXPECT_TRUE(last.contains(QStringLiteral("垂直于"))) << last.toStdString();
  EXPECT_FALSE(last.contains(QStringLiteral("（隐藏）"))) << last.toStdString();

  ASSERT_TRUE(ChooseTool(kToolTranslateArrow));
  const size_t before = Perpendiculars().size();
  ASSERT_NO_FATAL_FAILURE(Select({p, q}));
  Idle();
  // The prompt followed the selection: the buttons show.
  ASSERT_FALSE(script->NextStepButton()->isHidden());
  // Both givens matched; the first step is next.
  EXPECT_EQ(CustomToolRowStates(script, 2),
            "dd..n" + std::string(static_cast<size_t>(steps - 1), '.'));

  QTest::mouseClick(script->NextStepButton(), Qt::LeftButton);
  Settle();
  ASSERT_TRUE(ToolSteppingActive());
  EXPECT_EQ(TestScriptState().Mode(), kScriptModeStepping);
  EXPECT_EQ(CustomToolRowStates(script, 6),
            "dn" + std::string(static_cast<size_t>(steps - 2), '.'));
  EXPECT_EQ(Perpendiculars().size(), before);

  QTest::mouseClick(script->AllStepsButton(), Qt::LeftButton);
  Settle();
  EXPECT_FALSE(ToolSteppingActive());
  EXPECT_EQ(TestScriptState().Mode(), kScriptModeIdle);
  const std::vector<GObj*> lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), p, q);
  // The steps the tool hides were hidden at the end, as one step of the
  // history: the first undo shows them again, the next takes the line back.
  std::vector<GObj*> hiddenSteps;
  for (GObj* obj : Objects(ActiveSketch())) {
    if (obj->hidden != 0 && (ParentOf(lines.back(), 0) == obj || ParentOf(lines.back(), 1) == obj))
      hiddenSteps.push_back(obj);
  }
  ASSERT_FALSE(hiddenSteps.empty());
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(GObj::IsLinked(lines.back()));
  for (GObj* obj : hiddenSteps) EXPECT_EQ(obj->hidden, 0);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(GObj::IsLinked(lines.back()));
}

// A tool made from a labelled triangle and its three midpoints names its
// givens and its steps in the script view as the sketch names them.
TEST_F(CustomToolScenario, TheScriptViewNamesObjectsAsTheSketchDoes) {
  ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  const std::vector<GObj*> midpoints =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(vertices.size(), 3u);
  ASSERT_FALSE(midpoints.empty());
  QStringList vertexNames;
  for (GObj* v : vertices) vertexNames << LabelOf(v);
  std::vector<GObj*> chosen = vertices;
  chosen.insert(chosen.end(), midpoints.begin(), midpoints.end());
  ASSERT_NO_FATAL_FAILURE(Select(chosen));
  NameNextTool(QStringLiteral("中点"));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("创建新工具…")));
  Click(kCustomToolEmptyPaper);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中点"), Qt::ShiftModifier));
  ScriptView* script = AttachedScriptView();
  ASSERT_NE(script, nullptr);
  ToolList* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  const int32_t givenCount = tools->ToolAt(0)->tool.GivenCount();
  ASSERT_GE(givenCount, 2);
  // The given rows name vertices, each its own.
  QStringList givens;
  for (int32_t row = 2; row <= 1 + givenCount; ++row) {
    givens << CustomToolRowText(script, row).section(u' ', -1);
  }
  givens.removeDuplicates();
  EXPECT_EQ(givens.size(), givenCount);
  for (const QString& given : givens) {
    EXPECT_TRUE(vertexNames.contains(given)) << given.toStdString();
  }
  // Each midpoint's step row names it by its label.
  QStringList steps;
  for (int32_t row = givenCount + 4; row <= script->RowCount(); ++row) {
    steps << CustomToolRowText(script, row);
  }
  for (GObj* m : midpoints) {
    ASSERT_FALSE(LabelOf(m).isEmpty());
    const QRegularExpression named(QStringLiteral("^\\d+\\. (点 )?") + LabelOf(m) +
                                   QStringLiteral("\\s"));
    EXPECT_EQ(steps.filter(named).size(), 1)
        << LabelOf(m).toStdString() << " in " << steps.join(u'|').toStdString();
  }
}

// A chosen tool folder is scanned; its document's tool is offered in the
// menu under the document's title, applies with Alt held, and is gone once
// the folder is ignored.
TEST_F(CustomToolScenario, AToolFolderDocumentOffersItsTools) {
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  QDir(work.path()).mkpath(QStringLiteral("folder/sub"));
  ASSERT_NO_FATAL_FAILURE(SaveAndClose(work.filePath(QStringLiteral("folder/sub/平分.vel"))));

  ASSERT_NE(Open(SamplePath()), nullptr);
  PickFolderWhenAsked(work.filePath("folder"), std::nullopt, nullptr);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("选择工具文件夹…")));
  EXPECT_EQ(PendingModalSteps(), 0u);
  RunScan();
  ASSERT_EQ(ToolFolderDocuments().size(), 1u);
  EXPECT_EQ(ToolFolderDocuments()[0].title, u"平分");
  EXPECT_EQ(ToolFolderToolCount(), 1);
  EXPECT_EQ(QString::fromUtf8(AppPreferences().toolFolder.data()), work.filePath("folder"));
  // The summary comes after the command, as a notice.
  Idle();
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_EQ(messages.back(), QStringLiteral("在工具文件夹的 1 个文档中找到 1 个自定义工具。"));

  const QStringList texts = MenuTexts();
  EXPECT_TRUE(texts.contains(QStringLiteral("-- 工具文件夹 --"))) << texts.join(u'|').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("平分")));
  EXPECT_TRUE(texts.contains(QStringLiteral("选择工具文件夹…")));

  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  const size_t before = Perpendiculars().size();
  ASSERT_NO_FATAL_FAILURE(Select({vertices[0], vertices[1]}));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::AltModifier));
  const std::vector<GObj*> lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), vertices[0], vertices[1]);

  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("忽略工具文件夹"), Qt::ShiftModifier));
  RunScan();
  EXPECT_TRUE(ToolFolderDocuments().empty());
  EXPECT_EQ(AppPreferences().toolFolder[0], '\0');
}

// The folder dialog's check box puts the example tool document into the
// chosen folder, whose scan then finds its tool; the box stays ticked for
// the next pick. Without the support file nothing is copied and the folder
// is still taken.
TEST_F(CustomToolScenario, TheExampleToolDocumentIsCopiedIntoTheChosenFolder) {
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  QDir(work.path()).mkpath(QStringLiteral("support"));
  QDir(work.path()).mkpath(QStringLiteral("examples"));
  ASSERT_NO_FATAL_FAILURE(SaveAndClose(work.filePath(QStringLiteral("support/Example Tools.vel"))));
  // The support files beside the program: a test's own folder in their place.
  SetSupportFolder(work.filePath(QStringLiteral("support")));

  std::vector<bool> offered;
  PickFolderWhenAsked(work.filePath(QStringLiteral("examples")), true, &offered);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("选择工具文件夹…")));
  EXPECT_EQ(PendingModalSteps(), 0u);
  RunScan();
  EXPECT_TRUE(QFileInfo::exists(work.filePath(QStringLiteral("examples/Example Tools.vel"))));
  ASSERT_EQ(ToolFolderDocuments().size(), 1u);
  EXPECT_EQ(ToolFolderDocuments()[0].title, u"Example Tools");
  EXPECT_EQ(ToolFolderToolCount(), 1);

  // The second pick offers the box ticked; without the source nothing is
  // copied, and the new folder is taken and scanned all the same.
  SetSupportFolder(work.filePath(QStringLiteral("nowhere")));
  QDir(work.path()).mkpath(QStringLiteral("empty"));
  PickFolderWhenAsked(work.filePath(QStringLiteral("empty")), std::nullopt, &offered);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("选择工具文件夹…")));
  RunScan();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_FALSE(offered[0]);
  EXPECT_TRUE(offered[1]);
  EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("empty/Example Tools.vel"))));
  EXPECT_TRUE(ToolFolderDocuments().empty());
  EXPECT_EQ(QString::fromUtf8(AppPreferences().toolFolder.data()), work.filePath("empty"));
}

// The example tool document the build puts beside the program is copied
// into a chosen folder; its tools are offered and make what they say: the
// incircle applied with Alt to the sample's triangle touches its three
// sides.
TEST_F(CustomToolScenario, TheBuiltExampleToolsAreCopiedAndApply) {
  SetSupportFolder(QStringLiteral(VELORA_BINARY_DIR "/src/app/支持文件"));
  QDir(work.path()).mkpath(QStringLiteral("examples"));
  ASSERT_NE(Open(SamplePath()), nullptr);
  PickFolderWhenAsked(work.filePath(QStringLiteral("examples")), true, nullptr);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("选择工具文件夹…")));
  RunScan();
  SetSupportFolder(QString());
  ASSERT_TRUE(QFileInfo::exists(work.filePath(QStringLiteral("examples/Example Tools.vel"))));
  ASSERT_EQ(ToolFolderDocuments().size(), 1u);
  EXPECT_EQ(ToolFolderToolCount(), 3);
  const QStringList texts = MenuTexts();
  for (const char* name : {"中垂线", "内切圆", "正方形"}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(name))) << texts.join(u'|').toStdString();
  }

  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  const size_t before = Linked(ToIndex(ConstraintRow::CircleCenterPoint)).size();
  ASSERT_NO_FATAL_FAILURE(Select({vertices[0], vertices[1], vertices[2]}));
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("内切圆"), Qt::AltModifier));
  const std::vector<GObj*> circles = Linked(ToIndex(ConstraintRow::CircleCenterPoint));
  ASSERT_EQ(circles.size(), before + 1);
  const Circle* incircle = AsCircle(circles.back());
  ASSERT_GT(incircle->radius, 1.0);
  for (int i = 0; i < 3; ++i) {
    const Point* a = AsPoint(vertices[static_cast<size_t>(i)]);
    const Point* b = AsPoint(vertices[static_cast<size_t>((i + 1) % 3)]);
    const double cross =
        (b->x - a->x) * (incircle->cy - a->y) - (b->y - a->y) * (incircle->cx - a->x);
    EXPECT_NEAR(std::fabs(cross) / std::hypot(b->x - a->x, b->y - a->y), incircle->radius, 1e-6);
  }
}

// "工具选项…" opens Document Options on the active document's tools: a
// tool renamed there and confirmed keeps its new name; its box shows and
// hides the script view.
TEST_F(CustomToolScenario, ToolOptionsOpenDocumentOptionsOnTheTools) {
  Sketch* tool = MakeBisectorTool();
  ASSERT_NE(tool, nullptr);
  QWidget* scriptDock = Frame()->ScriptView();
  OnModal([scriptDock](QWidget* w) {
    auto* dialog = qobject_cast<DocumentOptionsDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    EXPECT_TRUE(dialog->ToolsRadio()->isChecked());
    ASSERT_EQ(dialog->List()->count(), 1);
    // The name typed into the field renames the selected tool as it goes.
    EXPECT_EQ(dialog->List()->currentRow(), 0);
    QLineEdit* name = dialog->NameEdit();
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("平分线"));
    QCoreApplication::sendEvent(name, &commit);
    EXPECT_EQ(dialog->List()->item(0)->text(), QStringLiteral("平分线"));
    // The box shows and hides the script view.
    QCheckBox* box = dialog->ToggleBox();
    EXPECT_EQ(box->text(), QStringLiteral("显示脚本视图(&S)"));
    EXPECT_EQ(box->isChecked(), ScriptViewShown());
    box->click();
    EXPECT_EQ(scriptDock->isHidden(), !box->isChecked());
    box->click();
    EXPECT_EQ(scriptDock->isHidden(), !box->isChecked());
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  });
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("工具选项…")));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ToolList* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  EXPECT_EQ(tools->ToolAt(0)->name, u"平分线");
}

// A tool folder holds a document with the bisector tool. Document Options,
// opened from "工具选项…" on a document without tools, offers it under
// "-- 从工具文件夹 --" from its copy button; the chosen tool is copied in,
// listed, flagged as imported, and after OK the document has it (the menu
// lists it, it applies) and counts as modified. A copy taken back with
// Cancel is gone again.
TEST_F(CustomToolScenario, DocumentOptionsCopiesAToolInFromTheToolFolder) {
  ASSERT_NE(MakeBisectorTool(), nullptr);
  QDir(work.path()).mkpath(QStringLiteral("folder"));
  ASSERT_NO_FATAL_FAILURE(SaveAndClose(work.filePath(QStringLiteral("folder/平分.vel"))));
  ASSERT_NE(Open(SamplePath()), nullptr);
  PickFolderWhenAsked(work.filePath("folder"), std::nullopt, nullptr);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("选择工具文件夹…")));
  RunScan();
  Idle();
  ASSERT_EQ(ToolFolderToolCount(), 1);
  ASSERT_EQ(Tools() == nullptr ? 0 : Tools()->Count(), 0);
  SketchDocument* engine = ActiveDocument()->Engine();
  SketchDocument::MarkSaved(engine);
  ASSERT_FALSE(SketchDocument::IsModified(engine));

  // In the dialog: the copy button's menu, answered through the menu seam.
  const auto importFromDialog = [this](bool ok, QStringList* texts, QStringList* greyed) {
    OnModal([ok, texts, greyed](QWidget* w) {
      auto* dialog = qobject_cast<DocumentOptionsDialog*>(w);
      ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
      ASSERT_TRUE(dialog->AddButton()->isEnabled());
      EXPECT_EQ(dialog->AddButton()->text(), QStringLiteral("复制工具(&C)"));
      const int before = dialog->List()->count();
      ToolMenuPicker previous = ProgramModules().Hooks<ToolMenuPickerHook>().Replace(
          &ToolMenuPickerHook::pick, ToolMenuPicker([&](QMenu* menu) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu->findChildren<QAction*>()) {
              if (action->isSeparator() || action->text().isEmpty()) continue;
              texts->push_back(action->text());
              if (!action->isEnabled()) greyed->push_back(action->text());
              if (action->text() == QStringLiteral("中垂线") && action->isEnabled()) {
                chosen = action;
              }
            }
            return chosen;
          }));
      QTest::mouseClick(dialog->AddButton(), Qt::LeftButton);
      ProgramModules().Hooks<ToolMenuPickerHook>().Replace(&ToolMenuPickerHook::pick,
                                                           std::move(previous));
      ASSERT_EQ(dialog->List()->count(), before + 1);
      EXPECT_EQ(dialog->List()->item(before)->text(), QStringLiteral("中垂线"));
      EXPECT_EQ(dialog->List()->currentRow(), before);
      QMetaObject::invokeMethod(dialog, ok ? "accept" : "reject", Qt::DirectConnection);
    });
  };

  QStringList texts;
  QStringList greyed;
  importFromDialog(true, &texts, &greyed);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("工具选项…")));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(texts,
            (QStringList{QStringLiteral("复制工具(&C)"), QStringLiteral("-- 从工具文件夹 --"),
                         QStringLiteral("平分"), QStringLiteral("中垂线")}))
      << texts.join(u'|').toStdString();
  EXPECT_EQ(greyed,
            (QStringList{QStringLiteral("复制工具(&C)"), QStringLiteral("-- 从工具文件夹 --")}));

  ToolList* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->Count(), 1);
  Sketch* copy = tools->ToolAt(0);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, ToolFolderDocuments()[0].list->ToolAt(0));
  EXPECT_EQ(copy->name, u"中垂线");
  EXPECT_NE(tools->entries[0].flags & kToolEntryNew, 0);
  EXPECT_TRUE(SketchDocument::IsModified(engine));
  EXPECT_TRUE(ActiveDocument()->IsModified());
  const QStringList menu = MenuTexts();
  const auto current = menu.indexOf(QStringLiteral("-- 当前文档 --"));
  ASSERT_GE(current, 0) << menu.join(u'|').toStdString();
  EXPECT_EQ(menu.value(current + 1), QStringLiteral("中垂线"));

  // The copy applies as the document's own tool.
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  const size_t before = Perpendiculars().size();
  ASSERT_NO_FATAL_FAILURE(Select({vertices[1], vertices[2]}));
  // The first "中垂线" of the menu is the document's own, ahead of the folder's.
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("中垂线"), Qt::AltModifier));
  const std::vector<GObj*> lines = Perpendiculars();
  ASSERT_EQ(lines.size(), before + 1);
  ExpectBisects(lines.back(), vertices[1], vertices[2]);

  // Copied again and cancelled: only the first copy stays, and there is
  // nothing new to save.
  SketchDocument::MarkSaved(engine);
  texts.clear();
  greyed.clear();
  importFromDialog(false, &texts, &greyed);
  ASSERT_TRUE(ChooseFromMenu(QStringLiteral("工具选项…")));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(Tools()->Count(), 1);
  EXPECT_EQ(Tools()->ToolAt(0), copy);
  EXPECT_FALSE(SketchDocument::IsModified(engine));
  EXPECT_FALSE(ActiveDocument()->IsModified());
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
