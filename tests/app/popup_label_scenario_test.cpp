// Labels and information popups in the shell on the offscreen platform,
// with the text library, the label drag and the information tool wired as
// the program wires them: a point's label dragged with the mouse, undone
// and redone through the Edit commands; a right press on a popup opening
// its menu window; balloons keeping clear of a floating window.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/info_popup_tool.h"
#include "app/label_drag_wiring.h"
#include "command_records.h"
#include "commands/label_command.h"
#include "commands/selection_census.h"
#include "dialogs/dialog_services_impl.h"
#include "dialogs/label_multiple_dialog.h"
#include "engine/selection.h"
#include "engine/services/label_services.h"
#include "engine/services/template_field_services.h"
#include "engine/services/text_node_services.h"
#include "engine/services/text_startup_services.h"
#include "interaction/pointer_handlers.h"
#include "interaction/pointer_tools.h"
#include "shell_fixture.h"
#include "text/info_popups.h"
#include "text/install.h"
#include "text/label_placement.h"
#include "text/labels.h"

namespace vel {
namespace shell_testing {
namespace {

using app_testing::kUndoRecord;

constexpr int32_t kRedoRecord = 26;

class LabelsAndPopups : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    InstallTextLibrary();
    InstallLabelDragWiring();
    InstallInfoPopupTool();
  }
  void TearDown() override {
    CloseHotSpotPopups(true);
    SetPopupMenuRunnerForTesting(nullptr);
    SetAvoidedRectsProvider(nullptr);
    ThePointerHandlers().labelDrag.Install(nullptr);
    ThePointerHandlers().information.Install(nullptr);
    ShellFixture::TearDown();
    InstallTextNodeServices(nullptr);
    InstallTextStartupServices(nullptr);
    InstallLabelServices(nullptr);
    InstallTemplateFieldServices(nullptr);
  }
  static QString LabelledSample() {
    return QStringLiteral(VELORA_SAMPLES_DIR "/labelled_triangle.vel");
  }
  // The label's rectangle, read with its sketch current.
  static ShortRect LabelRect(Sketch* sketch, GObj* obj) {
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    ShortRect r;
    EXPECT_TRUE(GetLabelRect(obj, &r));
    SetCurrentSketch(previous, nullptr);
    return r;
  }
};

TEST_F(LabelsAndPopups, APointsLabelDraggedWithTheMouseIsUndoneAndRedone) {
  VelAppDoc* document = OpenChecked(LabelledSample());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  GObj* vertex = Objects(sketch).vertices.at(0);
  ASSERT_NE(vertex->label.shown, 0);
  const ShortRect before = LabelRect(sketch, vertex);
  const PointD2 vertexAt = At(vertex);
  const int16_t offsetX = vertex->label.offsetX;
  const int16_t offsetY = vertex->label.offsetY;

  const QPoint grab =
      view->ToClient(ScreenPoint{static_cast<int16_t>((before.left + before.right) / 2),
                                 static_cast<int16_t>((before.top + before.bottom) / 2)});
  QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, grab);
  ASSERT_EQ(ThePointerMachine().State(), kPointerLabelDrag);
  QTest::mouseMove(view->viewport(), grab + QPoint(3, 2));
  QTest::mouseMove(view->viewport(), grab + QPoint(6, 4));
  QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(6, 4));
  EXPECT_EQ(ThePointerMachine().State(), kPointerIdle);
  FrameTick();
  const ShortRect moved = LabelRect(sketch, vertex);
  EXPECT_EQ(moved.left, before.left + 6);
  EXPECT_EQ(moved.top, before.top + 4);
  // The label moved, not the point.
  EXPECT_EQ(At(vertex).x, vertexAt.x);
  EXPECT_EQ(At(vertex).y, vertexAt.y);
  EXPECT_TRUE(document->IsModified());

  ASSERT_TRUE(window->RunCommandRecord(kUndoRecord));
  FrameTick();
  EXPECT_EQ(vertex->label.offsetX, offsetX);
  EXPECT_EQ(vertex->label.offsetY, offsetY);
  EXPECT_EQ(LabelRect(sketch, vertex).left, before.left);
  EXPECT_EQ(LabelRect(sketch, vertex).top, before.top);

  ASSERT_TRUE(window->RunCommandRecord(kRedoRecord));
  FrameTick();
  EXPECT_EQ(LabelRect(sketch, vertex).left, moved.left);
  EXPECT_EQ(LabelRect(sketch, vertex).top, moved.top);
}

