// Labels and information popups in the program as main wires it: a
// point's label dragged with the mouse, undone and redone with the Edit
// keys; a right press on an information popup opening its menu; balloons
// keeping clear of the program's floating window; the Label item naming
// the selected vertices in turn.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/documents/document_class.h"
#include "app/documents/document_options.h"
#include "app/frame/main_frame.h"
#include "app/wiring/info_popup_tool.h"
#include "constructions/point.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/formatted_text_button.h"
#include "dialogs/display/label_multiple_dialog.h"
#include "engine/services/label_services.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/sketch.h"
#include "interaction/current_tool.h"
#include "interaction/pointer_state.h"
#include "interaction/pointer_tools.h"
#include "program_fixture.h"
#include "support/test_workspace.h"
#include "text/info_popup_place.h"
#include "text/info_popups.h"
#include "text/labels.h"
#include "text/text_template.h"

namespace vel {
namespace program_testing {
namespace {

class LabelsAndPopups : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(Open(SamplePath(QStringLiteral("labelled_triangle.vel"))), nullptr);
  }
  void TearDown() override {
    CloseHotSpotPopups(true);
    ProgramFixture::TearDown();
  }
  // The label's rectangle, as the view lays it out.
  ShortRect PopupLabelRect(GObj* obj) const {
    ShortRect r;
    EXPECT_TRUE(LabelSvc().GetLabelRect(ActiveSketch(), obj, &r));
    return r;
  }
  std::vector<GObj*> PopupVertices() {
    return ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  }
  // The object's tip opened with the information tool chosen: a set-up
  // step, since no click opens a popup yet (see the disabled test below).
  InfoPopup* PopupTipOf(GObj* obj) {
    EXPECT_TRUE(ChooseTool(kToolInformation));
    InfoPopup* popup = OpenInfoPopup(
        ActiveSketch(),
        ScreenPoint{static_cast<int16_t>(AsPoint(obj)->x), static_cast<int16_t>(AsPoint(obj)->y)},
        kPopupObjectTip, kPopupDescribeParents, obj);
    Settle();
    return popup;
  }
  // Document Options (File menu) with its script view box set as asked.
  void PopupScriptViewShown(bool shown) {
    bool set = false;
    OnModal([&](QWidget* window) {
      // The box is the Tools view's.
      auto* tools = qobject_cast<QAbstractButton*>(Control(window, kDocOptionsToolsRadioId));
      ASSERT_NE(tools, nullptr);
      tools->click();
      auto* box = qobject_cast<QCheckBox*>(Control(window, kDocOptionsToggleId));
      ASSERT_NE(box, nullptr);
      ASSERT_EQ(box->text(), QStringLiteral("显示脚本视图(&S)"));
      if (box->isChecked() != shown) box->click();
      set = box->isChecked() == shown;
      ASSERT_TRUE(ClickControl(window, kControlIdOk));
    });
    ASSERT_TRUE(Menu({"文件", "文档选项"}));
    EXPECT_TRUE(set);
  }
  // The information tool's click on a point: its popup, or null.
  InfoPopup* PopupOfClickOn(GObj* point) {
    EXPECT_TRUE(ChooseTool(kToolInformation));
    if (CurrentTool(TestMachine()) != kToolInformation) return nullptr;
    Click(ClientOf(point));
    Settle(200);
    for (InfoPopup* p = FirstInfoPopup(); p != nullptr; p = p->nextPopup) {
      if (p->object == point) return p;
    }
    return nullptr;
  }
};

TEST_F(LabelsAndPopups, APointsLabelDraggedWithTheMouseIsUndoneAndRedone) {
  GObj* vertex = PopupVertices().at(0);
  ASSERT_TRUE(LabelShown(vertex));
  const ShortRect before = PopupLabelRect(vertex);
  const double vertexX = AsPoint(vertex)->x;
  const double vertexY = AsPoint(vertex)->y;
  const int16_t offsetX = vertex->label.offsetX;
  const int16_t offsetY = vertex->label.offsetY;

  const QPoint grab =
      ActiveView()->ToClient(ScreenPoint{static_cast<int16_t>((before.left + before.right) / 2),
                                         static_cast<int16_t>((before.top + before.bottom) / 2)});
  QWidget* viewport = ActiveView()->viewport();
  QTest::mouseMove(viewport, grab);
  QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, grab);
  ASSERT_EQ(TestMachine().State(), PointerStateId::DraggingLabel);
  QTest::mouseMove(viewport, grab + QPoint(3, 2));
  QTest::mouseMove(viewport, grab + QPoint(6, 4));
  QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, grab + QPoint(6, 4));
  Settle();
  EXPECT_EQ(TestMachine().State(), PointerStateId::Idle);
  const ShortRect moved = PopupLabelRect(vertex);
  EXPECT_EQ(moved.left, before.left + 6);
  EXPECT_EQ(moved.top, before.top + 4);
  // The label moved, not the point.
  EXPECT_EQ(AsPoint(vertex)->x, vertexX);
  EXPECT_EQ(AsPoint(vertex)->y, vertexY);
  EXPECT_TRUE(ActiveDocument()->IsModified());

  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(vertex->label.offsetX, offsetX);
  EXPECT_EQ(vertex->label.offsetY, offsetY);
  EXPECT_EQ(PopupLabelRect(vertex).left, before.left);
  EXPECT_EQ(PopupLabelRect(vertex).top, before.top);

  Key(Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(PopupLabelRect(vertex).left, moved.left);
  EXPECT_EQ(PopupLabelRect(vertex).top, moved.top);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(LabelsAndPopups, ARightPressOnAPopupOpensItsMenuWithTheEntriesOfTheList) {
  GObj* vertex = PopupVertices().at(0);
  InfoPopup* popup = PopupTipOf(vertex);
  ASSERT_NE(popup, nullptr);

  QStringList texts;
  QStringList checked;
  bool clicked = false;
  OnPopupMenu([&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
      if (action->isChecked()) checked << action->text();
    }
    clicked = ClickMenuItem(menu, QStringLiteral("大字体"));
  });
  const int32_t sizeBefore = SharedPopupTextSize();
  const QPoint onPopup = ActiveView()->ToClient(
      ScreenPoint{static_cast<int16_t>(popup->rect.left + 8),
                  static_cast<int16_t>((popup->rect.top + popup->rect.bottom) / 2)});
  QWidget* viewport = ActiveView()->viewport();
  QTest::mouseMove(viewport, onPopup);
  QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, onPopup);
  QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, onPopup);
  Settle();
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(texts, (QStringList{"属性…", "-", "描述父对象", "描述子对象", "同时描述", "-", "大字体",
                                "小字体", "-", "关闭此提示"}));
  EXPECT_EQ(checked, QStringList{"描述父对象"});
  EXPECT_TRUE(clicked);
  EXPECT_EQ(SharedPopupTextSize(), LargerPopupTextSize(sizeBefore));
  // The popup is still there; the sketch's selection was left alone.
  EXPECT_EQ(FirstInfoPopup(), popup);
  EXPECT_EQ(ActiveSketch()->selectionHead, kNoObject);
}

