// The Data and Graph menus' dialogs in the program as main wires it: each
// creation made through its dialog appears, and no message says otherwise.
// The engine's idle work runs inside the dialogs' own loops here, as it
// does for a user.
#include <QLineEdit>
#include <QTest>

#include "app/documents/document_class.h"
#include "dialogs/base/control_id.h"
#include "dialogs/controls/calc_editor_widget.h"
#include "dialogs/controls/smart_edit.h"
#include "dialogs/graph/parameter_dialog.h"
#include "dialogs/graph/plot_dialogs.h"
#include "dialogs/number/calculator_dialog.h"
#include "engine/sketch/class_table.h"
#include "engine/sketch/constraint_table.h"
#include "engine/sketch/gobj.h"
#include "engine/sketch/selection.h"
#include "engine/sketch/sketch.h"
#include "program_fixture.h"
#include "text/labels.h"
#include "text/text_node.h"
#include "text/text_template.h"
#include "values/calculation.h"
#include "values/measurement.h"
#include "values/value_object.h"

namespace vel {
namespace program_testing {
namespace {

constexpr uint16_t kPlotNow = 10;
constexpr uint16_t kFirstField = 1449;
constexpr uint16_t kSecondField = 1450;

class DataMenus : public ProgramFixture {
 protected:
  int Count(bool (*test)(const GObj*)) {
    int n = 0;
    for (GObj* o : Objects(ActiveSketch())) n += test(o) ? 1 : 0;
    return n;
  }
  // Calculations, functions and parameters share their class.
  static bool IsCalculation(const GObj* o) {
    return ClassOf(o) == ObjectClass::Calculation && !IsFunctionObject(o) && !IsParameterObject(o);
  }
  static bool IsPointObj(const GObj* o) { return ClassOf(o) == ObjectClass::Point; }
  static bool IsFunction(const GObj* o) { return IsFunctionObject(o); }
  static bool IsParameter(const GObj* o) { return IsParameterObject(o); }
  // Types into the calculator and presses its OK.
  static void TypeAndOk(QWidget* window, const QString& typed) {
    auto* dialog = qobject_cast<CalculatorDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    dialog->Editor()->setFocus();
    QTest::keyClicks(dialog->Editor(), typed);
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  }
};

TEST_F(DataMenus, CalculateOnePlusTwo) {
  ASSERT_NE(NewSketch(), nullptr);
  OnModal([](QWidget* w) { TypeAndOk(w, QStringLiteral("1+2")); });
  ASSERT_TRUE(Menu({"数据", "计算"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  ASSERT_EQ(Count(&IsCalculation), 1);
  for (GObj* o : Objects(ActiveSketch())) {
    if (IsCalculation(o)) {
      EXPECT_DOUBLE_EQ(AsValueObject(o)->value, 3.0);
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(DataMenus, NewFunctionAndPlotNewFunction) {
  ASSERT_NE(NewSketch(), nullptr);
  OnModal([](QWidget* w) { TypeAndOk(w, QStringLiteral("x^2")); });
  ASSERT_TRUE(Menu({"数据", "新建函数"}));
  EXPECT_EQ(Count(&IsFunction), 1);
  // Graph ▸ 绘制新函数 by its shortcut, with nothing selected (a selected
  // function would be plotted as it is).
  Click(QPoint(5, 5));
  OnModal([](QWidget* w) { TypeAndOk(w, QStringLiteral("x^2")); });
  Key(Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(Count(&IsFunction), 2);
  EXPECT_EQ(ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::FunctionPlot)).size(),
            1u);  // the plot
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(DataMenus, NewParameter) {
  ASSERT_NE(NewSketch(), nullptr);
  OnModal([](QWidget* w) {
    auto* dialog = qobject_cast<ParameterDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    // Its own caption, not the program's name, and the next parameter label.
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("新建参数"));
    EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("t[1]"));
    TypeInto(dialog->ValueEdit(), QStringLiteral("3"));
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"数据", "新建参数"}));
  ASSERT_EQ(Count(&IsParameter), 1);
  for (GObj* o : Objects(ActiveSketch())) {
    if (IsParameter(o)) {
      EXPECT_DOUBLE_EQ(AsValueObject(o)->value, 3.0);
    }
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(DataMenus, PlotPointsAndPointOnAxis) {
  ASSERT_NE(NewSketch(), nullptr);
  const int before = Count(&IsPointObj);
  OnModal([](QWidget* w) {
    TypeInto(Control(w, kFirstField), QStringLiteral("2"));
    TypeInto(Control(w, kSecondField), QStringLiteral("3"));
    ASSERT_TRUE(ClickControl(w, kPlotNow));
    ASSERT_TRUE(ClickControl(w, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"绘图", "绘制点"}));
  EXPECT_EQ(PendingModalSteps(), 0u);
  // The plotted point, and the coordinate system's origin and unit point.
  const int afterPlot = Count(&IsPointObj);
  EXPECT_GE(afterPlot, before + 3);

  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(DataMenus, PlotAPointOnAnAxis) {
  ASSERT_NE(NewSketch(), nullptr);
  ASSERT_TRUE(Menu({"绘图", "定义坐标系"}));
  // The x axis, selected by a click on it well right of the origin and its
  // unit point.
  GObj* origin = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (IsPointObj(o) && origin == nullptr) origin = o;
  }
  ASSERT_NE(origin, nullptr);
  Click(QPoint(5, 5));
  Click(ClientOf(origin) + QPoint(150, 0));
  const int before = Count(&IsPointObj);
  OnModal([](QWidget* w) {
    auto* dialog = qobject_cast<PlotValueDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    TypeInto(dialog->ValueField()->Edit(), QStringLiteral("2"));
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  ASSERT_TRUE(Command(63));  // Graph ▸ 在^A上绘制点, ^A the axis
  EXPECT_EQ(PendingModalSteps(), 0u);
  EXPECT_EQ(Count(&IsPointObj), before + 1);
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(DataMenus, ParametricCurveFindsTheFunctionsMadeFromTheMenu) {
  ASSERT_NE(NewSketch(), nullptr);
  for (const char* typed : {"x", "x^2"}) {
    OnModal([typed](QWidget* w) { TypeAndOk(w, QString::fromLatin1(typed)); });
    ASSERT_TRUE(Menu({"数据", "新建函数"}));
  }
  ASSERT_EQ(Count(&IsFunction), 2);
  QString opened;
  OnModal([&opened](QWidget* w) {
    opened = QString::fromLatin1(w->metaObject()->className());
    ASSERT_TRUE(ClickControl(w, kControlIdCancel));
  });
  ASSERT_TRUE(Menu({"绘图", "绘制参数曲线"}));
  EXPECT_EQ(opened, QStringLiteral("vel::PlotCurveDialog"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

// A measurement clicked while the calculator is open goes into the
// expression by its name, and the calculation follows it.
TEST_F(DataMenus, CalculateWithAClickedMeasurement) {
  ASSERT_NE(Open(SamplePath("triangle.vel")), nullptr);
  const std::vector<GObj*> vertices = ObjectsOfRow(ActiveSketch(), ToIndex(ConstraintRow::Free));
  ASSERT_EQ(vertices.size(), 3u);
  Click(QPoint(5, 5));
  Click(ClientOf(vertices[0]));
  Click(ClientOf(vertices[1]), Qt::ShiftModifier);
  Click(ClientOf(vertices[2]), Qt::ShiftModifier);
  ASSERT_TRUE(Menu({"度量", "角度"}));
  GObj* angle = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (RowOf(*o) == ConstraintRow::MeasureAngle) angle = o;
  }
  ASSERT_NE(angle, nullptr);
  Click(QPoint(5, 5));
  const QPoint onAngle((angle->screenRect.left + angle->screenRect.right) / 2,
                       (angle->screenRect.top + angle->screenRect.bottom) / 2);
  const QPoint at = ClientOf(onAngle.x(), onAngle.y());
  std::u16string preview;
  OnModal([this, at, &preview](QWidget* w) {
    auto* dialog = qobject_cast<CalculatorDialog*>(w);
    ASSERT_NE(dialog, nullptr) << w->metaObject()->className();
    QTest::mouseMove(ActiveView()->viewport(), at);
    QTest::mouseClick(ActiveView()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(50);
    QTest::keyClicks(dialog->Editor(), QStringLiteral("*2"));
    if (TextNode* text = dialog->Editor()->BuildPreviewText()) {
      preview = WriteTemplateString(text);
      FreeTextNode(text);
    }
    ASSERT_TRUE(ClickControl(dialog, kControlIdOk));
  });
  ASSERT_TRUE(Menu({"数据", "计算"}));
  GObj* twice = nullptr;
  for (GObj* o : Objects(ActiveSketch())) {
    if (IsCalculation(o)) twice = o;
  }
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(ParentAt(*ActiveSketch(), twice, 0), angle);
  EXPECT_NEAR(AsValueObject(twice)->value, 2 * AsValueObject(angle)->value, 1e-9);
  // The expression names the angle as its text does (∠ABC, from the
  // vertices' labels), not by its numbered label m₁.
  EXPECT_NE(preview.find(u"ABC"), std::u16string::npos)
      << QString::fromStdU16String(preview).toStdString();
  EXPECT_EQ(preview.find(u"<T1xm>"), std::u16string::npos)
      << QString::fromStdU16String(preview).toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

}  // namespace
}  // namespace program_testing
}  // namespace vel