TEST_F(LabelsAndPopups, ARightPressOnAPopupOpensItsMenuWindowWithTheEntriesOfTheList) {
  VelAppDoc* document = OpenChecked(LabelledSample());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  SketchView* view = manager->FrameOf(document)->View();
  GObj* vertex = Objects(sketch).vertices.at(0);
  ThePointerMachine().Settings().tool = kToolInformation;
  // The program's string lists have no relation sentences yet, so the
  // information text of a click is empty; the tip of the point stands in.
  {
    Sketch* previous = nullptr;
    SetCurrentSketch(sketch, &previous);
    OpenInfoPopup(
        ScreenPoint{static_cast<int16_t>(At(vertex).x), static_cast<int16_t>(At(vertex).y)},
        kPopupObjectTip, kPopupDescribeParents, vertex);
    SetCurrentSketch(previous, nullptr);
  }
  InfoPopup* popup = FirstInfoPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->object, vertex);

  QStringList texts;
  QStringList checked;
  SetPopupMenuRunnerForTesting([&](QMenu* menu, const QPoint& /*global*/) {
    for (QAction* action : menu->actions()) {
      texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
      if (action->isChecked()) checked << action->text();
    }
    for (QAction* action : menu->actions()) {
      if (action->text() == QStringLiteral("大字体")) action->trigger();
    }
  });
  const int32_t sizeBefore = SharedPopupTextSize();
  const QPoint onPopup =
      view->ToClient(ScreenPoint{static_cast<int16_t>(popup->rect.left + 8),
                                 static_cast<int16_t>((popup->rect.top + popup->rect.bottom) / 2)});
  QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, onPopup);
  QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, onPopup);
  EXPECT_EQ(texts, (QStringList{"属性…", "-", "描述父对象", "描述子对象", "同时描述", "-", "大字体",
                                "小字体", "-", "关闭此提示"}));
  EXPECT_EQ(checked, QStringList{"描述父对象"});
  EXPECT_EQ(SharedPopupTextSize(), LargerPopupTextSize(sizeBefore));
  // The popup is still there; the sketch's selection was left alone.
  EXPECT_EQ(FirstInfoPopup(), popup);
}

TEST_F(LabelsAndPopups, AFloatingWindowOverTheViewIsAvoided) {
  VelAppDoc* document = OpenChecked(LabelledSample());
  ASSERT_NE(document, nullptr);
  SketchView* view = manager->FrameOf(document)->View();
  QDialog palette(window.get(), Qt::Tool);
  const QPoint corner = view->viewport()->mapToGlobal(QPoint(20, 30));
  palette.setGeometry(QRect(corner, QSize(120, 90)));
  palette.show();
  QCoreApplication::processEvents();
  const QRect frame = palette.frameGeometry();
  const std::vector<ShortRect> rects =
      OwnWindowsOverView(view, QList<QWidget*>{window.get(), &palette});
  ASSERT_EQ(rects.size(), 1u);
  const ScreenPoint topLeft = view->ToSketch(view->viewport()->mapFromGlobal(frame.topLeft()));
  EXPECT_EQ(rects[0].left, topLeft.x);
  EXPECT_EQ(rects[0].top, topLeft.y);
  EXPECT_EQ(rects[0].right - rects[0].left, frame.width());
  EXPECT_EQ(rects[0].bottom - rects[0].top, frame.height());
  // The main window itself and hidden windows do not count.
  palette.hide();
  EXPECT_TRUE(OwnWindowsOverView(view, QList<QWidget*>{window.get(), &palette}).empty());
}

// The Label item with the three vertices selected, first to last: the
// label-multiple dialog opens over the main window, a typed "P" labels
// them P, Q and R in the order they were selected, and the labels show.
TEST_F(LabelsAndPopups, TheLabelItemLabelsTheSelectedVerticesInTurn) {
  constexpr int32_t kLabelRecord = 123;
  InstallLabelCommand();
  InstallDialogServicesImpl();
  VelAppDoc* document = OpenChecked(LabelledSample());
  ASSERT_NE(document, nullptr);
  Sketch* sketch = SketchOf(document);
  const TriangleObjects objects = Objects(sketch);
  ASSERT_EQ(objects.vertices.size(), 3u);
  Sketch* previous = nullptr;
  SetCurrentSketch(sketch, &previous);
  ClearSelection();
  for (GObj* vertex : {objects.vertices[2], objects.vertices[0], objects.vertices[1]}) {
    SelectObject(vertex);
    vertex->label.shown = 0;
  }
  const std::u16string firstLabel = GetLabelText(objects.vertices[2], kLabelDisplay);
  // The summary the menus read, as a selection by the pointer leaves it.
  UpdateSelectionSummary();
  SetCurrentSketch(previous, nullptr);
  QString suggested;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<LabelMultipleDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    suggested = dialog->LabelField()->text();
    dialog->LabelField()->selectAll();
    QTest::keyClicks(dialog->LabelField(), "P");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  ASSERT_TRUE(window->RunCommandRecord(kLabelRecord));
  SetCurrentSketch(sketch, &previous);
  // The first selected vertex's own label is suggested.
  EXPECT_EQ(suggested.toStdU16String(), firstLabel);
  EXPECT_EQ(LabelTextOf(objects.vertices[2]), u"P");
  EXPECT_EQ(LabelTextOf(objects.vertices[0]), u"Q");
  EXPECT_EQ(LabelTextOf(objects.vertices[1]), u"R");
  for (GObj* vertex : objects.vertices) {
    EXPECT_NE(vertex->label.shown, 0);
    EXPECT_EQ(vertex->label.level, kLabelUser);
  }
  SetCurrentSketch(previous, nullptr);
  UninstallDialogServicesImpl();
}

}  // namespace
}  // namespace shell_testing
}  // namespace vel