// The script view, the program's floating window, shown over the view:
// balloons keep clear of it; hidden, it no longer counts.
TEST_F(LabelsAndPopups, AFloatingWindowOverTheViewIsAvoided) {
  // Where the vertex's balloon goes with nothing over the view.
  GObj* vertex = PopupVertices().at(0);
  InfoPopup* first = PopupTipOf(vertex);
  ASSERT_NE(first, nullptr);
  const ShortRect unhindered = first->rect;

  PopupScriptViewShown(true);
  QDockWidget* script = Frame()->ScriptView();
  ASSERT_TRUE(script->isVisible());
  ASSERT_TRUE(script->isFloating());
  // The user drags it over the view's corner.
  QWidget* viewport = ActiveView()->viewport();
  script->move(viewport->mapToGlobal(QPoint(20, 30)));
  script->resize(160, 120);
  Settle();
  const QRect frame = script->frameGeometry();
  const std::vector<ShortRect> rects =
      OwnWindowsOverView(ActiveView(), QApplication::topLevelWidgets());
  ASSERT_EQ(rects.size(), 1u);
  const ScreenPoint topLeft = ActiveView()->ToSketch(viewport->mapFromGlobal(frame.topLeft()));
  EXPECT_EQ(rects[0].left, topLeft.x);
  EXPECT_EQ(rects[0].top, topLeft.y);
  EXPECT_EQ(rects[0].right - rects[0].left, frame.width());
  EXPECT_EQ(rects[0].bottom - rects[0].top, frame.height());

  // Dragged over the place of that balloon: the balloon opened again goes
  // elsewhere, clear of the window.
  script->move(
      viewport->mapToGlobal(ActiveView()->ToClient(ScreenPoint{unhindered.left, unhindered.top})));
  script->resize(unhindered.right - unhindered.left, unhindered.bottom - unhindered.top);
  Settle();
  const ShortRect avoided = OwnWindowsOverView(ActiveView(), QApplication::topLevelWidgets()).at(0);
  ShortRect covered = unhindered;
  ASSERT_NE(ShortRect::Intersect(avoided, &covered), 0);
  InfoPopup* popup = PopupTipOf(vertex);
  ASSERT_NE(popup, nullptr);
  ShortRect common = popup->rect;
  EXPECT_EQ(ShortRect::Intersect(avoided, &common), 0);

  // Hidden, it no longer counts.
  PopupScriptViewShown(false);
  EXPECT_TRUE(OwnWindowsOverView(ActiveView(), QApplication::topLevelWidgets()).empty());
}

// The information tool's click on a point opens the point's information
// popup, which says what the point is.
TEST_F(LabelsAndPopups, TheInformationToolsClickOnAPointOpensItsPopup) {
  GObj* vertex = PopupVertices().at(0);
  InfoPopup* popup = PopupOfClickOn(vertex);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->kind, kPopupObjectInfo);
  EXPECT_EQ(ActiveSketch()->selectionHead, kNoObject);
  ASSERT_NE(popup->text, nullptr);
  EXPECT_EQ(QString::fromStdString(WritePlainTextUtf8(popup->text)),
            QStringLiteral("点 %1 是自由点。").arg(LabelOf(vertex)));
}

// A midpoint made on a side through the Construct menu: the information tool's click
// on it names it as the midpoint of the segment it was made on.
TEST_F(LabelsAndPopups, TheInformationToolNamesAMidpointAsTheMidpointOfItsSegment) {
  // A side of the triangle that has no midpoint yet, clicked a quarter of
  // the way along.
  const std::vector<GObj*> made = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  GObj* side = nullptr;
  for (GObj* s : ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Segment))) {
    bool halved = false;
    for (GObj* m : made) halved = halved || ParentOf(m, 0) == s;
    if (!halved) side = s;
  }
  ASSERT_NE(side, nullptr);
  const Point* from = AsPoint(ParentOf(side, 0));
  const Point* to = AsPoint(ParentOf(side, 1));
  Click(QPoint(5, 5));
  Click(ClientOf(from->x + (to->x - from->x) / 4, from->y + (to->y - from->y) / 4));
  ASSERT_EQ(ObjectOf(ActiveSketch()->selectionHead), side);
  const size_t midpointsBefore = made.size();
  ASSERT_TRUE(Menu({"构造", "中点"}));
  const std::vector<GObj*> midpoints =
      ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Midpoint));
  ASSERT_EQ(midpoints.size(), midpointsBefore + 1);
  GObj* middle = midpoints.back();
  ASSERT_EQ(ParentOf(middle, 0), side);

  InfoPopup* popup = PopupOfClickOn(middle);
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->text, nullptr);
  const QString text = QString::fromStdString(WritePlainTextUtf8(popup->text));
  EXPECT_EQ(text, QStringLiteral("中点 %1 是线段 %2 的中点。").arg(LabelOf(middle), LabelOf(side)));
}

// The Label item with the three vertices selected, first to last: the
// label-multiple dialog opens, a typed "P" labels them P, Q and R in the
// order they were selected, and the hidden labels show.
TEST_F(LabelsAndPopups, TheLabelItemLabelsTheSelectedVerticesInTurn) {
  const std::vector<GObj*> vertices = PopupVertices();
  ASSERT_EQ(vertices.size(), 3u);
  const std::vector<GObj*> order = {vertices[2], vertices[0], vertices[1]};
  Click(QPoint(5, 5));
  Click(ClientOf(order[0]));
  Click(ClientOf(order[1]), Qt::ShiftModifier);
  Click(ClientOf(order[2]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"显示", "隐藏标签"}));
  for (GObj* vertex : vertices) ASSERT_FALSE(LabelShown(vertex));
  const QString firstLabel = LabelOf(order[0]);

  QString suggested;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<LabelMultipleDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    suggested = dialog->LabelField()->text();
    TypeInto(dialog->LabelField(), QStringLiteral("P"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  // With points selected the item names their kind.
  ASSERT_TRUE(Menu({"显示", "点的标签"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  // The first selected vertex's own label is suggested.
  EXPECT_EQ(suggested, firstLabel);
  EXPECT_EQ(LabelOf(order[0]), QStringLiteral("P"));
  EXPECT_EQ(LabelOf(order[1]), QStringLiteral("Q"));
  EXPECT_EQ(LabelOf(order[2]), QStringLiteral("R"));
  for (GObj* vertex : vertices) {
    EXPECT_TRUE(LabelShown(vertex));
    EXPECT_EQ(vertex->label.level, kLabelUser);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// The dialog's example is formatted text that wraps: made as small as it
// goes, the dialog grows taller again so that the example keeps its size
// and shows whole.
TEST_F(LabelsAndPopups, TheLabelExampleWrapsAndTheDialogGrowsForIt) {
  const std::vector<GObj*> vertices = PopupVertices();
  ASSERT_EQ(vertices.size(), 3u);
  Click(QPoint(5, 5));
  Click(ClientOf(vertices[0]));
  Click(ClientOf(vertices[1]), Qt::ShiftModifier);
  Click(ClientOf(vertices[2]), Qt::ShiftModifier);
  int wideHeight = 0;
  int narrowHeight = 0;
  int exampleLines = 0;
  int steps = -1;
  bool whole = false;
  OnModal([&](QWidget* window) {
    auto* dialog = qobject_cast<LabelMultipleDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    FormattedTextButton* example = dialog->Example();
    TypeInto(dialog->LabelField(), QStringLiteral("Point with a long name 1"));
    Settle();
    ASSERT_NE(example->Content(), nullptr);
    const int oneLine = example->heightForWidth(4000);
    // As small as the window system lets it be made: the example's lines
    // then need more height than the least the layout asks for.
    wideHeight = dialog->minimumHeight();
    dialog->resize(dialog->minimumWidth(), dialog->minimumHeight());
    for (int i = 0; i < 5; ++i) Settle();
    narrowHeight = dialog->height();
    exampleLines = example->heightForWidth(example->width()) / std::max(oneLine - 8, 1);
    whole = example->height() >= example->heightForWidth(example->width());
    example->grab();
    steps = example->SizeSteps();
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  ASSERT_TRUE(Menu({"显示", "点的标签"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_GE(exampleLines, 2);
  EXPECT_GT(narrowHeight, wideHeight);
  EXPECT_TRUE(whole);
  EXPECT_EQ(steps, 0);
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
